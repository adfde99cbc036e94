#!/bin/bash
# CTest's web_page: builds the page into BUILD/web, then drives it in chromium.
#   tests/web/run.sh BUILD PLOXEN
set -e
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$1"
# One page test at a time in a build folder: another ctest beside this one
# would rebuild the page while it is being read.
exec 9>"$BUILD/web_page.lock"
flock 9
"$ROOT/web/build.sh" "$BUILD/web" >/dev/null
node "$ROOT/tests/web/page_test.js" "$BUILD/web" "$2" "$ROOT/examples"
