#!/bin/sh
# The window's pacing with the real scene, compared with the scene stepped
# without a window. Runs under a virtual display when there is none.
#   sh bench/gui_bench.sh [BUILD_DIR]   (default build/release)
set -e
cd "$(dirname "$0")/.."
dir=${1:-build/release}
cmake --build "$dir" --target orbilon_gui_bench orbilon_headless >/dev/null
echo "== without a window"
"$dir/orbilon_headless" 20000 1
echo "== in the window"
if [ -n "$DISPLAY" ]; then
  "$dir/orbilon_gui_bench"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" "$dir/orbilon_gui_bench"
fi
