#!/bin/sh
# Fails when a file includes a layer above its own, when a layer below the
# front ends includes wxWidgets, Cairo, Python or HDF5, or when anything but
# the recording layer includes HDF5. Usage: check_layers.sh ROOT
# Layers, lowest first; each may include itself and those before it.
root=${1:-.}
core="math draw model scenario"
status=0

# complain FILE LINE WHY
complain() {
  echo "$1: $2   <- $3"
  status=1
}

# check LAYER ALLOWED FORBIDDEN-SYSTEM-PATTERN [WHY]
check() {
  layer=$1 allowed=$2 forbidden=$3 why=${4:-"no toolkit, Cairo, Python or HDF5 below the front ends"}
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
        complain "$file" "$line" "$why"
      fi
    done <"$tmp"
  done
}

tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
toolkits='include[[:space:]]*[<"](wx/|cairo|Python\.h|pybind11/|hdf5|H5[A-Za-z]*\.h)'
hdf5='include[[:space:]]*[<"](hdf5|H5[A-Za-z]*\.h)'
onlyRecording="HDF5 only in recording/"
below=""
for layer in $core; do
  below="$below $layer"
  check "$layer" "$below" "$toolkits"
done
# Recordings sit above the scenario and alone hold HDF5.
check recording "$core recording" 'include[[:space:]]*[<"](wx/|cairo|Python\.h|pybind11/)' \
  "no toolkit, Cairo or Python in recording/"
# Front ends see the core, the recordings and themselves, never each other;
# the Python module draws its pictures with the Cairo painter, which needs no
# toolkit.
check app "$core recording app" "$hdf5" "$onlyRecording"
check cairo "$core cairo" "$hdf5" "$onlyRecording"
check python "$core cairo recording python" "$hdf5" "$onlyRecording"
exit $status
