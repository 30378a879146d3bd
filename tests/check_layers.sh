#!/bin/sh
# Fails when a file includes a layer above its own, or when a layer below the
# front ends includes wxWidgets, Cairo or Python. Usage: check_layers.sh ROOT
# Layers, lowest first; each may include itself and those before it.
root=${1:-.}
core="math draw model scenario"
status=0

# complain FILE LINE WHY
complain() {
  echo "$1: $2   <- $3"
  status=1
}

# check LAYER ALLOWED FORBIDDEN-SYSTEM-PATTERN
check() {
  layer=$1 allowed=$2 forbidden=$3
  [ -d "$root/$layer" ] || return 0
  for file in $(find "$root/$layer" -name '*.h' -o -name '*.cpp' | sort); do
    grep -n '^[[:space:]]*#[[:space:]]*include' "$file" >"$tmp" || continue
    while IFS= read -r line; do
      target=$(echo "$line" | sed -n 's/.*include[[:space:]]*<orbilon\/\([^/>]*\)\/.*/\1/p')
      if [ -n "$target" ]; then
        case " $allowed " in
          *" $target "*) ;;
          *) complain "$file" "$line" "$layer may not include $target/" ;;
        esac
      fi
      if [ -n "$forbidden" ] && echo "$line" | grep -Eq "$forbidden"; then
        complain "$file" "$line" "no toolkit, Cairo or Python below the front ends"
      fi
    done <"$tmp"
  done
}

tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
toolkits='include[[:space:]]*[<"](wx/|cairo|Python\.h|pybind11/)'
below=""
for layer in $core; do
  below="$below $layer"
  check "$layer" "$below" "$toolkits"
done
# Front ends see the core and themselves, never each other; the Python
# module draws its pictures with the Cairo painter, which needs no toolkit.
for front in app cairo; do
  check "$front" "$core $front" ""
done
check python "$core cairo python" ""
exit $status
