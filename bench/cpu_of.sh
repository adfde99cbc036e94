#!/bin/bash
# cpu_of.sh PID: the CPU time (ms) the process has used so far, all its
# threads, from /proc/PID/task/*/schedstat (nanoseconds), and from
# /proc/PID/stat utime+stime (clock ticks) as a second reading.
pid=$1
ns=0
for f in /proc/$pid/task/*/schedstat; do
    read -r run _ < "$f" && ns=$((ns + run))
done
read -r -a stat < <(sed 's/.*) //' /proc/$pid/stat)
ticks=$((stat[11] + stat[12]))
echo "$((ns / 1000)) $((ticks * 1000 / $(getconf CLK_TCK)))"
