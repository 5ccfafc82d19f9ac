#!/usr/bin/env bash
# Builds the Debian package of kelmar with CPack into build/package/, with
# Debian's hardening flags, and checks it: lintian with no error and no
# warning, its AppStream metadata and its menu entry.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh" package
dir="$top/build/package"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    bash "$top/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release -DKELMAR_TESTS=OFF \
    -DKELMAR_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr
rm -f "$dir"/kelmar_*.deb
(cd "$dir" && cpack -G DEB)
deb=$(ls "$dir"/kelmar_*.deb)
lintian --allow-root --fail-on error,warning "$deb"
appstreamcli validate --no-net "$dir"/dist/*.metainfo.xml
desktop-file-validate "$dir/dist/kelmar32.desktop"
echo "package: $deb"
