#!/bin/sh
# Every Debian package the build, the program and the tests need; the one list.
set -e
PACKAGES="cmake g++ make pkg-config libwxgtk3.2-dev libgtest-dev libgmock-dev libbenchmark-dev
  libeigen3-dev libuemf-dev emf2svg librsvg2-bin xvfb xauth xdotool xclip imagemagick
  openbox wmctrl x11-utils libcairo2-dev pybind11-dev python3-dev python3-pybind11
  python3-numpy python3-pytest python3-distributed python3-dask python3-pandas python3-matplotlib
  python3-tqdm python3-scipy python3-venv python3-build openssl valgrind
  libhdf5-dev libdeflate-dev python3-h5py ffmpeg"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq $missing >/dev/null
fi
