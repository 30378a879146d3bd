#!/bin/sh
# Instructions per step under callgrind (deterministic), for the program's
# scene and the scattered scenes: the count of a run of STEPS steps minus that
# of a run of none, over STEPS. Seed 1 throughout. Then the scene driven by a
# 10-neuron network reading all 35 inputs (controllers/ctrnn-10.txt) against
# the random walk, over the same steps: the difference per step (goal: at most
# 1300), and each controller's own compute() per step.
#   sh bench/instructions.sh [HEADLESS] [SCENE_STEPS]
# HEADLESS defaults to build/release/orbilon_headless, SCENE_STEPS to 20000.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
headless=${1:-$here/build/release/orbilon_headless}
scene_steps=${2:-20000}
network=$here/controllers/ctrnn-10.txt
network_goal=1300
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

instructions() {  # OUT [--controller FILE] STEPS [SCENE_FILE]
    out=$1
    shift
    valgrind --tool=callgrind --callgrind-out-file="$work/$out" "$headless" "$@" > /dev/null 2>&1
    sed -n 's/^summary: //p' "$work/$out"
}

# Sets `cost` to the instructions per step of a run (the run's profile stays
# in $work/run): OPTIONS are the headless program's options.
per_step() {  # STEPS [SCENE_FILE] [-- OPTIONS...]
    steps=$1 scene=""
    shift
    if [ $# -gt 0 ] && [ "$1" != "--" ]; then scene=$1; shift; fi
    [ $# -gt 0 ] && shift
    # shellcheck disable=SC2086  # an empty scene is no argument
    base=$(instructions base "$@" 0 1 $scene)
    # shellcheck disable=SC2086
    run=$(instructions run "$@" "$steps" 1 $scene)
    cost=$(( (run - base) / steps ))
}

# The inclusive instructions of FUNCTION in the last run, per step.
function_per_step() {  # FUNCTION STEPS
    total=$(callgrind_annotate --inclusive=yes "$work/run" 2>/dev/null |
        awk -v f="$1" 'index($0, f) { gsub(",", "", $1); print $1; exit }')
    echo $(( ${total:-0} / $2 ))
}

echo "scene steps instructions/step"
per_step "$scene_steps"
walk=$cost
walk_compute=$(function_per_step "RandomWalkController::compute()" "$scene_steps")
echo "scene $scene_steps $walk"
for n in 50 200 1000 2000 5000; do
    case $n in 2000) steps=1000 ;; 5000) steps=200 ;; *) steps=10000 ;; esac
    per_step "$steps" "$here/scenes/scattered-$n.txt"
    echo "$n $steps $cost"
done

echo
echo "controller steps instructions/step compute()/step"
per_step "$scene_steps" -- --controller "$network"
network_compute=$(function_per_step "CtrnnController::compute()" "$scene_steps")
echo "random-walk $scene_steps $walk $walk_compute"
echo "ctrnn-10 $scene_steps $cost $network_compute"
echo "the network adds $((cost - walk)) instructions per step to the scene (goal: at most $network_goal)"
