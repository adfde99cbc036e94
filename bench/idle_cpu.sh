#!/bin/bash
# CPU time of a program waiting for a key, over 10 s, in each display.
#   bench/idle_cpu.sh [SECONDS]
source "$(dirname "$0")/lib.sh"
build_bench
need xvfb xdotool
scratch
SECONDS_IDLE="${1:-10}"
cp "$ROOT"/examples/LINE.* "$WORK"
mkdir "$WORK/many"
for i in $(seq -w 1 120); do : >"$WORK/many/DATA$i.DAT"; done
PTY="$BUILD/bench/pty_run"
export TERM=xterm-256color

echo "# terminal (pseudo-terminal): idle_cpu_ms over $SECONDS_IDLE s of waiting"
(cd "$WORK" && PLOXEN_DISPLAY=terminal "$PTY" --idle "$SECONDS_IDLE" -- "$BUILD/ploxen" LINE.DAT |
    sed 's/^/ploxen main menu: /')
(cd "$WORK" && PLOXEN_DISPLAY=terminal "$PTY" --idle "$SECONDS_IDLE" --step law3 '\eOB\eOB\r' \
    --step fit '?\r' -- "$BUILD/ploxen" LINE.DAT -j | sed 's/^/ploxen blinking cursor: /')
(cd "$WORK/many" && MENTAK_DISPLAY=terminal "$PTY" --idle "$SECONDS_IDLE" -- "$BUILD/mentak" |
    sed 's/^/mentak list: /')

echo "# window (Xvfb): CPU ms over $SECONDS_IDLE s of waiting (schedstat, then /proc stat)"
cat >"$WORK/window.sh" <<SH
cd "$WORK"
measure() {  # measure LABEL XDOTOOL_KEYS ARGS...
    label=\$1 keys=\$2
    shift 2
    PLOXEN_DISPLAY=window "$BUILD/ploxen" "\$@" &
    pid=\$!
    w=\$(xdotool search --sync --pid \$pid | head -1)
    sleep 1
    [ -n "\$keys" ] && xdotool key --window \$w \$keys && sleep 1
    read -r a1 a2 < <("$BENCH_DIR/cpu_of.sh" \$pid)
    sleep $SECONDS_IDLE
    read -r b1 b2 < <("$BENCH_DIR/cpu_of.sh" \$pid)
    awk -v l="\$label" -v a=\$a1 -v b=\$b1 -v c=\$a2 -v d=\$b2 \
        'BEGIN {printf "%s: idle_cpu_ms %.1f stat_ms %d\n", l, (b - a) / 1000, d - c}'
    kill \$pid
    wait \$pid 2>/dev/null || true
}
measure "ploxen main menu" "" LINE.DAT
measure "ploxen blinking cursor" "Down Down Return question Return" LINE.DAT -j
SH
xvfb-run -a -s "-screen 0 1600x1000x24" bash "$WORK/window.sh"

echo "# headless: a headless run never waits (it reads its key script); CPU of a run that ends at once"
(cd "$WORK/many" && cp "$BUILD/mentak" "$BUILD/MENTAK.CFG" . &&
    "$BUILD/bench/side_by_side" --any-status 11 \
        ploxen "PLOXEN_DISPLAY=headless PLOXEN_KEYS={UP}{RET} $BUILD/ploxen ../LINE.DAT" \
        mentak "MENTAK_DISPLAY=headless MENTAK_KEYS={ESC} ./mentak" | grep -E '^median')
