#!/bin/sh
# Installs the Python package from the repository $1 as a researcher would:
# pip in a fresh venv over Debian's NumPy, pandas and Dask, no index, no
# PYTHONPATH. Runs the README's quick start with the venv's interpreter and
# checks the pose against the headless program ($2, or ORBILON_HEADLESS), the
# version against the wheel's and the installed files against python/orbilon.
# Then builds the wheel and the sdist with python3 -m build, installs that
# wheel and checks again. The package's CMake builds in $3 (kept between runs).
set -e
repo=$(cd "$1" && pwd) headless=${2:-$ORBILON_HEADLESS} build=$3
test -x "$headless"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
unset PYTHONPATH
export ORBILON_BUILD_DIR="$build" PIP_DISABLE_PIP_VERSION_CHECK=1 PYTHONDONTWRITEBYTECODE=1

/usr/bin/python3 -m venv --system-site-packages "$tmp/venv"
python=$tmp/venv/bin/python
"$python" -m pip install -q --no-index --no-build-isolation "$repo"

pose=$("$headless" 10000 1 | grep 'agent pose')
cat > "$tmp/check.py" <<'EOF'
import importlib.metadata
import pathlib
import re
import sys

repo, pose = pathlib.Path(sys.argv[1]), sys.argv[2]
readme = (repo / "README.md").read_text()
quick_start = re.search(r"^```python\n(.*?)^```$", readme, re.S | re.M).group(1)
names = {}
exec(compile(quick_start, "README.md", "exec"), names)

import orbilon  # noqa: E402  (the package the quick start used)

installed = pathlib.Path(orbilon.__file__).parent
failures = []
if not installed.is_relative_to(sys.prefix):
    failures.append(f"orbilon imported from {installed}, not from the venv {sys.prefix}")
if importlib.metadata.version("orbilon") != orbilon.__version__:
    failures.append(f"installed as {importlib.metadata.version('orbilon')}, "
                    f"reports {orbilon.__version__}")
source = repo / "python" / "orbilon"
want = sorted(p.relative_to(source).as_posix() for p in source.rglob("*.py"))
got = sorted(p.relative_to(installed).as_posix() for p in installed.rglob("*.py"))
if got != want:
    failures.append(f"installed Python files differ: missing {sorted(set(want) - set(got))}, "
                    f"extra {sorted(set(got) - set(want))}")
import orbilon.experiments  # noqa: E402,F401

state = names["scene"].state()
words = pose.split()
want_pose = (float(words[3]), float(words[5]), float(words[7]))
got_pose = (*state["agent_position"][0].tolist(), float(state["agent_angle"][0]))
print(f"orbilon {orbilon.__version__} from {installed}: pose {got_pose}")
if int(state["step"]) != 10000 or got_pose != want_pose:
    failures.append(f"after {int(state['step'])} steps pose {got_pose}, headless {want_pose}")
sys.exit("\n".join(failures) or None)
EOF
(cd "$tmp" && "$python" check.py "$repo" "$pose")

/usr/bin/python3 -m build --no-isolation --wheel --outdir "$tmp/dist" "$repo" >"$tmp/build.log" 2>&1 ||
  { cat "$tmp/build.log"; exit 1; }
version=$("$python" -c 'import orbilon; print(orbilon.__version__)')
wheel=$(ls "$tmp"/dist/orbilon-"$version"-cp3*-linux_*.whl)
"$python" -m pip install -q --no-index --no-deps --force-reinstall "$wheel"
(cd "$tmp" && "$python" check.py "$repo" "$pose")

# The sdist holds what a build from it needs, and no build output.
/usr/bin/python3 -m build --no-isolation --sdist --outdir "$tmp/dist" "$repo" >"$tmp/build.log" 2>&1 ||
  { cat "$tmp/build.log"; exit 1; }
tar tzf "$tmp/dist/orbilon-$version.tar.gz" > "$tmp/sdist.txt"
for file in pyproject.toml PKG-INFO CMakeLists.txt python/backend/orbilon_backend.py \
    python/orbilon/experiments/__init__.py python/src/Module.cpp tests/python/conftest.py; do
  grep -qx "orbilon-$version/$file" "$tmp/sdist.txt" || { echo "sdist lacks $file"; exit 1; }
done
! grep -q -e '/build/' -e '__pycache__' "$tmp/sdist.txt" || { echo "sdist holds build output"; exit 1; }
echo "installed, quick start matches '$pose'; built $(basename "$wheel") and orbilon-$version.tar.gz"
