#!/usr/bin/env bash
# Installs what the 32-bit Windows build and its tests need, when missing:
# the mingw-w64 i686 cross compilers and wine with its 32-bit half (i386
# multiarch), and the GoogleTest sources the cross build compiles.  Does
# nothing when all of it is present.
set -euo pipefail

packages=(g++-mingw-w64-i686 binutils-mingw-w64-i686 googletest wine wine32:i386)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi
echo "Installing: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
