#!/usr/bin/env bash
# Sets the machine up, builds kelmar with its tests and runs every test, then
# runs them again in a build with AddressSanitizer (leak checks included) and
# UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"

run_suite() {
    local dir=$1
    shift
    bash "$top/scripts/build.sh" "$dir" "$@"
    (cd "$dir" && ctest --output-on-failure -j "$(nproc)" --timeout 600)
}

echo "=== tests"
run_suite "$top/build/test"
echo "=== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite "$top/build/asan" -DKELMAR_SANITIZE=ON -DKELMAR_BENCH=OFF
echo "=== the Debian package: built, checked by lintian, installed, used and removed"
bash "$top/scripts/package.sh"
bash "$top/tests/package/installed-test.sh" "$(ls "$top"/build/package/kelmar_*.deb)"
