#!/bin/sh
# The window's pacing with the real scene, compared with the scene stepped
# without a window in the same run. Runs under a virtual display when there
# is none.
#   sh bench/gui_bench.sh [BUILD_DIR]   (default build/release)
# The rate without a window is the median of several runs of about 1.5 s
# each, half of them before the window and half after, so that a change in
# the machine's load during the run shows in both figures.
# Then the same comparison once per processor, with the window's simulation
# thread and the runs without a window on that processor only: a virtual
# machine's processors need not be equally fast, nor stay so, and a rate
# measured on one cannot be judged against a rate measured on another.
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
  out=$3
  shift 3
  "$dir/orbilon_gui_bench" "$@" | tee "$out"
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  exit 0
fi

cmake --build "$dir" --target orbilon_gui_bench orbilon_headless >/dev/null
rates="$dir/gui_bench_headless.txt"
: >"$rates"
cpu_rates="$dir/gui_bench_headless_cpu.txt"
: >"$cpu_rates"
# Prints the run's steps per second, and the steps per processor second of
# the run into cpu_rates. $2: the processors it may run on.
headless_run() {
  /usr/bin/time -f "%U %S" -o "$dir/gui_bench_time.txt" taskset -c "${2:-0-$(($(nproc) - 1))}" \
    "$dir/orbilon_headless" "$1" 1 |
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
# $1: where the window's figures go; then the bench's options.
window_run() {
  if [ -n "$DISPLAY" ]; then
    sh "$0" "$dir" window "$@"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$dir" window "$@"
  fi
}
echo "== in the window (seed 1)"
window_run "$dir/gui_bench_window.txt"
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

# The same comparison on each processor alone.
cpu=0
summary=""
while [ "$cpu" -lt "$(nproc)" ]; do
  echo "== on processor $cpu only"
  : >"$rates"
  for _ in 1 2; do headless_run "$steps" "$cpu" >>"$rates"; done
  window_run "$dir/gui_bench_window_$cpu.txt" --cpu "$cpu" | grep -E '^(simulation|maximum speed:)'
  for _ in 1 2; do headless_run "$steps" "$cpu" >>"$rates"; done
  headless=$(median <"$rates")
  window=$(awk '/maximum speed:/ {print $3}' "$dir/gui_bench_window_$cpu.txt")
  line=$(awk -v w="$window" -v h="$headless" -v c="$cpu" -v runs="$(tr '\n' ' ' <"$rates")" 'BEGIN {
    printf "processor %d: maximum speed in the window %.0f steps per second, %.0f %% of the rate without a window (median %.0f; runs: %s)", c, w, 100 * w / h, h, runs }')
  echo "$line"
  summary="$summary$line
"
  cpu=$((cpu + 1))
done
echo "== summary"
printf "%s" "$summary"
echo "load: $(uptime)"
