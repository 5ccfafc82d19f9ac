#!/usr/bin/env bash
# screenshots.sh [--update-docs] [BUILD_DIR]: makes the guide's pictures from
# real runs of kelmar under Xvfb among the test hosts (tests/net/README.md):
# the results list after a ping run, a sweep's found list, the error box of a
# silent host, the mail settings dialog with its menu, the notification
# settings dialog, a host-down notification (dunst), the webhook targets'
# dialog (its URLs in a GNOME Keyring of the run's own) and the history window
# of all hosts, at scale 1; the results list at QT_SCALE_FACTOR 1.5 and 2;
# and the results list under a dark desktop colour scheme (qt6ct's
# "darker"). Each run keeps its history in its own folder. The pictures go to
# build/screenshots; --update-docs copies them into docs/ as well, for a
# person who updates the guide. Fails when a window does not appear. Needs
# root for the test hosts' namespace; builds BUILD_DIR (default build/test)
# when its programs are missing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
update_docs=0
if [ "${1:-}" = --update-docs ]; then
    update_docs=1
    shift
fi
build=$(realpath -m "${1:-$top/build/test}")  # the runs start in their own directories
out=$top/build/screenshots
ns=kelmar-shots-$$
work=$(mktemp -d)

if [ "$(id -u)" -ne 0 ]; then
    echo "screenshots: SKIP: the test hosts need root" >&2
    exit 0
fi
for tool in Xvfb xdotool xdpyinfo import compare convert dbus-daemon dbus-send dunst \
    gnome-keyring-daemon secret-tool iconv; do
    command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing" >&2; exit 1; }
done
[ -x "$build/app/kelmar32" ] && [ -x "$build/tests/net/echo_responder" ] ||
    bash "$top/scripts/build.sh" "$build"

