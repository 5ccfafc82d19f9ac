"""Writes the comparison table of bench/run.sh into bench/README.md. Every
figure is the median of its runs; every verdict is computed from the row's
own runs: better or worse only where the two sides' runs do not overlap and
differ by more than the noise margin, else equal within noise.

    python3 bench/table.py RESULTS_DIR README [MADE_LINE]"""
import json
import re
import statistics
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).parent))
import memory  # noqa: E402

BEGIN, END = "<!-- table: bench/run.sh -->", "<!-- end of table -->"
# Below this relative difference two medians are the same figure, whatever
# their runs say.
NOISE = 0.05


def samples_ms(path):
    """{benchmark name: [real time of each repetition, ms]}."""
    data = json.loads(Path(path).read_text())
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    runs = {}
    for b in data["benchmarks"]:
        if b.get("error_occurred") or b.get("run_type", "iteration") != "iteration":
            continue
        runs.setdefault(base_name(b.get("run_name", b["name"])), []).append(
            b["real_time"] * scale[b["time_unit"]])
    return runs


def base_name(name):
    """A benchmark's name without the run settings Google Benchmark appends
    (iterations:3, repeats:1, min_time:2.000, real_time)."""
    settings = re.compile(r"(iterations|repeats|min_time|min_warmup_time|threads):|real_time$")
    return "/".join(part for part in name.split("/") if not settings.match(part))


def fmt(value, unit):
    if value is None:
        return "not measured"
    return f"{value:,.3f} {unit}" if unit == "ms" else f"{value:,.0f} {unit}"


def spread(runs, unit):
    if not runs or len(runs) < 2:
        return ""
    return f" ({fmt(min(runs), unit)}–{fmt(max(runs), unit)}, {len(runs)} runs)"


def compare(ours, peer):
    """'better', 'worse' or 'equal' for lower-is-better runs, and the ratio of
    the medians."""
    ratio = statistics.median(ours) / statistics.median(peer)
    if abs(ratio - 1) <= NOISE:
        return "equal", ratio
    if max(ours) < min(peer):
        return "better", ratio
    if min(ours) > max(peer):
        return "worse", ratio
    return "equal", ratio


def by_how_much(ratio):
    if ratio < 1:
        times = 1 / ratio
        return f"{times:,.3g}× as fast" if times >= 2 else f"{(1 - ratio) * 100:.0f} % less"
    return f"{ratio:,.3g}× as long" if ratio >= 2 else f"{(ratio - 1) * 100:.0f} % more"


def verdict(ours, peer, peer_name, goal=None, what="time"):
    """The last column's first sentence, from the runs alone."""
    if not ours or not peer:
        return "not measured"
    outcome, ratio = compare(ours, peer)
    amount = by_how_much(ratio).replace("as long", "as much" if what == "memory" else "as long")
    if what == "memory":
        amount = amount.replace("as fast", "as little")
    if outcome == "equal":
        text = f"equal to {peer_name} within noise ({ratio:.3g}×; the runs overlap or differ by ≤ {NOISE:.0%})"
    elif outcome == "better":
        text = f"better than {peer_name}: {amount}, every run below every one of the peer's"
    else:
        text = f"worse than {peer_name}: {amount}, every run above every one of the peer's"
    if goal is not None:
        met = ratio <= goal
        text += f"; goal ≤ {goal:g}×: {'met' if met else 'not met'}"
    return text


def constant_verdict(ours, floor, floor_name):
    if not ours:
        return "not measured"
    over = statistics.median(ours) - floor
    return (f"the floor is a stated constant, {floor_name}, not a measured peer; "
            f"kelmar is {over:,.3f} ms ({over / floor:.2%}) over it")


def goal_verdict(ours, goal, goal_name, unit="ms"):
    """For a row whose peer is a stated goal rather than a measured program."""
    if not ours:
        return "not measured"
    m = statistics.median(ours)
    met = max(ours) <= goal
    return (f"the floor is a stated goal, {goal_name}, not a measured peer; "
            f"{'met' if met else 'not met'}: median {fmt(m, unit)}, "
            f"{'every' if met else 'not every'} run at or below it ({m / goal:.3g}× the goal)")


def figure_row(what, ours, meaning, unit="ms"):
    """A figure the report gives with no peer or goal to set it beside."""
    med = statistics.median(ours) if ours else None
    return f"| {what} | {fmt(med, unit)}{spread(ours, unit)} | – | – | a figure, no peer: {meaning} |"


def row(what, ours, peer, peer_name, meaning, unit="ms"):
    med = (lambda runs: statistics.median(runs) if runs else None)
    o, p = med(ours), med(peer)
    ratio = "–" if o is None or p is None else f"{o / p:.3g}"
    return (f"| {what} | {fmt(o, unit)}{spread(ours, unit)} | {fmt(p, unit)}{spread(peer, unit)} "
            f"({peer_name}) | {ratio} | {meaning} |")


