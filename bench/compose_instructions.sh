#!/bin/bash
# Instructions per composed 640 x 400 frame (callgrind), for built screens and
# for real screens snapshotted from headless runs of ploxen; then the wall time
# of one composition of each.
#   bench/compose_instructions.sh [FRAMES]
source "$(dirname "$0")/lib.sh"
build_bench
scratch
FRAMES="${1:-20}"
cp "$ROOT"/examples/LINE.* "$WORK"
snap() {  # snap NAME KEYS ARGS...: the screen as it is after KEYS
    local name=$1 keys=$2
    shift 2
    (cd "$WORK" && PLOXEN_DISPLAY=headless PLOXEN_SNAP="$WORK" PLOXEN_KEYS="$keys{SNAP:$name}" \
        "$BUILD/ploxen" "$@" >/dev/null 2>&1 || true)
}
snap menu "" LINE.DAT
snap graph "" LINE.DAT -j
snap fit "{DOWN}{DOWN}{RET}?{RET}" LINE.DAT -j
snap table "{DOWN}{RET}" LINE.DAT
printf "%-10s %14s %10s\n" screen instructions per_pixel
for screen in blank full_text menu graph fit table; do
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$WORK/cg.$screen" \
        "$BUILD/bench/compose_count" "$screen" "$FRAMES" \
        "$WORK/menu" "$WORK/graph" "$WORK/fit" "$WORK/table" >/dev/null 2>&1
    total=$(awk '/^totals:/ {print $2}' "$WORK/cg.$screen")
    awk -v s="$screen" -v t="$total" -v f="$FRAMES" \
        'BEGIN {printf "%-10s %14.0f %10.2f\n", s, t / f, t / f / (640 * 400)}'
done

echo "# wall time per frame (Google Benchmark, median of 5 repetitions)"
"$BUILD/bench/compose_bench" "$WORK/menu" "$WORK/graph" "$WORK/fit" "$WORK/table" \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
    awk '/_median/ {sub("compose/", "", $1); sub("_median", "", $1); printf "%-10s %8.3f ms\n", $1, $2 / 1e6}'
