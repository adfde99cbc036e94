#!/bin/bash
# The table of targets from the figures that run.sh wrote to FOLDER (one
# file a part; a part not run shows as "-").
#   bench/targets.sh FOLDER
F="$1"
get() { [ -f "$F/$1.txt" ] && awk "$2" "$F/$1.txt"; }
ratio=$(get gnuplot '/^ratio gnuplot\/ploxen/ { printf "%.2f", $4 }')
rss_ratio=$(get gnuplot '/^ratio gnuplot\/ploxen/ { printf "%.2f", $8 }')
rss=$(get gnuplot '/^median ploxen/ { printf "%.2f", $8 / 1024 }')
mentak=$(get growth '/^\| 100000 \|/ && !done { print $4; done = 1 }')
# The first table is this build's (with BEFORE, the other build's follows).
load=$(get growth '/^\| 10000000 \|/ { print $4; exit }')
save=$(get growth '/^\| 10000000 \|/ { print $10; exit }')
copy=$(get growth '/^\| 10000000 \|/ { print $16; exit }')
# The medians of the menu and -j runs; run as root, first root's, then an
# ordinary user's (what the lab's users see).
frames=($(get first_frame '/^median/ { print $3 }'))
if [ ${#frames[@]} -ge 4 ]; then
    frame="${frames[2]} / ${frames[3]}; as root ${frames[0]} / ${frames[1]}"
    first=${frames[2]}
elif [ ${#frames[@]} -ge 1 ]; then
    frame="${frames[0]} / ${frames[1]:--}"
    first=${frames[0]}
fi
graph=$(get terminal '/step graph_screen/ { print $3 }')
bars=$(get terminal '/step bar_/ { if ($3 > max) max = $3 } END { if (max) print max }')
met() { # met VALUE OP TARGET
    [ -z "$1" ] && { echo "-"; return; }
    awk -v v="$1" -v t="$3" "BEGIN { print (v $2 t) ? \"yes\" : \"no\" }"
}
echo "| measure | figure | target | met |"
echo "|---|---|---|---|"
echo "| fit and PNG: gnuplot ÷ ploxen wall time | ${ratio:--} | ≥ 6 | $(met "$ratio" '>=' 6) |"
echo "| same job: gnuplot ÷ ploxen peak memory (ploxen MiB) | ${rss_ratio:--} (${rss:--}) | ≥ 4.5 (≤ 4) | $(met "$rss_ratio" '>=' 4.5) ($(met "$rss" '<=' 4)) |"
echo "| mentak, first screen of 100,000 files, ms | ${mentak:--} | ≤ 80 | $(met "$mentak" '<=' 80) |"
echo "| ploxen, load 10^7 lines then ESC, ms | ${load:--} | ≤ 500 | $(met "$load" '<=' 500) |"
echo "| same file, edit one pair and save, ms (its copy and sync alone) | ${save:--} (${copy:--}) | ≤ 2000 | $(met "$save" '<=' 2000) |"
echo "| first window frame (menu / -j), ms | ${frame:--} | ≤ 50 | $(met "$first" '<=' 50) |"
echo "| terminal bytes, whole graph screen (largest bar move) | ${graph:--} (${bars:--}) | ≤ 5000 (≤ 150) | $(met "$graph" '<=' 5000) ($(met "$bars" '<=' 150)) |"
