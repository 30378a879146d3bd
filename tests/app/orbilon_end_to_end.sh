#!/bin/bash
# Drives the real program on the display given by the test command, as a
# user would: with a window manager, the keyboard, the mouse and screenshots.
#   orbilon_end_to_end.sh PATH_TO_ORBILON [CLOSE_LIMIT_MS]
# The close limit is one second; sanitizer builds may allow more.
set -u
program=$(realpath "$1")
close_limit=${2:-1000}
work=$(mktemp -d)
failures=0
pid=""
wm=""

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Starts the program and waits for its window: wid, winX winY (inside the
# decorations) and winH.
start_program() {
    if ! wmctrl -m >/dev/null 2>&1; then
        echo "the window manager went away:"
        cat "$work/wm.txt"
        kill "$wm" 2>/dev/null
        start_window_manager || { fail "the window manager could not be restarted"; return 1; }
    fi
    cd "$work" || exit 1
    # A fixed seed: the same run every time.
    "$program" --seed 3 >"$work/out.txt" 2>&1 &
    pid=$!
    cd - >/dev/null || exit 1
    wid=""
    for _ in $(seq 100); do
        wid=$(xdotool search --onlyvisible --name '^Orbilon$' 2>/dev/null | head -1)
        [ -n "$wid" ] && break
        sleep 0.1
    done
    if [ -z "$wid" ]; then
        fail "no window titled Orbilon appeared"
        return 1
    fi
    xdotool windowactivate --sync "$wid" >/dev/null 2>&1
    winX=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {print $4}')
    winY=$(xwininfo -id "$wid" | awk '/Absolute upper-left Y/ {print $4}')
    winH=$(xwininfo -id "$wid" | awk '/Height/ {print $2}')
}

# Sets picX picY, the screen position of the picture's top-left pixel.
# The picture is the white run of at least 400 rows in the window's right
# margin column (nothing of the scene is drawn there); the tool bar above it
# and the status bar below it are not white.
locate_picture() {
    import -window root "$work/locate.png"
    picY=$(convert "$work/locate.png" -crop "1x${winH}+$((winX + 597))+${winY}" +repage txt:- |
        awk -F'[,:]' 'NR > 1 { white = ($0 ~ /#FFFFFF/); y = $2
                          if (white) { if (run == 0) start = y; run++ } else { if (run >= 400) exit; run = 0 } }
                      END { if (run >= 400) print start }')
    picX=$winX
    if [ -z "$picY" ]; then
        fail "could not find the picture in the window"
        return 1
    fi
    picY=$((picY + winY))
}

# Saves the 600 x 400 picture.
picture() {
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "600x400+${picX}+${picY}" +repage "$1"
}

# Darkest value (0-255) in the 3 x 3 pixels around (x, y) of a picture.
darkest() {
    convert "$1" -crop "3x3+$(($2 - 1))+$(($3 - 1))" +repage -colorspace Gray -format '%[fx:int(255*minima)]' info:
}

# A body's outline: dark near (x, y) for every given point.
expect_dark() {
    local file=$1 what=$2
    shift 2
    while [ $# -ge 2 ]; do
        local v
        v=$(darkest "$file" "$1" "$2")
        [ "$v" -lt 128 ] || fail "$what: no outline at pixel ($1, $2) (value $v)"
        shift 2
    done
}

# Nothing black near (x, y): no outline and no fill there. The agent's eye
# rays are light and may cross anything.
expect_no_outline() {
    local file=$1 what=$2
    shift 2
    while [ $# -ge 2 ]; do
        local v
        v=$(darkest "$file" "$1" "$2")
        [ "$v" -ge 128 ] || fail "$what: pixel ($1, $2) is dark (value $v)"
        shift 2
    done
}

# A disc of radius r pixels centred at (x, y): outline on four sides,
# transparent inside.
expect_disc() {
    local file=$1 what=$2 x=$3 y=$4 r=$5
    expect_dark "$file" "$what" $((x - r)) "$y" $((x + r)) "$y" "$x" $((y - r)) "$x" $((y + r))
    expect_no_outline "$file" "$what inside" "$x" "$y"
}

same_pictures() {
    [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = "0" ]
}

# Speed menu item by position: 1 "Step by step", 2 "/10 slow time",
# 3 "x1 real time", ..., 8 "Maximum speed".
choose_speed() {
    xdotool windowactivate --sync "$wid" >/dev/null 2>&1
    xdotool key F10
    sleep 0.2
    for _ in $(seq "$1"); do xdotool key Down; done
    xdotool key Return
    sleep 0.2
}

# The "Step" tool: left end of the tool bar, just above the picture.
press_step() {
    xdotool mousemove $((picX + 40)) $((picY - 20)) click 1
}

# Closes as a window manager does (WM_DELETE_WINDOW) and expects the
# process to end with status 0 within the close limit.
close_program() {
    local what=$1 start status
    start=$(now_ms)
    wmctrl -c Orbilon
    while kill -0 "$pid" 2>/dev/null; do
        if [ $(( $(now_ms) - start )) -gt "$close_limit" ]; then
            fail "$what: still running $close_limit ms after the close request"
            kill -9 "$pid" 2>/dev/null
            break
        fi
        sleep 0.01
    done
    wait "$pid"
    status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "$what: exit status $status"
    # Nothing printed: no toolkit warnings (menu accelerators, drawing).
    if [ -s "$work/out.txt" ]; then
        fail "$what: the program printed:"
        head -20 "$work/out.txt"
    fi
    echo "closed ($what) in $(( $(now_ms) - start )) ms, status $status"
}

# The window manager turns a close into WM_DELETE_WINDOW and gives focus.
start_window_manager() {
    openbox >"$work/wm.txt" 2>&1 &
    wm=$!
    for _ in $(seq 100); do
        wmctrl -m >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# A loaded virtual display now and then refuses a new client; try again.
started=false
for _ in 1 2 3; do
    if start_window_manager; then
        started=true
        break
    fi
    kill "$wm" 2>/dev/null
    sleep 1
done
if [ "$started" != true ]; then
    echo "FAIL: the window manager did not start:"
    cat "$work/wm.txt"
    exit 1
fi

# --- the scene is drawn where the bodies are ---
start_program || exit 1
sleep 0.5
locate_picture || exit 1
picture "$work/start.png"
# Free discs (centre and radius in pixels) and the capsule.
expect_disc "$work/start.png" "disc 1" 500 100 10
expect_disc "$work/start.png" "disc 2" 40 340 20
expect_disc "$work/start.png" "disc 3" 80 310 10
expect_disc "$work/start.png" "disc 4" 170 120 20
expect_disc "$work/start.png" "disc 5" 470 150 25
expect_disc "$work/start.png" "disc 6" 350 300 10
expect_dark "$work/start.png" "capsule" 339 173 261 187 298 170 302 190
expect_no_outline "$work/start.png" "capsule inside" 300 180

# --- step by step: the picture stands still, each Step changes it ---
choose_speed 1
sleep 0.3
picture "$work/still1.png"
sleep 1
picture "$work/still2.png"
same_pictures "$work/still1.png" "$work/still2.png" || fail "picture changed in step-by-step mode"
previous="$work/still2.png"
for n in 1 2 3; do
    press_step
    sleep 0.3
    picture "$work/step$n.png"
    same_pictures "$previous" "$work/step$n.png" && fail "Step press $n did not change the picture"
    previous="$work/step$n.png"
done

# --- dragging a free disc moves it ---
choose_speed 3
xdotool mousemove $((picX + 470)) $((picY + 150)) mousedown 1
sleep 0.1
for y in 170 200 230 260 290 320; do
    xdotool mousemove $((picX + 480)) $((picY + y))
    sleep 0.1
done
sleep 1.0
xdotool mouseup 1
choose_speed 1
sleep 0.3
picture "$work/dragged.png"
expect_no_outline "$work/dragged.png" "disc 5 after the drag" 445 150 495 150 470 125
moved=$(convert "$work/dragged.png" -crop 120x120+420+260 +repage -colorspace Gray -format '%[fx:int(255*minima)]' info:)
[ "$moved" -lt 128 ] || fail "disc 5 is not near the pointer after the drag"
close_program "after the drag"

# --- closing in every speed mode, twenty times ---
for run in $(seq 20); do
    mode=$(( (run - 1) % 8 + 1 ))
    start_program || break
    [ "$mode" -ne 3 ] && choose_speed "$mode"
    sleep 0.2
    close_program "run $run, speed item $mode"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all end-to-end checks passed"
