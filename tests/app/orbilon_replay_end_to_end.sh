#!/bin/bash
# Recording in the real program and replaying the recording.
#   orbilon_replay_end_to_end.sh PATH_TO_ORBILON [SCREENSHOT]
# First the files --replay refuses before any window opens, with status 2
# and what is wrong. Then a run with the senses shown, paused, recorded
# through Scene > Record… while the Right arrow steps it, and stopped through
# Scene > Stop recording. Then --replay of that file: at each recorded step
# reached by the Right and Left arrows and by clicks on the timeline's slider
# the window shows just what the live run showed there; Space plays it to its
# end, where it rests. With SCREENSHOT, the replay's window is saved there.
set -u
program=$(realpath "$1")
screenshot=${2:-}
. "$(dirname "$0")/end_to_end_common.sh"

start_window_manager

stop_program() {
    xdotool windowactivate --sync "$wid" >/dev/null 2>&1
    xdotool key ctrl+q
    for _ in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "Ctrl+Q did not end the program"
    wait "$pid" 2>/dev/null
    pid=""
}

program_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }

# Waits until the program shows more than its main window (a menu, a dialog).
wait_for_menu() {
    for _ in $(seq 200); do
        [ "$(program_windows)" -gt 1 ] && return 0
        sleep 0.1
    done
    fail "no menu opened"
}

# The area below the tool bar of a screenshot: the world's picture, the
# senses panel beside it and the grey margin below, which ends just above
# the status bar (its bottom row is the last grey one in column 300).
picture_of() {
    local bottom
    bottom=$(convert "$1" -crop "1x$(identify -format '%h' "$1")+300+0" +repage txt:- |
        awk -F'[,: ]+' '/#E0E0E0/ { y = $2 } END { print y }')
    [ -n "$bottom" ] || return 1
    convert "$1" -crop "$(identify -format '%w' "$1")x405+0+$((bottom - 404))" +repage "$2"
}

# Waits (up to two minutes) until two screenshots half a second apart are
# the same; $work/now.png is the window, $work/now-picture.png its picture.
settle() {
    import -window "$wid" "$work/last.png" 2>/dev/null
    for _ in $(seq 240); do
        sleep 0.5
        import -window "$wid" "$work/now.png" 2>/dev/null || continue
        if same "$work/last.png" "$work/now.png"; then
            picture_of "$work/now.png" "$work/now-picture.png" || fail "no picture in the window"
            return 0
        fi
        mv "$work/now.png" "$work/last.png"
    done
    fail "the window did not come to rest"
}

# Presses KEY N times, each time waiting until the window shows something
# new, then until it rests.
press() {
    local key=$1 i
    for i in $(seq "$2"); do
        import -window "$wid" "$work/before.png" 2>/dev/null
        xdotool key "$key"
        for _ in $(seq 600); do
            sleep 0.05
            import -window "$wid" "$work/after.png" 2>/dev/null || continue
            same "$work/before.png" "$work/after.png" || continue 2
        done
        fail "$key ($i) changed nothing in the window"
    done
    settle
}

# Waits (up to two minutes) until the window's picture is that of $1.
shows() {
    for _ in $(seq 240); do
        if import -window "$wid" "$work/now.png" 2>/dev/null &&
            picture_of "$work/now.png" "$work/now-picture.png" && same "$1" "$work/now-picture.png"; then
            return 0
        fi
        sleep 0.5
    done
    return 1
}

# ---- recording ----
recording="$work/run.h5"
start_program --seed 3
xdotool key space
# Display > Show senses: the panel is recorded and replayed too.
xdotool key alt+d
wait_for_menu
xdotool key s
settle
# Scene > Record…, into the file typed in its dialog.
xdotool key alt+c
wait_for_menu
xdotool key e
dialog=""
for _ in $(seq 200); do
    dialog=$(xdotool search --onlyvisible --name '^Record$' 2>/dev/null | head -1)
    [ -n "$dialog" ] && break
    sleep 0.1
done
[ -n "$dialog" ] || fail "no Record dialog"
xdotool windowactivate --sync "$dialog" >/dev/null 2>&1
xdotool key ctrl+a
xdotool type --delay 20 "$recording"
xdotool key Return
for _ in $(seq 200); do
    [ -s "$recording.partial" ] && break
    sleep 0.1
