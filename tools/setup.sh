# Sourced by ./run and ./test: installs what the build needs and builds into build/.
set -e
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/tools/need.sh"
# make: a minimal Debian lacks it, and CMake's build needs it. emscripten,
# nodejs and chromium: the page (./run web) and its test in the browser.
need cmake make g++ pkg-config libncurses-dev libsdl2-dev libpng-dev zlib1g-dev unifont \
    googletest libgtest-dev tmux xvfb xdotool emscripten nodejs chromium

BUILD="$ROOT/build"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)" >&2
