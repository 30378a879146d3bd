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
# The physics, its tests and the benchmarks without the desktop program, as a
# machine without wxWidgets or libUEMF builds them: nothing may look for them.
cmake -S . -B build/core -DCMAKE_BUILD_TYPE=Release -DORBILON_WERROR=ON -DORBILON_DESKTOP=OFF >/dev/null
if grep -qi -e '^wxWidgets' -e '^UEMF' build/core/CMakeCache.txt; then
  echo "the build without the desktop program looked for wxWidgets or libUEMF" >&2
  exit 1
fi
cmake --build build/core -j "$JOBS"
# Listing the GUI tests starts the toolkit, whose caches live until exit; leak
# checks are switched on per test where they mean something.
export ASAN_OPTIONS=detect_leaks=0
failed=""
for dir in build/release build/asan build/core; do
  echo "== tests: $dir"
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$dir" -j "$JOBS" --output-on-failure \
    --output-log "$dir/ctest-output.log" || failed="$failed $dir"
done
# Whoever reads only the end of this output still learns what failed.
for dir in $failed; do
  echo "== failed in $dir:"
  sed -n '/The following tests FAILED:/,$p' "$dir/ctest-output.log"
done
[ -z "$failed" ]
