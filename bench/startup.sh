#!/usr/bin/env bash
# Milliseconds from starting a program until its window is viewable on the X server: the editor
# and the bare window (bench/bare_window.cpp) in turn, five times each, then the medians.
# Run under Xvfb:  xvfb-run -a bench/startup.sh build-rel/ui/qzctr build-rel/bench/bare_window [PROJECT]
set -u
program=${1:?the qzctr program}
bare=${2:?the bare_window program}
project=${3:-}
export QZCTR_HOME=${QZCTR_HOME:-$(mktemp -d)}

# Starts "$@", prints the milliseconds until a window titled $title is viewable.
shown_after() {
    local title=$1
    shift
    local start end id shown=""
    start=$(date +%s%N)
    "$@" 2>/dev/null &
    local pid=$!
    for _ in $(seq 1 5000); do
        for id in $(xwininfo -root -tree 2>/dev/null | grep -i "$title" | awk '{print $1}'); do
            if xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; then
                shown=$id
                break
            fi
        done
        [ -n "$shown" ] && break
        sleep 0.002
    done
    end=$(date +%s%N)
    kill "$pid"
    wait "$pid" 2>/dev/null
    [ -n "$shown" ] || { echo "never shown"; return; }
    echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

editor=()
plain=()
for run in 1 2 3 4 5; do
    e=$(shown_after qzctr "$program" ${project:+"$project"})
    b=$(shown_after bare-window "$bare")
    echo "run $run: editor $e ms, bare window $b ms"
    editor+=("$e")
    plain+=("$b")
done
me=$(printf '%s\n' "${editor[@]}" | median)
mb=$(printf '%s\n' "${plain[@]}" | median)
echo "median: editor $me ms, bare window $mb ms, ratio $(awk -v e="$me" -v b="$mb" 'BEGIN {printf "%.2f", e / b}')"
