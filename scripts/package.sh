#!/usr/bin/env bash
# package.sh [BUILD_DIR]: makes the Debian package of kelmar with CPack and
# checks it: lintian with no error and no warning, its AppStream metadata and
# its menu entry. Without BUILD_DIR it builds kelmar in build/package, in
# Release and with Debian's hardening flags; with BUILD_DIR it packages that
# build, which scripts/build.sh --packaging made (the CI packages its test
# build, so nothing is compiled twice). The package goes into the build's
# folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh" package
if [ $# -ge 1 ]; then
    dir=$(realpath "$1")
    grep -q '^CMAKE_INSTALL_PREFIX:PATH=/usr$' "$dir/CMakeCache.txt" &&
        grep -q '^CMAKE_CXX_FLAGS:STRING=.*-fstack-protector-strong' "$dir/CMakeCache.txt" || {
        echo "package: $dir was not built with scripts/build.sh --packaging" >&2
        exit 1
    }
    cmake --build "$dir" -j "$(nproc)"
else
    dir="$top/build/package"
    bash "$top/scripts/build.sh" --packaging "$dir" -DCMAKE_BUILD_TYPE=Release -DKELMAR_TESTS=OFF \
        -DKELMAR_BENCH=OFF
fi
rm -f "$dir"/kelmar_*.deb
(cd "$dir" && cpack -G DEB)
deb=$(ls "$dir"/kelmar_*.deb)
lintian --allow-root --fail-on error,warning "$deb"
appstreamcli validate --no-net "$dir"/dist/*.metainfo.xml
desktop-file-validate "$dir/dist/kelmar32.desktop"
echo "package: $deb"
