"""Start-up and idle memory of kelmar32 beside its floor, a bare Qt dialog
(bench/BareDialog.cpp), measured the same way from outside, on X as users run
them: a private Xvfb, each program started in a fresh temporary directory (its
working directory, HOME and XDG directories), the time from its start to its
first top-level window being mapped (MapNotify, watched with xev), and its
resident size 2 s after that. kelmar32 is also started as on every day after
its first: in a directory that holds the settings file and history of an
earlier, unmeasured start. The programs take turns, run by run, so that a
change in the machine's load falls on all of them alike.

    python3 bench/startup.py OUT_DIR RUNS KELMAR32 BARE_DIALOG

Writes OUT_DIR/startup.json (every run's figures) and, from each program's
last run, OUT_DIR/<side>.memory.json (bench/memory.py snapshot)."""
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).parent))
import memory  # noqa: E402

IDLE_S = 2.0
MAP_LIMIT_S = 30.0


def free_display():
    for n in range(70, 170):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return f":{n}"
    sys.exit("startup: no free X display number")


def start_xvfb():
    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            return xvfb, display
        if xvfb.poll() is not None:
            break
        time.sleep(0.1)
    xvfb.kill()
    sys.exit(f"startup: Xvfb {display} did not start")


class MapWatch:
    """The times at which top-level windows get mapped on the display."""

    def __init__(self, env):
        self.events = queue.Queue()
        # Line-buffered, so that each event arrives when it happens.
        self.xev = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"],
                                    stdout=subprocess.PIPE, text=True, env=env)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.xev.stdout:
            if line.startswith("MapNotify"):
                self.events.put(time.perf_counter())

    def drain(self):
        while not self.events.empty():
            self.events.get_nowait()

    def next_map(self, after):
        deadline = time.perf_counter() + MAP_LIMIT_S
        while time.perf_counter() < deadline:
            try:
                at = self.events.get(timeout=0.5)
            except queue.Empty:
                continue
            if at >= after:
                return at
        return None

    def stop(self):
        self.xev.terminate()
        self.xev.wait(timeout=10)


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return None


def measure(command, env, watch, snapshot_to=None, home=None):
    """(ms to the first map, resident kB after the idle wait) of one run, in
    home when given (kept), else in a fresh directory (removed)."""
    kept = home is not None
    home = home or tempfile.mkdtemp(prefix="kelmar-startup-")
    run_env = dict(env, HOME=home, XDG_CONFIG_HOME=f"{home}/config",
                   XDG_CACHE_HOME=f"{home}/cache", XDG_DATA_HOME=f"{home}/data")
    try:
        time.sleep(0.3)  # the last run's windows have gone
        watch.drain()
        start = time.perf_counter()
        proc = subprocess.Popen(command, cwd=home, env=run_env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            mapped = watch.next_map(start)
            if mapped is None:
                sys.exit(f"startup: {command[0]} mapped no window in {MAP_LIMIT_S:.0f} s")
            time.sleep(IDLE_S)
            if proc.poll() is not None:
                sys.exit(f"startup: {command[0]} ended on its own")
            rss = resident_kb(proc.pid)
            if snapshot_to:
                Path(snapshot_to).write_text(json.dumps(memory.snapshot(proc.pid)))
        finally:
            proc.terminate()
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        return (mapped - start) * 1000, rss
    finally:
        if not kept:
            shutil.rmtree(home, ignore_errors=True)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    out, runs = Path(sys.argv[1]), int(sys.argv[2])
    kelmar, bare = sys.argv[3], sys.argv[4]
    later_home = tempfile.mkdtemp(prefix="kelmar-startup-later-")
    # (command, the directory it starts in: None for a fresh one each run)
    sides = {"kelmar": ([kelmar], None), "kelmar_later": ([kelmar], later_home),
             "bare": ([bare], None), "bare_empty": ([bare, "empty"], None)}
    env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_", "DBUS_"))}
    xvfb, display = start_xvfb()
    env["DISPLAY"] = display
    watch = MapWatch(env)
    figures = {side: {"ms": [], "rss_kb": []} for side in sides}
    try:
        time.sleep(0.5)  # xev has selected its events
        measure([kelmar], env, watch, home=later_home)  # the first start there
        order = list(sides)
        for run in range(runs):
            for side in order[run % len(order):] + order[:run % len(order)]:
                last = run == runs - 1
                command, home = sides[side]
                ms, rss = measure(command, env, watch,
                                  out / f"{side}.memory.json" if last else None, home)
                figures[side]["ms"].append(ms)
                figures[side]["rss_kb"].append(rss)
    finally:
        watch.stop()
        xvfb.terminate()
        xvfb.wait(timeout=10)
        shutil.rmtree(later_home, ignore_errors=True)
    (out / "startup.json").write_text(json.dumps({"runs": runs, "idle_s": IDLE_S, **figures}))


if __name__ == "__main__":
    main()
