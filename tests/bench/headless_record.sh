#!/bin/sh
# orbilon_headless --record under signals: SIGKILL mid-run leaves FILE.partial
# holding at least every step up to a flush seen before the kill, readable
# with plain h5py (and with Orbilon's reader when the Python package is
# built); SIGTERM and SIGINT stop at a whole step with FILE complete and
# renamed, its last pose the one printed.
#   headless_record.sh PATH_TO_ORBILON_HEADLESS [PYTHONPATH_OF_ORBILON]
set -u
headless=$1
package=${2:-}
python=/usr/bin/python3
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Steps h5py sees in FILE (swmr: the writer may be alive or dead), or 0.
rows() {
    "$python" - "$1" <<'PY' 2>/dev/null || echo 0
import sys, h5py
with h5py.File(sys.argv[1], "r", swmr=True) as f:
    print(min(len(f[name]) for name in ("step", "poses", "inputs", "outputs")))
PY
}

# Waits (up to a minute) until FILE.partial shows at least N steps; prints
# the last count seen.
wait_rows() {
    seen=0
    for _ in $(seq 600); do
        seen=$(rows "$1")
        [ "$seen" -ge "$2" ] && break
        sleep 0.1
    done
    echo "$seen"
}

# ---- SIGKILL ----
"$headless" --record "$work/killed.h5" --contacts 400000000 1 > "$work/out" 2>&1 &
pid=$!
seen=$(wait_rows "$work/killed.h5.partial" 20000)
[ "$seen" -ge 20000 ] || fail "the partial file showed $seen steps within a minute"
kill -9 "$pid"
wait "$pid" 2>/dev/null
pid=""
[ -e "$work/killed.h5" ] && fail "a killed run renamed its file"
after=$(rows "$work/killed.h5.partial")
[ "$after" -ge "$seen" ] || fail "after the kill the file holds $after steps, fewer than the $seen seen before"
# Plain h5py, without Orbilon: attributes name units and columns, and the
# steps run 1, 2, 3, ... to the last.
"$python" - "$work/killed.h5.partial" <<'PY' || fail "h5py could not read the killed run's file"
import sys, h5py, numpy as np
with h5py.File(sys.argv[1], "r", swmr=True) as f:
    n = min(len(f[k]) for k in ("step", "poses", "inputs", "sensed", "outputs", "pushes", "reward", "contact_ranges"))
    assert f.attrs["format"] == "orbilon-recording" and f.attrs["format_version"] == 1
    assert list(f["poses"].attrs["columns"]) == ["x", "y", "angle"], f["poses"].attrs["columns"]
    assert f["poses"].attrs["units"][2].startswith("radians")
    assert len(f["inputs"].attrs["columns"]) == 35
    assert np.array_equal(f["step"][:n], np.arange(1, n + 1))
    first, count = f["contact_ranges"][n - 1]
    assert first + count <= len(f["contacts"])
PY
if [ -n "$package" ]; then
    PYTHONPATH=$package "$python" -c "
import sys, orbilon
r = orbilon.load_recording(sys.argv[1])
assert not r.complete and len(r.step) >= int(sys.argv[2]), (r.complete, len(r.step))
" "$work/killed.h5.partial" "$seen" || fail "orbilon.load_recording could not read the killed run's file"
fi

# ---- SIGTERM and SIGINT: complete, renamed, up to the step reached ----
for stop in TERM:15 INT:2; do
    signal=${stop%:*}
    number=${stop#*:}
    file=$work/stopped-$signal.h5
    "$headless" --record "$file" --every 3 400000000 1 > "$work/out" 2> "$work/err" &
    pid=$!
    seen=$(wait_rows "$file.partial" 3000)
    kill -s "$signal" "$pid"
    wait "$pid"
    status=$?
    pid=""
    expected=$((128 + number))
    [ "$status" -eq "$expected" ] || fail "SIG$signal: status $status, not $expected: $(cat "$work/err")"
    [ -e "$file.partial" ] && fail "SIG$signal left the partial file"
    grep -q "stopped by signal" "$work/err" || fail "SIG$signal: no word of the stop: $(cat "$work/err")"
    recorded=$(sed -n 's/^recorded: \([0-9]*\) steps.*/\1/p' "$work/out")
    steps=$(sed -n 's/^steps: //p' "$work/out")
    pose=$(sed -n 's/^agent pose: //p' "$work/out")
    "$python" - "$file" "$recorded" "$steps" "$pose" <<'PY' || fail "SIG$signal: the file does not end where the run stopped: $(cat "$work/out")"
import sys, h5py
path, recorded, steps, pose = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4].split()
with h5py.File(path, "r") as f:  # closed cleanly: no single-writer mode needed
    assert len(f["step"]) == recorded == steps // 3, (len(f["step"]), recorded, steps)
    if steps % 3 == 0:  # the last step was kept: its pose is the one printed
        left, right = f["poses"][-1, 0], f["poses"][-1, 1]
        assert (left[0] + right[0]) * 0.5 == float(pose[1]) and (left[1] + right[1]) * 0.5 == float(pose[3])
PY
    [ "$seen" -ge 1 ] || fail "SIG$signal: the partial file never showed a step"
done

[ $failures -eq 0 ] && echo "PASS"
exit $failures
