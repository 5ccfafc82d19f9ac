#!/usr/bin/env bash
# build.sh [--packaging] <dir> [cmake options...]: configures (once) and builds
# kelmar in <dir>. --packaging: with Debian's hardening flags and the /usr
# prefix, so that scripts/package.sh can make the Debian package from this
# same build instead of compiling everything again.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
packaging=()
if [ "${1:-}" = --packaging ]; then
    shift
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    export CXXFLAGS="$(cd "$top" && dpkg-buildflags --get CXXFLAGS) $(cd "$top" && dpkg-buildflags --get CPPFLAGS)"
    export LDFLAGS="$(cd "$top" && dpkg-buildflags --get LDFLAGS)"
    # The package strips its files, so full debug information would be
    # compiled only to be thrown away: line tables keep a test's backtrace.
    packaging=(-DCMAKE_INSTALL_PREFIX=/usr "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
fi
dir=$1
shift
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${packaging[@]}" "$@"
fi
cmake --build "$dir" -j "$(nproc)"
