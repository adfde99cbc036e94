#!/bin/sh
# Makes the README's pictures from ploxen's own headless snapshots:
#   docs/main-menu.png  the main menu over the title picture
#   docs/graph.png      the graph screen with y = a·x fitted to KIKAN.DAT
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
echo "docs/main-menu.png docs/graph.png written"
