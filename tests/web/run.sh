#!/bin/bash
# CTest's web_page: builds the page into BUILD/web, then drives it in chromium.
#   tests/web/run.sh BUILD PLOXEN
set -e
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$1"
"$ROOT/web/build.sh" "$BUILD/web" >/dev/null
exec node "$ROOT/tests/web/page_test.js" "$BUILD/web" "$2" "$ROOT/examples"
