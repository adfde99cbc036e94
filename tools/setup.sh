# Sourced by ./run and ./test: installs what the build needs and builds into build/.
set -e
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/tools/need.sh"
# make: a minimal Debian lacks it, and CMake's build needs it.
need cmake make g++ pkg-config libncurses-dev libsdl2-dev libpng-dev zlib1g-dev unifont \
    googletest libgtest-dev tmux xvfb xdotool strace

BUILD="$ROOT/build"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)" >&2
