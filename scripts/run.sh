#!/usr/bin/env bash
# Sets the machine up, builds kelmar and starts it in the current directory,
# where it keeps KELMAR32.INI.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh" "$top/build/release" -DKELMAR_TESTS=OFF -DKELMAR_BENCH=OFF
exe="$top/build/release/app/kelmar32"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display; starting kelmar under Xvfb" >&2
    exec xvfb-run -a "$exe"
fi
exec "$exe"
