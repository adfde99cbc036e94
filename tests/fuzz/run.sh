#!/bin/sh
# Runs the fuzz targets one after another, each for SECONDS (default 600),
# on a corpus seeded from the examples, the test fixtures and the kept
# findings. Findings land in BUILD/fuzz/findings/<target>/, logs in
# BUILD/fuzz/logs/<target>.log.
#   tests/fuzz/run.sh BUILD [SECONDS] [TARGET...]
set -eu
build=${1:?build folder configured with -DPLOXEN_FUZZ=ON}
seconds=${2:-600}
shift $(( $# >= 2 ? 2 : 1 ))
src=$(cd "$(dirname "$0")/../.." && pwd)
targets=${*:-"key_script launcher_config comment_file data_file settings_file"}

seeds_of() {
    case $1 in
        key_script) echo "$src"/tests/fuzz/seeds/key_script/* ;;
        launcher_config) echo "$src"/examples/MENTAK.CFG "$src"/tests/fuzz/seeds/launcher_config/* ;;
        comment_file) echo "$src"/examples/MT_CMT.TXT "$src"/examples/MENTAK.CFG ;;
        data_file) echo "$src"/examples/*.DAT "$src"/tests/fixtures/*/*.DAT "$src"/tests/fixtures/*/*.dat ;;
        settings_file) echo "$src"/examples/*.cfg "$src"/tests/fixtures/*/*.cfg ;;
    esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
for t in $targets; do
    work="$build/fuzz/$t"
    mkdir -p "$work/corpus" "$work/seeds" "$build/fuzz/findings/$t" "$build/fuzz/logs"
    for f in $(seeds_of "$t"); do [ -f "$f" ] && cp "$f" "$work/seeds/"; done
    if [ -d "$src/tests/fixtures/fuzz/$t" ]; then cp "$src/tests/fixtures/fuzz/$t"/* "$work/seeds/" 2>/dev/null || true; fi
    echo "== $t for $seconds s"
    "$build/tests/fuzz/${t}_fuzz" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/fuzz/findings/$t/" \
        "$work/corpus" "$work/seeds" >"$build/fuzz/logs/$t.log" 2>&1 && rc=0 || rc=$?
    tail -n 15 "$build/fuzz/logs/$t.log" | grep -E 'stat::|DONE|cov:|ERROR|fuzz check' | tail -n 12
    echo "   exit $rc"
done
