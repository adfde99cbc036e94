# Sourced by the bench scripts: the packages they need, the build with the
# benchmark programs, a scratch folder, and the 24-pair data set.
set -e
BENCH_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$BENCH_DIR/.." && pwd)"
BUILD="${BENCH_BUILD:-$ROOT/build-bench}"

source "$ROOT/tools/need.sh"

# The programs as released (Release, no sanitizers) and the benchmark tools.
build_bench() {
    need cmake make g++ pkg-config libncurses-dev libsdl2-dev libpng-dev zlib1g-dev unifont \
        googletest libgtest-dev libbenchmark-dev libx11-dev valgrind
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DPLOXEN_BENCH=ON >/dev/null
    cmake --build "$BUILD" -j"$(nproc)" --target ploxen mentak compose_bench compose_count \
        pty_run side_by_side first_frame >&2
}

# A fresh scratch folder in $WORK, removed at exit.
scratch() {
    WORK="$(mktemp -d "${TMPDIR:-/tmp}/ploxen-bench.XXXXXX")"
    trap 'rm -rf "$WORK"' EXIT
}

# write_data24 FOLDER: BENCH24.DAT (24 pairs near y = 2.5 x + 20, CR LF, comment
# lines beginning with "*", as ploxen reads and gnuplot can be told to skip)
# and its settings file BENCH24.cfg (the LINE example's, with axes for the data).
write_data24() {
    awk 'BEGIN {
        printf "*--------------------------------*\r\n"
        printf "* 24 pairs near y = 2.5 x + 20    \r\n"
        printf "*--------------------------------*\r\n"
        for (i = 1; i <= 24; i++) printf "%8.4f , %8.4f\r\n", i, 2.5 * i + 20 + 1.5 * sin(i * 1.7)
    }' >"$1/BENCH24.DAT"
    sed -e 's/^gxmax=.*/gxmax=  25.000\r/' -e 's/^gymax=.*/gymax= 100.000\r/' \
        "$ROOT/examples/LINE.cfg" >"$1/BENCH24.cfg"
}

