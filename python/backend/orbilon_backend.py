"""The build backend of the Python package orbilon: pip and `python3 -m build`
call the hooks below. Standard library only, so that it builds with nothing
but Debian's packages and no index to fetch build tools from.

The compiled module is built by the project's own CMake exactly as the release
build builds it (Release, the project's flags, nothing from CXXFLAGS), so it
steps the scene to the same bits as the programs; only its target is built,
without the desktop program, in a folder of its own: build/wheel, or the one
ORBILON_BUILD_DIR names (relative to the repository). The version is the one
in CMakeLists.txt's project(VERSION), which the module also reports as
orbilon.__version__.
"""

import base64
import contextlib
import fcntl
import hashlib
import importlib.util
import io
import os
import re
import subprocess
import sys
import sysconfig
import tarfile
import time
import tomllib
import zipfile
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
PACKAGE = SOURCE / "python" / "orbilon"
DEFAULT_BUILD_DIR = "build/wheel"
MODULE_TARGET = "orbilon_python"
# What this backend knows how to turn into metadata; anything else in
# [project] would be silently lost, so it is refused.
PROJECT_KEYS = {"name", "dynamic", "description", "readme", "requires-python", "dependencies",
                "optional-dependencies", "urls"}


def _version():
    text = (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"\bproject\s*\(\s*\w+\s+VERSION\s+([0-9][0-9.]*)", text)
    if not found:
        raise RuntimeError("CMakeLists.txt: project(... VERSION x.y.z) not found")
    return found.group(1)


def _project():
    with open(SOURCE / "pyproject.toml", "rb") as file:
        project = tomllib.load(file)["project"]
    unknown = set(project) - PROJECT_KEYS
    if unknown:
        raise RuntimeError(f"pyproject.toml: [project] keys {sorted(unknown)} are not supported by "
                           f"{Path(__file__).name}")
    if "version" in project or project.get("dynamic") != ["version"]:
        raise RuntimeError('pyproject.toml: the version comes from CMakeLists.txt: '
                           'set dynamic = ["version"] and no version')
    return project


def _name(project):
    return re.sub(r"[-_.]+", "_", project["name"]).lower()


def _metadata(project):
    lines = ["Metadata-Version: 2.1", f"Name: {project['name']}", f"Version: {_version()}"]
    if "description" in project:
        lines.append(f"Summary: {project['description']}")
    for label, url in project.get("urls", {}).items():
        lines.append(f"Project-URL: {label}, {url}")
    if "requires-python" in project:
        lines.append(f"Requires-Python: {project['requires-python']}")
    lines += [f"Requires-Dist: {requirement}" for requirement in project.get("dependencies", [])]
    for extra, requirements in project.get("optional-dependencies", {}).items():
        lines.append(f"Provides-Extra: {extra}")
        lines += [f'Requires-Dist: {requirement}; extra == "{extra}"' for requirement in requirements]
    body = ""
    if "readme" in project:
        readme = project["readme"]
        if not isinstance(readme, str) or not readme.endswith(".md"):
            raise RuntimeError("pyproject.toml: readme must name a Markdown file")
        lines.append("Description-Content-Type: text/markdown")
        body = "\n" + (SOURCE / readme).read_text(encoding="utf-8")
    return "\n".join(lines) + "\n" + body


def _tag():
    # The module is built for the interpreter running this hook.
    if sys.implementation.name != "cpython":
        raise RuntimeError("orbilon builds for CPython only")
    interpreter = f"cp{sys.version_info.major}{sys.version_info.minor}"
    abi = "cp" + sysconfig.get_config_var("SOABI").split("-")[1]
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return f"{interpreter}-{abi}-{platform}"


def _wheel_file(tag):
    return (f"Wheel-Version: 1.0\nGenerator: {Path(__file__).stem}\n"
            f"Root-Is-Purelib: false\nTag: {tag}\n")


def _dist_info(project):
    return f"{_name(project)}-{_version()}.dist-info"


def _build_dir():
    return SOURCE / os.environ.get("ORBILON_BUILD_DIR", DEFAULT_BUILD_DIR)