def memory_breakdown(out):
    """The resident kB by which kelmar32 exceeds the bare dialog, by mapping."""
    kelmar, bare = out / "kelmar.memory.json", out / "bare.memory.json"
    if not kelmar.exists() or not bare.exists():
        return []
    a, b = json.loads(kelmar.read_text()), json.loads(bare.read_text())
    lines = ["", "What kelmar's idle resident size beyond the bare dialog's is made of (the last "
             "run of each, `/proc/PID/smaps`, kB; `python3 bench/memory.py compare` makes it "
             "again from the snapshots in the results directory):", "",
             "| | kelmar | bare dialog | difference |", "|---|---|---|---|"]
    for key in ("Rss", "Shared_Clean", "Private_Clean", "Private_Dirty", "Anonymous"):
        ra, rb = a["rollup"].get(key, 0), b["rollup"].get(key, 0)
        lines.append(f"| {key} (smaps_rollup) | {ra:,} | {rb:,} | {ra - rb:+,} |")
    rows = memory.compare(a, b)
    shown = [r for r in rows if abs(r[3]) >= 64][:25]
    for name, ra, rb, diff in shown:
        only = " (kelmar only)" if rb == 0 else " (bare only)" if ra == 0 else ""
        lines.append(f"| `{name}`{only} | {ra:,} | {rb:,} | {diff:+,} |")
    rest = sum(r[3] for r in rows) - sum(r[3] for r in shown)
    lines.append(f"| everything else | | | {rest:+,} |")
    return lines


