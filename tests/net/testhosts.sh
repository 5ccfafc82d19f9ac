#!/usr/bin/env bash
# testhosts.sh up <namespace> <responder> | down <namespace>
#
# Makes (up) or removes (down) the test hosts: a network namespace whose
# loopback carries every 127.x address, ::1 and the IPv6 test hosts of
# fd00:6b6d::/64, with nftables rules and a responder that make some of them
# silent, slow, hostile, answer with TTL (hop limit) 128 or with ICMPv6 errors.
# README.md beside this file lists the hosts. Needs root; without it "up"
# says so and succeeds, and the tests that need the hosts skip themselves;
# under CI=true, where the test command runs as root, it fails instead.
# "up" is idempotent: it rebuilds the rules and restarts the responder.
set -euo pipefail

action=${1:?usage: testhosts.sh up|down <namespace> [responder]}
ns=${2:?namespace name missing}
pidfile=/run/$ns.responder.pid
mark=0x6b6d  # tests/net/TestHosts.h kResponderMark
responder_lifetime_s=1800  # it ends by itself should "down" never run
# The IPv6 test hosts (tests/net/TestHosts.h), on the namespace's loopback
# only: answering, silent, hop limit 128, prohibited, hostile, the error
# hosts, the wire test's host, the hostile host's spoofed source.
ipv6_hosts="fd00:6b6d::1 fd00:6b6d::2 fd00:6b6d::3 fd00:6b6d::4 fd00:6b6d::5 fd00:6b6d::7
fd00:6b6d::10 fd00:6b6d::13 fd00:6b6d::14 fd00:6b6d::20 fd00:6b6d::30 fd00:6b6d::40 fd00:6b6d::99"
responder6="fd00:6b6d::5, fd00:6b6d::10, fd00:6b6d::13, fd00:6b6d::14, fd00:6b6d::20, fd00:6b6d::30, fd00:6b6d::40"

if [ "$(id -u)" -ne 0 ]; then
    if [ "${CI:-}" = true ]; then
        echo "testhosts: not root under CI=true: no test hosts" >&2
        exit 1
    fi
    echo "testhosts: not root: no test hosts; the tests that need them will skip"
    exit 0
fi

stop_responder() {
    [ -f "$pidfile" ] || return 0
    local pid
    pid=$(cat "$pidfile")
    # Only the responder that this script started, as its pid file says.
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
    fi
    rm -f "$pidfile"
}

rules() {
    cat <<NFT
table ip kelmar
delete table ip kelmar
table ip kelmar {
    set silent_range {
        type ipv4_addr
        flags interval
        elements = { 127.1.5.0/24 }
    }
    set range_answering {
        type ipv4_addr
        elements = { 127.1.5.241, 127.1.5.245, 127.1.5.250 }
    }
    chain output {
        type filter hook output priority 0; policy accept;
        icmp type echo-reply ip saddr 127.1.1.2 drop
        icmp type echo-reply ip saddr { 127.1.1.3, 127.1.1.4 } meta mark != $mark drop
        icmp type echo-reply ip saddr @silent_range ip saddr != @range_answering drop
        icmp type echo-reply ip saddr 127.1.1.5 ip ttl set 128
    }
}
table ip6 kelmar6
delete table ip6 kelmar6
table ip6 kelmar6 {
    chain input {
        type filter hook input priority 0; policy accept;
        ip6 daddr fd00:6b6d::4 icmpv6 type echo-request reject with icmpv6 type admin-prohibited
    }
    chain output {
        type filter hook output priority 0; policy accept;
        icmpv6 type echo-reply ip6 saddr fd00:6b6d::2 drop
        icmpv6 type echo-reply ip6 saddr { $responder6 } meta mark != $mark drop
        icmpv6 type echo-reply ip6 saddr fd00:6b6d::3 ip6 hoplimit set 128
    }
}
NFT
}

# The IPv6 hosts on lo (no duplicate address detection there: nothing else
# is on the link).
add_ipv6_hosts() {
    ip netns exec "$ns" sysctl -qw net.ipv6.conf.lo.disable_ipv6=0
    for a in $ipv6_hosts; do
        ip -n "$ns" -6 addr replace "$a/128" dev lo nodad
    done
}

up() {
    local responder=${1:?responder program missing}
    [ -e "/run/netns/$ns" ] || ip netns add "$ns"
    ip -n "$ns" link set lo up
    add_ipv6_hosts
    # Ping sockets for every group (ICMP and ICMPv6 alike), so an
    # unprivileged user can probe too.
    ip netns exec "$ns" sysctl -qw net.ipv4.ping_group_range="0 2147483647"
    rules | ip netns exec "$ns" nft -f -
    stop_responder
    ip netns exec "$ns" "$responder" "$responder_lifetime_s" </dev/null >/dev/null 2>&1 &
    echo $! >"$pidfile"
    wait_until_answering
    echo "testhosts: namespace $ns is up"
}

# The responder is ready once the slow host answers.
wait_until_answering() {
    for _ in $(seq 1 50); do
        if ip netns exec "$ns" ping -n -q -c1 -W1 127.1.1.3 >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    echo "testhosts: the responder does not answer" >&2
    return 1
}

down() {
    stop_responder
    if [ -e "/run/netns/$ns" ]; then ip netns del "$ns"; fi
    echo "testhosts: namespace $ns is down"
}

case $action in
    up) up "${3:-}" ;;
    down) down ;;
    *) echo "usage: testhosts.sh up|down <namespace> [responder]" >&2; exit 2 ;;
esac
