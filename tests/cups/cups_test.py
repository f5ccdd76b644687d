#!/usr/bin/python3
"""The CUPS filter with real CUPS programs.

  cups_test.py filter|daemon|server --tool T --filter F --make-raster M --ppds DIR --work DIR

filter: the filter alone on raster streams made here, dot for dot against
        the library's own preparation of the same pixels; bad input; each
        shipped PPD through cupstestppd.
daemon: a private cupsd with a queue per PPD, each printing to a listener
        of this test; a PDF receipt, a PNG photo and a text file through lp.
server: a second private cupsd sharing its queue over IPP, and a client
        printing to it with lp -h.
installed: the installed package: lpinfo -m lists its PPDs, one prints.
Exits 77 (skipped) with the reason when CUPS, root or Pillow is missing.
"""
import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77


def skip(reason):
    print("skipped: " + reason)
    sys.exit(SKIP)


try:
    from PIL import Image
except ImportError:
    skip("Pillow (python3-pil) is not installed")

HEADS = {("58mm", 180): 360, ("58mm", 203): 384, ("80mm", 180): 512, ("80mm", 203): 576,
         ("112mm", 180): 736, ("112mm", 203): 832}
CUT = b"\x1d\x56\x42\x00"
WAIT = 30  # seconds, the most any one wait takes


def margin_dots(dpi, mm=3.0):
    return int(mm * dpi / 25.4 + 0.5)


