#!/bin/sh
# Runs a test inside a private session bus of its own (session.conf: no
# service started on demand), its runtime files in a temporary folder.
# Exits 77 (skipped) with a message when a tool is missing; under CI=true,
# where the test command installs every tool, exits 1 (failed) instead.
for tool in dbus-run-session dbus-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        if [ "${CI:-}" = true ]; then
            echo "failed, missing under CI=true: $tool (Debian packages dbus-bin, dbus-daemon)"
            exit 1
        fi
        echo "skipped: $tool is missing (Debian packages dbus-bin, dbus-daemon)"
        exit 77
    fi
done
here=$(cd "$(dirname "$0")" && pwd)
runtime=$(mktemp -d /tmp/kelmar-bus-XXXXXX) || exit 1
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
XDG_RUNTIME_DIR=$runtime dbus-run-session --config-file="$here/session.conf" -- "$@"
