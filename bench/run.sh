#!/usr/bin/env bash
# bench/run.sh: builds the benchmarks in their own build tree (build/bench,
# or BENCH_BUILD_DIR), runs them, the probes on the test hosts
# (tests/net/testhosts.sh; root), the start-up and memory rows under a
# private Xvfb (bench/startup.py), and writes the comparison table into
# bench/README.md between its table markers. Every figure is set beside its
# peer from the same run; where both sides are timed apart they take turns,
# so that the machine's load falls on both. Only 127.x addresses and ::1 are
# used. Nothing is written outside the build tree but bench/README.md: every
# program runs in a temporary directory.
#   BENCH_RUNS   runs of each figure (default 5)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_BUILD_DIR:-$top/build/bench}
dir=$(mkdir -p "$dir" && cd "$dir" && pwd)
runs=${BENCH_RUNS:-5}
ns=kelmar-bench
out=$dir/results
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)

if [ -z "${BENCH_NO_BUILD:-}" ]; then
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # -O2, as Debian builds the package users run (CMake's Release is -O3,
    # where GCC 12 also warns falsely inside the standard library).
    cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
        "${launcher[@]}" >/dev/null
    cmake --build "$dir" -j "$(nproc)" --target ping_bench address_bench mail_bench \
        settings_bench kelmar32 bare_dialog alert_bench history_bench hook_bench echo_responder
fi

smtpd_pid=
cleanup() {
    [ -n "$smtpd_pid" ] && kill "$smtpd_pid" 2>/dev/null
    bash "$top/tests/net/testhosts.sh" down "$ns" >/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
bash "$top/tests/net/testhosts.sh" up "$ns" "$dir/tests/net/echo_responder"
in_ns=()
[ "$(id -u)" -eq 0 ] && in_ns=(ip netns exec "$ns" env KELMAR_TEST_HOSTS=1 QT_QPA_PLATFORM=offscreen)
reps=(--benchmark_repetitions="$runs" --benchmark_report_aggregates_only=false)

echo "bench: probes"
"${in_ns[@]}" "$dir/bench/ping_bench" --benchmark_format=json --benchmark_min_time=0.5 "${reps[@]}" \
    --benchmark_filter='BM_(ProbeOwnWork6?|ProbeLoopback6?|FourBareRoundTrips6?|IputilsPing[46]|RunOverRange/50|FpingRange/50|SilentHostWait.*)$' \
    >"$out/ping.json"
echo "bench: sweep"
"${in_ns[@]}" "$dir/bench/address_bench" --benchmark_format=json \
    --benchmark_repetitions=$(((runs + 1) / 2)) --benchmark_report_aggregates_only=false \
    --benchmark_filter='BM_(SweepTestHostsReal|FpingSameRange)(/.*)?$' >"$out/address.json"
echo "bench: settings"
"$dir/bench/settings_bench" --benchmark_format=json "${reps[@]}" >"$out/settings.json"

echo "bench: alerts"
"$dir/bench/alert_bench" --benchmark_format=json "${reps[@]}" >"$out/alert.json"

echo "bench: webhooks"
"$dir/bench/hook_bench" --benchmark_format=json "${reps[@]}" >"$out/hook.json"

echo "bench: delivery"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 -m aiosmtpd -n -c aiosmtpd.handlers.Sink -l "127.0.0.1:$port" &
smtpd_pid=$!
for _ in $(seq 1 50); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && break
    sleep 0.1
done
# kelmar and smtplib take turns, a second or so each.
for i in $(seq 1 "$runs"); do
    KELMAR_BENCH_SMTP_PORT=$port "$dir/bench/mail_bench" --benchmark_format=json \
        --benchmark_filter=BM_DeliverResultsList --benchmark_min_time=1 >"$out/mail-$i.json"
    /usr/bin/python3 "$top/bench/smtplib_send.py" "$port" 200 >>"$out/smtplib.jsonl"
done

echo "bench: history"
# The year's history file is made once (a minute or two) and kept in $dir.
KELMAR_BENCH_HISTORY_DIR=$dir "$dir/bench/history_bench" --benchmark_format=json "${reps[@]}" \
    >"$out/history.json"

echo "bench: start-up and memory, on X"
python3 "$top/bench/startup.py" "$out" "$runs" "$dir/app/kelmar32" "$dir/bench/bare_dialog"

made="Made by \`bench/run.sh\` on $(date -u +%Y-%m-%d), $(nproc) cores, $(uname -r), load average $(cut -d' ' -f1-3 /proc/loadavg) at the end; build tree \`${dir#"$top"/}\`${BENCH_NO_BUILD:+ (not rebuilt)}."
python3 "$top/bench/table.py" "$out" "$top/bench/README.md" "$made"
echo "bench: table written to bench/README.md"
