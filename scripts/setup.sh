#!/usr/bin/env bash
# setup.sh [package] [tests]: installs the Debian packages that building and
# running kelmar need, and with "package" those that making and checking its
# Debian package need, with "tests" those that only the tests, the fuzzing,
# the benchmarks and the screenshots need. Debian 12 or later. Idempotent:
# apt-get runs only when a package is missing, through sudo when the caller
# is not root.
set -euo pipefail

build=(
    g++ cmake ninja-build pkg-config       # compiler and build
    qt6-base-dev libgl-dev                 # Qt 6 Widgets
    qt6-translations-l10n                  # Qt's own texts in Japanese
    fonts-ipafont-gothic                   # the Japanese dialog font
    libssl-dev                             # TLS for the mail
    libsecret-1-dev                        # the mail password in the Secret Service
    libcurl4-openssl-dev                   # the webhooks (libcurl4, loaded at first use)
    libsqlite3-dev                         # the history file
    libcap2-bin                            # setcap: the raw ICMP socket for a user's probes
)
package=(
    dpkg-dev file fakeroot                 # the Debian package (CPack, dpkg-shlibdeps)
    lintian desktop-file-utils appstream   # checks of the package, its menu entry and metadata
    man-db                                 # its manual page
)
tests=(
    clang-format clang-tidy                # lint (scripts/lint.sh)
    libgtest-dev libgmock-dev              # GoogleTest and GoogleMock
    libbenchmark-dev                       # Google Benchmark
    iproute2 nftables                      # the test hosts' network namespace
    python3 python3-aiosmtpd openssl       # a real SMTP server; the tests' certificates
    gnome-keyring libsecret-tools          # a Secret Service and secret-tool for the tests
    dbus-daemon dbus-bin                   # a private session bus for them
    iputils-ping fping                     # compared against in the benchmarks
    xvfb xauth xdotool x11-utils           # a display, a person's keys, window waits
    clang libclang-rt-dev llvm             # libFuzzer and the sanitizers (scripts/fuzz.sh)
    imagemagick librsvg2-bin qt6ct         # screenshots (one under a dark scheme) and icons
    # The desktop tests: stand-in notification and tray services on a private
    # bus; the autostart entry checked by desktop-file-validate.
    python3-dbus python3-gi desktop-file-utils
    dunst                                  # a notification in the screenshots
    # The metrics file checked by promtool and served by node_exporter's
    # textfile collector.
    prometheus prometheus-node-exporter
)

# Installed where Debian has them for this release, skipped elsewhere:
# clang-tidy 21 and later skip what system headers declare and lint the tree
# several times as fast (Debian 12 has clang-tidy-22 in its security archive).
tests_if_available=(clang-tidy-22)

wanted=("${build[@]}")
optional=()
for group in "$@"; do
    case $group in
        package) wanted+=("${package[@]}") ;;
        tests) wanted+=("${tests[@]}"); optional+=("${tests_if_available[@]}") ;;
        *) echo "setup: unknown group $group (package, tests)" >&2; exit 2 ;;
    esac
done

# Read whole before matching: grep -q leaves early, and under pipefail the
# writer's SIGPIPE would turn a match into a failure.
installed() {
    [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) == *'install ok installed'* ]]
}
# An optional package counts as missing only where apt knows a version of it.
available() {
    [[ $(apt-cache policy "$1" 2>/dev/null) =~ Candidate:\ [0-9] ]]
}
missing=()
for p in "${wanted[@]}"; do
    installed "$p" || missing+=("$p")
done
for p in "${optional[@]}"; do
    installed "$p" || ! available "$p" || missing+=("$p")
done
((${#missing[@]})) || exit 0
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup: run as root, or install sudo" >&2; exit 1; }
    sudo=(sudo)
fi
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# The lists just read may offer an optional package the old ones did not.
for p in "${optional[@]}"; do
    [[ " ${missing[*]} " == *" $p "* ]] || installed "$p" || ! available "$p" || missing+=("$p")
done
echo "setup: installing ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
