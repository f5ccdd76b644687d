#!/usr/bin/env bash
# The main job on shipped pictures: installs what is missing, configures and
# builds the tool, then converts the receipt logo into raster bands and draws
# a picture of exactly the dots those bands hold; then a photo-like picture
# fitted to 80 mm paper and dithered, and a two-colour stamp split into a
# black and a red plane, then framed as a job that prints both inks.
# Usage: scripts/demo.sh [PICTURE]   (default testdata/receipt-logo-1bit.bmp;
# any PNG, JPEG, GIF or BMP)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
image=testdata/receipt-logo-1bit.bmp
if [ $# -gt 0 ]; then image=$(realpath -- "$1"); fi
cd "$root"
"$root/scripts/deps.sh" linux

out="$root/build/demo"
tool="$root/build/dev/bin/tolvaric"

cmake --preset dev >/dev/null
cmake --build --preset dev -j "${TOLVARIC_JOBS:-$(nproc)}" --target tolvaric_cli
mkdir -p "$out"
name=$(basename "$image"); name=${name%.*}

echo
"$tool" info "$image"
echo
# Any picture: a BMP the conversions take goes as it stands, any other is
# fitted to 80 mm paper first (the note on standard error says so).
"$tool" raster "$image" --rows 24 -o "$out/$name.bands" --preview "$out/$name.png" --show-bands
"$tool" raster "$image" --rows 24 --hex -o "$out/$name.hex" 2>/dev/null

# A photo-like picture (made by tests/support/make-testdata.cpp): fitted to 80 mm
# paper at 203 dpi, lightened for print, Floyd-Steinberg dots.
photo=testdata/photo-scene-24bit.bmp
"$tool" prepare "$photo" -o "$out/photo-scene.bmp" --paper 80mm --width 512 --gamma 1.4
"$tool" raster "$out/photo-scene.bmp" --rows 24 -o "$out/photo-scene.bands" --preview "$out/photo-scene.png"
# Two inks: black and red planes that never overlap, black first.
stamp=testdata/stamp-two-colour-24bit.bmp
"$tool" raster "$stamp" --two-colour DC141E --paper 80mm --rows 24 -o "$out/stamp.bands" --preview "$out/stamp.png"
# The same stamp as a job that prints both inks, and what a printer prints from it.
"$tool" raster "$stamp" --two-colour DC141E --paper 80mm --frame graphics -o "$out/stamp.job"
"$tool" render "$out/stamp.job" -o "$out/stamp-job.png" --ink DC141E

cat <<MSG

Bands (24 rows a band, the last one the rows left; top of the picture first):
  raw bytes   $out/$name.bands
  hex         $out/$name.hex   (one band a line)
Picture of the dots in those bands (every second band tinted):
  $out/$name.png
A photo-like picture fitted to 80 mm paper and dithered:
  $out/photo-scene.bmp (prepared), $out/photo-scene.bands, $out/photo-scene.png
A two-colour stamp, black plane then red plane:
  $out/stamp.bands, $out/stamp.png (both inks)
The stamp as a print job of both inks, and what it prints:
  $out/stamp.job, $out/stamp-job.png

More: $tool --help
MSG