# Only what this script started is ended, by its process id.
cleanup() {
    set +e
    [ -n "${kelmar_pid:-}" ] && kill "$kelmar_pid" 2>/dev/null
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
    [ -n "${dunst_pid:-}" ] && kill "$dunst_pid" 2>/dev/null
    [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null
    [ -n "${keyring_pid:-}" ] && kill "$keyring_pid" 2>/dev/null
    wait 2>/dev/null
    bash "$top/tests/net/testhosts.sh" down "$ns" >/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
bash "$top/tests/net/testhosts.sh" up "$ns" "$build/tests/net/echo_responder"
mkdir -p "$out"

fail() { echo "screenshots: FAIL: $*" >&2; exit 1; }
x() { DISPLAY=$display xdotool "$@"; }

# Waits until a window whose title matches is mapped, at most 30 s; prints its id.
window_named() {
    local id
    id=$(DISPLAY=$display timeout 30 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null |
        head -n 1) || true
    [ -n "$id" ] || fail "no window \"$1\""
    echo "$id"
}
capture() {  # capture <window id> <file>
    DISPLAY=$display import -window "$1" "$2" 2>/dev/null
}
# Two pictures count as the same when at most 40 pixels differ: a text
# field's blinking cursor, not a new line, status text or progress step.
same_picture() {
    local differ
    differ=$(compare -metric AE "$1" "$2" null: 2>&1) || true
    [[ $differ =~ ^[0-9]+$ ]] && ((differ <= 40))
}
# Waits until what a window shows has settled: first until it differs from
# <before> (when given), then until it has stayed the same for 3 s, longer
# than any quiet stretch of a run (a silent host's 2-s wait, a sweep's 1-s
# one); at most 60 s for each.
settled() {  # settled <window id> [<before picture>]
    local last=$work/settle-last.png now=$work/settle-now.png still=0 i
    if [ -n "${2:-}" ]; then
        for i in $(seq 1 240); do
            capture "$1" "$now"
            same_picture "$2" "$now" || break
            ((i < 240)) || fail "window $1 did not change"
            sleep 0.25
        done
    fi
    capture "$1" "$last"
    for i in $(seq 1 240); do
        sleep 0.25
        capture "$1" "$now"
        if same_picture "$last" "$now"; then
            ((++still < 12)) || return 0
        else
            still=0
            mv "$now" "$last"
        fi
    done
    fail "window $1 did not settle"
}
shot() {  # shot <window id> <file>
    settled "$1"
    capture "$1" "$out/$2"
    echo "screenshots: $out/$2"
}

start_kelmar() {  # start_kelmar <scale> [<env>...]: kelmar on a display of its own
    local scale=$1 dir=$work/run-$1-$#
    shift
    mkdir -p "$dir"
    cat >"$dir/KELMAR32.INI" <<INI
[KELMAR32]
TIMER=15
COUNT=4
KELMAR1=127.0.0.1
KELMAR2=127.1.1.5
KELMAR3=127.1.1.3
KELMAR4=127.1.1.2
TO=operator@example.com
FROM=kelmar@example.com
SMTP=mail.example.com
SUBJECT=kelmar
HISTORYDB=$dir/history.sqlite3
INI
    # Lines of the run's own, in the file's encoding.
    [ -z "${ini_extra:-}" ] || printf '%s' "$ini_extra" | iconv -f UTF-8 -t CP932 >>"$dir/KELMAR32.INI"
    display=:$((90 + $$ % 100))
    ip netns exec "$ns" Xvfb "$display" -screen 0 1600x1200x24 -wr -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
        DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
        kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb $display did not start"
        sleep 0.1
    done
    (cd "$dir" && exec ip netns exec "$ns" env DISPLAY="$display" QT_QPA_PLATFORM=xcb \
        QT_SCALE_FACTOR="$scale" "$@" "$build/app/kelmar32" >/dev/null 2>&1) &
    kelmar_pid=$!
    monitor=$(window_named 'KELMAR Ver')
    x windowfocus --sync "$monitor"
}
stop_kelmar() {
    kill "$kelmar_pid" 2>/dev/null || true
    wait "$kelmar_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    kelmar_pid='' xvfb_pid=''
}

# The ping button holds the focus at start: space runs the ping over four
# hosts (one silent).
ping_run() {
    capture "$monitor" "$work/before.png"
    x key space
    settled "$monitor" "$work/before.png"
}

start_kelmar 1
ping_run
shot "$monitor" monitor.png

# The address dialog: "ＩＰ 追加" is the next stop; the range field is the
# fifth stop of the dialog, "IP検索" the sixth.
x key Tab space
address=$(window_named 'アドレスの入力')
shot "$address" address.png
x key --delay 60 Tab Tab Tab Tab
x type --delay 60 "127.1.5.240"
capture "$address" "$work/before.png"
x key Tab space
settled "$address" "$work/before.png"  # 15 addresses, the silent ones a second each
shot "$address" address-sweep.png
x key Escape

# Selecting the silent host probes it and asks whether to remove it.
x windowfocus --sync "$monitor"
x key --delay 60 Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab End  # ＩＰ 追加 to the host list
box=$(window_named 'ＰＩＮＧエラー')
shot "$box" error-box.png
x key Escape
stop_kelmar

# The mail settings dialog, from the SMTP server field's context menu: the
# field is the eighth stop from the ping button, which has the focus at start;
# the menu item's key is D. The menu is a window of its own: the screen (a
# white root, -wr), trimmed to what is drawn.
start_kelmar 1
capture root "$work/before.png"
x key --delay 60 Tab Tab Tab Tab Tab Tab Tab shift+F10
settled root "$work/before.png"
capture root "$work/menu.png"
convert "$work/menu.png" -trim +repage "$out/mail-options-menu.png"
echo "screenshots: $out/mail-options-menu.png"
x key d
options=$(window_named 'メール送信の詳細設定')
shot "$options" mail-options.png
x key Escape
stop_kelmar

# The notification settings dialog, from the interval field's context menu:
# the field is the fifth stop from the ping button; the item's key is N.
start_kelmar 1
capture root "$work/before.png"
x key --delay 60 Tab Tab Tab Tab shift+F10
settled root "$work/before.png"
x key n
options=$(window_named '通知の詳細設定')
shot "$options" notify-options.png
x key Escape
stop_kelmar

# A host-down notification as a desktop shows it: dunst on a bus of the run's
# own (no service started on demand), and a ping run with a silent host.
dbus-daemon --config-file="$top/tests/platform/desktop/session.conf" \
    --address="unix:path=$work/bus" --nofork --nopidfile >/dev/null 2>&1 &
bus_pid=$!
for _ in $(seq 1 100); do
    [ -S "$work/bus" ] && break
    sleep 0.1
done
[ -S "$work/bus" ] || fail "the session bus did not start"
start_kelmar 1 DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
DISPLAY=$display DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus" dunst >/dev/null 2>&1 &
dunst_pid=$!
for _ in $(seq 1 100); do
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus" dbus-send --session --print-reply \
        --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.Notifications 2>/dev/null | grep -q "boolean true" && break
    sleep 0.1
done
x windowfocus --sync "$monitor"
ping_run
notice=$(DISPLAY=$display timeout 30 xdotool search --sync --onlyvisible --class Dunst 2>/dev/null |
    head -n 1) || true
[ -n "$notice" ] || fail "no notification window"
shot "$notice" notification.png
stop_kelmar
kill "$dunst_pid" "$bus_pid" 2>/dev/null || true
wait "$dunst_pid" "$bus_pid" 2>/dev/null || true
dunst_pid='' bus_pid=''

# The webhook targets' dialog with three targets, their URLs in a keyring of
# the run's own (GNOME Keyring, unlocked, on a private bus), from the e-mail
# check box's menu: the box is the eleventh stop from the ping button; the
# item's key is W.
keyring=$work/keyring
mkdir -p -m 700 "$keyring/run"
keyring_env=(HOME="$keyring" XDG_RUNTIME_DIR="$keyring/run"
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/keyring-bus")
dbus-daemon --config-file="$top/tests/platform/desktop/session.conf" \
    --address="unix:path=$work/keyring-bus" --nofork --nopidfile >/dev/null 2>&1 &
bus_pid=$!
for _ in $(seq 1 100); do
    [ -S "$work/keyring-bus" ] && break
    sleep 0.1
done
[ -S "$work/keyring-bus" ] || fail "the keyring's bus did not start"
printf test | env "${keyring_env[@]}" gnome-keyring-daemon --foreground --unlock \
    --components=secrets >/dev/null 2>&1 &
keyring_pid=$!
for _ in $(seq 1 100); do
    env "${keyring_env[@]}" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets \
        2>/dev/null | grep -q "boolean true" && break
    sleep 0.1
done
hook_url() {  # hook_url <label> <url>
    printf '%s' "$2" | env "${keyring_env[@]}" secret-tool store --label="kelmar $1" \
        service kelmar32-hook label "$1" field url || fail "no keyring item for $1"
}
hook_url "運用チーム" "https://ntfy.example.jp"
hook_url "Slack #infra" "https://hooks.slack.example/services/T0/B0/x"
hook_url "Teams 運用" "https://example.webhook.office.example/webhookb2/x"
ini_extra=$'HOOK1KIND=ntfy\nHOOK1LABEL=運用チーム\nHOOK1ON=1\nHOOK1TOPIC=kelmar\n'
ini_extra+=$'HOOK2KIND=slack\nHOOK2LABEL=Slack #infra\nHOOK2ON=1\n'
ini_extra+=$'HOOK3KIND=teams\nHOOK3LABEL=Teams 運用\nHOOK3ON=0\n'
start_kelmar 1 "${keyring_env[@]}"
ini_extra=
capture root "$work/before.png"
x key --delay 60 Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab shift+F10
settled root "$work/before.png"
x key w
hooks=$(window_named '通知先の設定')
shot "$hooks" hook-targets.png
x key Escape
stop_kelmar
kill "$keyring_pid" "$bus_pid" 2>/dev/null || true
wait "$keyring_pid" "$bus_pid" 2>/dev/null || true
keyring_pid='' bus_pid=''

# The history window of all hosts after three ping runs: the host list is the
# twelfth stop from the ping button; shift+F10 without a selection offers the
# history of all hosts, key A.
start_kelmar 1
for _ in 1 2 3; do ping_run; done
x key --delay 60 Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab shift+F10 a
history=$(window_named '^履歴$')
shot "$history" history.png
x key Escape
stop_kelmar

for scale in 1.5 2; do
    start_kelmar "$scale"
    ping_run
    shot "$monitor" "monitor-scale-$scale.png"
    stop_kelmar
done

# A dark desktop colour scheme, as qt6ct hands it to every Qt program.
mkdir -p "$work/config/qt6ct"
cat >"$work/config/qt6ct/qt6ct.conf" <<CONF
[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
style=Fusion
CONF
if [ -f /usr/share/qt6ct/colors/darker.conf ]; then
    start_kelmar 1 QT_QPA_PLATFORMTHEME=qt6ct XDG_CONFIG_HOME="$work/config"
    ping_run
    shot "$monitor" monitor-dark.png
    stop_kelmar
else
    fail "qt6ct is missing (bash scripts/setup.sh tests)"
fi

if ((update_docs)); then
    cp "$out"/*.png "$top/docs/"
    echo "screenshots: copied into $top/docs"
fi
