#!/usr/bin/env bash
# installed-test.sh <package.deb>
#
# The Debian package as a user meets it: dpkg -i installs it; the desktop
# entry and the AppStream metainfo validate; the program carries cap_net_raw
# and no setuid bit; the manual opens; --version names the package's version
# without a display; every link of the installed guides reaches a file beside
# them; an unprivileged user starts kelmar through the menu entry's
# command under Xvfb, inside a network namespace of this test's own where the
# ICMP datagram socket is closed (so only the capability's raw socket can
# probe), switches the periodic check on and receives its mail: the results
# list holds four answers of 127.0.0.1 and the time-out of a silent host.
# Then dpkg -r and dpkg -P leave no file of the package behind.
#
# Needs root (skips with a message without it); the window part also needs
# xvfb-run, xdotool and python3-aiosmtpd. Under CI=true, where the test
# command provides all of them, a missing one fails instead of skipping.
set -euo pipefail

deb=${1:?usage: installed-test.sh <package.deb>}
user=kelmar-pkgtest
ns=kelmar-pkg-$$
silent=127.1.9.9
work=$(mktemp -d)
step() { echo "package-test: $*"; }
fail() { echo "package-test: FAIL: $*" >&2; exit 1; }
skip() {
    [ "${CI:-}" != true ] || fail "missing under CI=true: $*"
    echo "package-test: SKIP: $*"
}

if [ "$(id -u)" -ne 0 ]; then
    skip "installing a package needs root"
    exit 0
fi

