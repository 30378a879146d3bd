#!/bin/bash
# One episode of a task in the real program.
#   orbilon_task_end_to_end.sh PATH_TO_ORBILON CONTROLLER_FILE [SCREENSHOT]
# First the command lines refused before any window opens, with status 2
# and what is wrong. Then the discriminate task, seed 1, with the forward
# controller in CONTROLLER_FILE, which runs straight into the disc: the
# window runs the episode by itself at real time and comes to rest at its
# end; Reset shows it again from the start, and it ends in the same picture.
# With SCREENSHOT, the window at the end is saved there.
set -u
program=$(realpath "$1")
controller=$(realpath "$2")
screenshot=${3:-}
scenes=$(realpath "$(dirname "$0")/../../scenes")
. "$(dirname "$0")/end_to_end_common.sh"

refused "--task: unknown task \"juggle\": expected one of forward, explore, discriminate" --task juggle
refused "--task discriminate places every body itself: it takes no --scene" \
    --task discriminate --seed 1 --scene "$scenes/orbilon.txt"
refused "--task discriminate places every body itself" --scene "$scenes/orbilon.txt" --task discriminate
printf 'box 6 4\nagent 1 2 0\nagent 4 2 0\n' >"$work/two-agents.txt"
refused "exactly one agent, this one holds 2 (for --task forward)" --task forward --scene "$work/two-agents.txt"
refused "--task needs a value (NAME)" --task

start_window_manager

start_program --task discriminate --seed 1 --controller "$controller"

# Waits (up to two minutes) until two screenshots half a second apart are
# the same; the last one is $work/now.png.
settle() {
    import -window "$wid" "$work/last.png" 2>/dev/null
    for _ in $(seq 240); do
        sleep 0.5
        import -window "$wid" "$work/now.png" 2>/dev/null || continue
        same "$work/last.png" "$work/now.png" && return 0
        mv "$work/now.png" "$work/last.png"
    done
    fail "the window did not come to rest"
}

# The picture of the world, below the tool bar and above the status bar.
world_of() {
    local height
    height=$(identify -format '%h' "$1")
    convert "$1" -crop "600x$((height - 110))+0+80" +repage "$2"
}

settle
cp "$work/now.png" "$work/end.png"
[ -n "$screenshot" ] && cp "$work/end.png" "$screenshot"
echo "the episode came to rest"

# Reset: the start again, running at once, then the same end.
xdotool key ctrl+r
restarted=false
for _ in $(seq 600); do
    import -window "$wid" "$work/now.png" 2>/dev/null || continue
    if ! same "$work/end.png" "$work/now.png"; then restarted=true; break; fi
    sleep 0.05
done
[ "$restarted" = true ] || fail "Reset did not bring back the start"
cp "$work/now.png" "$work/again.png"
world_of "$work/again.png" "$work/again-world.png"
world_of "$work/end.png" "$work/end-world.png"
moved=$(compare -metric AE "$work/again-world.png" "$work/end-world.png" null: 2>&1)
echo "after Reset $moved pixels of the world differ from the end"
settle
same "$work/end.png" "$work/now.png" || fail "after Reset the episode ended elsewhere"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "PASS"
