#!/usr/bin/env bash
# Builds and runs every test: Linux (plain, ASan+UBSan, TSan for the threaded
# tests), the 32-bit Windows DLL under Wine, the installed package with a
# caller project on both, and the fuzz targets for a bounded time.
# Usage: scripts/test.sh [stage...]   stages: linux asan tsan win32 package fuzz
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/deps.sh"

stages=("$@")
[ ${#stages[@]} -eq 0 ] && stages=(linux asan tsan win32 package fuzz)
jobs=$(nproc)
failed=()
passed=()

banner() { printf '\n=== %s ===\n' "$1"; }

wine_up() {
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX="$root/build/wineprefix"
  mkdir -p "$WINEPREFIX"
  # Wine's servers keep the first Wine process's output open; detach them so
  # that a pipe reading this script's output closes.
  wineserver -p </dev/null >/dev/null 2>&1 || true
  [ -f "$WINEPREFIX/system.reg" ] || wineboot -i </dev/null >/dev/null 2>&1
  # Start the prefix's services here too (they outlive this run's first
  # program): started by a test, they would hold its output pipe open.
  wineboot </dev/null >/dev/null 2>&1 || true
  trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
}

preset() {  # configure, build and test one preset
  local name=$1
  cmake --preset "$name" >/dev/null
  cmake --build --preset "$name" -j "$jobs"
  ctest --preset "$name" -j "$jobs"
}

stage_linux() { preset dev; }
stage_asan() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 preset asan
}
stage_tsan() { TSAN_OPTIONS=halt_on_error=1 preset tsan; }
stage_win32() { wine_up; preset win32; }

stage_package() {
  local stage="$root/build/stage"
  rm -rf "$stage" "$root/build/consumer" "$root/build/consumer-win32"
  cmake --preset dev >/dev/null
  cmake --build --preset dev -j "$jobs"
  cmake --install build/dev --prefix "$stage/linux" >/dev/null
  cmake -S examples/find-package -B build/consumer -G Ninja -DCMAKE_PREFIX_PATH="$stage/linux" >/dev/null
  cmake --build build/consumer
  build/consumer/tolvaric_consumer "$root/testdata/receipt-logo-1bit.bmp"

  wine_up
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 -j "$jobs"
  cmake --install build/win32 --prefix "$stage/win32" >/dev/null
  cmake -S examples/find-package -B build/consumer-win32 -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" \
    -DTolvaric_DIR="$stage/win32/lib/cmake/Tolvaric" >/dev/null
  cmake --build build/consumer-win32
  WINEPATH="Z:$stage/win32/bin" wine build/consumer-win32/tolvaric_consumer.exe "Z:$root/testdata/receipt-logo-1bit.bmp"
}

stage_fuzz() {
  if [ -x "$root/fuzz/run.sh" ]; then "$root/fuzz/run.sh" "${TOLVARIC_FUZZ_SECONDS:-60}"; else echo "no fuzz targets yet"; fi
}

for s in "${stages[@]}"; do
  banner "$s"
  # A subshell outside any condition, so that -e stops a stage at its first failing step.
  set +e
  ( set -e; "stage_$s" )
  rc=$?
  set -e
  if [ $rc -eq 0 ]; then passed+=("$s"); else failed+=("$s"); fi
done

banner "summary"
echo "stages passed: ${passed[*]:-none}"
echo "stages failed: ${failed[*]:-none}"
echo "stages: ${#passed[@]} passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
