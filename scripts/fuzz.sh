#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the fuzz targets (clang, libFuzzer with
# AddressSanitizer, its leak check and UndefinedBehaviorSanitizer) in
# build/fuzz and runs each for SECONDS (default 60), one per core at a time,
# starting from its committed seed corpus in fuzz/corpus/<target>. Exits non-zero on any crash,
# leak, hang or failed property; the input that failed is kept in
# build/fuzz/findings/<target>/ and the run's log in build/fuzz/<target>.log.
#
# fuzz.sh --minimise: replaces each committed seed corpus with its merge
# (-merge=1) into a fresh folder: the fewest inputs that reach every feature
# the old ones reached. Run it before committing seeds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
minimise=false
if [ "$seconds" = --minimise ]; then minimise=true; fi
dir=${KELMAR_FUZZ_DIR:-$top/build/fuzz}
targets=(profile echo_reply smtp_reply quoted_printable mail_composer hook_headers)

# Debian's clang package gives clang++; a versioned clang-N alone gives clang++-N.
cxx=$(command -v clang++ || compgen -c clang++- | sort -V | tail -n 1)
[ -n "$cxx" ] || { echo "fuzz: no clang++ (bash scripts/setup.sh tests)" >&2; exit 1; }
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="$cxx" -DKELMAR_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"

if $minimise; then
    for t in "${targets[@]}"; do
        fresh=$(mktemp -d "$dir/minimised-$t.XXXXXX")
        before=$(find "$top/fuzz/corpus/$t" -type f | wc -l)
        ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
            "$dir/fuzz/fuzz_$t" -merge=1 -timeout=10 -rss_limit_mb=2048 \
            "$fresh" "$top/fuzz/corpus/$t" >"$dir/$t.merge.log" 2>&1
        chmod 755 "$fresh"
        rm -rf "$top/fuzz/corpus/$t"
        mv "$fresh" "$top/fuzz/corpus/$t"
        echo "fuzz: $t seeds $before -> $(find "$top/fuzz/corpus/$t" -type f | wc -l)"
    done
    exit 0
fi

# One target per core at a time: each runs its SECONDS whatever the others do.
jobs=$(nproc)
fuzz_one() {
    local t=$1
    # New inputs go to a corpus in the build tree; the committed seeds stay as they are.
    mkdir -p "$dir/corpus/$t" "$dir/findings/$t"
    if ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$dir/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -error_exitcode=77 -timeout_exitcode=78 -print_final_stats=1 \
        -artifact_prefix="$dir/findings/$t/" "$dir/corpus/$t" "$top/fuzz/corpus/$t" \
        >"$dir/$t.log" 2>&1; then
        echo "fuzz: $t for ${seconds}s: $(grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$dir/$t.log" | tr '\n' ' ')"
    else
        echo "fuzz: $t FAILED; input kept in $dir/findings/$t/" >&2
        tail -n 40 "$dir/$t.log" >&2
        return 1
    fi
}
status=0
running=0
for t in "${targets[@]}"; do
    if ((running >= jobs)); then
        wait -n || status=1
        running=$((running - 1))
    fi
    fuzz_one "$t" &
    running=$((running + 1))
done
while ((running > 0)); do
    wait -n || status=1
    running=$((running - 1))
done
exit $status
