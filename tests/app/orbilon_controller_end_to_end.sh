#!/bin/bash
# The program run with a controller file that holds the constant-forward
# controller: paused and reset to the start, then stepped, the agent's axis
# line (the only green in the window) moves straight up the picture and stays
# level. Reset keeps the controller from the command line.
#   orbilon_controller_end_to_end.sh PATH_TO_ORBILON CONTROLLER_FILE
set -u
program=$(realpath "$1")
controller=$(realpath "$2")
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

# A loaded virtual display now and then refuses a new client; try again.
started=false
for _ in 1 2 3; do
    if start_window_manager; then started=true; break; fi
    sleep 1
done
[ "$started" = true ] || fail "the window manager did not start: $(cat "$work/wm.txt")"

cd "$work" || exit 1
"$program" --controller "$controller" >"$work/out.txt" 2>&1 &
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
# sets line to the green pixels of the last one.
settle() {
    local i
    import -window "$wid" "$work/last.png" 2>/dev/null
    for i in $(seq 240); do
        sleep 0.5
        import -window "$wid" "$work/now.png" 2>/dev/null || continue
        if [ "$(compare -metric AE "$work/last.png" "$work/now.png" null: 2>&1)" = "0" ]; then
            line=$(green "$work/now.png")
            return 0
        fi
        mv "$work/now.png" "$work/last.png"
    done
    fail "the window did not come to rest"
}

# Step by step (the first item of the Speed menu), then back to the start:
# the world is rebuilt with the same controller.
xdotool key F10
# Waits for the menu's own window before choosing from it.
for _ in $(seq 200); do
    [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -gt 1 ] && break
    sleep 0.1
done
xdotool key Down
xdotool key Return
settle
xdotool key ctrl+r
settle
[ "$line" != "0" ] || fail "no level green axis after the reset"
read -r _ startX0 startX1 startY0 startY1 <<<"$line"
echo "start: green x $startX0..$startX1 y $startY0..$startY1"
[ "$startY0" -eq "$startY1" ] || fail "the axis is not level at the start: y $startY0..$startY1"

# Twenty presses of the Step tool (at the left end of the tool bar): 0.4 s
# of simulated time, about 0.3 units forward, before the right disc reaches
# the capsule.
for _ in $(seq 20); do xdotool mousemove --window "$wid" 46 45 click 1; done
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
echo "PASS"
