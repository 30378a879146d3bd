#!/bin/bash
# Drives the real program on the display given by the test command, as a
# user would: with a window manager, the keyboard, the mouse and screenshots.
#   orbilon_end_to_end.sh PATH_TO_ORBILON [CLOSE_LIMIT_MS]
# The close limit is one second; sanitizer builds may allow more.
set -u
program=$(realpath "$1")
close_limit=${2:-1000}
. "$(dirname "$0")/end_to_end_common.sh"
failures=0

# Counted, not fatal: every check runs and the end tells how many failed.
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# How long a condition may take on a loaded machine.
patience=20000

# Runs a check every tenth of a second until it passes; false when the time
# (in ms) is up first.
wait_for() {
    local limit=$1 start
    shift
    start=$(now_ms)
    until "$@"; do
        [ $(( $(now_ms) - start )) -gt "$limit" ] && return 1
        sleep 0.1
    done
}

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
    # Settings kept in memory: the file dialog has no settings service here.
    GSETTINGS_BACKEND=memory "$program" --seed 3 >"$work/out.txt" 2>&1 &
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

locate_picture_quietly() {
    locate_picture >/dev/null 2>&1
}

# Saves the picture and tells whether a disc's outline shows there.
disc_shown() {
    picture "$1"
    [ "$(darkest "$1" $(($2 - $4)) "$3")" -lt 128 ] && [ "$(darkest "$1" $(($2 + $4)) "$3")" -lt 128 ]
}

# Saves the picture and tells whether it differs from an earlier one.
picture_differs() {
    picture "$2"
    ! same_pictures "$1" "$2"
}

# Saves the picture when it stands still: the same twice in a row, a few
# frames apart.
picture_still() {
    picture "$work/still-probe.png"
    sleep 0.2
    picture "$1"
    same_pictures "$work/still-probe.png" "$1"
}

# The picture with the step counter (status field 0) below it.
counted_picture() {
    picture "$work/counted-part.png"
    convert "$work/screen.png" -crop "100x20+${winX}+$((winY + winH - 21))" +repage "$work/counter-part.png"
    convert "$work/counted-part.png" "$work/counter-part.png" -append "$1"
}
counted_picture_differs() {
    counted_picture "$2"
    ! same_pictures "$1" "$2"
}
counted_picture_still() {
    counted_picture "$work/still-probe.png"
    sleep 0.2
    counted_picture "$1"
    same_pictures "$work/still-probe.png" "$1"
}
counted_picture_is() {
    counted_picture "$work/counted-now.png"
    same_pictures "$1" "$work/counted-now.png"
}

# Windows of the program on the screen: the main window, and a menu or a
# dialog while one is open.
program_windows() {
    xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l
}
menu_open() { [ "$(program_windows)" -gt 1 ]; }
menu_closed() { [ "$(program_windows)" -le 1 ]; }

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
    wait_for $patience menu_open || fail "the Speed menu did not open"
    for _ in $(seq "$1"); do xdotool key Down; done
    xdotool key Return
    wait_for $patience menu_closed || fail "the Speed menu did not close"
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
    if [ -n "${2:-}" ]; then
        xdotool key "$2"
    else
        wmctrl -c Orbilon
    fi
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
start_window_manager || exit 1

# --- the scene is drawn where the bodies are ---
start_program || exit 1
wait_for $patience locate_picture_quietly || { locate_picture; exit 1; }
wait_for $patience disc_shown "$work/start.png" 500 100 10 || fail "the scene was not drawn"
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
wait_for $patience picture_still "$work/still1.png" || fail "picture does not stand still in step-by-step mode"
# Watched for a second (thirty frames): still the same.
sleep 1
picture "$work/still2.png"
same_pictures "$work/still1.png" "$work/still2.png" || fail "picture changed in step-by-step mode"
previous="$work/still2.png"
for n in 1 2 3; do
    press_step
    wait_for $patience picture_differs "$previous" "$work/step$n.png" || fail "Step press $n did not change the picture"
    previous="$work/step$n.png"
done

# --- Alt+S, Alt+D, Alt+C and Alt+H open the four menus, from left to right ---
last_menu_x=-1
for letter in s d c h; do
    xdotool windowactivate --sync "$wid" >/dev/null 2>&1
    xdotool key "alt+$letter"
    wait_for $patience menu_open || { fail "Alt+$letter opened no menu"; continue; }
    popup=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$wid" | head -1)
    menu_x=$(xwininfo -id "$popup" | awk '/Absolute upper-left X/ {print $4}')
    [ "$menu_x" -gt "$last_menu_x" ] ||
        fail "Alt+$letter: its menu (x $menu_x) is not right of the one before (x $last_menu_x)"
    last_menu_x=$menu_x
    xdotool key Escape
    wait_for $patience menu_closed || fail "Alt+$letter: the menu did not close"
done

