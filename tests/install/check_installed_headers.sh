#!/bin/sh
# Installs the project from build directory $1 into a temporary prefix (or
# takes $1 as an installed prefix when it is no build directory) and checks
# its include folder against the list of public headers in $2: it holds those
# and nothing else, and no installed header includes one that is not
# installed.
set -eu
build=$1 list=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if [ -f "$build/CMakeCache.txt" ]; then
  cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
  include=$tmp/prefix/include/orbilon
else
  include=$build/include/orbilon
fi
sort "$list" | sed '/^$/d' >"$tmp/declared"
(cd "$include" && find . -type f | sed 's|^\./||' | sort) >"$tmp/installed"
status=0
if ! diff "$tmp/declared" "$tmp/installed" >"$tmp/diff"; then
  echo "installed headers differ from the declared public ones (< declared, > installed):"
  cat "$tmp/diff"
  status=1
fi
for header in $(cat "$tmp/installed"); do
  for target in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<orbilon\/\([^>]*\)>.*/\1/p' "$include/$header"); do
    if ! grep -qx "$target" "$tmp/installed"; then
      echo "$header includes the internal header $target"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "$(wc -l <"$tmp/installed") public headers, each including only public ones"
exit $status
