#!/bin/sh
# Steps per second of the headless program, median of ROUNDS interleaved runs
# (each round runs every scene once), for the program's scene and the
# scattered scenes. Seed 1 throughout.
#   sh bench/rates.sh [HEADLESS] [ROUNDS]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
headless=${1:-$here/build/release/orbilon_headless}
rounds=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

scenes="scene 50 200 1000 2000 5000"
steps_for() {
    case $1 in scene) echo 20000 ;; 2000) echo 1000 ;; 5000) echo 400 ;; *) echo 10000 ;; esac
}

round=0
while [ "$round" -lt "$rounds" ]; do
    for s in $scenes; do
        if [ "$s" = scene ]; then
            "$headless" "$(steps_for "$s")" 1 > "$work/out"
        else
            "$headless" "$(steps_for "$s")" 1 "$here/scenes/scattered-$s.txt" > "$work/out"
        fi
        sed -n 's/^steps per second: //p' "$work/out" >> "$work/$s"
    done
    round=$((round + 1))
done

echo "scene steps median-steps/s runs"
for s in $scenes; do
    median=$(sort -n "$work/$s" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
    echo "$s $(steps_for "$s") $median $(tr '\n' ' ' < "$work/$s")"
done
