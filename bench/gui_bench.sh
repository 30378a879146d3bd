#!/bin/sh
# The window's pacing with the real scene, compared with the scene stepped
# without a window in the same run. Runs under a virtual display when there
# is none.
#   sh bench/gui_bench.sh [BUILD_DIR]   (default build/release)
# The rate without a window is the median of several runs of about 1.5 s
# each, half of them before the window and half after, so that a change in
# the machine's load during the run shows in both figures.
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
rates="$dir/gui_bench_headless.txt"
: >"$rates"
# Prints the run's steps per second, and the steps per processor second of
# the run into cpu_rates.
cpu_rates="$dir/gui_bench_headless_cpu.txt"
: >"$cpu_rates"
headless_run() {
  /usr/bin/time -f "%U %S" -o "$dir/gui_bench_time.txt" "$dir/orbilon_headless" "$1" 1 |
    awk '/steps per second/ {print $4}'
  awk -v n="$1" '($1 + $2) > 0 { print int(n / ($1 + $2)) }' "$dir/gui_bench_time.txt" >>"$cpu_rates"
}
# Steps for a run of about 1.5 s on this machine now.
steps=$(headless_run 200000 | awk '{ s = int($1 * 1.5); print (s < 200000) ? 200000 : s }')
: >"$cpu_rates"
headless_runs() {
  for _ in 1 2 3; do headless_run "$steps" >>"$rates"; done
}

echo "== without a window (seed 1, $steps steps a run)"
headless_runs
echo "== in the window (seed 1)"
if [ -n "$DISPLAY" ]; then
  sh "$0" "$dir" window
else
  xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$dir" window
fi
echo "== without a window again"
headless_runs
median() {
  sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
headless=$(median <"$rates")
echo "without a window: median $headless steps per second (runs: $(tr '\n' ' ' <"$rates"))"
window=$(awk '/maximum speed:/ {print $3}' "$dir/gui_bench_window.txt")
awk -v w="$window" -v h="$headless" 'BEGIN {
  printf "maximum speed in the window: %.0f %% of the rate without a window (target: at least 80 %%)\n", 100 * w / h }'
# On a busy machine the rates above depend on the share of the processor
# each program got; per processor second they compare the work per step.
headless_cpu=$(median <"$cpu_rates")
window_cpu=$(awk '/per processor second/ {print $10}' "$dir/gui_bench_window.txt")
echo "per processor second: $headless_cpu steps without a window, $window_cpu in the window's stepping thread"
[ -n "$window_cpu" ] && awk -v w="$window_cpu" -v h="$headless_cpu" 'BEGIN {
  printf "per processor second the window steps at %.0f %% of the rate without a window\n", 100 * w / h }'
echo "load: $(uptime)"
# The processors of a virtual machine need not be equally fast (another
# guest may share one): the rate on each, for judging the figures above.
if command -v taskset >/dev/null 2>&1; then
  cpu=0
  while [ "$cpu" -lt "$(nproc)" ]; do
    rate=$(taskset -c "$cpu" "$dir/orbilon_headless" "$steps" 1 | awk '/steps per second/ {print $4}')
    echo "without a window on processor $cpu alone: $rate steps per second"
    cpu=$((cpu + 1))
  done
fi
