#!/usr/bin/env bash
# Installs what building and testing need on Debian, only when it is missing.
# Usage: scripts/deps.sh [linux]   (linux: only what the Linux build needs,
# without the Windows cross compiler, Wine and clang)
set -euo pipefail

packages=(cmake ninja-build g++ googletest libbenchmark-dev libpng-dev libisal-dev libjpeg62-turbo-dev libgif-dev)
if [ "${1:-all}" != linux ]; then
  packages+=(clang libclang-rt-14-dev g++-mingw-w64-i686 wine wine32:i386)
  # 64-bit Windows: the posix-thread x64 cross compiler and 64-bit Wine.
  packages+=(g++-mingw-w64-x86-64-posix wine64)
  # The MSVC-ABI caller and tolvaric.lib: clang in its cl mode, lld-link, llvm-dlltool.
  packages+=(lld-14 llvm-14)
  # The packages and their callers: the .deb, pkg-config, Python, C#.
  packages+=(dpkg-dev pkg-config python3-venv python3-pytest mono-mcs)
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
