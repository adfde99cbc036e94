#!/bin/bash
# The same job for ploxen and gnuplot, run alternately: read the 24-pair data
# file, fit y = a*x + b by least squares, and write a 640 x 400 PNG of the plot
# with the fitted line. Wall time, peak memory and CPU of each run, medians
# and ratios.
#   bench/vs_gnuplot.sh [RUNS]
#   BEFORE=OTHER/ploxen bench/vs_gnuplot.sh   another build of ploxen in the same turns
source "$(dirname "$0")/lib.sh"
build_bench
need gnuplot-nox file
scratch
RUNS="${1:-21}"
write_data24 "$WORK"
mkdir "$WORK/snap"
cat >"$WORK/fit.gp" <<GP
set datafile commentschars "*"
set datafile separator ","
f(x) = a * x + b
a = 1
b = 1
set fit quiet
set fit logfile "/dev/null"
fit f(x) "BENCH24.DAT" using 1:2 via a, b
set terminal png size 640,400
set output "gnuplot.png"
plot "BENCH24.DAT" using 1:2 with points title "data", f(x) title "fit"
GP
cd "$WORK"
# ploxen: straight to the graph screen (-j), law 3 (two bar moves down, Return),
# "?" for the least-squares coefficients, the snapshot "fit" (its .png is the
# plot), then ESC to the formula menu, ESC to the main menu, and its last item.
KEYS='{DOWN}{DOWN}{RET}?{RET}{SNAP:fit}{ESC}{ESC}{UP}{RET}'
before=()
if [ -n "$BEFORE" ]; then
    mkdir "$WORK/snap-before"
    before=(before "PLOXEN_DISPLAY=headless PLOXEN_SNAP=$WORK/snap-before PLOXEN_KEYS=$KEYS $BEFORE BENCH24.DAT -j")
fi
"$BUILD/bench/side_by_side" "$RUNS" \
    ploxen "PLOXEN_DISPLAY=headless PLOXEN_SNAP=$WORK/snap PLOXEN_KEYS=$KEYS $BUILD/ploxen BENCH24.DAT -j" \
    gnuplot "gnuplot fit.gp" "${before[@]}" | tee "$WORK/runs.txt" | grep -v '^run '
if [ -n "$BEFORE" ]; then
    for f in snap/*; do cmp -s "$f" "snap-before/${f#snap/}" || echo "differs from before: $f"; done
fi
echo "# what each wrote"
gnuplot -e 'print GPVAL_VERSION, GPVAL_PATCHLEVEL'
file snap/fit.png gnuplot.png | sed "s|$WORK/||"
grep -E 'ａ=|a=' snap/fit.txt | sed 's/  */ /g'
gnuplot -e 'set datafile commentschars "*"; set datafile separator ","; f(x)=a*x+b; a=1; b=1;
    set fit quiet; set fit logfile "/dev/null"; fit f(x) "BENCH24.DAT" using 1:2 via a, b;
    print sprintf("gnuplot: a = %.3f b = %.3f", a, b)'
[ -n "$KEEP" ] && cp snap/fit.png gnuplot.png BENCH24.DAT "$KEEP"/
true
