# What the end-to-end tests of the real program share; sourced by them, after
# they set `program`. Gives a scratch folder `work`, the program's `pid` and
# window `wid`, the window manager's `wm`, all ended on exit.
work=$(mktemp -d)
pid=""
wid=""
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

# Status 2 and the message, without a display.
refused() {
    local expected=$1 status
    shift
    env -u DISPLAY "$program" "$@" >/dev/null 2>"$work/err.txt"
    status=$?
    [ "$status" -eq 2 ] || fail "$* ended with status $status, not 2: $(cat "$work/err.txt")"
    grep -qF -- "$expected" "$work/err.txt" || fail "$* did not say '$expected': $(cat "$work/err.txt")"
    echo "refused: $* -> $(head -1 "$work/err.txt")"
}

start_window_manager_once() {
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
start_window_manager() {
    for _ in 1 2 3; do
        start_window_manager_once && return 0
        sleep 1
    done
    fail "the window manager did not start: $(cat "$work/wm.txt")"
    return 1
}

# Starts the program with these options and waits for its window: wid.
start_program() {
    cd "$work" || exit 1
    # Settings kept in memory: a file dialog has no settings service here.
    GSETTINGS_BACKEND=memory "$program" "$@" >"$work/out.txt" 2>&1 &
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
}

# Whether two pictures are the same to the pixel.
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = "0" ]; }
