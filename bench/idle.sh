#!/usr/bin/env bash
# CPU time and system calls of the editor and of the bare window at rest, side by side: both
# started, left alone for a settling time, then their CPU time over the same SECONDS (default 60)
# and, in a second pass, their system calls over 30 s (strace -c -f, where installed).
# Run under Xvfb:  xvfb-run -a bench/idle.sh build-rel/ui/qzctr build-rel/bench/bare_window [SECONDS]
set -u
program=${1:?the qzctr program}
bare=${2:?the bare_window program}
seconds=${3:-60}
export QZCTR_HOME=${QZCTR_HOME:-$(mktemp -d)}
ticks=$(getconf CLK_TCK)

"$program" 2>/dev/null &
editor=$!
"$bare" 2>/dev/null &
plain=$!
sleep 5 # start-up done

# utime + stime of a process and its threads, in clock ticks.
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }

e0=$(cpu $editor)
b0=$(cpu $plain)
sleep "$seconds"
e1=$(cpu $editor)
b1=$(cpu $plain)
# System calls in a second pass: strace itself costs CPU, so it is not attached during the first.
straced=""
traced=30
if command -v strace >/dev/null; then
    timeout -s INT "$traced" strace -c -f -p "$editor" -o /tmp/idle-editor.$$ 2>/dev/null &
    s1=$!
    timeout -s INT "$traced" strace -c -f -p "$plain" -o /tmp/idle-bare.$$ 2>/dev/null &
    s2=$!
    wait $s1 $s2
    straced=yes
fi
kill $editor $plain
wait $editor $plain 2>/dev/null

report() {
    local name=$1 used=$2 file=$3
    local line
    line=$(awk -v t="$used" -v hz="$ticks" -v s="$seconds" \
        'BEGIN {printf "%.2f s CPU, %.3f %% of a core", t / hz, 100 * t / hz / s}')
    if [ -n "$straced" ]; then
        local total
        total=$(awk '$NF == "total" {print $4}' "$file")
        line="$line; $(awk -v n="${total:-0}" -v s="$traced" 'BEGIN {printf "%.1f", n / s}') system calls a second (over $traced s)"
    fi
    echo "$name over $seconds s: $line"
}
report editor $((e1 - e0)) /tmp/idle-editor.$$
report "bare window" $((b1 - b0)) /tmp/idle-bare.$$
rm -f /tmp/idle-editor.$$ /tmp/idle-bare.$$
