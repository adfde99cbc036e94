# Sourced by ./run and ./test: installs what the build needs and builds into build/.
set -e
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PACKAGES="cmake make g++ pkg-config libncurses-dev libsdl2-dev libpng-dev zlib1g-dev unifont googletest libgtest-dev tmux xvfb xdotool"

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        echo "installing:$missing" >&2
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq >&2 || true
        apt-get install -y -qq --no-install-recommends $missing >&2
    else
        echo "Missing packages. Run as root:" >&2
        echo "  apt-get install -y$missing" >&2
        exit 1
    fi
fi

BUILD="$ROOT/build"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)" >&2
