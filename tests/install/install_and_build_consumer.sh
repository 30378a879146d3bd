#!/bin/sh
# Installs the project from build directory $1 into a temporary prefix, builds
# the consumer in tests/install/consumer against the installed package with
# build type $2 (extra flags for it in $3 and $4), runs it and compares the
# agent's pose with the headless program's ($5) after as many steps.
set -e
build=$1 type=$2 cxxflags=$3 ldflags=$4 headless=$5
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
test -f "$tmp/prefix/include/orbilon/model/World.h"
cmake -S "$here/consumer" -B "$tmp/build" -DCMAKE_BUILD_TYPE="$type" \
  -DCMAKE_PREFIX_PATH="$tmp/prefix" \
  "-DCMAKE_CXX_FLAGS_$(echo "$type" | tr a-z A-Z)=$cxxflags" \
  "-DCMAKE_EXE_LINKER_FLAGS_$(echo "$type" | tr a-z A-Z)=$ldflags" >/dev/null
cmake --build "$tmp/build" >/dev/null
got=$("$tmp/build/consumer")
want=$("$headless" 1000 1 | grep 'agent pose')
echo "consumer: $got"
echo "headless: $want"
test "$got" = "$want"
