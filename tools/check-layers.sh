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
# The build enforces the same stack (PLOXEN_LAYERS in CMakeLists.txt), more
# strictly: there folders on one level do not see each other's headers. This
# script reads the sources rather than compiling them, so it also finds an
# include in a header no source includes yet, and lists every one at once.
# Prints every include that breaks the stack and fails when there is one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# Circles still tolerated, as " a>b " pairs; none are.
allowed=""

cd "$root/ploxen"
grep -rnE '^#include "[a-z]+/' --include='*.cpp' --include='*.h' . |
    sed -E 's|^\./||' |
    awk -v allowed="$allowed" '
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
    }
    edge[from, to] = 1
    where[from, to] = file ":" line
    folders[from] = 1
    folders[to] = 1
}
function via(a, b) { return (a, b) in where ? where[a, b] : a " to " b " by way of other folders" }
END {
    # Circles: the transitive closure of the folder arrows.
    for (a in folders) for (b in folders) reach[a, b] = ((a, b) in edge)
    for (k in folders) for (a in folders) for (b in folders)
        if (reach[a, k] && reach[k, b]) reach[a, b] = 1
    for (a in folders) for (b in folders) {
        if (a < b && reach[a, b] && reach[b, a]) {
            if (index(allowed, " " a ">" b " ") || index(allowed, " " b ">" a " ")) continue
            printf "circle between %s and %s (%s; %s)\n", a, b, via(a, b), via(b, a)
            bad = 1
        }
    }
    exit bad
}'
