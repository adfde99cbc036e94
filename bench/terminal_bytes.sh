#!/bin/bash
# Bytes the terminal display writes for single moves and whole screens, on an
# 80 x 25 pseudo-terminal (TERM=xterm-256color).
#   bench/terminal_bytes.sh
source "$(dirname "$0")/lib.sh"
build_bench
scratch
cp "$ROOT"/examples/LINE.* "$WORK"
mkdir "$WORK/many"
for i in $(seq -w 1 120); do : >"$WORK/many/DATA$i.DAT"; done
export TERM=xterm-256color
PTY="$BUILD/bench/pty_run"
DOWN='\eOB' RIGHT='\eOC' PGDN='\e[6~' PGUP='\e[5~'
echo "# ploxen main menu: start, bar moves, the graph screen drawn from the menu"
(cd "$WORK" && PLOXEN_DISPLAY=terminal "$PTY" --step bar_down "$DOWN" --step bar_down "$DOWN" \
    --step bar_up '\eOA' --step bar_up '\eOA' --step graph_screen '\r' -- "$BUILD/ploxen" LINE.DAT)
echo "# ploxen -j: the graph screen as the first screen, a bar move in the formula menu"
(cd "$WORK" && PLOXEN_DISPLAY=terminal "$PTY" --step bar_down "$DOWN" -- "$BUILD/ploxen" LINE.DAT -j)
echo "# mentak on a folder of 120 files: cursor moves, scrolls by one row"
(cd "$WORK/many" && MENTAK_DISPLAY=terminal "$PTY" --step cursor_right "$RIGHT" \
    --step cursor_right "$RIGHT" --step cursor_down "$DOWN" --step scroll "$PGDN" \
    --step scroll "$PGDN" --step scroll_back "$PGUP" -- "$BUILD/mentak")
