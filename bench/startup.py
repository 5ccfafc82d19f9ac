"""Times startup_probe from its start to its first paint, for the monitor
window and for a bare Qt dialog of the same size, and takes each one's
resident size after a second idle; prints the medians as JSON."""
import json
import os
import statistics
import subprocess
import sys
import time

probe, runs = sys.argv[1], int(sys.argv[2])
env = dict(os.environ, QT_QPA_PLATFORM="offscreen")


def run(args):
    start = time.perf_counter()
    proc = subprocess.Popen([probe, *args], stdout=subprocess.PIPE, text=True, env=env)
    painted = proc.stdout.readline().split()
    ms = (time.perf_counter() - start) * 1000
    rss = int(proc.stdout.readline().split()[1])
    proc.wait(timeout=30)
    return ms, rss, painted[1:3]


def medians(args):
    results = [run(args) for _ in range(runs)]
    return (statistics.median(r[0] for r in results), statistics.median(r[1] for r in results),
            results[0][2])


kelmar_ms, kelmar_rss, size = medians(["kelmar"])
bare_ms, bare_rss, _ = medians(["bare", *size])
print(json.dumps({"kelmar_ms": kelmar_ms, "bare_ms": bare_ms, "kelmar_rss_kb": kelmar_rss,
                  "bare_rss_kb": bare_rss, "size": size}))
