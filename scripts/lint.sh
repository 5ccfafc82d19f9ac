#!/usr/bin/env bash
# Lints every C++ source and header: clang-format must leave each as it is, and
# clang-tidy (the checks in .clang-tidy, as errors) must find nothing in any
# .cpp. clang-tidy reads the compile commands of build/lint, which a
# configure refreshes each time (nothing is compiled), or with -p that of a
# configured build (the CI's test build). Exits non-zero on any finding.
#   scripts/lint.sh [-p BUILD_DIR] [JOBS]   (JOBS: parallel clang-tidy runs, default nproc)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
lint_dir=build/lint
configure=1
if [ "${1:-}" = -p ]; then
    lint_dir=$(realpath "$2")
    configure=0
    shift 2
fi
cd "$top"
jobs=${1:-$(nproc)}

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
# The fuzz targets build only in their own clang build (scripts/fuzz.sh).
mapfile -t units < <(git ls-files '*.cpp' ':!fuzz/')
mapfile -t fuzz_units < <(git ls-files 'fuzz/*.cpp')

echo "lint: clang-format over ${#sources[@]} files"
format_ok=1
clang-format --dry-run --Werror "${sources[@]}" || format_ok=0

if ((configure)); then
    cmake -S . -B "$lint_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELMAR_TESTS=ON -DKELMAR_BENCH=ON \
        -DKELMAR_TEST_PCH=OFF >/dev/null
fi
# The fuzz targets' clang, found as scripts/fuzz.sh finds it.
clangxx=$(command -v clang++ || compgen -c clang++- | sort -V | tail -n 1)
cmake -S . -B build/lint-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELMAR_FUZZ=ON \
    -DCMAKE_CXX_COMPILER="$clangxx" >/dev/null

# A test program's unity source stands for the sources it includes: each is
# linted on its own, with the unity source's command.
database=$lint_dir/lint-database
mkdir -p "$database"
python3 - "$lint_dir/compile_commands.json" "$database/compile_commands.json" <<'EOF'
import json, re, sys
entries = []
for entry in json.load(open(sys.argv[1])):
    if "/Unity/unity_" not in entry["file"]:
        entries.append(entry)
        continue
    for source in re.findall(r'^#include "(.*)"$', open(entry["file"]).read(), re.M):
        entries.append(dict(entry, file=source, command=entry["command"].replace(entry["file"], source)))
json.dump(entries, open(sys.argv[2], "w"), indent=1)
EOF

# A source the build does not compile would be linted with guessed flags.
tidy_ok=1
for f in "${units[@]}"; do
    if ! grep -q "\"file\": \"$top/$f\"" "$database/compile_commands.json"; then
        echo "lint: $f is in no target of the build" >&2
        tidy_ok=0
    fi
done

# The newest clang-tidy there is (setup.sh installs clang-tidy-22 where
# Debian has it): from 21 on it skips what system headers declare, which is
# most of a test source, and lints the whole tree in a fraction of the time.
tidy_bin=$(compgen -c clang-tidy- | grep -E '^clang-tidy-[0-9]+$' | sort -V | tail -n 1)
tidy_bin=${tidy_bin:-clang-tidy}
# The compile commands are GCC's: a warning option clang lacks is no finding,
# and GCC (which builds) reports our uses of deprecated declarations, not
# libstdc++'s own inside its templates as a newer clang does. The tests'
# precompiled headers are GCC's: clang reads the headers themselves instead.
tidy=("$tidy_bin" --quiet --warnings-as-errors='*' --extra-arg=-Wno-unknown-warning-option
    --extra-arg=-Wno-deprecated-declarations --extra-arg=-Wno-ignored-gch)

# Where the build precompiles the tests' headers, the clang of this
# clang-tidy precompiles them too, beside GCC's: the driver takes
# "<header>.pch" for "-include <header>", and a test on Qt's widgets lints in
# two thirds of the time. Without it clang reads the headers as before.
tidy_clang=clang++-${tidy_bin#clang-tidy-}
if command -v "$tidy_clang" >/dev/null; then
    python3 - "$lint_dir/compile_commands.json" "$tidy_clang" <<'EOF' || echo "lint: no clang precompiled headers, the headers are read instead"
import json, shlex, subprocess, sys
database, clang = sys.argv[1], sys.argv[2]
for entry in json.load(open(database)):
    if not entry["file"].endswith("_test_pch.dir/cmake_pch.hxx.cxx"):
        continue
    command, header, args = [clang], None, iter(shlex.split(entry["command"])[1:])
    for arg in args:
        if arg in ("-o", "-c", "-x"):
            next(args)
        elif arg == "-include":
            header = next(args)
        elif not arg.startswith("-W"):  # GCC's warnings, not clang's
            command.append(arg)
    command += ["-Wno-pragma-system-header-outside-header", "-x", "c++-header", header,
                "-o", header + ".pch"]
    subprocess.run(command, cwd=entry["directory"], check=True)
EOF
fi

# One file per run, the largest first: the runs end close together instead of
# one core finishing a batch of big tests alone.
echo "lint: $tidy_bin over ${#units[@]} files, $jobs at a time"
ls -S "${units[@]}" |
    xargs -P "$jobs" -n 1 "${tidy[@]}" -p "$database" 2>/dev/null ||
    tidy_ok=0
# libFuzzer's header is in the resource folder of the clang that builds the
# targets, which may be older than this clang-tidy: searched after its own.
fuzz_headers=$("$clangxx" -print-resource-dir)/include
ls -S "${fuzz_units[@]}" |
    xargs -P "$jobs" -n 1 "${tidy[@]}" --extra-arg=-idirafter"$fuzz_headers" -p build/lint-fuzz 2>/dev/null ||
    tidy_ok=0

if ((!format_ok)); then echo "lint: clang-format wants changes (clang-format -i the files above)" >&2; fi
if ((!tidy_ok)); then echo "lint: clang-tidy found problems (above)" >&2; fi
((format_ok && tidy_ok)) && echo "lint: clean"
