#!/bin/bash
# cpu_of.sh PID: the CPU time the process has used so far: microseconds from
# /proc/PID/task/*/schedstat (every thread, to the nanosecond), then
# milliseconds from utime + stime of /proc/PID/stat (clock ticks).
pid=$1
ns=0
for f in /proc/$pid/task/*/schedstat; do
    read -r run _ <"$f" && ns=$((ns + run))
done
read -r -a stat < <(sed 's/.*) //' /proc/$pid/stat)
ticks=$((stat[11] + stat[12]))
echo "$((ns / 1000)) $((ticks * 1000 / $(getconf CLK_TCK)))"
