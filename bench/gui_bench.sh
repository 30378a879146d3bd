#!/bin/sh
# The window's pacing with the real scene, compared with the scene stepped
# without a window in the same run. Runs under a virtual display when there
# is none.
#   sh bench/gui_bench.sh [BUILD_DIR]   (default build/release)
# Maximum speed is measured in rounds of a few seconds, each from the start
# of the scene and followed by a run of orbilon_headless over the same steps
# while the window is paused: this machine's speed changes from one minute
# to the next, so only figures taken close together compare. Then the same
# once per processor, with the window's simulation thread and the runs
# without a window on that processor alone: a virtual machine's processors
# need not be equally fast.
set -e
cd "$(dirname "$0")/.."
dir=${1:-build/release}

# The window part, on a display, with a window manager to give the window
# the keyboard as on a desktop.
if [ "${2:-}" = window ]; then
  wm=""
  if command -v openbox >/dev/null 2>&1 && ! wmctrl -m >/dev/null 2>&1; then
    openbox >/dev/null 2>&1 &
    wm=$!
    for _ in $(seq 50); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
  fi
  shift 2
  "$dir/orbilon_gui_bench" "$@"
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  exit 0
fi

cmake --build "$dir" --target orbilon_gui_bench orbilon_headless >/dev/null
headless="$(pwd)/$dir/orbilon_headless"

window_run() {
  if [ -n "$DISPLAY" ]; then
    sh "$0" "$dir" window "$@"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$dir" window "$@"
  fi
}

echo "== the window, seed 1, with runs without a window between the rounds"
window_run --headless "$headless" | tee "$dir/gui_bench_window.txt"
summary=$(grep '^maximum speed in' "$dir/gui_bench_window.txt" || true)
if command -v taskset >/dev/null 2>&1; then
  cpu=0
  while [ "$cpu" -lt "$(nproc)" ]; do
    echo "== the simulation thread and the runs without a window on processor $cpu only"
    window_run --cpu "$cpu" --headless "$headless" | tee "$dir/gui_bench_window_$cpu.txt" |
      grep -E '^(round|maximum speed|without a window)'
    summary="$summary
processor $cpu: $(grep '^maximum speed in' "$dir/gui_bench_window_$cpu.txt" || true)"
    cpu=$((cpu + 1))
  done
fi
echo "== summary"
echo "$summary"
echo "load: $(uptime)"
