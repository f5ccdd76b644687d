#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for SECONDS from its
# committed corpus (into a scratch corpus, so the committed one stays as it
# is). Fails on any finding; the failing input is kept under build/fuzz-out.
# Usage: fuzz/run.sh SECONDS [target...]   targets: bitmap binary commalist capi render
#   image-bmp image-png image-jpeg image-gif image-prepare
# capi takes the inputs of bitmap, so it starts from bitmap's corpus and dictionary.
# TOLVARIC_FUZZ_JOBS=N runs N workers a target (default 1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(bitmap binary commalist capi render image-bmp image-png image-jpeg image-gif image-prepare)
workers=${TOLVARIC_FUZZ_JOBS:-1}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
bin="$root/build/fuzz/bin"
out="$root/build/fuzz-out"
rm -rf "$out"
mkdir -p "$out"

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
for t in "${targets[@]}"; do
  seeds=$t
  [ "$t" = capi ] && seeds=bitmap
  corpus="$root/fuzz/corpus/$seeds"
  regressions="$root/testdata/regressions/$t"
  work="$out/$t/corpus"
  mkdir -p "$work" "$out/$t/artifacts"
  printf '\n--- %s: replay of the kept inputs\n' "$t"
  replay=("$corpus")
  [ -d "$regressions" ] && replay+=("$regressions")
  if ! "$bin/fuzz_${t}_replay" "${replay[@]}" >"$out/$t/replay.log" 2>&1; then
    tail -n 30 "$out/$t/replay.log"
    failed+=("$t")
    continue
  fi
  tail -n 1 "$out/$t/replay.log"
  printf -- '--- %s: fuzzing for %s s\n' "$t" "$seconds"
  # New inputs go to the first folder; the committed ones are only read.
  args=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -max_len=4096
        -dict="$root/fuzz/dict/$seeds.dict" -artifact_prefix="$out/$t/artifacts/" -print_final_stats=1)
  if [ "$workers" -gt 1 ]; then args+=(-fork="$workers" -ignore_crashes=0); fi
  if "$bin/fuzz_$t" "${args[@]}" "$work" "$corpus" >"$out/$t/fuzz.log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)' "$out/$t/fuzz.log" || true
    grep -E 'cov: [0-9]+' "$out/$t/fuzz.log" | tail -n 1 || true
  else
    tail -n 60 "$out/$t/fuzz.log"
    ls "$out/$t/artifacts"
    failed+=("$t")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz findings in: ${failed[*]} (inputs under $out/<target>/artifacts)"
  exit 1
fi
echo "fuzz: ${#targets[@]} targets ran ${seconds} s each without a finding"
