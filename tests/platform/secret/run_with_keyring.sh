#!/bin/sh
# Runs a test inside a private session bus with a GNOME Keyring of its own,
# unlocked, its files in a temporary HOME; the test sees KELMAR_TEST_KEYRING=1
# and the daemon's process id in KELMAR_TEST_KEYRING_PID (to stop and go on
# with). No display: an unlock dialog the keyring raises fails at once.
# Exits 77 (skipped) with a message when a tool is missing; under CI=true,
# where the test command installs every tool, exits 1 (failed) instead.
missing() {
    if [ "${CI:-}" = true ]; then
        echo "failed, missing under CI=true: $1"
        exit 1
    fi
    echo "skipped: $1"
    exit 77
}
for tool in dbus-run-session dbus-send dbus-monitor gnome-keyring-daemon secret-tool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        missing "$tool is missing (Debian packages dbus-bin, gnome-keyring, libsecret-tools)"
    fi
done
home=$(mktemp -d /tmp/kelmar-keyring-XXXXXX) || exit 1
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
unset DISPLAY WAYLAND_DISPLAY
HOME=$home XDG_RUNTIME_DIR=$home/run XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
    dbus-run-session -- sh -c '
        # In the foreground, so that it is ours to end when the test is done.
        printf test | gnome-keyring-daemon --foreground --unlock --components=secrets \
            >/dev/null 2>&1 &
        daemon=$!
        tries=0
        until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
              grep -q "boolean true"; do
            tries=$((tries + 1))
            if [ $tries -gt 100 ]; then
                kill $daemon 2>/dev/null
                exit 77
            fi
            sleep 0.1
        done
        KELMAR_TEST_KEYRING=1 KELMAR_TEST_KEYRING_PID=$daemon "$@"
        status=$?
        kill -CONT $daemon 2>/dev/null  # a test that stopped it may have failed
        kill $daemon 2>/dev/null
        wait $daemon 2>/dev/null
        exit $status' sh "$@"
status=$?
[ $status -eq 77 ] && missing "the keyring daemon did not start"
exit $status
