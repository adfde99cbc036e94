#!/bin/sh
# The caller loop around mentak, as a lab's batch loop ran it under MS-DOS:
# mentak lists the files of this folder and, on go, writes the ploxen command
# line into MT_.BAT and ends with status 0; the loop then runs that batch file
# and starts mentak again. Any other status of mentak ends the loop.
#
#   lab.sh [BUILD_DIR]     BUILD_DIR holds the built mentak and ploxen
#                          (default: ../build beside this script)
set -u

here=$(cd "$(dirname "$0")" && pwd) || exit 1
build_arg=${1:-"$here/../build"}
if ! build=$(cd "$build_arg" 2>/dev/null && pwd); then
    echo "lab.sh: no build folder $build_arg" >&2
    exit 1
fi
if [ ! -x "$build/mentak" ]; then
    echo "lab.sh: mentak is not built yet ($build/mentak)" >&2
    exit 1
fi

# mentak reads MENTAK.CFG from its own folder.
if [ ! -e "$build/MENTAK.CFG" ] || [ "$here/MENTAK.CFG" -nt "$build/MENTAK.CFG" ]; then
    cp "$here/MENTAK.CFG" "$build/MENTAK.CFG" || exit 1
fi

# The batch line names ploxen (PRO_NAM=ploxen): let it find the built one.
PATH="$build:$PATH"
export PATH
cd "$here" || exit 1

while :; do
    "$build/mentak"
    status=$?
    if [ "$status" -ne 0 ]; then
        # 1 is mentak's ordinary ending (ESC, or go with nothing chosen).
        [ "$status" -eq 1 ] && exit 0
        exit "$status"
    fi
    if [ ! -x "$build/ploxen" ]; then
        echo "lab.sh: ploxen is not built yet ($build/ploxen); the batch file MT_.BAT holds:" >&2
        cat ./MT_.BAT >&2
        exit 1
    fi
    sh ./MT_.BAT
done
