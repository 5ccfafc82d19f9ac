#!/usr/bin/env bash
# Sets the machine up, lints every source, builds kelmar with its tests and
# runs every test, then runs them again in a build with AddressSanitizer (leak
# checks included) and UndefinedBehaviorSanitizer; runs each fuzz target for
# 30 s; builds, installs, uses and removes the Debian package; and makes the
# guide's pictures from real windows (into build/screenshots).
#
# What it changes on this machine, as root: it installs the Debian packages
# that building, packaging and testing need (scripts/setup.sh package
# tests); makes and removes network namespaces (kelmar-*) with nftables
# tables of their own in them, for the test hosts; adds a test user
# (kelmar-pkgtest) for the package test and removes it with its home; and
# installs the kelmar package, then purges it (a kelmar package installed
# before is purged too). Without root those parts are skipped.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# setup.sh installs every prerequisite of the tests, and this runs as root:
# a test that finds one missing fails instead of skipping.
export CI=${CI:-true}
bash "$top/scripts/setup.sh" package tests

echo "=== lint"
bash "$top/scripts/lint.sh"

run_suite() {
    local dir=$1
    shift
    bash "$top/scripts/build.sh" "$dir" "$@"
    (cd "$dir" && ctest --output-on-failure -j "$(nproc)" --timeout 600)
}

echo "=== tests"
run_suite "$top/build/test"
echo "=== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$top/tests/lsan.supp" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite "$top/build/asan" -DKELMAR_SANITIZE=ON -DKELMAR_BENCH=OFF
echo "=== fuzz targets, 30 s each"
bash "$top/scripts/fuzz.sh" 30
echo "=== the Debian package: built, checked by lintian, installed, used and removed"
bash "$top/scripts/package.sh"
bash "$top/tests/package/installed-test.sh" "$(ls "$top"/build/package/kelmar_*.deb)"
echo "=== the guide's pictures, from real windows under Xvfb"
bash "$top/scripts/screenshots.sh" "$top/build/test"
