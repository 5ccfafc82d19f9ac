#!/usr/bin/python3
"""Checks every #include in the tree against one table of which folder may
include which, and prints file:line and the include for each one it does not
allow. Exit status 1 when there is any.

Usage: layering.py [ROOT]   (ROOT defaults to the top of this repository)
"""
import os
import re
import sys

# folder: (folders it may include besides itself, kinds of <...> headers).
# A file belongs to the longest folder that prefixes its path. Kinds:
#   std    the C++ standard library
#   posix  the C library, POSIX and the kernel's headers
#   qt     Qt (<QWidget>, <QtCore/...>)
#   test   GoogleTest, GoogleMock, Google Benchmark
# None for the folders: any folder of the tree.
PLATFORM = {"std", "posix"}
SYSTEM = {"std"}
ANY_KIND = {"std", "posix", "qt", "test"}
LAYERS = {
    "platform/base": ((), PLATFORM),
    "platform/text": (("platform/base",), PLATFORM),
    "platform/net": (("platform/base",), PLATFORM),
    "platform/tcp": (("platform/base",), PLATFORM),
    "platform/secret": (("platform/base",), PLATFORM),
    "platform/store": (("platform/base",), PLATFORM),
    # JSON text through Qt's JSON classes, behind a header of plain C++.
    "platform/json": (("platform/base",), {"std", "qt"}),
    # HTTP over libcurl, loaded on first use; its worker threads.
    "platform/http": (("platform/base",), PLATFORM),
    # Qt stays inside the window library; its widgets (ui/qt) are its own.
    "platform/ui": (("platform/ui/qt", "platform/base"), {"std", "qt"}),
    "platform/ui/qt": (("platform/ui", "platform/base"), {"std", "qt"}),
    # The desktop beyond the windows: D-Bus, the tray, the lock and socket of
    # one process per directory; its QObjects (desktop/qt) are its own.
    "platform/desktop": (("platform/desktop/qt", "platform/ui", "platform/base"),
                         {"std", "posix", "qt"}),
    "platform/desktop/qt": (("platform/desktop", "platform/base"), {"std", "qt"}),
    # The mail options' and webhook targets' keys live with the other
    # settings; their password, URLs and tokens in the store.
    "settings": (("mail", "alert", "hook", "platform/secret", "platform/text", "platform/base"), SYSTEM),
    "ping": (("platform/net", "platform/text", "platform/base"), SYSTEM),
    "mail": (("platform/tcp", "platform/text", "platform/base"), SYSTEM),
    "schedule": (("platform/base",), SYSTEM),
    # The hosts' states and the one gate of the alerts: plain C++ over a
    # clock; the probe's outcome is what it judges.
    "alert": (("ping", "platform/base"), SYSTEM),
    # The probes' outcomes kept; the database file through platform/store.
    # The webhook targets: their message forms, queues and settings.
    "hook": (("alert", "platform/http", "platform/json", "platform/base"), SYSTEM),
    "history": (("ping", "platform/store", "platform/base"), SYSTEM),
    "res": (("platform/base",), SYSTEM),
    "address": (("ping", "res", "platform/ui", "platform/base"), SYSTEM),
    "monitor": (("settings", "ping", "history", "mail", "schedule", "address", "alert", "hook", "res",
                 "platform/ui", "platform/desktop", "platform/secret", "platform/http", "platform/text",
                 "platform/base"), SYSTEM),
    "app": (("monitor", "settings", "res", "platform/ui", "platform/desktop", "platform/base"),
            SYSTEM),
    "tests": (None, ANY_KIND),
    "bench": (None, ANY_KIND),
    "fuzz": (None, ANY_KIND),
}

# What a platform header includes, every file that includes it sees: outside
# the Qt widgets a platform header includes only the C++ standard library.
# The one exception left to remove: (file, header).
HEADER_LEAKS_PENDING: set = set()

STD_HEADERS = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat
charconv chrono cinttypes climits clocale cmath codecvt compare complex concepts
condition_variable coroutine csetjmp csignal cstdarg cstddef cstdint cstdio
cstdlib cstring ctime cuchar cwchar cwctype deque exception execution expected
filesystem format forward_list fstream functional future initializer_list iomanip
ios iosfwd iostream istream iterator latch limits list locale map memory
memory_resource mutex new numbers numeric optional ostream queue random ranges
ratio regex scoped_allocator semaphore set shared_mutex source_location span
sstream stack stdexcept stop_token streambuf string string_view syncstream
system_error thread tuple type_traits typeindex typeinfo unordered_map
unordered_set utility valarray variant vector version
""".split())

SOURCE_SUFFIXES = (".cpp", ".cc", ".h", ".hpp")
SKIP_DIRS = {"build", ".git", ".cache"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def kind_of(header):
    if header in STD_HEADERS:
        return "std"
    if re.match(r"Q[A-Za-z]", header):
        return "qt"
    if header.split("/")[0] in ("gtest", "gmock", "benchmark"):
        return "test"
    return "posix"


def layer_of(path):
    best = None
    for folder in LAYERS:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def sources(root):
    for top, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith("."))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(top, name), root).replace(os.sep, "/")


def resolve(root, path, header):
    """The included file's path from the root: beside the includer first, then
    from the top, as the compiler looks; None when neither exists."""
    for base in (os.path.dirname(path), ""):
        candidate = os.path.normpath(os.path.join(base, header)).replace(os.sep, "/")
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def check_include(root, path, layer, bracket, header):
    """Why the include is not allowed, or None."""
    folders, kinds = LAYERS[layer]
    if bracket == "<":
        kind = kind_of(header)
        if kind not in kinds:
            return f"{layer}/ may not include {kind} headers"
        if (layer.startswith("platform/") and not layer.endswith("/qt") and path.endswith(".h")
                and kind != "std" and (path, header) not in HEADER_LEAKS_PENDING):
            return "a platform header hands on only C++ standard headers to its includers"
        return None
    target = resolve(root, path, header)
    if target is None:
        return "no such file beside the includer or from the top of the tree"
    target_layer = layer_of(target)
    if target_layer is None:
        return f"{target} lies in no folder of the layering table"
    if folders is None or target_layer == layer or target_layer in folders:
        return None
    return f"{layer}/ may not include {target_layer}/"


def check(root):
    """Every include the table does not allow, as 'file:line: #include x: why'."""
    findings = []
    for path in sources(root):
        layer = layer_of(path)
        if layer is None:
            findings.append(f"{path}:1: lies in no folder of the layering table")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                bracket, header = m.groups()
                why = check_include(root, path, layer, bracket, header)
                if why:
                    closing = ">" if bracket == "<" else '"'
                    findings.append(f"{path}:{number}: #include {bracket}{header}{closing}: {why}")
    return findings


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    findings = check(root)
    for finding in findings:
        print(finding)
    if findings:
        print(f"layering: {len(findings)} include(s) the table does not allow", file=sys.stderr)
        return 1
    print("layering: every include is allowed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