# --- the same by key: Space resumes the speed chosen before, Space pauses,
# and the Right arrow steps while paused ---
xdotool windowactivate --sync "$wid" >/dev/null 2>&1
xdotool key space
wait_for $patience picture_differs "$previous" "$work/resumed.png" || fail "Space did not resume"
wait_for 3000 picture_differs "$work/resumed.png" "$work/resumed2.png" || fail "not running after Space"
xdotool key space
wait_for $patience picture_still "$work/paused.png" || fail "Space did not pause"
previous="$work/paused.png"
for n in 1 2; do
    xdotool key Right
    wait_for $patience picture_differs "$previous" "$work/right$n.png" || fail "Right arrow $n did not step while paused"
    previous="$work/right$n.png"
done
sleep 1
picture "$work/right-still.png"
same_pictures "$previous" "$work/right-still.png" || fail "picture changed after the steps while paused"

# One press, one step: from the start (Ctrl+R keeps the pause), the Right
# arrow gives the same picture and step counter as one press of the Step tool.
counted_picture "$work/before-reset.png"
xdotool key ctrl+r
wait_for $patience counted_picture_differs "$work/before-reset.png" "$work/zero.png" || fail "Ctrl+R did not reset while paused"
wait_for $patience counted_picture_still "$work/zero.png" || fail "not paused after Ctrl+R"
xdotool key Right
wait_for $patience counted_picture_differs "$work/zero.png" "$work/one-by-key.png" || fail "Right arrow did not step after the reset"
wait_for $patience counted_picture_still "$work/one-by-key.png" || fail "still stepping after one Right arrow"
xdotool key ctrl+r
wait_for $patience counted_picture_is "$work/zero.png" || fail "the second reset did not bring back the start"
press_step
wait_for $patience counted_picture_is "$work/one-by-key.png" ||
    fail "one Right arrow and one Step press did not lead to the same step"
xdotool key Right
wait_for $patience counted_picture_differs "$work/one-by-key.png" "$work/two.png" || fail "Right arrow did not step after the Step tool"
xdotool key space
wait_for 3000 counted_picture_differs "$work/two.png" "$work/resumed3.png" || fail "Space did not resume after the steps"

# --- dragging a free disc moves it ---
choose_speed 3
xdotool mousemove $((picX + 470)) $((picY + 150)) mousedown 1
# The pointer moves as a hand would, a little at a time.
for y in 170 200 230 260 290 320; do
    xdotool mousemove $((picX + 480)) $((picY + y))
    sleep 0.1
done
wait_for $patience disc_shown "$work/dragged.png" 480 320 25 || fail "disc 5 did not follow the pointer"
xdotool mouseup 1
expect_no_outline "$work/dragged.png" "disc 5 after the drag" 445 150 495 150 470 125

# --- Ctrl+R brings back the start, the drag undone; the speed stays ---
xdotool key ctrl+r
wait_for $patience disc_shown "$work/reset.png" 470 150 25 || fail "Ctrl+R did not bring disc 5 back"
xdotool key space
wait_for $patience picture_still "$work/reset.png" || fail "Space did not pause after the reset"
expect_disc "$work/reset.png" "disc 5 after the reset" 470 150 25
expect_no_outline "$work/reset.png" "where disc 5 was dragged" 455 320 505 320
for d in "disc 1:500:100:10" "disc 2:40:340:20" "disc 3:80:310:10" "disc 4:170:120:20" "disc 6:350:300:10"; do
    IFS=: read -r name x y r <<<"$d"
    expect_disc "$work/reset.png" "$name after the reset" "$x" "$y" "$r"
done

