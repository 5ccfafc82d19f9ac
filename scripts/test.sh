#!/usr/bin/env bash
# Sets the machine up, builds kelmar with its tests, lints every source and
# runs every test, then runs them again in a build with AddressSanitizer (leak
# checks included) and UndefinedBehaviorSanitizer; runs each fuzz target for
# 30 s; makes the Debian package from the test build, installs, uses and
# removes it; and makes the guide's pictures from real windows (into
# build/screenshots). Prints each stage's duration and the total at the end.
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

# Stage times, printed at the end whether the run passes or fails.
run_start=$SECONDS
stage_name=
stage_start=$SECONDS
times=()
stage_end() {
    [ -n "$stage_name" ] && times+=("$(printf '%6d s  %s' $((SECONDS - stage_start)) "$stage_name")")
    stage_name=
}
stage() {
    stage_end
    stage_name=$1
    stage_start=$SECONDS
    echo "=== $1"
}
print_times() {
    local status=$?
    stage_end
    echo "=== stage times"
    printf '%s\n' "${times[@]}"
    printf '%6d s  total%s\n' $((SECONDS - run_start)) "$( ((status == 0)) || echo ", FAILED")"
}
trap print_times EXIT

# One case more than there are cores: a third of a case's time is spent
# waiting (on a silent host, a server, a timer), and that core would idle.
suite() {
    (cd "$1" && ctest --output-on-failure -j "$(($(nproc) + 1))" --timeout 600)
}

stage "setup"
bash "$top/scripts/setup.sh" package tests
# The test build is also the package's build (Debian's hardening flags, /usr).
stage "build"
bash "$top/scripts/build.sh" --packaging "$top/build/test"
# Lint reads the test build's compile commands and generated headers; with
# both cores it takes minutes, where beside the tests it only slowed them.
stage "lint"
bash "$top/scripts/lint.sh" -p "$top/build/test"
stage "tests"
suite "$top/build/test"
stage "build under AddressSanitizer and UndefinedBehaviorSanitizer"
bash "$top/scripts/build.sh" "$top/build/asan" -DKELMAR_SANITIZE=ON -DKELMAR_BENCH=OFF
stage "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$top/tests/lsan.supp" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 suite "$top/build/asan"
stage "fuzz targets, 30 s each"
bash "$top/scripts/fuzz.sh" 30
stage "the Debian package: made, checked by lintian, installed, used and removed"
bash "$top/scripts/package.sh" "$top/build/test"
bash "$top/tests/package/installed-test.sh" "$(ls "$top"/build/test/kelmar_*.deb)"
stage "the guide's pictures, from real windows under Xvfb"
bash "$top/scripts/screenshots.sh" "$top/build/test"
