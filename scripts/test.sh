#!/usr/bin/env bash
# Builds and runs every test: Linux (plain, ASan+UBSan, TSan for the threaded
# tests), the 32-bit and 64-bit Windows DLLs under Wine, the packages (.deb and zip) with
# the callers in C, C++, Python, C# and an MSVC-ABI program, and the fuzz
# targets for a bounded time, the CUPS filter with private CUPS daemons, and
# the browser module (WebAssembly) under Node and in a headless Chromium.
# Usage: scripts/test.sh [stage...]   stages: linux cups asan tsan win32 win64 package fuzz web
# TOLVARIC_JOBS=N builds with N jobs (default: every processor).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/deps.sh"

stages=("$@")
[ ${#stages[@]} -eq 0 ] && stages=(linux cups asan tsan win32 win64 package fuzz web)
jobs=${TOLVARIC_JOBS:-$(nproc)}
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
failed=()
passed=()

banner() { printf '\n=== %s ===\n' "$1"; }

# Commands to run when a stage ends, however it ends.
cleanups=()
at_exit() {
  cleanups+=("$1")
  trap 'for c in "${cleanups[@]}"; do eval "$c"; done' EXIT
}

wine_up() {
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX="$root/build/wineprefix"
  # One prefix runs the 32-bit and the 64-bit programs: a win64 one, made
  # without WINEARCH. A prefix made 32-bit (or before wine64 was there)
  # refuses 64-bit programs, so it is made again.
  if [ -f "$WINEPREFIX/system.reg" ] && ! grep -qx '#arch=win64' "$WINEPREFIX/system.reg"; then
    echo "remaking $WINEPREFIX: it cannot run 64-bit programs"
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  fi
  unset WINEARCH
  mkdir -p "$WINEPREFIX"
  # Wine's servers keep the first Wine process's output open; detach them so
  # that a pipe reading this script's output closes.
  wineserver -p </dev/null >/dev/null 2>&1 || true
  [ -f "$WINEPREFIX/system.reg" ] || wineboot -i </dev/null >/dev/null 2>&1
  # Start the prefix's services here too (they outlive this run's first
  # program): started by a test, they would hold its output pipe open.
  wineboot </dev/null >/dev/null 2>&1 || true
  at_exit 'wineserver -k >/dev/null 2>&1 || true'
}

build_preset() {  # configure and build one preset (any further arguments go to the build)
  local name=$1
  shift
  cmake --preset "$name" >/dev/null
  cmake --build --preset "$name" -j "$jobs" "$@"
}
preset() {  # configure, build and test one preset
  build_preset "$1"
  ctest --preset "$1" -j "$jobs"
}
pack_preset() {  # build one packaging preset and make its package afresh
  build_preset "$1"
  (cd "build/$1" && rm -rf packages && cpack >/dev/null)
}

stage_linux() { preset dev; }

# Installs the Debian packages named, asking nothing.
apt_install() {
  echo "installing: $*"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$@" </dev/null >/dev/null
}

# CUPS and its raster headers, for the filter, its tests and the .deb that ships it.
cups_deps() {
  local missing=() p
  for p in cups libcups2-dev python3-pil; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] || apt_install "${missing[@]}"
}

# The filter alone, then private daemons printing to the tests' listeners
# and through a print server; none may be skipped here.
stage_cups() {
  cups_deps
  build_preset dev
  local log="$root/build/dev/cups-tests.log"
  ctest --preset dev -j "$jobs" -L cups 2>&1 | tee "$log"
  if grep -q "Skipped\|Not Run" "$log"; then echo "CUPS tests were skipped" >&2; return 1; fi
}
stage_asan() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 preset asan
}
stage_tsan() { TSAN_OPTIONS=halt_on_error=1 preset tsan; }
stage_win32() { wine_up; preset win32; }
stage_win64() { wine_up; preset win64; }

