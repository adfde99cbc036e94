#!/bin/bash
# The folders of ploxen/ form a stack; each may include its own headers and
# those of the folders below it, never those above:
#
#   shell
#   graph, editors
#   screen
#   data, graphics
#   platform
#
# Folders on one level do not include each other. The build enforces the same
# stack (PLOXEN_LAYERS in CMakeLists.txt); this script reads the sources rather
# than compiling them, so it also finds an include in a header no source
# includes yet, and lists every one at once.
# Prints every include that breaks the stack and fails when there is one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

cd "$root/ploxen"
grep -rnE '^#include "[a-z]+/' --include='*.cpp' --include='*.h' . |
    sed -E 's|^\./||' |
    awk '
BEGIN {
    split("shell:0 graph:1 editors:1 screen:2 data:3 graphics:3 platform:4", pairs, " ")
    for (i in pairs) {
        split(pairs[i], kv, ":")
        rank[kv[1]] = kv[2]
    }
}
{
    # file:line:#include "folder/Name.h"
    split($0, parts, ":")
    file = parts[1]
    line = parts[2]
    from = file
    sub(/\/.*/, "", from)
    to = $0
    sub(/^[^"]*"/, "", to)
    sub(/\/.*/, "", to)
    if (!(from in rank) || !(to in rank)) {
        if (!(from in rank) && file ~ /\//) { printf "%s:%s: folder %s has no place in the stack\n", file, line, from; bad = 1 }
        if (!(to in rank)) { printf "%s:%s: includes %s, which has no place in the stack\n", file, line, to; bad = 1 }
        next
    }
    if (from == to) next
    if (rank[to] < rank[from]) {
        printf "%s:%s: %s includes %s, which lies above it\n", file, line, from, to
        bad = 1
    } else if (rank[to] == rank[from]) {
        printf "%s:%s: %s includes %s, which stands on its level\n", file, line, from, to
        bad = 1
    }
}
END { exit bad }'
