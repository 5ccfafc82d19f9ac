#!/usr/bin/env bash
# Installs what building, running and testing kelmar need on Debian 12.
# Idempotent: apt-get runs only when a package is missing.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config       # compiler and build
    clang-format clang-tidy                # lint (scripts/lint.sh)
    qt6-base-dev libgl-dev                 # Qt 6 Widgets
    fonts-ipafont-gothic                   # the Japanese dialog font
    libgtest-dev libgmock-dev              # GoogleTest and GoogleMock
    libbenchmark-dev                       # Google Benchmark
    iproute2 nftables                      # the test hosts' network namespace
    python3 python3-aiosmtpd               # a real SMTP server for the tests
    libssl-dev openssl                     # TLS for the mail; the tests' certificates
    libsecret-1-dev                        # the mail password in the Secret Service
    gnome-keyring libsecret-tools          # a Secret Service and secret-tool for the tests
    dbus-daemon dbus-bin                   # a private session bus for them
    iputils-ping fping                     # compared against in the benchmarks
    xvfb xauth                             # a display when none is there
    clang-14 libclang-rt-14-dev            # libFuzzer and the sanitizers (scripts/fuzz.sh)
    dpkg-dev file fakeroot                 # the Debian package (CPack, dpkg-shlibdeps)
    lintian desktop-file-utils libcap2-bin # checks of the package and its capability
    xdotool                                # a person's clicks in the real-window tests
    imagemagick librsvg2-bin man-db        # screenshots and icons; the manual page
    # The history file (libsqlite3, to build); the metrics file checked by
    # promtool and served by node_exporter's textfile collector (to test).
    libsqlite3-dev prometheus prometheus-node-exporter
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: these packages are missing; run as root to install them" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
