#!/bin/bash
# The web page's first visit: the bytes it transfers by its first frame and
# that frame against an Emscripten hello page with the same file system and
# Asyncify options (bench/web/hello.cpp), both loaded afresh in turns in the
# same chromium, from web/serve.js with the compressed forms.
#   bench/web_first_frame.sh [BUILD]   (BUILD holds the native ploxen; default build/)
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
"$ROOT/web/build.sh" "$BUILD/web" >/dev/null 2>&1
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
node "$ROOT/tests/web/page_test.js" "$BUILD/web" "$BUILD/ploxen" "$ROOT/examples" weight
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
