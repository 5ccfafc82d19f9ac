#!/usr/bin/env bash
# screenshots.sh [BUILD_DIR]: makes the guide's pictures in docs/ from real
# runs of kelmar under Xvfb among the test hosts (tests/net/README.md): the
# results list after a ping run, a sweep's found list, the error box of a
# silent host and the mail settings dialog with its menu, at scale 1, and the results list
# at QT_SCALE_FACTOR 1.5 and 2. Fails when a window does not appear. Needs
# root for the test hosts' namespace; builds BUILD_DIR (default build/test)
# when its programs are missing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$top/build/test}")  # the runs start in their own directories
out=$top/docs
ns=kelmar-shots-$$
work=$(mktemp -d)

if [ "$(id -u)" -ne 0 ]; then
    echo "screenshots: SKIP: the test hosts need root" >&2
    exit 0
fi
for tool in xvfb-run xdotool import; do
    command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing" >&2; exit 1; }
done
[ -x "$build/app/kelmar32" ] && [ -x "$build/tests/net/echo_responder" ] ||
    bash "$top/scripts/build.sh" "$build"

cleanup() {
    set +e
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
    bash "$top/tests/net/testhosts.sh" down "$ns" >/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
bash "$top/tests/net/testhosts.sh" up "$ns" "$build/tests/net/echo_responder"
mkdir -p "$out"

fail() { echo "screenshots: FAIL: $*" >&2; exit 1; }
x() { DISPLAY=$display xdotool "$@"; }

# Waits until a window whose title matches appears, at most 30 s; prints its id.
window_named() {
    local id
    for _ in $(seq 1 150); do
        id=$(x search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        sleep 0.2
    done
    fail "no window \"$1\""
}
shot() {  # shot <window id> <file>
    sleep 0.5  # the last paint
    DISPLAY=$display import -window "$1" "$out/$2"
    echo "screenshots: docs/$2"
}

start_kelmar() {  # start_kelmar <scale>
    local dir=$work/run-$1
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
INI
    display=:$((90 + $$ % 100))
    ip netns exec "$ns" Xvfb "$display" -screen 0 1600x1200x24 -wr -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 50); do x getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
    (cd "$dir" && ip netns exec "$ns" env DISPLAY="$display" QT_QPA_PLATFORM=xcb \
        QT_SCALE_FACTOR="$1" "$build/app/kelmar32" >/dev/null 2>&1 &)
    monitor=$(window_named 'KELMAR Ver')
    x windowfocus --sync "$monitor"
}
stop_kelmar() {
    pkill -f "$build/app/kelmar32" || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
}

# The ping button holds the focus at start: space runs the ping; the run
# over four hosts (one silent) takes a few seconds.
ping_run() {
    x key space
    sleep 8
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
x key Tab space
sleep 20  # 15 addresses, the silent ones a second each
shot "$address" address-sweep.png
x key Escape
sleep 1

# Selecting the silent host probes it and asks whether to remove it.
x windowfocus --sync "$monitor"
x key --delay 60 Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab End  # ＩＰ 追加 to the host list
box=$(window_named 'ＰＩＮＧエラー')
shot "$box" error-box.png
x key Escape
stop_kelmar

# The mail settings dialog, from the SMTP server field's context menu: the
# field is the eighth stop from the ping button, which has the focus at start;
# the menu item's key is D.
start_kelmar 1
x key --delay 60 Tab Tab Tab Tab Tab Tab Tab shift+F10
sleep 1
# The menu is a window of its own: the screen (a white root, -wr), trimmed
# to what is drawn.
DISPLAY=$display import -window root "$work/menu.png"
convert "$work/menu.png" -trim +repage "$out/mail-options-menu.png"
echo "screenshots: docs/mail-options-menu.png"
x key d
options=$(window_named 'メール送信の詳細設定')
shot "$options" mail-options.png
x key Escape
stop_kelmar

for scale in 1.5 2; do
    start_kelmar "$scale"
    ping_run
    shot "$monitor" "monitor-scale-$scale.png"
    stop_kelmar
done
