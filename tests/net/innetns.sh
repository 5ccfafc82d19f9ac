#!/usr/bin/env bash
# innetns.sh <namespace> root|nobody <program> [args...]
#
# Runs a test program among the test hosts: inside the namespace as root, or
# as nobody (uid and gid 65534, no groups), who can open only the ICMP
# datagram socket there. Outside root, or when the namespace is missing, the
# program runs as it is and its cases skip themselves.
set -euo pipefail

ns=${1:?namespace missing}
user=${2:?user missing}
program=${3:?program missing}
shift 3

if [ "$(id -u)" -ne 0 ] || [ ! -e "/run/netns/$ns" ]; then
    exec "$program" "$@"
fi

if [ "$user" = root ]; then
    exec ip netns exec "$ns" env KELMAR_TEST_HOSTS=1 KELMAR_TEST_USER=root "$program" "$@"
fi

# nobody may not reach the build tree: run a copy from a directory of its own.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$program" "$dir/"
chmod 755 "$dir" "$dir/$(basename "$program")"
ip netns exec "$ns" setpriv --reuid=65534 --regid=65534 --clear-groups \
    env HOME=/ KELMAR_TEST_HOSTS=1 KELMAR_TEST_USER=nobody "$dir/$(basename "$program")" "$@"
