#!/bin/bash
# Start to first frame of the window, seen from the X server (Xvfb).
#   bench/first_frame.sh [RUNS]
source "$(dirname "$0")/lib.sh"
build_bench
need xvfb
scratch
RUNS="${1:-11}"
cp "$ROOT"/examples/LINE.* "$WORK"
cd "$WORK"
for args in "LINE.DAT" "LINE.DAT -j"; do
    echo "# ploxen $args (window)"
    PLOXEN_DISPLAY=window xvfb-run -a -s "-screen 0 1600x1000x24" \
        "$BUILD/bench/first_frame" "$RUNS" "$BUILD/ploxen" $args
done
