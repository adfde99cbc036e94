#!/bin/bash
# Builds the programs and the benchmark tools (build-bench/, Release,
# -DPLOXEN_BENCH=ON) and takes every figure of bench/README.md, then the
# table of targets from them (also written to build-bench/bench-targets.md).
#   bench/run.sh                 everything (about six minutes)
#   bench/run.sh NAME...         some of: compose terminal idle first_frame gnuplot growth
# BENCH_BUILD=FOLDER builds elsewhere.
set -e -o pipefail
cd "$(dirname "$0")"
source ./lib.sh
parts=("$@")
[ ${#parts[@]} -eq 0 ] && parts=(compose terminal idle first_frame gnuplot growth)
echo "# $(uname -srm); $(nproc) cores; $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
lscpu | grep -E '^(Model name|CPU\(s\)|Thread|Core|Socket|L2|L3)' | sed 's/  */ /g; s/^/# /'
echo "# $(. /etc/os-release && echo "$PRETTY_NAME"); $(gcc --version | head -1); $(df -T /tmp | awk 'NR == 2 { print "/tmp on " $2 }')"
echo "# load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
build_bench
OUT="$BUILD/bench-figures"
mkdir -p "$OUT"
for part in "${parts[@]}"; do
    echo
    case "$part" in
        compose) echo "## compose: instructions per frame"; ./compose_instructions.sh ;;
        terminal) echo "## terminal: bytes written"; ./terminal_bytes.sh ;;
        idle) echo "## idle: CPU while waiting for a key"; ./idle_cpu.sh ;;
        first_frame) echo "## first_frame: start to first window frame"; ./first_frame.sh ;;
        gnuplot) echo "## gnuplot: the same job side by side"; ./vs_gnuplot.sh ;;
        growth) echo "## growth: mentak by folder size, ploxen by data file size"; ./growth.sh ;;
        *) echo "unknown part $part" >&2; exit 2 ;;
    esac | tee "$OUT/$part.txt"
done
echo
echo "# load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
./targets.sh "$OUT" | tee "$BUILD/bench-targets.md"
