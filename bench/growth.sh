#!/bin/bash
# How the costs grow with the work: mentak's first screen of a folder of
# 10^2 ... 10^5 files, and ploxen loading a data file of 24 pairs and
# 10^3 ... 10^7 lines (the rest comment lines of 51 bytes: 510 MB at 10^7),
# then ESC; and the same file with one pair edited and saved, beside a plain
# copy of the file that is synced (dd conv=fsync). Medians of RUNS
# runs (5; 3 for the largest file), wall time, CPU time and peak memory.
#   bench/growth.sh [RUNS]
#   GROWTH_FILES="2 3" GROWTH_LINES="3 5" bench/growth.sh   some sizes only
#   BEFORE=OTHER/ploxen bench/growth.sh   another build of ploxen in the same turns
source "$(dirname "$0")/lib.sh"
build_bench
scratch
RUNS="${1:-5}"
SBS="$BUILD/bench/side_by_side"
medians() { grep '^median' | sed 's/^median [^ ]* //'; }

echo "# mentak, headless: the list of a folder of N files on screen, then ESC"
echo "| files | wall ms | CPU ms | peak KiB |"
for e in ${GROWTH_FILES:-2 3 4 5}; do
    n=$((10 ** e))
    dir="$WORK/files$e"
    mkdir "$dir"
    (cd "$dir" && seq -f "F%06g.DAT" 1 "$n" | xargs touch)
    (cd "$dir" && "$SBS" --any-status "$RUNS" mentak \
        "MENTAK_DISPLAY=headless MENTAK_KEYS={ESC} $BUILD/mentak") | medians |
        awk -v n="$n" '{ printf "| %d | %s | %s | %s |\n", n, $2, $4, $6 }'
    rm -rf "$dir"
done

echo
echo "# ploxen, headless: a data file of 24 pairs in N lines; load then ESC, and edit one pair and save"
echo "| lines | load wall ms | load CPU ms | load peak KiB | save wall ms | save CPU ms | save peak KiB | copy + sync ms |"
write_data24 "$WORK"
# The medians of one command of a side_by_side run.
of() { grep "^median $1 " | sed 's/^median [^ ]* //'; }
row() { # row N LOAD SAVE COPY
    echo "$2 $3 $4" | awk -v n="$1" '{ printf "| %d | %s | %s | %s | %s | %s | %s | %s |\n", n, $2, $4, $6, $10, $12, $14, $18 }'
}
beforeRows=""
for e in ${GROWTH_LINES:-3 4 5 6 7}; do
    n=$((10 ** e))
    runs=$RUNS
    [ "$e" -ge 7 ] && runs=3
    yes '* a comment line of the bench data file, 51 bytes' | head -n $((n - 27)) |
        sed 's/$/\r/' >"$WORK/G.DAT"
    cat "$WORK/BENCH24.DAT" >>"$WORK/G.DAT"
    cp "$WORK/BENCH24.cfg" "$WORK/G.cfg"
    # With BEFORE, that build takes turns with this one.
    both() { # both NAME KEYS
        local run="PLOXEN_DISPLAY=headless PLOXEN_KEYS=$2"
        (cd "$WORK" && "$SBS" "$runs" ploxen "$run $BUILD/ploxen G.DAT" \
            ${BEFORE:+before "$run $BEFORE G.DAT"})
    }
    load=$(both load '{ESC}')
    # The data editor, x of the second pair set to 6, the save and its
    # confirmation, then out of the menu.
    save=$(both save '2{RET}{RIGHT}6{RET}{ESC}3{RET}{RET}{RET}{ESC}{ESC}')
    # Pair 6 has x = 6 already: a second such line is the edited second pair.
    [ "$(grep -c '^  6.0000 ,' "$WORK/G.DAT")" -eq 2 ] || { echo "the save did not change the file" >&2; exit 1; }
    # What the disk asks of any save of the file: its bytes copied to a new
    # file and synced.
    copy=$(cd "$WORK" && "$SBS" "$runs" copy \
        "dd if=G.DAT of=G.copy bs=1M conv=fsync status=none" | of copy)
    row "$n" "$(echo "$load" | of ploxen)" "$(echo "$save" | of ploxen)" "$copy"
    [ -n "$BEFORE" ] && beforeRows+="$(row "$n" "$(echo "$load" | of before)" \
        "$(echo "$save" | of before)" "$copy")"$'\n'
    rm -f "$WORK"/G.*
done
if [ -n "$BEFORE" ]; then
    echo
    echo "# the same, $BEFORE in the same turns"
    echo "| lines | load wall ms | load CPU ms | load peak KiB | save wall ms | save CPU ms | save peak KiB | copy + sync ms |"
    printf '%s' "$beforeRows"
fi