def run(cmd, env=None, check=True, timeout=WAIT, input=None):
    p = subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL if input is None else None, input=input,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    if check and p.returncode != 0:
        raise AssertionError("%s exited %d:\n%s%s" % (" ".join(map(str, cmd)), p.returncode,
                                                      p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")))
    return p


failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what)


# ---------------------------------------------------------------- the stream
def walk(job):
    """The commands of a job: (kind, value) with raster images as
    ("raster", (bytes_per_row, rows, data)). Anything not understood fails."""
    out, i = [], 0
    while i < len(job):
        b = job[i:i + 2]
        if b == b"\x1b\x40":
            out.append(("init", None)); i += 2
        elif b == b"\x1d\x76" and i + 8 <= len(job) and job[i + 2] == 0x30:
            x = job[i + 4] | job[i + 5] << 8
            y = job[i + 6] | job[i + 7] << 8
            if i + 8 + x * y > len(job):
                raise AssertionError("raster header at %d claims %d bytes past the end" % (i, x * y))
            out.append(("raster", (x, y, job[i + 8:i + 8 + x * y]))); i += 8 + x * y
        elif job[i:i + 3] == b"\x1d\x28\x4c" and i + 7 <= len(job):
            p = job[i + 3] | job[i + 4] << 8
            if i + 5 + p > len(job):
                raise AssertionError("graphics command at %d claims %d bytes past the end" % (i, p))
            if job[i + 6] == 0x70 and p >= 10:
                c, x, y = job[i + 10], job[i + 11] | job[i + 12] << 8, job[i + 13] | job[i + 14] << 8
                data = job[i + 15:i + 5 + p]
                if len(data) != (x + 7) // 8 * y:
                    raise AssertionError("graphics store at %d: %d bytes for %d x %d dots" % (i, len(data), x, y))
                out.append(("store", (c, x, y, data)))
            elif job[i + 6] == 0x32 and p == 2:
                out.append(("print", None))
            else:
                raise AssertionError("graphics command at %d is neither a store nor a print" % i)
            i += 5 + p
        elif job[i:i + 4] == CUT:
            out.append(("cut", None)); i += 4
        elif b == b"\x1b\x33" and i + 3 <= len(job):
            out.append(("spacing", job[i + 2])); i += 3
        elif b == b"\x1b\x32":
            out.append(("default-spacing", None)); i += 2
        elif b == b"\x1b\x2a" and i + 5 <= len(job):
            m, n = job[i + 2], job[i + 3] | job[i + 4] << 8
            per = 3 if m in (0x20, 0x21) else 1
            out.append(("column", (n, per))); i += 5 + n * per
        elif job[i] == 0x0a:
            out.append(("lf", None)); i += 1
        else:
            raise AssertionError("byte %02x at %d begins no command" % (job[i], i))
    return out


def pages_of(commands):
    """Raster rows between cuts: a list of (bytes_per_row set, rows, cut_follows)."""
    pages, widths, rows = [], set(), 0
    for kind, value in commands:
        if kind == "raster":
            widths.add(value[0]); rows += value[1]
        elif kind == "store" and value[0] == 0x31:
            widths.add((value[1] + 7) // 8); rows += value[2]
        elif kind == "cut":
            pages.append((widths, rows, True)); widths, rows = set(), 0
    if rows:
        pages.append((widths, rows, False))
    return pages


def dots_of(commands):
    """The dots of the raster images and the stored black planes, top row first, as lists of 0/1."""
    rows = []
    for kind, value in commands:
        if kind == "raster":
            x, y, data = value
        elif kind == "store" and value[0] == 0x31:
            x, y, data = (value[1] + 7) // 8, value[2], value[3]
        else:
            continue
        for r in range(y):
            line = data[r * x:(r + 1) * x]
            rows.append([(line[c // 8] >> (7 - c % 8)) & 1 for c in range(8 * x)])
    return rows


def render(tool, job, head, work, name):
    """The job drawn by `tolvaric render`; its summary must find every byte understood."""
    stream = os.path.join(work, name + ".bin")
    picture = os.path.join(work, name + ".png")
    with open(stream, "wb") as f:
        f.write(job)
    p = run([tool, "render", stream, "-o", picture, "--width", str(head)])
    summary = p.stderr.decode()
    check(" 0 bytes in 0 runs not understood" in summary, name + ": render read bytes it did not understand: " + summary)
    check("beyond the paper" not in summary, name + ": dots beyond the head: " + summary)
    image = Image.open(picture)
    w, h = image.size
    data = image.tobytes()
    dots = [[1 if data[y * w + x] == 2 else 0 for x in range(w)] for y in range(h)]
    return dots, summary


def ink_box(dots, rows=None):
    """(left, top, right, bottom) of the dots, inclusive, or None."""
    top = bottom = left = right = None
    for y, row in enumerate(dots):
        if rows and not (rows[0] <= y < rows[1]):
            continue
        if 1 in row:
            top = y if top is None else top
            bottom = y
            l = row.index(1)
            r = len(row) - 1 - row[::-1].index(1)
            left = l if left is None else min(left, l)
            right = r if right is None else max(right, r)
    return None if top is None else (left, top, right, bottom)


def check_job(tool, job, head, dpi, work, name, cuts, copies=1, margin=None, page_ends_at_ink=False):
    """What every received job must be: bytes the stream reader understands,
    every raster row as wide as the head, no blank tail past the margin
    (exactly the margin, unless the page itself ends at its ink), the cuts
    where asked. Returns the dots of the first copy."""
    commands = walk(job)
    check(commands and commands[0][0] == "init", name + ": the job does not begin with 1B 40")
    check(sum(1 for k, _ in commands if k == "init") == 1, name + ": more than one 1B 40")
    pages = pages_of(commands)
    for widths, _, _ in pages:
        check(widths <= {head // 8}, name + ": raster rows of %s bytes, not the head's %d" % (sorted(widths), head // 8))
    n_cuts = sum(1 for k, _ in commands if k == "cut")
    check(n_cuts == cuts, name + ": %d cuts, %d expected" % (n_cuts, cuts))
    if cuts:
        check(commands[-1][0] == "cut", name + ": the job does not end with its cut")
    dots, summary = render(tool, job, head, work, name)
    image_rows = dots_of(commands)
    check(dots[:len(image_rows)] == [r[:head] for r in image_rows], name + ": render's picture differs from the rows")
    # Each printed piece ends its ink at most the margin before its end.
    margin = margin_dots(dpi) if margin is None else margin
    start = 0
    for widths, rows, _ in pages:
        piece = image_rows[start:start + rows]
        inked = [y for y, row in enumerate(piece) if 1 in row]
        if inked:
            tail = rows - 1 - inked[-1]
            check(tail <= margin if page_ends_at_ink else tail == margin,
                  name + ": %d blank rows after the ink, the margin is %d" % (tail, margin))
        start += rows
    if copies > 1:
        per = len(image_rows) // copies
        check(len(image_rows) == per * copies and all(image_rows[c * per:(c + 1) * per] == image_rows[:per]
                                                     for c in range(copies)),
              name + ": the %d copies are not the same" % copies)
        image_rows = image_rows[:per]
    return [r[:head] for r in image_rows]


# ---------------------------------------------------------------- inputs made here
def receipt_pdf(path, width_pt, height_pt):
    """A receipt: a logo (a framed checker picture) above three lines of text."""
    logo_bits = b""
    for r in range(16):
        bits = 0
        for c in range(16):
            black = r in (0, 15) or c in (0, 15) or ((r // 4) + (c // 4)) % 2 == 0
            bits = bits << 1 | (0 if black else 1)  # DeviceGray 1-bit: 0 is black
        logo_bits += bytes([bits >> 8, bits & 0xFF])
    text = ("BT /F1 12 Tf 10 %.2f Td (TOLVARIC CAFE) Tj ET\n"
            "BT /F1 10 Tf 10 %.2f Td (Coffee        2.50) Tj ET\n"
            "BT /F1 10 Tf 10 %.2f Td (Total         2.50) Tj ET\n"
            % (height_pt - 100, height_pt - 120, height_pt - 140))
    draw = "q 48 0 0 48 60 %.2f cm /Logo Do Q\n%s" % (height_pt - 20 - 48, text)
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %.2f %.2f] /Contents 4 0 R "
         "/Resources << /Font << /F1 5 0 R >> /XObject << /Logo 6 0 R >> >> >>" % (width_pt, height_pt)).encode(),
        b"<< /Length %d >>\nstream\n" % len(draw) + draw.encode() + b"endstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 1 "
        b"/Length %d >>\nstream\n" % len(logo_bits) + logo_bits + b"\nendstream",
    ]
    out = b"%PDF-1.4\n"
    offsets = []
    for n, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % n + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)
    # Where the logo lands, in points from the top left: x 60..108, y 20..68.
    return (60, 20, 108, 68)


def photo_png(path, width=320, height=200):
    """A photo-like picture: light on the left, dark on the right, a dark disc."""
    image = Image.new("L", (width, height))
    pixels = []
    for y in range(height):
        for x in range(width):
            v = 235 - x * 200 // width
            if (x - width // 4) ** 2 + (y - height // 2) ** 2 < (height // 5) ** 2:
                v = 30
            pixels.append(v)
    image.putdata(pixels)
    image.save(path)


# ---------------------------------------------------------------- a private CUPS
class Listener:
    """A printer's raw port on 127.0.0.1: each connection's bytes are one job."""

    def __init__(self):
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(8)
        self.server.settimeout(0.2)
        self.port = self.server.getsockname()[1]
        self.jobs = []  # (bytes, time of the last byte)
        self.lock = threading.Lock()
        self.stopped = False
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while not self.stopped:
            try:
                conn, _ = self.server.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            threading.Thread(target=self._take, args=(conn,), daemon=True).start()

    def _take(self, conn):
        conn.settimeout(WAIT)
        data, last = b"", time.monotonic()
        try:
            while True:
                chunk = conn.recv(65536)
                if not chunk:
                    break
                data += chunk
                last = time.monotonic()
        except OSError:
            pass
        conn.close()
        if data:  # a connection that brings nothing (a status probe) is no job
            with self.lock:
                self.jobs.append((data, last))

    def take(self, count=1, timeout=WAIT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.lock:
                if len(self.jobs) >= count:
                    got, self.jobs = self.jobs[:count], self.jobs[count:]
                    return got
            time.sleep(0.02)
        raise AssertionError("the listener on port %d got %d of %d jobs in %d s" % (self.port, len(self.jobs), count,
                                                                                   timeout))

    def stop(self):
        self.stopped = True
        self.server.close()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _die_with_parent():
    """The daemon gets SIGTERM if this test is killed before it stops it."""
    import ctypes
    ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class Cupsd:
    """A cupsd of this test's own: its configuration, spool and log in `root`,
    its programs linked from the system's with the filter beside them."""

    def __init__(self, root, filter_path, shared=False):
        self.root = root
        self.port = free_port()
        self.socket = os.path.join(root, "run", "cups.sock")
        shutil.rmtree(root, ignore_errors=True)
        for d in ("bin/filter", "bin/backend", "spool/tmp", "cache", "state/certs", "log", "run", "ppd", "tmp"):
            os.makedirs(os.path.join(root, d), exist_ok=True)
        system_bin = "/usr/lib/cups"
        for name in os.listdir(system_bin):
            if name not in ("filter", "backend"):
                os.symlink(os.path.join(system_bin, name), os.path.join(root, "bin", name))
        for sub in ("filter", "backend"):
            for name in os.listdir(os.path.join(system_bin, sub)):
                if filter_path and name == "rastertotolvaric":
                    continue  # an installed copy: this build's is tested
                os.symlink(os.path.join(system_bin, sub, name), os.path.join(root, "bin", sub, name))
        if filter_path:  # else the installed one, linked with the others
            os.symlink(filter_path, os.path.join(root, "bin/filter/rastertotolvaric"))
        with open(os.path.join(root, "cupsd.conf"), "w") as f:
            f.write("LogLevel debug\nListen 127.0.0.1:%d\nListen %s\nBrowsing No\nDefaultAuthType None\n"
                    "WebInterface No\nMaxLogSize 0\nDefaultShared %s\n"
                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                    "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n"
                    % (self.port, self.socket, "Yes" if shared else "No"))
        with open(os.path.join(root, "cups-files.conf"), "w") as f:
            f.write("ServerRoot %s\nServerBin %s/bin\nDataDir /usr/share/cups\nRequestRoot %s/spool\n"
                    "TempDir %s/spool/tmp\nCacheDir %s/cache\nStateDir %s/state\nAccessLog %s/log/access_log\n"
                    "ErrorLog %s/log/error_log\nPageLog %s/log/page_log\nUser lp\nGroup lp\nSystemGroup root\n"
                    % ((root,) * 9))
        subprocess.run(["chown", "-R", "root:lp", root], check=True)
        os.chmod(os.path.join(root, "spool"), 0o710)
        os.chmod(os.path.join(root, "spool/tmp"), 0o1770)
        os.chmod(os.path.join(root, "cache"), 0o770)
        os.chmod(os.path.join(root, "tmp"), 0o1777)
        self.env = dict(os.environ, CUPS_SERVER=self.socket, TMPDIR=os.path.join(root, "tmp"))
        self.env.pop("PRINTER", None)
        self.env.pop("LPDEST", None)
        self.log = open(os.path.join(root, "log", "cupsd.out"), "w")
        self.process = subprocess.Popen(["cupsd", "-f", "-c", os.path.join(root, "cupsd.conf"), "-s",
                                         os.path.join(root, "cups-files.conf")],
                                        stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
                                        env=self.env, preexec_fn=_die_with_parent)
        deadline = time.monotonic() + WAIT
        while True:
            if self.process.poll() is not None:
                raise AssertionError("cupsd ended at once: " + self.error_log())
            p = run(["lpstat", "-r"], env=self.env, check=False)
            if b"is running" in p.stdout:
                break
            if time.monotonic() > deadline:
                raise AssertionError("cupsd did not answer in %d s" % WAIT)
            time.sleep(0.05)

    def add_queue(self, name, ppd, device):
        run(["lpadmin", "-p", name, "-E", "-v", device, "-P", ppd], env=self.env)

    def error_log(self):
        try:
            with open(os.path.join(self.root, "log", "error_log"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def wait_job(self, job_id, timeout=WAIT):
        """The error log's line that ends the job: completed, aborted or stopped."""
        number = job_id.rsplit("-", 1)[1]
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for line in self.error_log().splitlines():
                if "[Job %s] Job " % number in line and any(w in line for w in ("completed", "aborted", "stopped",
                                                                              "canceled")):
                    return line
            time.sleep(0.05)
        raise AssertionError("job %s did not end in %d s" % (job_id, timeout))

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=10)
        self.log.close()


def lp(env, args):
    p = run(["lp"] + args, env=env)
    out = p.stdout.decode()
    # "request id is NAME-12 (1 file(s))"
    return out.split("request id is ", 1)[1].split()[0]


# ---------------------------------------------------------------- the filter alone
def read_bmp_dots(path):
    """The dots of a 1-bit BMP (a set bit prints), top row first."""
    data = open(path, "rb").read()
    offset = int.from_bytes(data[10:14], "little")
    width = int.from_bytes(data[18:22], "little")
    height = int.from_bytes(data[22:26], "little", signed=True)
    stride = (width + 31) // 32 * 4
    rows = []
    for i in range(abs(height)):
        line = data[offset + i * stride:offset + (i + 1) * stride]
        rows.append([(line[c // 8] >> (7 - c % 8)) & 1 for c in range(width)])
    return rows[::-1] if height > 0 else rows


def trimmed(rows, margin):
    inked = [y for y, row in enumerate(rows) if 1 in row]
    keep = (inked[-1] + 1 if inked else 0) + margin
    return rows[:min(len(rows), keep)]


class Filter:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.ppd = os.path.join(args.ppds, "tolvaric-80mm-203dpi.ppd")
        self.count = 0

    def stream(self, pages, truncate=None):
        """A raster file of `pages`: (width, height, bits, space, cut, rows of bytes, extra fields)."""
        self.count += 1
        out = os.path.join(self.work, "in-%d.ras" % self.count)
        specs = []
        for n, (width, height, bits, space, cut, pixels, extra) in enumerate(pages):
            spec = [str(width), str(height), str(bits), str(space), str(cut)]
            if pixels is None:
                spec.append("-")
            else:
                name = os.path.join(self.work, "px-%d-%d.bin" % (self.count, n))
                with open(name, "wb") as f:
                    f.write(pixels)
                spec.append(name)
            specs.append(",".join(spec + list(extra)))
        cmd = [self.args.make_raster, out] + (["--truncate", str(truncate)] if truncate is not None else []) + specs
        run(cmd)
        return out

    def run(self, path, copies=1, options="", ppd=True):
        env = dict(os.environ)
        if ppd:
            env["PPD"] = self.ppd
        p = run([self.args.filter, "1", "user", "title", str(copies), options, path], env=env, check=False)
        return p.returncode, p.stdout, p.stderr.decode(errors="replace")


def grey_rows(width, height, value):
    return bytes(value(x, y) for y in range(height) for x in range(width))


def bit_rows(width, height, dot):
    stride = (width + 7) // 8
    out = bytearray(stride * height)
    for y in range(height):
        for x in range(width):
            if dot(x, y):
                out[y * stride + x // 8] |= 0x80 >> (x % 8)
    return bytes(out)


def test_filter(args):
    work = args.work
    f = Filter(args, work)
    head, dpi, margin = 576, 203, margin_dots(203)

    # The shipped PPDs pass cupstestppd, with the filter where CUPS keeps filters.
    if shutil.which("cupstestppd"):
        root = os.path.join(work, "ppd-root")
        os.makedirs(os.path.join(root, "usr/lib/cups/filter"), exist_ok=True)
        link = os.path.join(root, "usr/lib/cups/filter/rastertotolvaric")
        if not os.path.lexists(link):
            os.symlink(args.filter, link)
        ppds = sorted(p for p in os.listdir(args.ppds) if p.endswith(".ppd"))
        check(len(ppds) == 6, "%d shipped PPDs, 6 expected" % len(ppds))
        for name in ppds:
            p = run(["cupstestppd", "-R", root, os.path.join(args.ppds, name)], check=False)
            check(p.returncode == 0, name + " fails cupstestppd:\n" + p.stdout.decode())
        # 576 dots at 80 mm and 203 dpi, not 575: the width in points is made from dots.
        text = open(os.path.join(args.ppds, "tolvaric-80mm-203dpi.ppd")).read()
        check('*ImageableArea 80x200mm/80 mm roll, 200 mm: "0 0 204.30 566.93"' in text, "80 mm imageable area")
        check("*HWMargins: 0 0 0 0" in text, "the PPD keeps margins")
    else:
        print("note: no cupstestppd, PPDs not checked")
    # A user's own: the default image command chosen; an unknown printer refused.
    own = run([args.tool, "ppd", "--paper", "58mm", "--dpi", "180", "--frame", "column"]).stdout.decode()
    check("*DefaultFrame: Column" in own and "*Frame Graphics/" in own and '*TolvaricHeadDots: "360"' in own, "tolvaric ppd --frame column")
    p = run([args.tool, "ppd", "--paper", "100mm"], check=False)
    check(p.returncode == 2 and b"100mm" in p.stderr and not p.stdout, "tolvaric ppd of an unknown roll")

    # 1-bit pages keep every dot; a narrow, odd-width page is centred; the blank tail goes.
    cases = [
        ("1-bit full width", 576, 120, lambda x, y: y < 60 and (x + y) % 7 == 0, 0),
        ("1-bit odd narrow", 203, 90, lambda x, y: (x * y) % 11 == 0 and y < 41, (576 - 203) // 2),
        ("1-bit last row inked", 40, 30, lambda x, y: y == 29 or x == 0, (576 - 40) // 2),
    ]
    for name, width, height, dot, x0 in cases:
        path = f.stream([(width, height, 1, 3, 2, bit_rows(width, height, dot), [])])
        code, out, err = f.run(path)
        check(code == 0, name + ": exit %d: %s" % (code, err))
        commands = walk(out)
        expected = trimmed([[1 if x0 <= x < x0 + width and dot(x - x0, y) else 0 for x in range(head)]
                            for y in range(height)], margin)
        check(dots_of(commands) == expected, name + ": dots differ from the page's")
        check([k for k, _ in commands][-1] == "cut" and [k for k, _ in commands][0] == "init", name + ": init, cut")

    # 8-bit pages: dot for dot what the library's preparation makes of the same pixels.
    def photo(x, y):
        return max(0, min(255, 250 - x - (40 if (x // 16 + y // 16) % 2 else 0)))
    grey_cases = [
        ("8-bit Floyd-Steinberg", 301, 150, [], ["--dither", "floyd-steinberg"], 18),
        ("8-bit Atkinson gamma", 301, 150, ["i0=6", "r0=1.4"], ["--dither", "atkinson", "--gamma", "1.4"], 18),
        ("8-bit Bayer8 brightness", 576, 99, ["i0=4", "i1=1032"], ["--dither", "bayer8", "--brightness", "32"], 18),
        ("8-bit threshold 160", 255, 64, ["i0=1", "i2=160"], ["--dither", "threshold:160"], 18),
        ("8-bit black space", 130, 80, [], ["--dither", "floyd-steinberg"], 3),
    ]
    for name, width, height, fields, tool_args, space in grey_cases:
        pixels = grey_rows(width, height, lambda x, y: photo(x, y) if y < height * 2 // 3 else 255)
        page = pixels if space != 3 else bytes(255 - v for v in pixels)
        path = f.stream([(width, height, 8, space, 2, page, fields)])
        code, out, err = f.run(path)
        check(code == 0, name + ": exit %d: %s" % (code, err))
        png = os.path.join(work, "grey-%d.png" % f.count)
        image = Image.new("L", (width, height))
        image.putdata(list(pixels))
        image.save(png)
        bmp = os.path.join(work, "grey-%d.bmp" % f.count)
        run([args.tool, "prepare", png, "-o", bmp, "--paper", "%ddots" % head] + tool_args)
        expected = trimmed([row[:head] for row in read_bmp_dots(bmp)], margin)
        got = dots_of(walk(out))
        check(got == expected, name + ": %d rows, %d expected, or their dots differ" % (len(got), len(expected)))

    # An empty page feeds its margin and is cut; a column job draws the same dots as the raster one.
    code, out, err = f.run(f.stream([(576, 200, 8, 18, 2, bytes([255]) * 576 * 200, [])]))
    commands = walk(out)
    check(code == 0 and dots_of(commands) == [[0] * head] * margin and commands[-1][0] == "cut", "empty page: " + err)
    dot = lambda x, y: y < 50 and (x // 3 + y // 5) % 3 == 0
    raster_job = f.run(f.stream([(500, 80, 1, 3, 2, bit_rows(500, 80, dot), [])]))[1]
    code, column_job, err = f.run(f.stream([(500, 80, 1, 3, 2, bit_rows(500, 80, dot), ["i3=2"])]))
    check(code == 0 and any(k == "column" for k, _ in walk(column_job)), "column job: " + err)
    raster_dots = render(args.tool, raster_job, head, work, "raster-job")[0]
    column_dots = render(args.tool, column_job, head, work, "column-job")[0]
    check(ink_box(column_dots) == ink_box(raster_dots) and
          [r for r in column_dots if 1 in r] == [r for r in raster_dots if 1 in r], "column job's dots differ")
    code, graphics_job, err = f.run(f.stream([(500, 80, 1, 3, 2, bit_rows(500, 80, dot), ["i3=3"])]))
    commands = walk(graphics_job)
    check(code == 0 and any(k == "store" for k, _ in commands) and dots_of(commands) == dots_of(walk(raster_job)),
          "graphics job's dots differ: " + err)
    check(render(args.tool, graphics_job, head, work, "graphics-job")[0] == raster_dots, "graphics job renders apart")

    # Bands fit the buffer; cuts as CutMedia says; copies whole and each cut.
    two = [(576, 300, 8, 18, cut, grey_rows(576, 300, photo), ["i4=1024"]) for cut in (4, 4)]
    code, out, err = f.run(f.stream(two))
    commands = walk(out)
    check(code == 0 and all(8 + v[0] * v[1] <= 1024 for k, v in commands if k == "raster"), "bands past 1024 bytes")
    check([k for k, _ in commands].count("cut") == 2 and pages_of(commands)[0][2], "CutMedia page: " + err)
    code, out, _ = f.run(f.stream([(576, 40, 8, 18, 0, grey_rows(576, 40, photo), [])]))
    check(code == 0 and "cut" not in [k for k, _ in walk(out)], "CutMedia none still cuts")
    one = f.stream([(576, 40, 8, 18, 2, grey_rows(576, 40, photo), [])])
    single = walk(f.run(one)[1])
    code, out, err = f.run(one, copies=3)
    commands = walk(out)
    check(code == 0 and [k for k, _ in commands].count("cut") == 3 and
          dots_of(commands) == dots_of(single) * 3 and "PAGE: 1 1" in err, "3 copies: " + err)

    # Unknown values: the default used and a warning logged.
    code, out, err = f.run(one, options="Dither=Sparkly Gamma=1.4 CutMedia=Job")
    check(code == 0 and out == f.run(one)[1], "an unknown Dither value changed the job")
    check("WARNING: unknown value Sparkly for option Dither: using the default FloydSteinberg" in err,
          "no warning for Dither=Sparkly: " + err)
    check("Gamma" not in err, "a known value warned: " + err)
    code, out, err = f.run(f.stream([(576, 40, 8, 18, 2, grey_rows(576, 40, photo), ["i0=99", "r0=55"])]))
    check(code == 0 and out == f.run(one)[1] and "WARNING: unknown Dither value 99" in err and
          "WARNING: unknown Gamma value 55" in err, "out-of-range header values: " + err)

    # Bad input: refused with the reason, exit 1, and nothing of the refused page sent.
    garbage = os.path.join(work, "not-raster.txt")
    with open(garbage, "wb") as g:
        g.write(b"%!PS-Adobe-3.0\nthis is not a raster stream\n" * 20)
    bad = [
        ("not raster", garbage, "not a CUPS raster stream"),
        ("too large", f.stream([(576, 200000, 8, 18, 2, None, [])]), "more than the 100000000"),
        ("colour", f.stream([(100, 10, 8, 1, 2, bytes(3000), ["bpl=300"])]), "not printed"),
    ]
    # A raster page header checked by the reader itself may be refused before ours: either way no job.
    for name, path, reason in bad:
        code, out, err = f.run(path)
        check(code == 1 and out == b"", name + ": exit %d, %d bytes out" % (code, len(out)))
        check("ERROR:" in err and (reason in err or name == "colour"), name + ": no reason logged: " + err)
    page = grey_rows(576, 100, photo)
    whole = f.stream([(576, 100, 8, 18, 2, page, []), (576, 100, 8, 18, 2, page, [])])
    size = os.path.getsize(whole)
    code, out, err = f.run(f.stream([(576, 100, 8, 18, 2, page, []), (576, 100, 8, 18, 2, page, [])],
                                    truncate=size - 1000))
    first = walk(f.run(f.stream([(576, 100, 8, 18, 2, page, [])]))[1])
    check(code == 1 and "ends at row" in err, "truncated stream: exit %d: %s" % (code, err))
    check(walk(out) == first[:-1], "truncated stream: the first page alone (without the job's cut) must go out")

    # A cancelled job stops between two bands.
    big = f.stream([(576, 4000, 8, 18, 2, grey_rows(576, 4000, photo), ["i4=1024"])])
    env = dict(os.environ, PPD=f.ppd)
    proc = subprocess.Popen([args.filter, "1", "u", "t", "1", "", big], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, env=env, bufsize=0)
    start = b""
    while len(start) < 2000:
        start += proc.stdout.read(2000 - len(start))
    proc.send_signal(signal.SIGTERM)
    rest, err = proc.communicate(timeout=WAIT)
    commands = walk(start + rest)  # whole commands only
    rows = sum(v[1] for k, v in commands if k == "raster")
    check(proc.returncode == 0 and "cancelled" in err.decode() and 0 < rows < 4000 and
          commands[-1][0] == "raster", "cancel: exit %d, %d rows: %s" % (proc.returncode, rows, err.decode()))


# ---------------------------------------------------------------- through a daemon
def papers(args):
    for (paper, dpi), head in sorted(HEADS.items()):
        yield paper, dpi, head, os.path.join(args.ppds, "tolvaric-%s-%ddpi.ppd" % (paper, dpi))


def points(head, dpi):
    return int(head * 7200 / dpi + 0.999999) / 100.0


def check_receipt(args, dots, head, dpi, name):
    """The logo and the text where the PDF put them."""
    scale = dpi / 72.0
    left, top, right, bottom = (round(v * scale) for v in (60, 20, 108, 68))
    box = ink_box(dots, (0, round(80 * scale)))
    check(box is not None and all(abs(a - b) <= 2 for a, b in zip(box, (left, top, right - 1, bottom - 1))),
          name + ": the logo at %s, expected about %s" % (box, (left, top, right - 1, bottom - 1)))
    text = ink_box(dots, (round(80 * scale), len(dots)))
    check(text is not None and abs(text[0] - round(10 * scale)) <= 3 and text[3] < round(150 * scale),
          name + ": the text at %s" % (text,))


def test_daemon(args):
    work = args.work
    listener = Listener()
    daemon = None
    try:
        daemon = Cupsd(os.path.join(work, "cups"), args.filter)
        env = daemon.env
        device = "socket://127.0.0.1:%d/?snmp=false" % listener.port
        timings = []
        for paper, dpi, head, ppd in papers(args):
            queue = "tv-%s-%d" % (paper, dpi)
            daemon.add_queue(queue, ppd, device)
            pdf = os.path.join(work, "receipt-%s.pdf" % queue)
            receipt_pdf(pdf, points(head, dpi), 100 * 72 / 25.4)
            began = time.monotonic()
            job = lp(env, ["-d", queue, "-o", "media=%sx100mm" % paper[:-2], pdf])
            data, last = listener.take()[0]
            timings.append(("pdf " + queue, last - began))
            check("completed" in daemon.wait_job(job), queue + ": the job did not complete")
            dots = check_job(args.tool, data, head, dpi, work, "receipt-" + queue, cuts=1)
            check_receipt(args, dots, head, dpi, queue)

        queue, head, dpi = "tv-80mm-203", 576, 203
        photo = os.path.join(work, "photo.png")
        photo_png(photo)
        began = time.monotonic()
        lp(env, ["-d", queue, "-o", "orientation-requested=3", "-o", "ppi=203", photo])
        data, last = listener.take()[0]
        timings.append(("png", last - began))
        # The image route sizes the page to the picture: no blank rows to keep.
        dots = check_job(args.tool, data, head, dpi, work, "photo", cuts=1, page_ends_at_ink=True)
        box = ink_box(dots)
        check(box is not None and abs(box[0] - (576 - 320) // 2) <= 3 and abs(box[2] - (576 + 320) // 2 + 1) <= 3,
              "photo: not centred: %s" % (box,))
        light = sum(sum(r[box[0]:box[0] + 40]) for r in dots)
        dark = sum(sum(r[box[2] - 40:box[2]]) for r in dots)
        check(light * 2 < dark, "photo: its light side has %d dots, the dark %d" % (light, dark))

        text = os.path.join(work, "note.txt")
        with open(text, "w") as t:
            t.write("Receipt 42\nTea   1.80\nTotal 1.80\n")
        began = time.monotonic()
        lp(env, ["-d", queue, text])
        data, last = listener.take()[0]
        timings.append(("text", last - began))
        dots = check_job(args.tool, data, head, dpi, work, "text", cuts=1)
        box = ink_box(dots)
        check(box is not None and box[0] < head // 4 and box[3] < len(dots), "text: ink at %s" % (box,))

        # Options through lp: a cut after each page, none, copies; an unknown value.
        pdf = os.path.join(work, "receipt-%s.pdf" % queue)
        lp(env, ["-d", queue, "-o", "media=80x100mm", "-o", "CutMedia=None", pdf])
        check_job(args.tool, listener.take()[0][0], head, dpi, work, "cut-none", cuts=0)
        lp(env, ["-d", queue, "-o", "media=80x100mm", "-o", "Frame=Graphics", pdf])
        dots = check_job(args.tool, listener.take()[0][0], head, dpi, work, "graphics", cuts=1)
        check_receipt(args, dots, head, dpi, "graphics")
        lp(env, ["-d", queue, "-o", "media=80x100mm", "-n", "2", pdf])
        check_job(args.tool, listener.take()[0][0], head, dpi, work, "copies", cuts=2, copies=2)
        two_pages = os.path.join(work, "two.txt")
        with open(two_pages, "w") as t:
            t.write("page one\n\fpage two\n")
        lp(env, ["-d", queue, "-o", "CutMedia=Page", two_pages])
        check_job(args.tool, listener.take()[0][0], head, dpi, work, "cut-page", cuts=2)
        job = lp(env, ["-d", queue, "-o", "media=80x100mm", "-o", "Dither=Sparkly", pdf])
        check_job(args.tool, listener.take()[0][0], head, dpi, work, "unknown-value", cuts=1)
        daemon.wait_job(job)
        check("unknown value Sparkly for option Dither" in daemon.error_log(), "no warning in the CUPS log")

        # A page past the library's bounds: the job fails with the reason, nothing reaches the printer.
        run(["lpadmin", "-p", queue, "-o", "printer-error-policy=abort-job"], env=env)
        huge = os.path.join(work, "huge.ras")
        run([args.make_raster, huge, "576,200000,8,18,2,-"])
        job = lp(env, ["-d", queue, "-o", "document-format=application/vnd.cups-raster", huge])
        end = daemon.wait_job(job)
        check("completed" not in end, "the refused job is reported as " + end)
        check("more than the 100000000 the picture library takes" in daemon.error_log(), "no reason in the CUPS log")
        time.sleep(0.3)
        with listener.lock:
            check(not listener.jobs, "the refused job sent %d bytes" % sum(len(j[0]) for j in listener.jobs))
        for what, seconds in timings:
            print("lp to the last byte at the listener: %-22s %.3f s" % (what, seconds))
    finally:
        if daemon:
            daemon.stop()
        listener.stop()


def test_server(args):
    work = args.work
    listener = Listener()
    direct = server = None
    try:
        device = "socket://127.0.0.1:%d/?snmp=false" % listener.port
        ppd = os.path.join(args.ppds, "tolvaric-80mm-203dpi.ppd")
        direct = Cupsd(os.path.join(work, "direct"), args.filter)
        direct.add_queue("receipt", ppd, device)
        server = Cupsd(os.path.join(work, "server"), args.filter, shared=True)
        server.add_queue("receipt", ppd, device)
        run(["lpadmin", "-p", "receipt", "-o", "printer-is-shared=true"], env=server.env)
        pdf = os.path.join(work, "receipt.pdf")
        receipt_pdf(pdf, points(576, 203), 100 * 72 / 25.4)
        lp(direct.env, ["-d", "receipt", "-o", "media=80x100mm", pdf])
        local = listener.take()[0][0]
        client = {k: v for k, v in os.environ.items() if k not in ("CUPS_SERVER", "PRINTER", "LPDEST")}
        began = time.monotonic()
        lp(client, ["-h", "127.0.0.1:%d" % server.port, "-d", "receipt", "-o", "media=80x100mm", pdf])
        shared, last = listener.take()[0]
        print("lp through the print server to the last byte at the listener: %.3f s" % (last - began))
        check(shared == local, "the job through the server differs from the direct one (%d and %d bytes)"
              % (len(shared), len(local)))
        dots = check_job(args.tool, shared, 576, 203, work, "through-server", cuts=1)
        check_receipt(args, dots, 576, 203, "through-server")
    finally:
        for d in (server, direct):
            if d:
                d.stop()
        listener.stop()


def test_installed(args):
    """The package's filter and PPDs where CUPS finds them: lpinfo -m lists
    the models, and a queue made from one prints the receipt."""
    work = args.work
    listener = Listener()
    daemon = None
    try:
        daemon = Cupsd(os.path.join(work, "cups"), None)
        models = run(["lpinfo", "-m"], env=daemon.env).stdout.decode()
        for paper, dpi, _, _ in papers(args):
            model = "tolvaric/tolvaric-%s-%ddpi.ppd" % (paper, dpi)
            check(model in models, "lpinfo -m does not list " + model)
        run(["lpadmin", "-p", "receipt", "-E", "-v", "socket://127.0.0.1:%d/?snmp=false" % listener.port, "-m",
             "tolvaric/tolvaric-80mm-203dpi.ppd"], env=daemon.env)
        pdf = os.path.join(work, "receipt.pdf")
        receipt_pdf(pdf, points(576, 203), 100 * 72 / 25.4)
        lp(daemon.env, ["-d", "receipt", "-o", "media=80x100mm", pdf])
        dots = check_job(args.tool, listener.take()[0][0], 576, 203, work, "installed", cuts=1)
        check_receipt(args, dots, 576, 203, "installed")
    finally:
        if daemon:
            daemon.stop()
        listener.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("part", choices=["filter", "daemon", "server", "installed"])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--work", required=True)
    for name in ("--filter", "--make-raster", "--ppds"):
        parser.add_argument(name, default="")
    args = parser.parse_args()
    # A time-out's SIGTERM unwinds the test, so every daemon is stopped.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    for name in ("tool", "filter", "make_raster", "ppds", "work"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    if args.part != "filter":
        for program in ("cupsd", "lp", "lpadmin", "lpstat"):
            if not shutil.which(program) and not os.path.exists("/usr/sbin/" + program):
                skip(program + " is not installed (the cups package)")
        if os.geteuid() != 0:
            skip("a private cupsd runs as root")
        os.environ["PATH"] += ":/usr/sbin"
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    # The daemons' filters run as lp: they must reach the work folder.
    os.chmod(args.work, 0o755)
    {"filter": test_filter, "daemon": test_daemon, "server": test_server, "installed": test_installed}[args.part](args)
    if failures:
        print("%d checks failed" % len(failures))
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    main()
