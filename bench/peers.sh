#!/usr/bin/env bash
# The end-to-end road beside a peer's, on the benchmark's pictures, in one
# run: Tolvaric in process (tolvaric_road_bench, release build), and
# Pillow's road when /usr/bin/python3 has Pillow (bench/peers/pillow_road.py).
# Prints medians in milliseconds and how many times faster Tolvaric is.
# Usage: bench/peers.sh [RUNS]   (RUNS: the peer's runs a picture, 21)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-21}
jobs=${TOLVARIC_JOBS:-4}
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target tolvaric_road_bench tolvaric_make_testdata tolvaric_cli >/dev/null
pictures=build/release/bench-pictures
build/release/bin/tolvaric_make_testdata --bench "$pictures"

ours=$(mktemp)
peer=$(mktemp)
trap 'rm -f "$ours" "$peer"' EXIT
build/release/bin/tolvaric_road_bench --benchmark_filter='road:[014]$' --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$ours" 2>/dev/null

if /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
  /usr/bin/python3 bench/peers/pillow_road.py "$runs" "$pictures"/photo.jpg "$pictures"/photo.png \
    "$pictures"/logo.png "$pictures"/receipt.png "$pictures"/photo.gif >"$peer"
else
  echo "peers.sh: /usr/bin/python3 has no Pillow; Tolvaric alone" >&2
fi

/usr/bin/python3 - "$ours" "$peer" <<'PY'
import json, sys
ours = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    road = int(b["run_name"].split("road:")[1])
    entry = ours.setdefault(b["label"], {})
    entry[{0: "decode", 1: "road", 4: "own"}[road]] = b["real_time"]
    if road == 1:
        entry["x_decode"] = b["x_decode"]
        entry["heap"] = b.get("peak_heap_MB", 0)
peers = {}
for line in open(sys.argv[2]):
    p = json.loads(line)
    peers[p["picture"]] = p
print("| picture | Tolvaric road ms | decoding alone ms | road / decoding | the road's own decoding ms | peak heap MB | Pillow road ms | Pillow decoding ms | times faster than Pillow |")
print("|---|---|---|---|---|---|---|---|---|")
for name, o in ours.items():
    p = peers.get(name)
    pillow = f"| {p['road_ms']:.2f} | {p['decode_ms']:.2f} | {p['road_ms'] / o['road']:.2f} |" if p else "| - | - | - |"
    print(f"| {name} | {o['road']:.2f} | {o['decode']:.2f} | {o['x_decode']:.2f} | {o.get('own', 0):.2f} | {o['heap']:.2f} {pillow}")
PY

# The memory bound: the tool makes the job of a 576 x 100000 receipt; its
# peak resident memory against 32 MB plus twice the job.
/usr/bin/python3 - build/release/bin/tolvaric "$pictures/receipt-long.png" <<'PY'
import os, resource, subprocess, sys, tempfile
with tempfile.TemporaryDirectory() as folder:
    job = os.path.join(folder, "job.bin")
    subprocess.run([sys.argv[1], "raster", sys.argv[2], "--frame", "raster", "-o", job], check=True,
                   stderr=subprocess.DEVNULL)
    size = os.path.getsize(job)
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
print(f"\nreceipt 576 x 100000: job {size / 1e6:.2f} MB, peak resident {peak:.1f} MB, "
      f"bound 32 MB + 2 x job = {32 + 2 * size / 1e6:.1f} MB")
PY
