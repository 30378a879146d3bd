#!/bin/sh
# Installs what is missing, builds the release and the sanitizer builds, and
# runs every test under a virtual display.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
JOBS=$(nproc)
for type in Release Asan; do
  dir=build/$(echo "$type" | tr 'A-Z' 'a-z')
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=$type -DORBILON_WERROR=ON >/dev/null
  cmake --build "$dir" -j "$JOBS"
done
# Listing the GUI tests starts the toolkit, whose caches live until exit; leak
# checks are switched on per test where they mean something.
export ASAN_OPTIONS=detect_leaks=0
status=0
for dir in build/release build/asan; do
  echo "== tests: $dir"
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$dir" -j "$JOBS" --output-on-failure || status=1
done
exit $status
