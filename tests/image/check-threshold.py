#!/usr/bin/python3
# One-time check, not run by the build: the committed threshold outputs
# (testdata/expected/pictures/NAME.threshold.bmp) equal, dot for dot,
# Pillow's grey conversion, convert('L'), of the same picture with
# a grey below 128 black. Needs Debian's python3-pil.
# Usage: tests/image/check-threshold.py   (from the checkout)
import os
import struct
import sys

from PIL import Image

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testdata")
expected = os.path.join(root, "expected", "pictures")
failures = 0
for name in sorted(os.listdir(expected)):
    source = name[: -len(".threshold.bmp")]
    path = os.path.join(root, source) if os.path.exists(os.path.join(root, source)) else os.path.join(root, "pictures", source)
    grey = Image.open(path).convert("L")
    w, h = grey.size
    data = open(os.path.join(expected, name), "rb").read()
    off = struct.unpack_from("<I", data, 10)[0]
    bw, bh = struct.unpack_from("<ii", data, 18)
    stride = (bw + 31) // 32 * 4
    bad = 0
    for y in range(h):
        row = data[off + (bh - 1 - y) * stride:]
        for x in range(bw):
            ours = (row[x // 8] >> (7 - x % 8)) & 1
            theirs = 1 if x < w and grey.getpixel((x, y)) < 128 else 0
            bad += ours != theirs
    print(f"{source:32s} {w}x{h}: {'equal' if bad == 0 else str(bad) + ' dots differ'}")
    failures += bad != 0
sys.exit(1 if failures else 0)
