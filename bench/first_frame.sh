#!/bin/bash
# Start to first frame of the window, seen from the X server (Xvfb).
#   bench/first_frame.sh [RUNS]
# Run as root, it measures again as "nobody" with a home of its own: Xlib
# caches the compiled Compose table for an ordinary user only (the first of
# those runs makes the cache).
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
if [ "$(id -u)" = 0 ]; then
    mkdir "$WORK/home"
    chown -R 65534:65534 "$WORK"
    for args in "LINE.DAT" "LINE.DAT -j"; do
        echo "# ploxen $args (window, as nobody)"
        # -ac: the server's cookie is root's.
        env -u XDG_CACHE_HOME -u XCOMPOSECACHE HOME="$WORK/home" PLOXEN_DISPLAY=window \
            xvfb-run -a -s "-ac -screen 0 1600x1000x24" \
            "$BUILD/bench/first_frame" --as 65534 "$RUNS" "$BUILD/ploxen" $args
    done
fi
