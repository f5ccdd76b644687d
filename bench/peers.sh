#!/usr/bin/env bash
# The end-to-end road beside a peer's, on the benchmark's pictures, in one
# run: Tolvaric in process (tolvaric_road_bench, release build), and
# Pillow's road when /usr/bin/python3 has Pillow (bench/peers/pillow_road.py),
# and the JavaScript encoder's road when node and npm are there
# (bench/peers/js_road.mjs, its packages pinned in bench/peers/package.json).
# Prints medians in milliseconds and how many times faster Tolvaric is.
# Usage: bench/peers.sh [RUNS]   (RUNS: the peers' runs a picture, 21)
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
js=$(mktemp)
trap 'rm -f "$ours" "$peer" "$js"' EXIT
build/release/bin/tolvaric_road_bench --benchmark_filter='road:[014]$' --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$ours" 2>/dev/null

if /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
  /usr/bin/python3 bench/peers/pillow_road.py "$runs" "$pictures"/photo.jpg "$pictures"/photo.png \
    "$pictures"/logo.png "$pictures"/receipt.png "$pictures"/photo.gif >"$peer"
else
  echo "peers.sh: /usr/bin/python3 has no Pillow; no Pillow column" >&2
fi

# The pinned packages from npm's cache when they were installed before, else
# from the registry; without them the JS column stays empty.
js_install() {
  (cd bench/peers && { { [ -d node_modules ] && npm ci --offline --no-audit --no-fund; } ||
    npm ci --no-audit --no-fund; }) >/dev/null 2>&1 </dev/null
}
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "peers.sh: no node or npm; no JS encoder column" >&2
elif ! js_install; then
  echo "peers.sh: npm could not install bench/peers/package-lock.json; no JS encoder column" >&2
else
  node bench/peers/js_road.mjs "$runs" "$pictures"/photo.jpg "$pictures"/photo.png \
    "$pictures"/logo.png "$pictures"/receipt.png "$pictures"/photo.gif >"$js"
fi

/usr/bin/python3 - "$ours" "$peer" "$js" <<'PY'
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
def medians(path):
    return {p["picture"]: p for p in map(json.loads, open(path))}
def columns(p, road):
    return f" {p['road_ms']:.2f} | {p['decode_ms']:.2f} | {p['road_ms'] / road:.2f} |" if p else " - | - | - |"
peers, js = medians(sys.argv[2]), medians(sys.argv[3])
print("| picture | Tolvaric road ms | decoding alone ms | road / decoding | the road's own decoding ms | peak heap MB "
      "| Pillow road ms | Pillow decoding ms | times faster than Pillow "
      "| JS encoder road ms | JS decoding ms | times faster than the JS encoder |")
print("|---" * 12 + "|")
for name, o in ours.items():
    print(f"| {name} | {o['road']:.2f} | {o['decode']:.2f} | {o['x_decode']:.2f} | {o.get('own', 0):.2f} | {o['heap']:.2f} |"
          + columns(peers.get(name), o["road"]) + columns(js.get(name), o["road"]))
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
