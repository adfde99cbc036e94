#!/bin/sh
# The caller loop around mentak, as a lab's batch loop ran it under MS-DOS:
# mentak lists the files of this folder and, on go, writes the ploxen command
# line into MT_.BAT and ends with status 0; the loop then runs that batch file
# and starts mentak again. Any other status of mentak ends the loop.
#
#   lab.sh [BUILD_DIR]     BUILD_DIR holds the built mentak and ploxen
#                          (default: ../build beside this script, else the
#                          installed mentak and ploxen on PATH)
set -u

here=$(cd "$(dirname "$0")" && pwd) || exit 1

# Two layouts: a build folder holding mentak, ploxen and MENTAK.CFG side by
# side (the argument, or ../build beside this script), or an installed
# package, where mentak and ploxen are found on PATH and mentak has its own
# MENTAK.CFG.
build=
if [ $# -gt 0 ]; then
    if ! build=$(cd "$1" 2>/dev/null && pwd); then
        echo "lab.sh: no build folder $1" >&2
        exit 1
    fi
elif [ -x "$here/../build/mentak" ]; then
    build=$(cd "$here/../build" && pwd)
fi

if [ -n "$build" ]; then
    mentak="$build/mentak"
    if [ ! -x "$mentak" ]; then
        echo "lab.sh: mentak is not built yet ($mentak)" >&2
        exit 1
    fi
    # mentak reads MENTAK.CFG from its own folder.
    if [ ! -e "$build/MENTAK.CFG" ] || [ "$here/MENTAK.CFG" -nt "$build/MENTAK.CFG" ]; then
        cp "$here/MENTAK.CFG" "$build/MENTAK.CFG" || exit 1
    fi
    # The batch line names ploxen (PRO_NAM=ploxen): let it find the built one.
    PATH="$build:$PATH"
    export PATH
else
    if ! mentak=$(command -v mentak); then
        echo "lab.sh: mentak is neither built nor installed" >&2
        exit 1
    fi
fi
cd "$here" || exit 1

while :; do
    "$mentak"
    status=$?
    if [ "$status" -ne 0 ]; then
        # 1 is mentak's ordinary ending (ESC, or go with nothing chosen).
        [ "$status" -eq 1 ] && exit 0
        exit "$status"
    fi
    if ! command -v ploxen >/dev/null; then
        echo "lab.sh: ploxen is not built yet; the batch file MT_.BAT holds:" >&2
        cat ./MT_.BAT >&2
        exit 1
    fi
    sh ./MT_.BAT
done
