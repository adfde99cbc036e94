#!/bin/sh
# Makes the README's pictures from ploxen's own headless snapshots:
#   docs/main-menu.png  the main menu over the title picture
#   docs/graph.png      the graph screen with y = a·x fitted to KIKAN.DAT
#   docs/ploxen-48.png, docs/ploxen-128.png
#                       the desktop icons: the plotted graph of the title picture
#
#   tools/make-screenshots.sh [BUILD_DIR]   BUILD_DIR holds the built ploxen
#                                           (default: build/)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build_arg=${1:-"$root/build"}
if ! build=$(cd "$build_arg" 2>/dev/null && pwd) || [ ! -x "$build/ploxen" ]; then
    echo "make-screenshots.sh: ploxen is not built yet ($build_arg/ploxen)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/snap"
# A copy, so that nothing the run might write reaches examples/.
cp "$root/examples/KIKAN.DAT" "$root/examples/KIKAN.cfg" \
    "$root/examples/REF.DAT" "$root/examples/REF.cfg" "$work/"

# The main menu as it comes up; the graph, y = a·x, "?" for the fitted a;
# back to the main menu and out through the last item.
cd "$work"
PLOXEN_DISPLAY=headless PLOXEN_SNAP="$work/snap" \
    PLOXEN_KEYS='{SNAP:main-menu}{RET}{RET}?{RET}{SNAP:graph}{ESC}{ESC}7{RET}' \
    "$build/ploxen" KIKAN.DAT REF.DAT

mkdir -p "$root/docs"
cp "$work/snap/main-menu.png" "$root/docs/main-menu.png"
cp "$work/snap/graph.png" "$root/docs/graph.png"
# The 160 x 160 pixels of the plotted graph, box-filtered down to each size.
for size in 48 128; do
    python3 - "$work/snap/main-menu.png" "$root/docs/ploxen-$size.png" 246 236 160 "$size" <<'PY'
import struct, sys, zlib

def read_png(path):
    """Pixels (r, g, b) of a palette PNG, as the snapshots write them."""
    data = open(path, 'rb').read()
    pos, idat, palette = 8, b'', []
    while pos < len(data):
        n, = struct.unpack('>I', data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
        elif kind == b'PLTE':
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b'IDAT':
            idat += body
    assert colour == 3 and depth in (1, 2, 4, 8)
    raw, stride = zlib.decompress(idat), (width * depth + 7) // 8
    rows, prev, p, per = [], bytearray(stride), 0, 8 // depth
    for _ in range(height):
        kind, line = raw[p], bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        for i in range(stride):
            a = line[i - 1] if i else 0
            b = prev[i]
            c = prev[i - 1] if i else 0
            if kind == 1: line[i] = (line[i] + a) & 255
            elif kind == 2: line[i] = (line[i] + b) & 255
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        rows.append([palette[(line[x // per] >> (8 - depth * (x % per + 1))) & ((1 << depth) - 1)]
                     for x in range(width)])
    return rows

def write_png(path, pixels):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    raw = b''.join(b'\0' + bytes(v for px in row for v in px) for row in pixels)
    header = struct.pack('>IIBBBBB', len(pixels[0]), len(pixels), 8, 2, 0, 0, 0)
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) +
                           chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))

source, out = sys.argv[1], sys.argv[2]
left, top, side, size = map(int, sys.argv[3:7])
rows = read_png(source)
scale = side / size
icon = []
for y in range(size):
    row = []
    for x in range(size):
        block = [rows[top + yy][left + xx]
                 for yy in range(int(y * scale), max(int(y * scale) + 1, int((y + 1) * scale)))
                 for xx in range(int(x * scale), max(int(x * scale) + 1, int((x + 1) * scale)))]
        lit = [p for p in block if p != (0, 0, 0)]
        # A thin line keeps its colour at half a block, so the grid stays visible.
        weight = max(len(lit), len(block) // 2)
        row.append(tuple(min(255, sum(p[i] for p in lit) // weight) if lit else 0 for i in range(3)))
    icon.append(row)
write_png(out, icon)
PY
done
echo "docs/main-menu.png docs/graph.png docs/ploxen-48.png docs/ploxen-128.png written"