# --- the picture scales with the window ---
# The box in the window: the white rectangle in the grey around it.
# Sets boxX boxY boxW boxH (screen).
locate_box() {
    import -window root "$work/box-screen.png"
    local geometry
    geometry=$(convert "$work/box-screen.png" -crop "${1}x${2}+${winX}+${winY}" +repage \
        -fill black +opaque white -fill white -opaque white -trim -format '%w %h %X %Y' info: 2>/dev/null)
    read -r boxW boxH boxOffX boxOffY <<<"$geometry"
    [ -n "$boxW" ] || return 1
    boxX=$((winX + ${boxOffX#+}))
    boxY=$((winY + ${boxOffY#+}))
}
window_size_is() {
    [ "$(xwininfo -id "$wid" | awk '/Width/ {print $2}')" = "$1" ] &&
        [ "$(xwininfo -id "$wid" | awk '/Height/ {print $2}')" = "$2" ]
}
# Checks the discs at the scaled positions, from their world coordinates.
expect_scaled_scene() {
    local file=$1 what=$2 scale
    scale=$(awk -v w="$boxW" 'BEGIN { print w / 6 }')
    for d in "disc 1:5.0:3.0:0.1" "disc 2:0.4:0.6:0.2" "disc 4:1.7:2.8:0.2" "disc 5:4.7:2.5:0.25" "disc 6:3.5:1.0:0.1"; do
        IFS=: read -r name x y r <<<"$d"
        read -r px py pr <<<"$(awk -v x="$x" -v y="$y" -v r="$r" -v s="$scale" -v h="$boxH" \
            'BEGIN { printf "%d %d %d", x * s, h - y * s, r * s }')"
        expect_disc "$file" "$name at $what" "$px" "$py" "$pr"
    done
}
for size in "900 700" "400 300"; do
    read -r width height <<<"$size"
    xdotool windowsize "$wid" "$width" "$height"
    wait_for $patience window_size_is "$width" "$height" || fail "the window did not take $width x $height"
    winX=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {print $4}')
    winY=$(xwininfo -id "$wid" | awk '/Absolute upper-left Y/ {print $4}')
    # The box fills the width (at 900 x 700) or the height (at 400 x 300)
    # of the area below the tool bar, with its shape kept.
    box_scaled() {
        locate_box "$width" "$height" &&
            [ $(( boxW * 2 )) -ge $(( boxH * 3 - 3 )) ] && [ $(( boxW * 2 )) -le $(( boxH * 3 + 3 )) ] &&
            { [ "$boxW" -eq "$width" ] || [ "$boxW" -lt $((width - 20)) ]; }
    }
    wait_for $patience box_scaled || fail "no box of the right shape at $width x $height ($boxW x $boxH)"
    convert "$work/box-screen.png" -crop "${boxW}x${boxH}+${boxX}+${boxY}" +repage "$work/box-$width.png"
    expect_scaled_scene "$work/box-$width.png" "$width x $height"
done
if [ "$boxW" -ge 400 ] || [ "$boxH" -ge 270 ]; then
    fail "at 400 x 300 the box is $boxW x $boxH: it does not shrink with the window"
fi

# --- export: PNG and SVG of the picture as it is, at its current size ---
save_picture() {
    xdotool windowactivate --sync "$wid" >/dev/null 2>&1
    xdotool key alt+c
    wait_for $patience menu_open || { fail "the Scene menu did not open"; return 1; }
    xdotool key s
    local dialog=""
    find_dialog() { dialog=$(xdotool search --onlyvisible --name '^Save picture as$' 2>/dev/null | head -1); [ -n "$dialog" ]; }
    wait_for $patience find_dialog || { fail "no file dialog"; return 1; }
    xdotool windowactivate --sync "$dialog" >/dev/null 2>&1
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key Return
    wait_for $patience test -s "$1" || { fail "$1 was not written"; return 1; }
    wait_for $patience menu_closed || fail "the file dialog did not close"
}
save_picture "$work/scene.png"
save_picture "$work/scene.svg"
if [ -s "$work/scene.png" ] && [ -s "$work/scene.svg" ]; then
    [ "$(identify -format '%w %h' "$work/scene.png")" = "$boxW $boxH" ] ||
        fail "the PNG is $(identify -format '%w x %h' "$work/scene.png"), the box $boxW x $boxH"
    same_pictures "$work/scene.png" "$work/box-400.png" || fail "the PNG is not the window's picture"
    rsvg-convert -w "$boxW" -h "$boxH" -b white -o "$work/svg.png" "$work/scene.svg" ||
        fail "rsvg-convert could not render the SVG"
    # Ink of one picture with no mark of the other within two pixels. A
    # mark may be faint: a line that the one draws crisp, the other may
    # smooth over two rows of half its darkness.
    unmatched() {
        convert "$1" -colorspace Gray -threshold 50% -negate "$work/ink-a.png"
        convert "$2" -colorspace Gray -threshold 90% -negate -morphology Dilate Disk:2 "$work/ink-b.png"
        convert "$work/ink-a.png" "$work/ink-b.png" -compose Minus_Src -composite \
            -format '%[fx:mean*w*h] %[fx:w*h]' info: >"$work/unmatched.txt"
        local ink
        ink=$(convert "$work/ink-a.png" -format '%[fx:mean*w*h]' info:)
        awk -v ink="$ink" '{ printf "%.4f", (ink > 0 ? $1 / ink : 1) }' "$work/unmatched.txt"
    }
    for pair in "svg.png scene.png" "scene.png svg.png"; do
        read -r a b <<<"$pair"
        fraction=$(unmatched "$work/$a" "$work/$b")
        awk -v f="$fraction" 'BEGIN { exit !(f != "" && f + 0 < 0.02) }' ||
            fail "the SVG does not look like the window's picture: $fraction of $a's ink is not in $b"
    done
fi

# --- F1 lists the keys; Ctrl+Q quits as closing does ---
xdotool windowactivate --sync "$wid" >/dev/null 2>&1
xdotool key F1
keys_shown() { xdotool search --onlyvisible --name '^Orbilon keys$' >/dev/null 2>&1; }
wait_for $patience keys_shown || fail "F1 did not show the keys"
xdotool windowactivate --sync "$wid" >/dev/null 2>&1
close_program "Ctrl+Q" ctrl+q

# --- closing in every speed mode, twenty times ---
for run in $(seq 20); do
    mode=$(( (run - 1) % 8 + 1 ))
    start_program || break
    [ "$mode" -ne 3 ] && choose_speed "$mode"
    close_program "run $run, speed item $mode"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all end-to-end checks passed"
