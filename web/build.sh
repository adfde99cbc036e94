#!/bin/bash
# Builds the page into build/web/ (static files): web/build.sh [WEB_OUT]
set -e
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/tools/need.sh"
need emscripten unifont g++ cmake make
OUT="${1:-$ROOT/build/web}"
# Emscripten's JavaScript optimizer needs Debian's node modules, which a node
# that is not Debian's finds only through NODE_PATH.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
OBJ="$OUT-obj"
if [ ! -f "$OBJ/CMakeCache.txt" ]; then
    emcmake cmake -S "$ROOT/web" -B "$OBJ" -DWEB_OUT="$OUT" >/dev/null
fi
cmake --build "$OBJ" -j"$(nproc)" >&2
