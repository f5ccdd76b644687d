"""The same road through Pillow, for comparison: open, lay over white,
shrink to the paper, Floyd-Steinberg to one bit, pack (a set bit prints),
frame as raster bands of 24 rows. Prints one JSON line a picture with the
median milliseconds of the road and of decoding alone."""
import io
import json
import statistics
import sys
import time

from PIL import Image

PAPER = 576
ROWS = 24
INVERT = bytes(255 - i for i in range(256))


def decode(data):
    image = Image.open(io.BytesIO(data))
    image.load()
    return image


def road(data):
    image = decode(data)
    if image.mode in ("RGBA", "LA", "P", "PA") or "transparency" in image.info:
        rgba = image.convert("RGBA")
        white = Image.new("RGBA", rgba.size, (255, 255, 255, 255))
        image = Image.alpha_composite(white, rgba)
    image = image.convert("RGB")
    if image.width > PAPER:
        height = max(1, round(image.height * PAPER / image.width))
        image = image.resize((PAPER, height), Image.BOX)
    dots = image.convert("1")  # Floyd-Steinberg
    packed = dots.tobytes().translate(INVERT)  # Pillow's set bit is white
    per_row = (dots.width + 7) // 8
    job = bytearray()
    for top in range(0, dots.height, ROWS):
        rows = min(ROWS, dots.height - top)
        job += bytes((0x1D, 0x76, 0x30, 0, per_row & 0xFF, per_row >> 8, rows & 0xFF, rows >> 8))
        job += packed[top * per_row:(top + rows) * per_row]
    return bytes(job)


def median_ms(step, data, runs):
    step(data)
    took = []
    for _ in range(runs):
        start = time.perf_counter()
        step(data)
        took.append((time.perf_counter() - start) * 1000)
    return statistics.median(took)


def main():
    runs = int(sys.argv[1])
    for path in sys.argv[2:]:
        with open(path, "rb") as f:
            data = f.read()
        print(json.dumps({"picture": path.rsplit("/", 1)[-1], "road_ms": median_ms(road, data, runs),
                          "decode_ms": median_ms(decode, data, runs)}))


if __name__ == "__main__":
    main()
