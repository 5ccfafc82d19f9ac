#!/usr/bin/python3
"""Checks layering.py on a small tree of its own: each case adds one include
to a file and expects the finding it should give (None: allowed)."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layering  # noqa: E402

# A tree where every include is allowed.
TREE = {
    "platform/base/WinTypes.h": "#pragma once\n#include <cstdint>\n",
    "platform/base/Clock.cpp": "#include <time.h>\n#include \"platform/base/WinTypes.h\"\n",
    "platform/ui/Wnd.h": "#include \"platform/base/WinTypes.h\"\n",
    "platform/ui/Wnd.cpp": "#include <QWidget>\n#include \"platform/ui/qt/Link.h\"\n",
    "platform/ui/qt/Link.h": "#include <QObject>\n#include \"platform/ui/Wnd.h\"\n",
    "ping/Probe.h": "#include <string>\n",
    "mail/Send.cpp": "#include \"Send.h\"\n",
    "mail/Send.h": "#pragma once\n",
    "monitor/Dlg.h": "#include \"ping/Probe.h\"\n#include \"platform/ui/Wnd.h\"\n",
    "app/App.cpp": "#include \"monitor/Dlg.h\"\n",
    "tests/ping/ProbeTest.cpp": "#include <gtest/gtest.h>\n#include <sys/socket.h>\n"
                                "#include <QWidget>\n#include \"platform/ui/qt/Link.h\"\n",
}

# (file, include line, the finding's reason or None)
CASES = [
    ("platform/base/Clock.cpp", '#include "monitor/Dlg.h"', "platform/base/ may not include monitor/"),
    ("platform/base/Clock.cpp", '#include "platform/ui/Wnd.h"', "platform/base/ may not include platform/ui/"),
    ("ping/Probe.h", '#include "mail/Send.h"', "ping/ may not include mail/"),
    ("monitor/Dlg.h", "#include <QWidget>", "monitor/ may not include qt headers"),
    ("monitor/Dlg.h", "#include <strings.h>", "monitor/ may not include posix headers"),
    ("monitor/Dlg.h", "#include <sys/socket.h>", "monitor/ may not include posix headers"),
    ("monitor/Dlg.h", '#include "platform/ui/qt/Link.h"', "monitor/ may not include platform/ui/qt/"),
    ("monitor/Dlg.h", '#include "app/App.h"', "no such file beside the includer or from the top of the tree"),
    ("monitor/Dlg.h", '#include "app/App.cpp"', "monitor/ may not include app/"),
    ("platform/base/WinTypes.h", "#include <unistd.h>",
     "a platform header hands on only C++ standard headers to its includers"),
    ("app/App.cpp", '#include "Dlg.h"', "no such file beside the includer or from the top of the tree"),
    ("mail/Send.cpp", "#include <vector>", None),
    ("platform/base/Clock.cpp", "#include <netinet/in.h>", None),
    ("tests/ping/ProbeTest.cpp", '#include "app/App.cpp"', None),
]


def write(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        write(root, TREE)
        clean = layering.check(root)
        if clean:
            failures.append(f"the allowed tree gave findings: {clean}")
        for path, line, reason in CASES:
            write(root, {path: TREE[path] + "\n// filler\n" + line + "\n"})
            got = layering.check(root)
            number = TREE[path].count("\n") + 3
            want = [] if reason is None else [f"{path}:{number}: {line}: {reason}"]
            if got != want:
                failures.append(f"{path} + {line}: want {want}, got {got}")
            write(root, {path: TREE[path]})
        write(root, {"stray/File.cpp": ""})
        if layering.check(root) != ["stray/File.cpp:1: lies in no folder of the layering table"]:
            failures.append("a folder outside the table was not reported")
    for failure in failures:
        print(failure)
    print(f"layering self-test: {len(CASES) + 2 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