done
[ -s "$recording.partial" ] || fail "recording did not start: no $recording.partial"
xdotool windowactivate --sync "$wid" >/dev/null 2>&1
settle
cp "$work/now-picture.png" "$work/live-0.png"
for n in 5 7 10 30; do
    press Right $((n - ${last:-0}))
    cp "$work/now-picture.png" "$work/live-$n.png"
    last=$n
done
same "$work/live-0.png" "$work/live-30.png" && fail "the run did not move in 30 steps"
# Scene > Stop recording: the file, complete.
xdotool key alt+c
wait_for_menu
xdotool key t
for _ in $(seq 200); do
    [ -s "$recording" ] && [ ! -e "$recording.partial" ] && break
    sleep 0.1
done
[ -s "$recording" ] || fail "Stop recording left no $recording"
[ -e "$recording.partial" ] && fail "Stop recording left $recording.partial"
stop_program
echo "recorded 31 steps: $(stat -c %s "$recording") bytes"

# ---- what --replay refuses ----
printf 'box 6 4\n' >"$work/text.h5"
head -c $(($(stat -c %s "$recording") / 2)) "$recording" >"$work/truncated.h5"
refused "--replay: $work/text.h5: not a recording" --replay "$work/text.h5"
refused "--replay: $work/truncated.h5: " --replay "$work/truncated.h5"
refused "--replay: /nonexistent.h5: cannot be opened" --replay /nonexistent.h5
refused "--replay shows a recorded run as it was: it takes no --seed" --replay "$recording" --seed 3
if /usr/bin/python3 -c 'import h5py' 2>/dev/null; then
    cp "$recording" "$work/future.h5"
    /usr/bin/python3 -c 'import sys, h5py
import numpy
with h5py.File(sys.argv[1], "r+") as f: f.attrs["format_version"] = numpy.uint64(f.attrs["format_version"] + 1)' "$work/future.h5"
    refused "--replay: $work/future.h5: " --replay "$work/future.h5"
    grep -q "version" "$work/err.txt" || fail "a file of another version is not named as such: $(cat "$work/err.txt")"
fi

# ---- replaying ----
start_program --replay "$recording"
xdotool key alt+d
wait_for_menu
xdotool key s
settle
same "$work/live-0.png" "$work/now-picture.png" || fail "the replay does not start with the recording's first picture"
press Right 5
same "$work/live-5.png" "$work/now-picture.png" || fail "Right x5 does not show the live picture of step 5"
press Right 5
same "$work/live-10.png" "$work/now-picture.png" || fail "Right x10 does not show the live picture of step 10"
[ -n "$screenshot" ] && cp "$work/now.png" "$screenshot"
press Left 3
same "$work/live-7.png" "$work/now-picture.png" || fail "Left x3 does not show the live picture of step 7"

# The slider: along the tool bar's middle row, the longest run of one colour
# other than the bar's own is its trough beside the knob. A click beyond the
# run's right end, with the knob left of it, takes the slider to its end; a
# click at the run's left end, with the knob right of it, to its start.
trough() {
    import -window "$wid" "$work/bar.png" 2>/dev/null
    convert "$work/bar.png" -crop "$(identify -format '%w' "$work/bar.png")x1+0+45" +repage txt:- |
        awk -F'[,: ]+' 'NR == 2 { bar = $NF }
                        NR > 1 { c = $NF; if (c == prev) { n++ } else { if (prev != bar && n > best) { best = n; end = x }; n = 1 }; prev = c; x = $1 }
                        END { if (prev != bar && n > best) { best = n; end = x }; print end - best + 1, end }'
}
read -r runStart runEnd <<<"$(trough)"
echo "timeline: the trough right of the knob is x $runStart..$runEnd"
xdotool mousemove --window "$wid" $((runEnd + 2)) 45 click 1
shows "$work/live-30.png" || fail "a click at the slider's right end does not show the last recorded step"
read -r runStart runEnd <<<"$(trough)"
echo "timeline: the trough left of the knob is x $runStart..$runEnd"
xdotool mousemove --window "$wid" $((runStart + 1)) 45 click 1
shows "$work/live-0.png" || fail "a click at the slider's left end does not show the first recorded step"
# Space plays to the end and rests there.
xdotool windowactivate --sync "$wid" >/dev/null 2>&1
xdotool key space
settle
same "$work/live-30.png" "$work/now-picture.png" || fail "played to its end, the replay does not rest at its last step"
stop_program
echo "PASS"
