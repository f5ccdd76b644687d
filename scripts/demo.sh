#!/usr/bin/env bash
# The main job on a shipped image: installs what is missing, configures and
# builds the tool, then converts the receipt logo into raster bands and draws
# a picture of exactly the dots those bands hold.
# Usage: scripts/demo.sh [IMAGE.bmp]   (default testdata/receipt-logo-1bit.bmp)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
image=testdata/receipt-logo-1bit.bmp
if [ $# -gt 0 ]; then image=$(realpath -- "$1"); fi
cd "$root"
"$root/scripts/deps.sh" linux

out="$root/build/demo"
tool="$root/build/dev/bin/tolvaric"

cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target tolvaric_cli
mkdir -p "$out"
name=$(basename "$image" .bmp)

echo
"$tool" info "$image"
echo
"$tool" raster "$image" --rows 24 -o "$out/$name.bands" --preview "$out/$name.png" --show-bands
"$tool" raster "$image" --rows 24 --hex -o "$out/$name.hex"

cat <<MSG

Bands (24 rows a band, the last one the rows left; top of the picture first):
  raw bytes   $out/$name.bands
  hex         $out/$name.hex   (one band a line)
Picture of the dots in those bands (every second band tinted):
  $out/$name.png

More: $tool --help
MSG