@contextlib.contextmanager
def _locked(folder):
    # Two installs at once would otherwise run CMake in the same folder.
    folder.mkdir(parents=True, exist_ok=True)
    with open(folder / ".orbilon-wheel.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def _build_module(folder):
    """Builds the compiled module; returns its path."""
    if importlib.util.find_spec("numpy") is None:
        # An isolated build hides the NumPy the module will run with.
        raise RuntimeError(f"NumPy cannot be imported by {sys.executable} here: build without "
                           "isolation (pip install --no-build-isolation ., or python3 -m build "
                           "--no-isolation) from an interpreter that has NumPy")
    configure = ["cmake", "-S", str(SOURCE), "-B", str(folder), "-DCMAKE_BUILD_TYPE=Release",
                 # The project's flags alone: CXXFLAGS such as -march=native or
                 # -ffast-math would change the results.
                 "-DCMAKE_CXX_FLAGS=", "-DORBILON_DESKTOP=OFF", "-DORBILON_PYTHON=ON",
                 "-DORBILON_PYTHON_REQUIRED=ON", f"-DPython3_EXECUTABLE={sys.executable}"]
    build = ["cmake", "--build", str(folder), "--target", MODULE_TARGET]
    if "CMAKE_BUILD_PARALLEL_LEVEL" not in os.environ:
        build += ["--parallel", str(len(os.sched_getaffinity(0)))]
    for command in (configure, build):
        # pip shows the backend's output on failure or with -v.
        subprocess.run(command, check=True, stdout=sys.stderr)
    module = folder / "python" / "orbilon" / ("_orbilon" + sysconfig.get_config_var("EXT_SUFFIX"))
    if not module.is_file():
        raise RuntimeError(f"{module}: the build made no module for this interpreter")
    return module


def _package_files(module):
    """(path in the wheel, file) for the plain Python files and the module."""
    files = [(f"orbilon/{path.relative_to(PACKAGE).as_posix()}", path)
             for path in sorted(PACKAGE.rglob("*.py"))]
    return files + [(f"orbilon/{module.name}", module)]


def _timestamp(path):
    # SOURCE_DATE_EPOCH makes the archive reproducible; zip cannot go before 1980.
    seconds = int(os.environ.get("SOURCE_DATE_EPOCH", path.stat().st_mtime))
    return time.gmtime(max(seconds, 315532800))[:6]


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def _write_wheel(target, files, dist_info, texts):
    """Writes the wheel: files as (name, path), then dist_info's files as (name, text)."""
    stamp = _timestamp(SOURCE / "pyproject.toml")
    records = []
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, path in files:
            data = path.read_bytes()
            info = zipfile.ZipInfo(name, _timestamp(path))
            info.external_attr = (path.stat().st_mode & 0o777 | 0o100000) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(info, data)
            records.append(_record_line(name, data))
        for name, text in texts:
            data = text.encode("utf-8")
            wheel.writestr(zipfile.ZipInfo(f"{dist_info}/{name}", stamp), data, zipfile.ZIP_DEFLATED)
            records.append(_record_line(f"{dist_info}/{name}", data))
        record = f"{dist_info}/RECORD"
        wheel.writestr(zipfile.ZipInfo(record, stamp), "\n".join(records + [f"{record},,"]) + "\n",
                       zipfile.ZIP_DEFLATED)


# ---- the hooks (PEP 517) ----

def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    project = _project()
    dist_info = Path(metadata_directory) / _dist_info(project)
    dist_info.mkdir(parents=True, exist_ok=True)
    (dist_info / "METADATA").write_text(_metadata(project), encoding="utf-8")
    (dist_info / "WHEEL").write_text(_wheel_file(_tag()), encoding="utf-8")
    return dist_info.name


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    project = _project()
    tag = _tag()
    folder = _build_dir()
    with _locked(folder):
        module = _build_module(folder)
        dist_info = _dist_info(project)
        name = f"{_name(project)}-{_version()}-{tag}.whl"
        _write_wheel(Path(wheel_directory) / name, _package_files(module), dist_info,
                     [("METADATA", _metadata(project)), ("WHEEL", _wheel_file(tag))])
    return name


def _ignored(folder):
    return folder in ("build", ".git", "__pycache__") or folder.startswith("build-")


def _sdist_files():
    """The working tree's files less what git ignores (or, outside a git
    checkout such as an unpacked sdist, less build folders and caches)."""
    try:
        listed = subprocess.run(["git", "-C", str(SOURCE), "ls-files", "-z", "--cached", "--others",
                                 "--exclude-standard"], check=True, capture_output=True).stdout
        names = sorted({name for name in listed.decode().split("\0") if name})
    except (OSError, subprocess.CalledProcessError):
        names = sorted(path.relative_to(SOURCE).as_posix() for path in SOURCE.rglob("*")
                       if path.is_file() and not any(_ignored(folder) for folder in
                                                     path.relative_to(SOURCE).parts[:-1]))
    return [name for name in names if name != "PKG-INFO" and (SOURCE / name).is_file()]


def build_sdist(sdist_directory, config_settings=None):
    project = _project()
    base = f"{_name(project)}-{_version()}"
    target = Path(sdist_directory) / f"{base}.tar.gz"
    with tarfile.open(target, "w:gz", format=tarfile.PAX_FORMAT) as sdist:
        for name in _sdist_files():
            sdist.add(SOURCE / name, f"{base}/{name}", recursive=False)
        data = _metadata(project).encode("utf-8")
        info = tarfile.TarInfo(f"{base}/PKG-INFO")
        info.size, info.mode, info.mtime = len(data), 0o644, int(time.time())
        sdist.addfile(info, io.BytesIO(data))
    return target.name
