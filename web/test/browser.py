#!/usr/bin/python3
"""The module in a real headless Chromium, through chromedriver.

  browser.py test   the test page (jobs from canvas, ImageData and ImageBitmap
                    against the native tool's for the same pixels) and the
                    demo page (a picture chosen, the preview's dots checked,
                    a screenshot kept)
  browser.py bench  the benchmark page: times, ratios and dot agreement

Pages are served from web/ by a server of its own on 127.0.0.1, stopped at
the end. Settings: TOLVARIC_TOOL (the native tool), TOLVARIC_CHROMIUM,
TOLVARIC_CHROMEDRIVER, TOLVARIC_WEB_OUT (where the screenshot and the
benchmark report go; default build/web).
"""
import base64
import functools
import http.server
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

WEB = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(WEB)
TOOL = os.environ.get("TOLVARIC_TOOL", os.path.join(ROOT, "build/dev/bin/tolvaric"))
OUT = os.environ.get("TOLVARIC_WEB_OUT", os.path.join(ROOT, "build/web"))


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".mjs": "text/javascript", ".js": "text/javascript", ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


def serve():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=WEB))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def find(setting, names):
    path = os.environ.get(setting) or next((shutil.which(n) for n in names if shutil.which(n)), None)
    if not path:
        sys.exit(f"no {names[0]} found: install it or set {setting}")
    return path


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = find("TOLVARIC_CHROMIUM", ["chromium", "chromium-browser"])
    for flag in ["--headless", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--no-first-run", "--disable-quic", "--window-size=1200,900",
                 f"--user-data-dir={profile}"]:
        options.add_argument(flag)
    if os.geteuid() == 0:  # Chromium's sandbox refuses to run as root
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service(find("TOLVARIC_CHROMEDRIVER", ["chromedriver"])), options=options)
    driver.set_page_load_timeout(60)
    driver.set_script_timeout(120)
    return driver


def report(driver, url, seconds):
    driver.get(url)
    WebDriverWait(driver, seconds).until(lambda d: d.find_element(By.ID, "report").text != "running")
    result = json.loads(driver.find_element(By.ID, "report").text)
    if "failure" in result:
        raise AssertionError(f"{url}: {result['failure']}")
    return result


def png(width, height, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def tool_args(options):
    names = {"paper": "--paper", "dither": "--dither", "gamma": "--gamma", "twoColour": "--two-colour",
             "maxBandBytes": "--max-band-bytes", "frame": "--frame"}
    args = []
    for key, value in options.items():
        args += [names[key], str(value).lstrip("#")]
    if "frame" not in options:
        args += ["--frame", "raster"]
    return args


def test_page(driver, base, work):
    r = report(driver, base + "/test/page.html", 60)
    assert r["simd"], "Chromium has WebAssembly SIMD: the SIMD build should load"
    picture = os.path.join(work, "canvas.png")
    with open(picture, "wb") as f:
        f.write(png(r["width"], r["height"], base64.b64decode(r["pixels"])))
    for case in r["cases"]:
        options = case["options"]
        for source in ("canvas", "bitmap", "object", "scalar"):
            assert case[source], f"{options}: the job from the {source} differs from the ImageData's"
        out = os.path.join(work, "job.bin")
        command = "column" if options.get("frame") == "column" else "raster"
        subprocess.run([TOOL, command, picture, "-o", out] + tool_args(options), check=True, stderr=subprocess.DEVNULL)
        with open(out, "rb") as f:
            assert base64.b64decode(case["job"]) == f.read(), f"{options}: the job differs from the tool's"
    assert r["preview"] == {"imageData": True, "width": 576, "height": (r["height"] * 576 * 2 + r["width"]) // (2 * r["width"])}, r["preview"]
    refusal = r["refusal"]
    assert refusal["isError"] and refusal["isTolvaric"] and refusal["code"] == "BufferTooSmall", refusal
    print(f"test page: {len(r['cases'])} jobs from a canvas equal to the tool's, from every kind of input and both builds")


def demo_page(driver, base):
    driver.get(base + "/demo/index.html")
    WebDriverWait(driver, 30).until(lambda d: "Choose a picture" in d.find_element(By.ID, "status").text)
    driver.find_element(By.ID, "file").send_keys(os.path.join(ROOT, "testdata/stamp-two-colour-24bit.bmp"))

    def dots(ready):
        WebDriverWait(driver, 30).until(lambda d: d.find_element(By.ID, "preview").get_attribute("data-ready") == ready)
        return driver.execute_script("""
            const c = document.getElementById('preview');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            const count = {};
            for (let i = 0; i < d.length; i += 4) {
              const k = d[i] + ',' + d[i + 1] + ',' + d[i + 2] + ',' + d[i + 3];
              count[k] = (count[k] || 0) + 1;
            }
            return {width: c.width, height: c.height, count, status: document.getElementById('status').textContent};""")

    one = dots("1")
    # 300 x 96 is narrower than 80 mm: padded to 576 dots, not enlarged.
    assert (one["width"], one["height"]) == (576, 96), one
    assert set(one["count"]) == {"0,0,0,255", "255,255,255,255"}, one["count"]
    assert 0.02 < one["count"]["0,0,0,255"] / (576 * 96) < 0.5, one["count"]
    assert "a raster job of" in one["status"], one["status"]
    driver.find_element(By.ID, "two").click()
    two = dots("2")
    assert set(two["count"]) == {"0,0,0,255", "255,255,255,255", "220,20,30,255"}, two["count"]
    assert "a graphics job of" in two["status"], two["status"]
    os.makedirs(OUT, exist_ok=True)
    shot = os.path.join(OUT, "demo.png")
    driver.save_screenshot(shot)
    print(f"demo page: preview {two['width']} x {two['height']} dots, {two['count']}; screenshot {shot}")


def bench_page(driver, base):
    r = report(driver, base + "/bench/index.html", 280)
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "bench.json"), "w") as f:
        json.dump(r, f, indent=1)
    print(f"SIMD build: {r['simd']}")
    for x in r["results"]:
        dots = f", dots agree {100 * x['dots']['fraction']:.3f} % over {x['dots']['rows']} rows" if "dots" in x else ""
        print(f"{x['width']} x {x['height']} {x['dither']:15}: encoder {x['encoderMs']:8.1f} ms, tolvaric "
              f"{x['tolvaricMs']:7.2f} ms, ratio {x['ratio']:6.0f}; pixels held {x['heldMs']:7.2f} ms, "
              f"ratio {x['heldRatio']:6.0f}{dots}")
        if not x["heldSame"]:
            sys.exit("the job from the held pixels differs from the job from the ImageData")


def main():
    what = sys.argv[1] if len(sys.argv) > 1 else "test"
    server = serve()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    with tempfile.TemporaryDirectory() as work:
        driver = browser(os.path.join(work, "profile"))
        try:
            if what == "test":
                test_page(driver, base, work)
                demo_page(driver, base)
            elif what == "bench":
                bench_page(driver, base)
            else:
                sys.exit(f"usage: {sys.argv[0]} test|bench")
        finally:
            driver.quit()
            server.shutdown()


if __name__ == "__main__":
    main()
