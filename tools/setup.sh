# Sourced by ./run and ./test: installs what the build needs and builds into build/.
# PLOXEN_BUILD_TARGETS, when set, names the targets to build (./run: the two
# programs); unset, everything is built, the tests with it.
set -e
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/tools/need.sh"
# make: a minimal Debian lacks it, and CMake's build needs it.
# librsvg2-bin and python3: the hard copy's SVG rendered and its XML read by the tests.
need cmake make g++ pkg-config libncurses-dev libsdl2-dev libpng-dev zlib1g-dev unifont \
    googletest libgtest-dev libgmp-dev tmux xvfb xdotool strace librsvg2-bin python3
# The package test: cpack's library dependencies, lintian and the desktop entry check.
need dpkg-dev lintian desktop-file-utils
# The page (./run web) and its test in the browser; ./run alone needs none of it.
if [ "${PLOXEN_NEED_WEB:-0}" = 1 ]; then
    need emscripten nodejs chromium
fi

BUILD="$ROOT/build"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ -n "${PLOXEN_BUILD_TARGETS:-}" ]; then
    # shellcheck disable=SC2086 # one word a target
    cmake --build "$BUILD" -j"$(nproc)" --target $PLOXEN_BUILD_TARGETS >&2
else
    cmake --build "$BUILD" -j"$(nproc)" >&2
fi
