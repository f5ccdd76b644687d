#!/usr/bin/env bash
# Line and branch coverage of the library reached by saved fuzz inputs:
# builds the replay programs with clang's source coverage, runs each over
# its folders and prints llvm-cov's report of the library sources.
# Usage: fuzz/coverage.sh [bitmap=DIR...] [binary=DIR...] [commalist=DIR...] [capi=DIR...]
# Without arguments every target runs over its committed corpus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if ! command -v llvm-cov >/dev/null || ! command -v llvm-profdata >/dev/null; then
  echo "coverage.sh needs llvm-cov and llvm-profdata (Debian package llvm)" >&2
  exit 2
fi
build="$root/build/fuzz-coverage"
flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
  -DTOLVARIC_BUILD_FUZZERS=ON -DTOLVARIC_FUZZ_LIBFUZZER=OFF -DTOLVARIC_BUILD_TESTS=OFF \
  -DTOLVARIC_BUILD_BENCH=OFF -DTOLVARIC_BUILD_TOOLS=OFF -DTOLVARIC_INSTALL=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

runs=("$@")
[ ${#runs[@]} -eq 0 ] && runs=(bitmap="fuzz/corpus/bitmap" binary="fuzz/corpus/binary" commalist="fuzz/corpus/commalist" capi="fuzz/corpus/bitmap")
profiles="$build/profiles"
rm -rf "$profiles"
mkdir -p "$profiles"
objects=()
for run in "${runs[@]}"; do
  target=${run%%=*}
  dir=${run#*=}
  LLVM_PROFILE_FILE="$profiles/$target-%p.profraw" "$build/bin/fuzz_${target}_replay" "$dir" >/dev/null 2>&1
  objects+=(-object "$build/bin/fuzz_${target}_replay")
done
llvm-profdata merge -sparse "$profiles"/*.profraw -o "$build/merged.profdata"
llvm-cov report "${objects[@]:1}" -instr-profile="$build/merged.profdata" \
  -ignore-filename-regex="^($root/(tests|fuzz|build)/|/usr/)" -show-region-summary=false 2>&1 | grep -v 'mismatched data'
