#!/bin/bash
# The program run with controller files.
#   orbilon_controller_end_to_end.sh PATH_TO_ORBILON CONTROLLER_FILE [RECURRENT_FILE]
# First the mistakes that stop it before any window opens, with status 2 and
# what is wrong. Then the constant-forward controller in CONTROLLER_FILE:
# paused and reset to the start, then stepped, the agent's axis line (the
# only green in the window) moves straight up the picture and stays level;
# Reset keeps the controller from the command line. Last the recurrent
# network in RECURRENT_FILE (controllers/ctrnn-10.txt by default) with a
# lesion: stepped, the agent moves; after a reset the window shows the start
# again, and the same steps lead to the same picture as before.
set -u
program=$(realpath "$1")
controller=$(realpath "$2")
recurrent=$(realpath "${3:-$(dirname "$0")/../../controllers/ctrnn-10.txt}")
. "$(dirname "$0")/end_to_end_common.sh"

printf 'ctrnn-controller\nneurons 3\ninputs all\nsubsteps 1\ntau 1 1\n' >"$work/bad-ctrnn.txt"
refused "$work/bad-ctrnn.txt:5:" --controller "$work/bad-ctrnn.txt"
refused "--lesion: unknown input 'nose'" --controller "$recurrent" --lesion eyes,nose
refused "--clamp: $controller (linear-controller): this controller has no neurons to clamp" \
    --controller "$controller" --clamp 3
refused "neuron 10 is out of range" --clamp 10 --controller "$recurrent"

start_window_manager

stop_program() {
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=""
}

# The green pixels of a screenshot: "count minX maxX minY maxY". The axis is
# level while the agent goes straight, and a level line is pure green.
green() {
    convert "$1" txt:- |
        awk -F'[,: ]+' '/#008000/ { n++; x = $1; y = $2
                                    if (n == 1 || x < x0) x0 = x; if (n == 1 || x > x1) x1 = x
                                    if (n == 1 || y < y0) y0 = y; if (n == 1 || y > y1) y1 = y }
                         END { if (n) print n, x0, x1, y0, y1; else print 0 }'
}

# Waits (up to two minutes) until two screenshots running are the same, then
# sets line to the green pixels of the last one, $work/now.png.
settle() {
    local i
    import -window "$wid" "$work/last.png" 2>/dev/null
    for i in $(seq 240); do
        sleep 0.5
        import -window "$wid" "$work/now.png" 2>/dev/null || continue
        if same "$work/last.png" "$work/now.png"; then
            line=$(green "$work/now.png")
            return 0
        fi
        mv "$work/now.png" "$work/last.png"
    done
    fail "the window did not come to rest"
}

# Step by step (the first item of the Speed menu).
pause_from_menu() {
    xdotool key F10
    # Waits for the menu's own window before choosing from it.
    for _ in $(seq 200); do
        [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -gt 1 ] && break
        sleep 0.1
    done
    xdotool key Down
    xdotool key Return
}

# The Step tool sits at the left end of the tool bar.
press_step() { xdotool mousemove --window "$wid" 46 45 click 1; }

# Presses Step N times, each time waiting until the window shows something
# new (the step counter at least), then until it rests.
step_and_wait() {
    local i
    for i in $(seq "$1"); do
        import -window "$wid" "$work/before.png" 2>/dev/null
        press_step
        for _ in $(seq 600); do
            sleep 0.05
            import -window "$wid" "$work/after.png" 2>/dev/null || continue
            same "$work/before.png" "$work/after.png" || continue 2
        done
        fail "step $i changed nothing in the window"
    done
    settle
}

# Waits (up to two minutes) until the window shows just what $1 shows.
shows() {
    for _ in $(seq 240); do
        import -window "$wid" "$work/now.png" 2>/dev/null && same "$1" "$work/now.png" && return 0
        sleep 0.5
    done
    return 1
}

# ---- the forward controller ----
start_program --controller "$controller"
pause_from_menu
settle
xdotool key ctrl+r
settle
[ "$line" != "0" ] || fail "no level green axis after the reset"
read -r _ startX0 startX1 startY0 startY1 <<<"$line"
echo "start: green x $startX0..$startX1 y $startY0..$startY1"
[ "$startY0" -eq "$startY1" ] || fail "the axis is not level at the start: y $startY0..$startY1"

# Twenty presses of the Step tool: 0.4 s of simulated time, about 0.3 units
# forward, before the right disc reaches the capsule.
for _ in $(seq 20); do press_step; done
# The window may rest between two of the steps on a loaded machine: wait for
# the axis to have come forward, or for the last chance.
for _ in $(seq 10); do
    settle
    read -r _ x0 x1 y0 y1 <<<"$line"
    [ "$line" != "0" ] && [ "$y0" -le $((startY0 - 20)) ] && break
done
echo "after 20 steps: green x $x0..$x1 y $y0..$y1"
[ "$line" != "0" ] || fail "the axis is no longer level"
[ "$y0" -eq "$y1" ] || fail "the axis turned: y $y0..$y1"
[ "$y0" -le $((startY0 - 20)) ] || fail "the agent did not move forward (up): y $startY0 -> $y0"
# Straight ahead: the midpoint keeps its column (the spring may lengthen the
# axis the same on both sides).
[ $((x0 + x1)) -ge $((startX0 + startX1 - 2)) ] && [ $((x0 + x1)) -le $((startX0 + startX1 + 2)) ] ||
    fail "the agent drifted sideways: x $startX0..$startX1 -> $x0..$x1"
stop_program

# ---- the recurrent network, lesioned ----
start_program --controller "$recurrent" --lesion left-eye --clamp 3=0.5
pause_from_menu
settle
xdotool key ctrl+r
settle
cp "$work/now.png" "$work/start.png"
height=$(identify -format '%h' "$work/start.png")
# The world's picture, below the tool bar and above the status bar.
crop="600x$((height - 110))+0+80"
step_and_wait 25
cp "$work/now.png" "$work/stepped.png"
convert "$work/start.png" -crop "$crop" +repage "$work/start-world.png"
convert "$work/stepped.png" -crop "$crop" +repage "$work/stepped-world.png"
moved=$(compare -metric AE "$work/start-world.png" "$work/stepped-world.png" null: 2>&1)
echo "recurrent network: $moved pixels of the world changed in 25 steps"
[ "$moved" != "0" ] || fail "the recurrent network's agent did not move in 25 steps"
# The same network, its neurons afresh: the start, then the same 25 steps.
xdotool key ctrl+r
shows "$work/start.png" || fail "after Reset the window does not show the start again"
step_and_wait 25
same "$work/stepped.png" "$work/now.png" || fail "after Reset the same steps led elsewhere"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "PASS"