cleanup() {
    set +e
    id "$user" >/dev/null 2>&1 && pkill -KILL -u "$user"
    [ -n "${gui_pid:-}" ] && kill "$gui_pid" 2>/dev/null
    [ -n "${smtp_pid:-}" ] && kill "$smtp_pid" 2>/dev/null
    [ -e "/run/netns/$ns" ] && ip netns del "$ns"
    id "$user" >/dev/null 2>&1 && sleep 0.2 && userdel -r "$user" 2>/dev/null
    dpkg -s kelmar >/dev/null 2>&1 && dpkg -P kelmar >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

# A package left by an earlier run would hide what this one installs.
if dpkg -s kelmar >/dev/null 2>&1; then dpkg -P kelmar >/dev/null; fi

step "dpkg -i $(basename "$deb")"
dpkg -i "$deb"
dpkg-query -L kelmar >"$work/files"

step "desktop entry, metainfo, capability, manual, --version"
desktop-file-validate /usr/share/applications/kelmar32.desktop
appstreamcli validate --no-net /usr/share/metainfo/*kelmar32.metainfo.xml
getcap /usr/bin/kelmar32 | grep -q 'cap_net_raw=ep' || fail "no cap_net_raw on /usr/bin/kelmar32"
[ ! -u /usr/bin/kelmar32 ] || fail "kelmar32 is setuid"
if command -v man >/dev/null; then
    MANPAGER=cat man kelmar32 2>/dev/null | grep -q 'KELMAR32' || fail "man kelmar32 shows no page"
fi
for size in 16x16 24x24 32x32 48x48 64x64 128x128 256x256; do
    [ -f "/usr/share/icons/hicolor/$size/apps/kelmar32.png" ] || fail "no $size icon"
done

version=$(dpkg-query -W -f='${Version}' kelmar)
first=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/kelmar32 --version | head -n 1)
[ "$first" = "kelmar32 (kelmar) $version" ] || fail "kelmar32 --version says \"$first\", not $version"

step "the installed guides' links"
doc=/usr/share/doc/kelmar
for guide in "$doc/guide.ja.md.gz" "$doc/guide.en.md.gz"; do
    [ -f "$guide" ] || fail "no $guide"
    # Relative links, without anchors; addresses and in-page anchors are left out.
    mapfile -t links < <(zcat "$guide" | grep -oE '\]\([^)[:space:]]+\)' |
        sed -E 's/^\]\(//; s/\)$//; s/#.*//' | grep -vE '^$|^[a-z]+:' | sort -u)
    ((${#links[@]})) || fail "$guide links to nothing"
    for link in "${links[@]}"; do
        [ -f "$doc/$link" ] || fail "$(basename "$guide") links to $link, which is not in $doc"
    done
done

launch=$(sed -n 's/^Exec=//p' /usr/share/applications/kelmar32.desktop)
[ -x "$launch" ] || fail "the desktop entry's command $launch is missing"

if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null ||
    ! /usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null; then
    skip "the window part needs xvfb-run, xdotool and python3-aiosmtpd"
else
    step "an unprivileged user starts kelmar from the menu entry"
    if id "$user" >/dev/null 2>&1; then  # left by a run that was killed
        pkill -KILL -u "$user" || true
        userdel -r "$user" 2>/dev/null || true
    fi
    useradd -m "$user"
    home=$(getent passwd "$user" | cut -d: -f6)
    ip netns add "$ns"
    ip -n "$ns" link set lo up
    # No group may open the ICMP datagram socket: a probe that works used the raw socket.
    ip netns exec "$ns" sysctl -qw net.ipv4.ping_group_range="1 0"
    ip netns exec "$ns" nft -f - <<NFT
table ip kelmar_pkg {
    chain output {
        type filter hook output priority 0; policy accept;
        icmp type echo-reply ip saddr $silent drop
    }
}
NFT
    ip netns exec "$ns" /usr/bin/python3 - "$work/mail.txt" >"$work/smtp.log" 2>&1 <<'PY' &
import asyncio, sys
from aiosmtpd.controller import Controller

class Store:
    async def handle_DATA(self, server, session, envelope):
        with open(sys.argv[1], "wb") as f:
            f.write(envelope.original_content or envelope.content)
        return "250 OK"

controller = Controller(Store(), hostname="127.0.0.1", port=25)
controller.start()
asyncio.run(asyncio.sleep(300))
PY
    smtp_pid=$!

    as_user() {
        ip netns exec "$ns" setpriv --reuid="$user" --regid="$user" --init-groups \
            env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
    }
    start_gui() {
        (cd /tmp && as_user xvfb-run -a -s "-screen 0 1280x1024x24" sh -c \
            "$launch & pid=\$!; echo \$XAUTHORITY > $work/user/xauth; echo \$DISPLAY > $work/user/display; wait \$pid") &
        gui_pid=$!
    }
    wait_for_window() {
        for _ in $(seq 1 300); do
            if [ -s "$work/user/display" ] &&
                as_user env DISPLAY="$(cat "$work/user/display")" XAUTHORITY="$(xauth_file)" \
                    xdotool search --name 'KELMAR Ver' >/dev/null 2>&1; then
                return 0
            fi
            sleep 0.2
        done
        fail "kelmar's window did not appear"
    }
    xauth_file() { cat "$work/user/xauth"; }
    stop_gui() {
        pkill -u "$user" -x kelmar32 || true
        wait "$gui_pid" 2>/dev/null || true
        gui_pid=
        rm -f "$work/user/display" "$work/user/xauth"
    }

    chmod 755 "$work"
    mkdir "$work/user"
    chown "$user:" "$work/user"
    # First start: the launcher makes the settings folder and kelmar writes its file there.
    start_gui
    wait_for_window
    for _ in $(seq 1 50); do
        [ -f "$home/.config/kelmar/KELMAR32.INI" ] && break
        sleep 0.1
    done
    stop_gui
    [ -f "$home/.config/kelmar/KELMAR32.INI" ] || fail "no KELMAR32.INI in ~/.config/kelmar"
    [ ! -e /tmp/KELMAR32.INI ] || fail "KELMAR32.INI was written outside ~/.config/kelmar"

    # Hosts and mail settings, as the dialogs would have stored them.
    cat >"$home/.config/kelmar/KELMAR32.INI" <<INI
[KELMAR32]
TIMER=1
COUNT=2
KELMAR1=127.0.0.1
KELMAR2=$silent
TO=operator@localhost
FROM=kelmar@localhost
SMTP=127.0.0.1
SUBJECT=kelmar
EMAILSW=1
INI
    chown "$user:" "$home/.config/kelmar/KELMAR32.INI"

    step "the periodic check probes 127.0.0.1 and $silent and mails the results"
    start_gui
    wait_for_window
    export DISPLAY
    DISPLAY=$(cat "$work/user/display")
    window=$(as_user env DISPLAY="$DISPLAY" XAUTHORITY="$(xauth_file)" \
        xdotool search --name 'KELMAR Ver' | head -1)
    # The schedule switch is the tenth stop after the ping button, which
    # holds the focus at start.
    as_user env DISPLAY="$DISPLAY" XAUTHORITY="$(xauth_file)" \
        xdotool windowfocus --sync "$window" key --delay 50 \
        Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space
    for _ in $(seq 1 ${KELMAR_PKGTEST_MAIL_WAIT:-150}); do  # the first check is due after one minute
        [ -s "$work/mail.txt" ] && break
        sleep 1
    done
    if [ ! -s "$work/mail.txt" ]; then
        as_user env DISPLAY="$DISPLAY" XAUTHORITY="$(xauth_file)" \
            import -window root "$work/user/screen.png" 2>/dev/null &&
            cp "$work/user/screen.png" "${KELMAR_ARTIFACTS:-/tmp}/package-test-screen.png" &&
            echo "package-test: the screen is in ${KELMAR_ARTIFACTS:-/tmp}/package-test-screen.png"
        fail "no mail from the periodic check within 150 s"
    fi
    stop_gui
    /usr/bin/python3 - "$work/mail.txt" "$silent" <<'PY'
import email, email.policy, re, sys
msg = email.message_from_bytes(open(sys.argv[1], "rb").read(), policy=email.policy.default)
body = msg.get_content()
answers = re.findall(r"^127\.0\.0\.1\t", body, re.M)
timeouts = re.findall(r"^ERR TimeOut ", body, re.M)
print(body)
if len(answers) != 4:
    sys.exit(f"expected 4 answers of 127.0.0.1, found {len(answers)}")
if len(timeouts) != 1:
    sys.exit(f"expected the time-out of {sys.argv[2]}, found {len(timeouts)}")
PY
fi

step "dpkg -r, then dpkg -P"
dpkg -r kelmar
while read -r path; do
    if [ -f "$path" ] && [ "$path" != /usr/share/doc/kelmar/copyright ]; then
        fail "dpkg -r left $path"
    fi
done <"$work/files"
dpkg -P kelmar
while read -r path; do
    [ -d "$path" ] && continue  # shared folders such as /usr/bin stay
    [ ! -e "$path" ] || fail "dpkg -P left $path"
done <"$work/files"
[ ! -d /usr/libexec/kelmar ] || fail "dpkg -P left /usr/libexec/kelmar"
[ ! -d /usr/share/doc/kelmar ] || fail "dpkg -P left /usr/share/doc/kelmar"
echo "package-test: PASS"