def main():
    out, readme = Path(sys.argv[1]), Path(sys.argv[2])
    t = {}
    for path in sorted(out.glob("*.json")):
        if path.name.startswith(("ping", "address", "settings", "mail", "alert", "history",
                                  "hook")):
            for name, runs in samples_ms(path).items():
                t.setdefault(name, []).extend(runs)
    g = t.get
    smtplib = [json.loads(line)["smtplib_ms"]
               for line in (out / "smtplib.jsonl").read_text().splitlines() if line]
    startup = json.loads((out / "startup.json").read_text())
    history = json.loads((out / "history.json").read_text())["benchmarks"]
    per_day = [b["bytes_per_host_day"] / 1024 for b in history
               if b["name"].startswith("BM_HistoryFileSize") and "bytes_per_host_day" in b]
    kelmar, bare, empty = startup["kelmar"], startup["bare"], startup["bare_empty"]
    later = startup["kelmar_later"]
    med = (lambda runs: statistics.median(runs) if runs else None)
    bare_trips, own_work = med(g("BM_FourBareRoundTrips")), med(g("BM_ProbeOwnWork"))
    own = (f"; our own time beyond the round trips (the probe on an instant fake network): "
           f"{own_work:.4f} ms" if own_work else "")
    sweep = g("BM_SweepTestHostsReal")
    rows = [
        "| Measure | kelmar | Peer | Ratio (kelmar / peer) | Verdict, from this row's runs; the floor |",
        "|---|---|---|---|---|",
        row("4-echo probe of 127.0.0.1", g("BM_ProbeLoopback"), g("BM_IputilsPing4"),
            "`ping -c4 -i 0.002`",
            verdict(g("BM_ProbeLoopback"), g("BM_IputilsPing4"), "ping") +
            f". The floor is the four round trips ({fmt(bare_trips, 'ms')} on a bare socket in "
            f"the same run){own}"),
        row("4-echo probe of ::1 (ICMPv6)", g("BM_ProbeLoopback6"), g("BM_IputilsPing6"),
            "`ping -6 -c4 -i 0.002`",
            verdict(g("BM_ProbeLoopback6"), g("BM_IputilsPing6"), "ping -6") +
            f". The floor is the four ICMPv6 round trips ({fmt(med(g('BM_FourBareRoundTrips6')), 'ms')} "
            "on a bare socket in the same run); against them: " +
            verdict(g("BM_ProbeLoopback6"), g("BM_FourBareRoundTrips6"), "the bare round trips",
                    goal=1.3) +
            (f"; our own time beyond them: {med(g('BM_ProbeOwnWork6')):.4f} ms"
             if g("BM_ProbeOwnWork6") else "")),
        row("ping run over 50 answering 127.x hosts", g("BM_RunOverRange/50"),
            g("BM_FpingRange/50"), "`fping -c4 -p10 -i1` over the same",
            verdict(g("BM_RunOverRange/50"), g("BM_FpingRange/50"), "fping") +
            ". fping paces its requests; the floor is the 200 loopback round trips"),
        row("a silent host's wait (one echo)", g("BM_SilentHostWait"), [2000.0], "2.000 s",
            constant_verdict(g("BM_SilentHostWait"), 2000.0, "the 2.000 s wait")),
        row("sweep of 127.1.5.240–254 (3 answer), like for like", sweep,
            g("BM_FpingSameRange/one_request_1s"), "`fping -a -r0 -t1000 -g`: one request, 1 s",
            verdict(sweep, g("BM_FpingSameRange/one_request_1s"), "fping") +
            ". Both wait 1 s for an address; the dialog probes one address after another "
            "(12 silent ones here), fping all at once"),
        row("sweep of 127.1.5.240–254 (3 answer), fping's defaults", sweep,
            g("BM_FpingSameRange/defaults"), "`fping -a -g`",
            verdict(sweep, g("BM_FpingSameRange/defaults"), "fping") +
            ". fping's own retries and time-outs (three retries, 500 ms growing by half) "
            "set its side"),
        row("host list load, COUNT = 1,000,000", g("BM_LoadHostEntries/COUNT:1000000"),
            g("BM_LoadHostEntries/COUNT:3"), "COUNT = 3, same keys",
            verdict(g("BM_LoadHostEntries/COUNT:1000000"), g("BM_LoadHostEntries/COUNT:3"),
                    "COUNT = 3") +
            ". The load costs by the keys present; COUNT = 3 is the floor"),
        row("delivery of a 1,000-line results list to aiosmtpd", g("BM_DeliverResultsList"),
            smtplib, "Python's smtplib, same list",
            verdict(g("BM_DeliverResultsList"), smtplib, "smtplib", goal=1.0) +
            ". One connection per delivery on both sides; the server (aiosmtpd) is the floor "
            "for both"),
        row("a host's change of state to its webhook request at a local HTTPS sink",
            g("BM_HookStateChangeToSink"), g("BM_CurlCommandToSink"),
            "`curl` posting the same body",
            verdict(g("BM_HookStateChangeToSink"), g("BM_CurlCommandToSink"), "curl", goal=1.2) +
            ". A new TLS connection per request on both sides; the sink is the floor for both"),
        row("a check's alert bookkeeping and notification, 1,000 hosts all changing",
            g("BM_AlertCheckChanging/1000"), [1.0], "the 1 ms goal",
            goal_verdict(g("BM_AlertCheckChanging/1000"), 1.0, "1 ms beside a check") +
            ". The states, the one grouped notification and the mail lines; with no host "
            f"changing {fmt(med(g('BM_AlertCheckSteady/1000')), 'ms')}"),
        row("history of a check of 100 hosts: hand-over on the window's thread",
            g("BM_HistoryCheckHandOver/100"), [1.0], "the 1 ms goal",
            goal_verdict(g("BM_HistoryCheckHandOver/100"), 1.0, "1 ms beside a check") +
            ". What the check itself waits for; the write runs on the history's own thread"),
        figure_row("history of a check of 100 hosts: its write, on the history's own thread",
                   g("BM_HistoryCheckWrite/100"),
                   "not beside the check: the check waits only for the hand-over above, and the "
                   "writer has until the next check. One transaction of 100 probes, their hourly "
                   "sums and outages; WAL, synchronous=NORMAL"),
        figure_row("history file per host and day of one-minute checks", per_day,
                   (f"{statistics.median(per_day) * 1024 / 1440:.0f} bytes a probe, its hourly sums "
                    "and indexes included: file size after three days of 100 hosts, 1,440 probes "
                    "a host and day" if per_day else "not measured"),
                   unit="KiB"),
        row("history window opening over a year of 100 hosts, one host",
            g("BM_HistoryWindowOpen/all:0"), [200.0], "the 200 ms goal",
            goal_verdict(g("BM_HistoryWindowOpen/all:0"), 200.0, "200 ms") +
            ". To the first painted window: figures, chart, outages"),
        row("history window opening over a year of 100 hosts, all hosts",
            g("BM_HistoryWindowOpen/all:1"), [200.0], "the 200 ms goal",
            goal_verdict(g("BM_HistoryWindowOpen/all:1"), 200.0, "200 ms") +
            ". The same over all hosts together (the day's chart from the hourly sums)"),
        row("start-up to the first mapped window, on X, first start", kelmar["ms"], bare["ms"],
            "bare Qt dialog, same size, font and controls",
            verdict(kelmar["ms"], bare["ms"], "the bare dialog", goal=1.2) +
            f". Process start to its window's MapNotify under Xvfb, in an empty directory "
            f"(kelmar writes its settings file, with an fsync, and makes its history); the "
            f"empty dialog of the same size and font: {fmt(med(empty['ms']), 'ms')}"),
        row("start-up to the first mapped window, on X, a later start", later["ms"], bare["ms"],
            "bare Qt dialog, same size, font and controls",
            verdict(later["ms"], bare["ms"], "the bare dialog", goal=1.2) +
            ". The same in a directory with the settings file and history of an earlier "
            "start, as kelmar starts on every day after its first"),
        row("idle resident memory, on X", kelmar["rss_kb"], bare["rss_kb"],
            "bare Qt dialog, same size, font and controls",
            verdict(kelmar["rss_kb"], bare["rss_kb"], "the bare dialog", goal=1.2,
                    what="memory") +
            f". VmRSS {startup['idle_s']:g} s after the window mapped; the empty dialog: "
            f"{fmt(med(empty['rss_kb']), 'kB')}", unit="kB"),
    ]
    text = readme.read_text() if readme.exists() else ""
    made = sys.argv[3] if len(sys.argv) > 3 else ""
    table = "\n".join([BEGIN, *rows, *memory_breakdown(out), "", made, END])
    if BEGIN in text and END in text:
        text = text[:text.index(BEGIN)] + table + text[text.index(END) + len(END):]
    else:
        text += "\n" + table + "\n"
    readme.write_text(text)


if __name__ == "__main__":
    main()
