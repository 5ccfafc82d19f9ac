"""What a process's resident memory is made of, from /proc/PID/smaps: the
resident kB of each mapped file (shared libraries, fonts, locale data) and of
the anonymous kinds (heap, stacks, other). Reusable on its own:

    python3 bench/memory.py snapshot PID > FILE.json   # one process, now
    python3 bench/memory.py compare A.json B.json      # A's kB beyond B's, by mapping

bench/startup.py takes the snapshots of kelmar32 and the bare dialog after
their idle wait; bench/table.py writes the comparison under the table."""
import json
import os
import sys
from collections import defaultdict


def snapshot(pid):
    """{name: {"rss": kB, "pss": kB, "private": kB}} for one process, and the
    totals of /proc/PID/smaps_rollup."""
    by_name = defaultdict(lambda: {"rss": 0, "pss": 0, "private": 0})
    name = None
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            fields = line.split()
            if not fields:
                continue
            if "-" in fields[0] and not fields[0].endswith(":"):
                path = fields[5] if len(fields) > 5 else ""
                if path.startswith("/"):
                    name = os.path.basename(path)
                elif path in ("[heap]", "[stack]", "[vdso]", "[vvar]"):
                    name = path
                else:
                    name = "[anonymous]"
                continue
            key = fields[0].rstrip(":")
            if key == "Rss":
                by_name[name]["rss"] += int(fields[1])
            elif key == "Pss":
                by_name[name]["pss"] += int(fields[1])
            elif key in ("Private_Clean", "Private_Dirty"):
                by_name[name]["private"] += int(fields[1])
    rollup = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            fields = line.split()
            if len(fields) == 3 and fields[2] == "kB":
                rollup[fields[0].rstrip(":")] = int(fields[1])
    return {"mappings": dict(by_name), "rollup": rollup}


def kind(name):
    """The group a mapping belongs to in the summary."""
    if name.startswith("["):
        return name
    if ".so" in name:
        return "shared library"
    return "other file"


def compare(a, b):
    """Rows (name, a kB, b kB, difference) of resident size, the largest
    differences first, and the rollup lines side by side."""
    names = set(a["mappings"]) | set(b["mappings"])
    rows = []
    for name in names:
        ra = a["mappings"].get(name, {}).get("rss", 0)
        rb = b["mappings"].get(name, {}).get("rss", 0)
        if ra != rb:
            rows.append((name, ra, rb, ra - rb))
    rows.sort(key=lambda r: -abs(r[3]))
    return rows


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "snapshot":
        print(json.dumps(snapshot(int(sys.argv[2]))))
    elif len(sys.argv) == 4 and sys.argv[1] == "compare":
        a = json.load(open(sys.argv[2]))
        b = json.load(open(sys.argv[3]))
        for key in ("Rss", "Pss", "Shared_Clean", "Private_Clean", "Private_Dirty", "Anonymous"):
            print(f"{key:14} {a['rollup'].get(key, 0):8} {b['rollup'].get(key, 0):8}")
        for name, ra, rb, diff in compare(a, b):
            print(f"{name:40} {ra:8} {rb:8} {diff:+8}")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
