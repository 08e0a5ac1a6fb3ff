#!/usr/bin/env bash
# Installs what building and testing the plug-ins needs, on Debian or
# Ubuntu, when it is missing: a C++17 compiler, CMake, GoogleTest and GNU
# Octave with its MEX headers, and gnuplot without a display for the demo's
# plot.  Does nothing when all of it is present.
set -euo pipefail

# fonts-freefont-otf (the font of plot text) and ghostscript (which Octave's
# print uses for PNG with gnuplot) are only recommendations of the octave
# package, and recommendations are not installed here.
# librandom123-dev: the published generator, which only the tests compare
# against; libmpfr-dev: the high-precision reference the tests hold the
# samplers' exp, log and tanh to.  libopenblas0-pthread becomes the system's BLAS, which Octave and
# isingexact's products then use; octave-parallel runs the test of
# isingexact's slices in separate processes.  liblbfgs-dev: the published
# L-BFGS library, the tests' reference for fitising's own minimiser.
packages=(g++ cmake make libgtest-dev librandom123-dev octave liboctave-dev gnuplot-nox fonts-freefont-otf ghostscript
          libblas-dev libopenblas0-pthread octave-parallel libmpfr-dev liblbfgs-dev)
missing=()
for p in "${packages[@]}" "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
