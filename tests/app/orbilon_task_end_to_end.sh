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
work=$(mktemp -d)
pid=""
wm=""

cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    [ -f "$work/out.txt" ] && cat "$work/out.txt"
    exit 1
}

refused() {
    local expected=$1 status
    shift
    env -u DISPLAY "$program" "$@" >/dev/null 2>"$work/err.txt"
    status=$?
    [ "$status" -eq 2 ] || fail "$* ended with status $status, not 2: $(cat "$work/err.txt")"
    grep -qF -- "$expected" "$work/err.txt" || fail "$* did not say '$expected': $(cat "$work/err.txt")"
    echo "refused: $* -> $(head -1 "$work/err.txt")"
}
refused "--task: unknown task \"juggle\": expected one of forward, explore, discriminate" --task juggle
refused "--task discriminate places every body itself: it takes no --scene" \
    --task discriminate --seed 1 --scene "$scenes/orbilon.txt"
refused "--task discriminate places every body itself" --scene "$scenes/orbilon.txt" --task discriminate
printf 'box 6 4\nagent 1 2 0\nagent 4 2 0\n' >"$work/two-agents.txt"
refused "exactly one agent, this one holds 2 (for --task forward)" --task forward --scene "$work/two-agents.txt"
refused "--task needs a value (NAME)" --task

start_window_manager() {
    openbox >"$work/wm.txt" 2>&1 &
    wm=$!
    for _ in $(seq 100); do
        wmctrl -m >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    kill "$wm" 2>/dev/null
    return 1
}

started=false
for _ in 1 2 3; do
    if start_window_manager; then started=true; break; fi
    sleep 1
done
[ "$started" = true ] || fail "the window manager did not start: $(cat "$work/wm.txt")"

cd "$work" || exit 1
"$program" --task discriminate --seed 1 --controller "$controller" >"$work/out.txt" 2>&1 &
pid=$!
wid=""
for _ in $(seq 300); do
    wid=$(xdotool search --onlyvisible --name '^Orbilon$' 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended before showing its window"
    sleep 0.1
done
[ -n "$wid" ] || fail "no window titled Orbilon appeared"
xdotool windowactivate --sync "$wid" >/dev/null 2>&1

same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = "0" ]; }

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
