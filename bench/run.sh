#!/bin/bash
# Builds the programs and the benchmark tools (build-bench/, Release,
# -DPLOXEN_BENCH=ON) and takes every figure of bench/README.md.
#   bench/run.sh                 everything (about two minutes)
#   bench/run.sh NAME...         some of: compose terminal idle first_frame gnuplot
# BENCH_BUILD=FOLDER builds elsewhere.
set -e
cd "$(dirname "$0")"
parts=("$@")
[ ${#parts[@]} -eq 0 ] && parts=(compose terminal idle first_frame gnuplot)
echo "# $(uname -srm); $(nproc) cores; $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
echo "# load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for part in "${parts[@]}"; do
    echo
    case "$part" in
        compose) echo "## compose: instructions per frame"; ./compose_instructions.sh ;;
        terminal) echo "## terminal: bytes written"; ./terminal_bytes.sh ;;
        idle) echo "## idle: CPU while waiting for a key"; ./idle_cpu.sh ;;
        first_frame) echo "## first_frame: start to first window frame"; ./first_frame.sh ;;
        gnuplot) echo "## gnuplot: the same job side by side"; ./vs_gnuplot.sh ;;
        *) echo "unknown part $part" >&2; exit 2 ;;
    esac
done
echo
echo "# load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
