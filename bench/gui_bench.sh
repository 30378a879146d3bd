#!/bin/sh
# The window's pacing with the real scene, compared with the scene stepped
# without a window. Runs under a virtual display when there is none.
#   sh bench/gui_bench.sh [BUILD_DIR]   (default build/release)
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
  "$dir/orbilon_gui_bench" | tee "$dir/gui_bench_window.txt"
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  exit 0
fi

cmake --build "$dir" --target orbilon_gui_bench orbilon_headless >/dev/null
echo "== without a window (seed 1)"
"$dir/orbilon_headless" 200000 1 | tee "$dir/gui_bench_headless.txt"
echo "== in the window (seed 1)"
if [ -n "$DISPLAY" ]; then
  sh "$0" "$dir" window
else
  xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$dir" window
fi
headless=$(awk '/steps per second/ {print $4}' "$dir/gui_bench_headless.txt")
window=$(awk '/maximum speed:/ {print $3}' "$dir/gui_bench_window.txt")
awk -v w="$window" -v h="$headless" 'BEGIN {
  printf "maximum speed in the window: %.0f %% of the rate without a window (target: at least 80 %%)\n", 100 * w / h }'
