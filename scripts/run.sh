#!/usr/bin/env bash
# run.sh: installs what building and running kelmar need (through sudo when
# not root), builds it into build/release and starts it as the user who ran
# this (under sudo, the user who called sudo), with its settings in
# ~/.config/kelmar as the menu entry keeps them. Under Xvfb when there is no
# display.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
want=()
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || want=(xvfb xauth)

# Who kelmar runs as: never root on behalf of someone who used sudo.
user=$(id -un)
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    user=$SUDO_USER
fi
as_user() {
    if [ "$user" = "$(id -un)" ]; then
        "$@"
    else
        runuser -u "$user" -- env HOME="$(getent passwd "$user" | cut -d: -f6)" \
            USER="$user" LOGNAME="$user" "$@"
    fi
}

bash "$top/scripts/setup.sh"
if ((${#want[@]})); then
    for p in "${want[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' && continue
        sudo=()
        [ "$(id -u)" -eq 0 ] || sudo=(sudo)
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${want[@]}"
        break
    done
fi
mkdir_ok=1
as_user mkdir -p "$top/build" 2>/dev/null && as_user test -w "$top/build" || mkdir_ok=0
if ((!mkdir_ok)); then
    echo "run: $user can't write $top/build; run it from a checkout of $user's own" >&2
    exit 1
fi
as_user bash "$top/scripts/build.sh" "$top/build/release" -DKELMAR_TESTS=OFF -DKELMAR_BENCH=OFF
exe="$top/build/release/app/kelmar32"

# Probes need the raw ICMP socket's capability, or a group inside
# net.ipv4.ping_group_range; a rebuild drops the capability.
read -r low high </proc/sys/net/ipv4/ping_group_range
gid=$(id -g "$user")
if [ "$user" != root ] && { [ "$gid" -lt "$low" ] || [ "$gid" -gt "$high" ]; } &&
    ! getcap "$exe" 2>/dev/null | grep -q cap_net_raw; then
    echo "run: giving $exe cap_net_raw, so that $user's probes can use the raw ICMP socket"
    if [ "$(id -u)" -eq 0 ]; then setcap cap_net_raw+ep "$exe"; else sudo setcap cap_net_raw+ep "$exe"; fi
fi

config=${XDG_CONFIG_HOME:-}
[ "$user" = "$(id -un)" ] || config=  # the caller's XDG_CONFIG_HOME is not the user's
if [ "${config#/}" = "$config" ]; then
    config=$(getent passwd "$user" | cut -d: -f6)/.config
fi
as_user mkdir -p "$config/kelmar"
echo "run: starting kelmar as $user in $config/kelmar"
cd "$config/kelmar"
if ((${#want[@]})); then
    echo "run: no display; starting kelmar under Xvfb" >&2
    as_user xvfb-run -a "$exe"
else
    as_user "$exe"
fi
