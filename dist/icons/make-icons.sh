#!/usr/bin/env bash
# Regenerates the hicolor PNGs beside this script: 16 and 32 px are the window
# icon's own pixels (res/Resources.cpp), the other sizes are drawn from
# kelmar32.svg, so no size is a blurred scale of another. Needs librsvg2-bin
# and imagemagick.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The XPM rows of kIcon32 and kIcon16, as the resource file holds them.
/usr/bin/python3 - "$top/res/Resources.cpp" "$tmp" <<'PY'
import re, sys
src = open(sys.argv[1], encoding="utf-8").read()
for name, size in (("kIcon32", 32), ("kIcon16", 16)):
    body = re.search(name + r"\[\] = \{(.*?)\};", src, re.S).group(1)
    rows = re.findall(r'"([^"]*)"', body)
    with open(f"{sys.argv[2]}/icon{size}.xpm", "w") as f:
        f.write("/* XPM */\nstatic char *icon[] = {\n")
        f.write(",\n".join(f'"{r}"' for r in rows))
        f.write("\n};\n")
PY
for size in 16 32; do
    convert "$tmp/icon$size.xpm" -strip "PNG32:$here/kelmar32-$size.png"
done
for size in 24 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" "$here/kelmar32.svg" -o "$tmp/$size.png"
    convert "$tmp/$size.png" -strip "PNG32:$here/kelmar32-$size.png"
done
