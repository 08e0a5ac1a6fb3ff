#!/usr/bin/env bash
# Installs what the 32-bit Windows build and its tests need, when missing:
# the mingw-w64 i686 cross compilers and wine with its 32-bit half (i386
# multiarch), and the GoogleTest sources the cross build compiles.  Does
# nothing when all of it is present.
set -euo pipefail

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  sudo=
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo dpkg --add-architecture i386
fi
exec "$(dirname "$0")/setup.sh" g++-mingw-w64-i686 binutils-mingw-w64-i686 googletest wine wine32:i386
