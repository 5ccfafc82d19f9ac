"""Writes the comparison table of bench/run.sh into bench/README.md."""
import json
import sys
from pathlib import Path

BEGIN, END = "<!-- table: bench/run.sh -->", "<!-- end of table -->"


def times_ms(path):
    data = json.loads(Path(path).read_text())
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    return {b["name"]: b["real_time"] * scale[b["time_unit"]]
            for b in data["benchmarks"] if not b.get("error_occurred")}


def first(times, prefix):
    return next((v for k, v in times.items() if k.startswith(prefix)), None)


def fmt(value, unit):
    return "not measured" if value is None else f"{value:,.3f} {unit}" if unit == "ms" else f"{value:,.0f} {unit}"


def ratio_of(ours, floor):
    return "–" if ours is None or floor is None else f"{ours / floor:.3g}×"


def row(what, ours, peer, peer_name, meaning, unit="ms"):
    ratio = "–" if ours is None or peer is None else f"{ours / peer:.3g}"
    return f"| {what} | {fmt(ours, unit)} | {fmt(peer, unit)} ({peer_name}) | {ratio} | {meaning} |"


def main():
    out, readme = Path(sys.argv[1]), Path(sys.argv[2])
    t = {}
    for name in ("ping", "address", "settings", "mail", "alert", "history"):
        t.update(times_ms(out / f"{name}.json"))
    history = json.loads((out / "history.json").read_text())["benchmarks"]
    per_day = next((b.get("bytes_per_host_day") for b in history
                    if b["name"].startswith("BM_HistoryFileSize")), None)
    smtplib = json.loads((out / "smtplib.json").read_text())
    startup = json.loads((out / "startup.json").read_text())
    g = t.get
    probe, bare_trips = g("BM_ProbeLoopback"), g("BM_FourBareRoundTrips")
    own_work = g("BM_ProbeOwnWork")
    own = f"; our own time beyond the round trips (the probe on an instant fake network): {own_work:.4f} ms" if own_work else ""
    rows = [
        "| Measure | kelmar | Peer | Ratio (kelmar / peer) | What the ratio means; the floor |",
        "|---|---|---|---|---|",
        row("4-echo probe of 127.0.0.1", probe, g("BM_IputilsPing4"), "`ping -c4 -i 0.002`",
            "below 1: a probe costs a small part of a ping process; the floor is the four round "
            f"trips ({fmt(bare_trips, 'ms')} on a bare socket in the same run){own}"),
        row("4-echo probe of ::1 (ICMPv6)", g("BM_ProbeLoopback6"), g("BM_IputilsPing6"),
            "`ping -6 -c4 -i 0.002`",
            "below 1 as for IPv4; the floor is the four ICMPv6 round trips "
            f"({fmt(g('BM_FourBareRoundTrips6'), 'ms')} on a bare socket in the same run, "
            f"the probe {ratio_of(g('BM_ProbeLoopback6'), g('BM_FourBareRoundTrips6'))} of them, "
            "goal at most 1.3)"
            + (f"; our own time beyond them: {g('BM_ProbeOwnWork6'):.4f} ms"
               if g("BM_ProbeOwnWork6") else "")),
        row("ping run over 50 answering 127.x hosts", g("BM_RunOverRange/50"),
            g("BM_FpingRange/50"), "`fping -c4` over the same",
            "below 1: kelmar's serial run beats fping, which paces its requests (`-p10 -i1`); "
            "the floor is the 200 loopback round trips"),
        row("a silent host's wait (one echo)", first(t, "BM_SilentHostWait"), 2000.0, "2.000 s",
            "the floor is the 2.000 s wait itself; above 1 is our overshoot"),
        row("sweep of 127.1.5.240–254 (3 answer)", first(t, "BM_SweepTestHostsReal"),
            first(t, "BM_FpingSameRange/defaults"), "`fping -a -g`",
            "the floor is the dialog's fixed 1 s per silent address (12 s here); "
            "fping's own retries and time-outs set its side"),
        row("host list load, COUNT = 1,000,000", g("BM_LoadHostEntries/COUNT:1000000"),
            g("BM_LoadHostEntries/COUNT:3"), "COUNT = 3, same keys",
            "near 1: the load costs by the keys present, not by COUNT; COUNT = 3 is the floor"),
        row("delivery of a 1,000-line results list to aiosmtpd",
            first(t, "BM_DeliverResultsList"), smtplib["smtplib_ms"], "Python's smtplib, same list",
            "one connection per delivery on both sides; above 1 is our cost over smtplib's, "
            "the server (aiosmtpd) being the floor for both"),
        row("a check's alert bookkeeping and notification, 1,000 hosts all changing",
            g("BM_AlertCheckChanging/1000"), 1.0, "1.000 ms goal",
            "below 1 meets the goal: beside the check itself, the states, the one grouped "
            "notification and the mail lines cost this; with no host changing "
            f"{fmt(g('BM_AlertCheckSteady/1000'), 'ms')}"),
        row("start-up to the first painted window", startup["kelmar_ms"], startup["bare_ms"],
            f"bare Qt dialog {startup['size'][0]}×{startup['size'][1]}",
            "process start to first paint, offscreen, median of 5; the bare dialog is the floor"),
        row("history of a check of 100 hosts: hand-over on the window's thread",
            g("BM_HistoryCheckHandOver/100"), 1.0, "the 1 ms goal",
            "below 1: what the check itself waits for; the write runs on the history's own thread"),
        row("history of a check of 100 hosts: its write (history thread)",
            g("BM_HistoryCheckWrite/100"), 1.0, "the 1 ms goal",
            "one transaction of 100 probes, their hourly sums and outages; WAL, synchronous=NORMAL"),
        row("history file per host and day of one-minute checks",
            None if per_day is None else per_day / 1024, 1440 * 60 / 1024, "60 bytes a probe",
            "file size after three days of 100 hosts over 1,440 probes a host and day", unit="KiB"),
        row("history window opening over a year of 100 hosts, one host",
            g("BM_HistoryWindowOpen/all:0/min_time:2.000"), 200.0, "the 200 ms goal",
            "to the first painted window: figures, chart, outages; 30 days of probes, a year of hourly sums"),
        row("history window opening over a year of 100 hosts, all hosts",
            g("BM_HistoryWindowOpen/all:1/min_time:2.000"), 200.0, "the 200 ms goal",
            "the same over all hosts together (the day's chart from the hourly sums)"),
        row("idle resident memory", startup["kelmar_rss_kb"], startup["bare_rss_kb"],
            "bare Qt dialog", "after 1 s idle, median of 5; the bare dialog is the floor", unit="kB"),
    ]
    text = readme.read_text() if readme.exists() else ""
    made = sys.argv[3] if len(sys.argv) > 3 else ""
    table = "\n".join([BEGIN, *rows, "", made, END])
    if BEGIN in text and END in text:
        text = text[:text.index(BEGIN)] + table + text[text.index(END) + len(END):]
    else:
        text += "\n" + table + "\n"
    readme.write_text(text)


if __name__ == "__main__":
    main()
