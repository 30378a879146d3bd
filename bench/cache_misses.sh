#!/bin/sh
# Data-cache misses per step under cachegrind (deterministic, with
# cachegrind's model of this machine's caches), for the scattered scenes of
# 1000 and 5000 discs: the counts of a run of STEPS steps minus those of a
# run of none, over STEPS. Seed 1. D1 is the first-level data cache, LL the
# last level; reads and writes together.
#   sh bench/cache_misses.sh [HEADLESS]
# HEADLESS defaults to build/release/orbilon_headless.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
headless=${1:-$here/build/release/orbilon_headless}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints "D1-misses LL-misses" of a run.
misses() {  # STEPS SCENE_FILE
    valgrind --tool=cachegrind --cache-sim=yes --cachegrind-out-file="$work/out" \
        "$headless" "$1" 1 "$2" > /dev/null 2>&1
    # The summary's events: Ir I1mr ILmr Dr D1mr DLmr Dw D1mw DLmw.
    sed -n 's/^summary: //p' "$work/out" | awk '{ print $5 + $8, $6 + $9 }'
}

echo "discs steps D1-misses/step LL-misses/step"
first=1
for n in 1000 5000; do
    case $n in 1000) steps=300 ;; *) steps=60 ;; esac
    scene=$here/scenes/scattered-$n.txt
    base=$(misses 0 "$scene")
    if [ "$first" = 1 ]; then
        # The caches cachegrind took from this machine, for the end.
        sed -n 's/^desc: \(D1\|LL\) cache: */\1 /p' "$work/out" > "$work/caches"
        first=0
    fi
    run=$(misses "$steps" "$scene")
    echo "$n $steps $(echo "$base $run" | awk -v s="$steps" '{ printf "%d %d", ($3 - $1) / s, ($4 - $2) / s }')"
done
echo
echo "simulated caches:"
cat "$work/caches"