# The packages as a caller gets them. Linux: the .deb installed on this
# machine (and removed again if it was not there before), the C example
# built against it with find_package and with pkg-config, the C++ caller,
# the Python package in a virtual environment and the C# example. Windows:
# both zips (32-bit and 64-bit), each checked by windows_zip.
stage_package() {
  cups_deps
  local stage="$root/build/stage"
  rm -rf "$stage"
  mkdir -p "$stage"

  pack_preset deb
  local deb
  deb=$(ls build/deb/packages/tolvaric_*.deb)
  # Its Depends names the package of every library it links, so that dpkg
  # and apt bring them onto a machine that lacks them.
  cmake -DDEB="$deb" -DWORK="$stage/deb-contents" "-DLINKS=libpng;libisal;libjpeg;libgif;libcups;libstdc++;libgcc_s" \
    -P tests/DebDepends.cmake
  # The shipped libraries, optimised, export their interfaces and nothing else.
  for library in tolvaric tolvaric_image; do
    cmake -DLIBRARY="$(ls "$stage"/deb-contents/usr/lib/*/lib$library.so.*.*.*)" -DINTERFACE=$library -DFORMAT=elf \
      -DDUMP=nm -DDEMANGLE=c++filt -DC_COMPILER=gcc -DINCLUDE="$stage/deb-contents/usr/include" \
      -P tests/ExportedSymbols.cmake
  done
  local installed_before=0
  dpkg-query -W -f='${Status}' tolvaric 2>/dev/null | grep -q "install ok installed" && installed_before=1
  "${sudo_cmd[@]}" dpkg -i "$deb" >/dev/null
  [ $installed_before -eq 1 ] || at_exit "${sudo_cmd[*]} dpkg --purge tolvaric >/dev/null"
  local expected="$root/testdata/expected/receipt-logo-1bit.raster.bin"
  local logo="$root/testdata/receipt-logo-1bit.bmp"

  cmake -S examples/c -B "$stage/c" -G Ninja >/dev/null
  cmake --build "$stage/c"
  "$stage/c/tolvaric_c_example" "$logo" "$stage/c/bands.bin"
  cmp "$stage/c/bands.bin" "$expected"
  # shellcheck disable=SC2046
  gcc -std=c99 -pedantic -Wall -Wextra -Werror examples/c/main.c $(pkg-config --cflags --libs tolvaric) \
    -o "$stage/c/pkg-config-example"
  "$stage/c/pkg-config-example" "$logo" "$stage/c/bands-pkg-config.bin"
  cmp "$stage/c/bands-pkg-config.bin" "$expected"
  # A picture program with the picture library's own pkg-config file: the
  # bands the installed tool makes of the same picture.
  # shellcheck disable=SC2046
  gcc -std=c99 -pedantic -Wall -Wextra -Werror examples/c/picture.c $(pkg-config --cflags --libs tolvaric_image) \
    -o "$stage/c/picture-example"
  "$stage/c/picture-example" "$root/testdata/pictures/rgb-8.png" "$stage/c/picture-bands.bin"
  tolvaric raster "$root/testdata/pictures/rgb-8.png" -o "$stage/c/picture-tool.bin" 2>/dev/null
  cmp "$stage/c/picture-bands.bin" "$stage/c/picture-tool.bin"
  cmake -S examples/find-package -B "$stage/cxx" -G Ninja >/dev/null
  cmake --build "$stage/cxx"
  "$stage/cxx/tolvaric_consumer" "$logo"
  # The CUPS filter and PPDs where CUPS looks: lpinfo -m lists them and a queue made from one prints.
  [ -x /usr/lib/cups/filter/rastertotolvaric ]
  [ "$(ls /usr/share/cups/model/tolvaric/*.ppd | wc -l)" -eq 6 ]
  if [ "$(id -u)" -eq 0 ]; then
    /usr/bin/python3 tests/cups/cups_test.py installed --tool /usr/bin/tolvaric --work "$stage/cups"
  else
    echo "not root: the installed CUPS filter is not printed through"
  fi

  /usr/bin/python3 -m venv --system-site-packages "$stage/venv"
  # From a copy: the build writes its work folders beside the sources.
  cp -r python "$stage/python-src"
  "$stage/venv/bin/pip" install --quiet --no-index --no-build-isolation "$stage/python-src"
  (cd "$stage" && PYTHONDONTWRITEBYTECODE=1 "$stage/venv/bin/python" -m pytest -q -p no:cacheprovider "$root/python/tests")

  mkdir -p "$stage/csharp"
  mcs -warnaserror -out:"$stage/csharp/TolvaricExample.exe" examples/csharp/*.cs
  cmake "-DRUN=mono;$stage/csharp/TolvaricExample.exe" -DJOB=1 -DDATA="$root/testdata" -DOUT="$stage/csharp" \
    -P tests/RunBandWriter.cmake

  wine_up
  # One zip per Windows architecture, each checked the same way.
  local arch
  for arch in win32 win64; do
    windows_zip "$arch"
  done
}

# A Windows zip as a caller gets it: made, unpacked, its parts all there,
# its DLLs' exports checked, the C example and the C++ caller built with
# that architecture's mingw against it, and the MSVC-ABI callers built with
# clang-cl against its import libraries, all run under Wine.
windows_zip() {
  local arch=$1 stage="$root/build/stage" preset triple msvc_arch unwinder realigned=0
  local expected="$root/testdata/expected/receipt-logo-1bit.raster.bin"
  local logo="$root/testdata/receipt-logo-1bit.bmp"
  case $arch in
    win32) preset=zip triple=i686-w64-mingw32 msvc_arch=x86 realigned=1 unwinder=libgcc_s_dw2-1.dll ;;
    win64) preset=zip64 triple=x86_64-w64-mingw32 msvc_arch=x64 unwinder=libgcc_s_seh-1.dll ;;
  esac
  pack_preset $preset
  local package
  package=$(ls "$root"/build/$preset/packages/tolvaric-*-$arch.zip)
  (cd "$stage" && cmake -E tar xf "$package")
  local zip
  zip=$(ls -d "$stage"/tolvaric-*-$arch)
  local part
  for part in bin/tolvaric.dll bin/tolvaric_image.dll bin/tolvaric.exe bin/libstdc++-6.dll bin/libwinpthread-1.dll "bin/$unwinder" \
              lib/libtolvaric.dll.a lib/libtolvaric_image.dll.a lib/tolvaric.lib lib/tolvaric.def \
              lib/tolvaric_image.lib lib/tolvaric_image.def lib/cmake/Tolvaric/TolvaricConfig.cmake \
              lib/pkgconfig/tolvaric.pc include/tolvaric/tolvaric.h include/tolvaric/tolvaric_image.h; do
    [ -f "$zip/$part" ] || { echo "$(basename "$package") lacks $part"; return 1; }
  done
  # So do the shipped DLLs; the 32-bit C entries realign the stack for
  # MSVC-built callers.
  for library in tolvaric tolvaric_image; do
    cmake -DLIBRARY="$zip/bin/$library.dll" -DINTERFACE=$library -DFORMAT=pe -DDUMP=$triple-objdump \
      -DDEMANGLE=c++filt -DC_COMPILER=$triple-gcc-posix -DINCLUDE="$zip/include" -DREALIGNED=$realigned \
      -P tests/ExportedSymbols.cmake
  done
  local toolchain="$root/cmake/$triple.cmake"
  for example in c find-package; do
    cmake -S "examples/$example" -B "$stage/$arch-$example" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DTolvaric_DIR="$zip/lib/cmake/Tolvaric" >/dev/null
    cmake --build "$stage/$arch-$example"
  done
  WINEPATH="Z:$zip/bin" wine "$stage/$arch-c/tolvaric_c_example.exe" "Z:$logo" "Z:$stage/$arch-c/bands.bin"
  cmp "$stage/$arch-c/bands.bin" "$expected"
  WINEPATH="Z:$zip/bin" wine "$stage/$arch-find-package/tolvaric_consumer.exe" "Z:$logo"

  local clang_cl=(clang-cl) linker=lld-link dlltool=llvm-dlltool
  command -v clang-cl >/dev/null || clang_cl=(clang --driver-mode=cl)
  local build=(cmake -DCL="${clang_cl[0]}" -DCL_MODE="${clang_cl[1]:-}" -DLINKER=$linker -DDLLTOOL=$dlltool
               -DARCH=$msvc_arch -DINCLUDE="$zip/include")
  "${build[@]}" -DIMPORT_LIBRARY="$zip/lib/tolvaric.lib" -DOUT="$stage/$arch-msvc/msvc_caller.exe" \
    -P tests/msvc/BuildMsvcCaller.cmake
  WINEPATH="Z:$zip/bin" cmake "-DRUN=wine;$stage/$arch-msvc/msvc_caller.exe" -DPREFIX=Z: -DDATA="$root/testdata" \
    -DOUT="$stage/$arch-msvc" -P tests/RunBandWriter.cmake
  "${build[@]}" -DSOURCE="$root/tests/msvc/MsvcImageCaller.c" -DIMPORT_LIBRARY="$zip/lib/tolvaric_image.lib" \
    -DOUT="$stage/$arch-msvc/msvc_image_caller.exe" -P tests/msvc/BuildMsvcCaller.cmake
  WINEPATH="Z:$zip/bin" cmake "-DRUN=wine;$stage/$arch-msvc/msvc_image_caller.exe" -DPREFIX=Z: \
    -DDATA="$root/testdata" -DOUT="$stage/$arch-msvc/image" -P tests/msvc/RunImageCaller.cmake
}

stage_fuzz() {
  if [ -x "$root/fuzz/run.sh" ]; then "$root/fuzz/run.sh" "${TOLVARIC_FUZZ_SECONDS:-60}"; else echo "no fuzz targets yet"; fi
}

# The browser module: both WebAssembly builds (SIMD and scalar) with their
# kernel-path tests under Node, the package's Node tests against the native
# tool, npm pack installed offline, the test and demo pages in a headless
# Chromium, then the benchmark page against the pinned JavaScript encoder
# (its times and ratios are reported, not held to a figure).
stage_web() {
  local started=$SECONDS
  # By command, not by package: a Node from elsewhere brings its own npm.
  local need=()
  command -v emcc >/dev/null || need+=(emscripten)
  command -v node >/dev/null || need+=(nodejs)
  command -v npm >/dev/null || need+=(npm)
  command -v chromium >/dev/null || need+=(chromium)
  command -v chromedriver >/dev/null || need+=(chromium-driver)
  /usr/bin/python3 -c "import selenium" 2>/dev/null || need+=(python3-selenium)
  [ ${#need[@]} -eq 0 ] || apt_install "${need[@]}"
  # Debian's emscripten needs Debian's acorn, which Node does not search by default.
  export NODE_PATH=/usr/share/nodejs
  build_preset dev --target tolvaric_cli
  local name
  for name in wasm wasm-scalar; do preset "$name"; done
  export TOLVARIC_TOOL="$root/build/dev/bin/tolvaric" TOLVARIC_WEB_OUT="$root/build/web"
  (cd web && node --test test/*.test.js)
  /usr/bin/python3 web/test/browser.py test
  (cd web/bench && npm ci --no-audit --no-fund --loglevel=error)
  /usr/bin/python3 web/test/browser.py bench
  local size
  size=$(( $(gzip -9c web/dist/tolvaric-simd.wasm | wc -c) + $(gzip -9c web/dist/tolvaric-simd.mjs | wc -c) + \
           $(gzip -9c web/src/index.js | wc -c) ))
  echo "module gzipped (SIMD build, its loader and index.js): $size bytes"
  echo "web stage: $((SECONDS - started)) s"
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
