#!/bin/sh
# Instructions per step under callgrind (deterministic), for the program's
# scene and the scattered scenes: the count of a run of STEPS steps minus that
# of a run of none, over STEPS. Seed 1 throughout.
#   sh bench/instructions.sh [HEADLESS] [SCENE_STEPS]
# HEADLESS defaults to build/release/orbilon_headless, SCENE_STEPS to 20000.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
headless=${1:-$here/build/release/orbilon_headless}
scene_steps=${2:-20000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

instructions() {  # STEPS [SCENE_FILE]
    count=$1
    shift
    valgrind --tool=callgrind --callgrind-out-file="$work/out" "$headless" "$count" 1 "$@" \
        > /dev/null 2>&1
    sed -n 's/^summary: //p' "$work/out"
}

per_step() {  # LABEL STEPS [SCENE_FILE]
    label=$1 steps=$2
    shift 2
    base=$(instructions 0 "$@")
    run=$(instructions "$steps" "$@")
    echo "$label $steps $(( (run - base) / steps ))"
}

echo "scene steps instructions/step"
per_step scene "$scene_steps"
for n in 50 200 1000 2000 5000; do
    case $n in 2000) steps=1000 ;; 5000) steps=200 ;; *) steps=10000 ;; esac
    per_step "$n" "$steps" "$here/scenes/scattered-$n.txt"
done
