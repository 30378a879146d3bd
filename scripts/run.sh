#!/bin/sh
# Builds and starts the program. Without a display it runs it for a few
# seconds under a virtual display and saves a screenshot as proof.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target orbilon
if [ -n "$DISPLAY" ]; then
  exec build/release/orbilon
fi
shot="$PWD/build/orbilon-screenshot.png"
rm -f "$shot"
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  build/release/orbilon & pid=$!
  sleep 4
  window=$(xdotool search --onlyvisible --name "^Orbilon\$" | head -1)
  import -window "${window:-root}" "$0"
  kill $pid; wait $pid 2>/dev/null || true' "$shot"
if [ ! -s "$shot" ]; then
  echo "No display: ran orbilon under Xvfb, but no screenshot could be taken" >&2
  exit 1
fi
echo "No display: ran orbilon under Xvfb for 4 seconds; screenshot saved to $shot"
