"""The Python package against the tolvaric tool: the same bands for the
same image and arguments, and the errors with their codes."""
import os
import shutil
import subprocess

import pytest

import tolvaric

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testdata")
TOOL = os.environ.get("TOLVARIC_TOOL") or shutil.which("tolvaric")


def data(name):
    return os.path.join(DATA, name)


def tool_bands(*args):
    """The raw bands the tool writes for these arguments."""
    if not TOOL:
        pytest.skip("no tolvaric tool: set TOLVARIC_TOOL")
    return subprocess.run([TOOL, *args, "-o", "-"], check=True, stdout=subprocess.PIPE).stdout


@pytest.mark.parametrize("image, kwargs, args", [
    ("receipt-logo-1bit.bmp", {}, []),
    ("receipt-logo-4bit.bmp", {"rows": 32}, ["--rows", "32"]),
    ("receipt-logo-8bit.bmp", {"rows": 1}, ["--rows", "1"]),
    ("core-header-1bit.bmp", {"rows": 16}, ["--rows", "16"]),
    ("two-colour-8bit.bmp", {"color": (255, 0, 0)}, ["--color", "FF0000"]),
    ("two-colour-8bit.bmp", {"color": 0}, ["--color", "000000"]),
])
def test_raster_bands_are_the_tools(image, kwargs, args):
    bands = tolvaric.Bitmap.load(data(image)).raster(**kwargs)
    assert all(isinstance(band, bytes) for band in bands)
    assert b"".join(bands) == tool_bands("raster", data(image), *args)


@pytest.mark.parametrize("image, kwargs, args", [
    ("receipt-logo-1bit.bmp", {}, []),
    ("receipt-logo-4bit.bmp", {"bytes_per_column": 1}, ["--bytes-per-column", "1"]),
    ("receipt-logo-8bit.bmp", {"full_last_band": True}, ["--full-last-band"]),
    ("core-header-1bit.bmp", {"columns": 104}, ["--columns", "104"]),
    ("two-colour-8bit.bmp", {"color": tolvaric.rgb(255, 0, 0)}, ["--color", "ff0000"]),
])
def test_column_bands_are_the_tools(image, kwargs, args):
    bands = tolvaric.Bitmap.load(data(image)).column(**kwargs)
    assert b"".join(bands) == tool_bands("column", data(image), *args)


def test_bands_split_as_asked():
    bitmap = tolvaric.Bitmap.load(data("receipt-logo-1bit.bmp"))
    assert (bitmap.width, bitmap.height, bitmap.bit_count) == (576, 150, 1)
    bands = bitmap.raster(rows=24)
    assert [len(b) for b in bands] == [72 * 24] * 6 + [72 * 6]
    with open(data("expected/receipt-logo-1bit.raster.bin"), "rb") as f:
        assert b"".join(bands) == f.read()
    assert bitmap.raster(rows=24, color=(0, 0, 255)) == []  # a 1-bit image has no colour plane


def test_scaled_bands_are_the_tools():
    bitmap = tolvaric.Bitmap.load(data("receipt-logo-8bit.bmp"))
    bitmap.stretch(288, 75, smooth=True)
    assert (bitmap.width, bitmap.height) == (288, 75)
    assert b"".join(bitmap.raster()) == tool_bands("raster", data("receipt-logo-8bit.bmp"), "--stretch", "288x75",
                                                   "--smooth")


def test_bytes_round_trip():
    with open(data("core-header-1bit.bmp"), "rb") as f:
        file = f.read()
    bitmap = tolvaric.Bitmap.from_bytes(file)
    assert bitmap.to_bytes() == file
    assert tolvaric.Bitmap().to_bytes() == b""


def test_errors_carry_code_and_text(tmp_path):
    with pytest.raises(tolvaric.TolvaricError) as missing:
        tolvaric.Bitmap.load(tmp_path / "missing.bmp")
    assert missing.value.code == tolvaric.E_NOEXIST and missing.value.extended == 0
    assert missing.value.text.startswith("OPOS_E_NOEXIST (109)")

    with pytest.raises(tolvaric.TolvaricError) as refused:
        tolvaric.Bitmap.from_bytes(b"BM" + bytes(40))
    assert (refused.value.code, refused.value.extended) == (tolvaric.E_EXTENDED, tolvaric.EPTR_BADFORMAT)
    assert "OPOS_EPTR_BADFORMAT" in str(refused.value)

    bitmap = tolvaric.Bitmap.load(data("core-header-1bit.bmp"))
    with pytest.raises(tolvaric.TolvaricError) as rows:
        bitmap.raster(rows=0)
    assert rows.value.code == tolvaric.E_ILLEGAL
    with pytest.raises(tolvaric.TolvaricError):
        tolvaric.Bitmap().raster()


def test_non_ascii_file_name(tmp_path):
    path = tmp_path / "logo-\u00e6\u00f8\u00e5-\u65e5\u672c.bmp"
    shutil.copy(data("core-header-1bit.bmp"), path)
    assert tolvaric.Bitmap.load(path).width == tolvaric.Bitmap.load(data("core-header-1bit.bmp")).width


def test_helpers():
    assert tolvaric.encode(b"\x00\xaf\xff") == b"00:???"
    assert tolvaric.encode(b"\x00\x07\xff", tolvaric.BC_DECIMAL) == b"000007255"
    assert tolvaric.decode(b"  7 42255", tolvaric.BC_DECIMAL) == b"\x07\x2a\xff"
    assert tolvaric.decode(b"") == b""
    with pytest.raises(tolvaric.TolvaricError) as bad:
        tolvaric.decode(b"1A")
    assert bad.value.code == tolvaric.E_ILLEGAL
    assert tolvaric.parse_list(" 7, -8 ,9x") == [7, -8, 9]
    assert tolvaric.parse_list("") == [0]
    assert tolvaric.station_index(4) == 1 and tolvaric.station_code(0, 2) == 0x8003
    assert tolvaric.dots_to_map(1, 2, 203) == 8 and tolvaric.map_to_dots(-2000, 2, 203) == -281
    assert tolvaric.library_version().count(".") == 2


def test_font_pairs():
    font = tolvaric.Font()
    assert font.get() == ((1, 1, 1, 0, 1, 1), (1, 1, 1, 0, 1, 1))
    font.set((1, 2, 3, 4, 5, 6), (-1, -2, -3, -4, -5, -6))
    assert font.get() == ((1, 2, 3, 4, 5, 6), (-1, -2, -3, -4, -5, -6))


@pytest.mark.parametrize("image, kwargs, args", [
    ("receipt-logo-1bit.bmp", {"rows": 255, "max_band_bytes": 4096}, ["--rows", "255"]),
    ("receipt-logo-8bit.bmp", {"preset": tolvaric.FRAME_COLUMN, "max_band_bytes": 4096}, []),
    ("receipt-logo-4bit.bmp", {"preset": tolvaric.FRAME_COLUMN, "max_band_bytes": 1000, "single_density": True},
     ["--max-band-bytes", "1000", "--single-density"]),
    ("two-colour-8bit.bmp", {"color": (255, 0, 0), "max_band_bytes": 4096, "prefix": b"\x1b\x40",
                             "suffix": bytes.fromhex("1b6403 1d5601")},
     ["--color", "FF0000", "--job-prefix", "1B 40", "--job-suffix", "1B 64 03 1D 56 01"]),
])
def test_framed_jobs_are_the_tools(image, kwargs, args):
    job = tolvaric.Bitmap.load(data(image)).frame(**kwargs)
    command = "column" if kwargs.get("preset") == tolvaric.FRAME_COLUMN else "raster"
    assert job == tool_bands(command, data(image), "--frame", command, *args)


def test_two_ink_jobs_print_as_graphics():
    bitmap = tolvaric.Bitmap.load(data("two-colour-8bit.bmp"))
    job = bitmap.frame(preset=tolvaric.FRAME_GRAPHICS, ink=(255, 0, 0), max_band_bytes=4096, prefix=b"\x1b\x40",
                       suffix=bytes.fromhex("1b6403 1d5601"))
    with open(data("expected/two-colour-8bit.frame-graphics.bin"), "rb") as pinned:
        assert job == pinned.read()
    for preset in (tolvaric.FRAME_RASTER, tolvaric.FRAME_COLUMN):
        with pytest.raises(tolvaric.TolvaricError, match="graphics preset") as refused:
            bitmap.frame(preset=preset, ink=(255, 0, 0))
        assert refused.value.code == tolvaric.E_ILLEGAL


def test_frame_refusals_say_why():
    bitmap = tolvaric.Bitmap.load(data("receipt-logo-1bit.bmp"))
    with pytest.raises(tolvaric.TolvaricError) as refused:
        bitmap.frame(preset=tolvaric.FRAME_COLUMN, bytes_per_column=2)
    assert refused.value.code == tolvaric.E_ILLEGAL
    assert "1 or 3 bytes a column" in str(refused.value)
    with pytest.raises(tolvaric.TolvaricError, match="no room"):
        bitmap.frame(max_band_bytes=50)


def tool_prepared(tmp_path, picture, *args):
    """The BMP `tolvaric prepare` writes for this picture and these options."""
    if not TOOL:
        pytest.skip("no tolvaric tool: set TOLVARIC_TOOL")
    out = tmp_path / "tool.bmp"
    subprocess.run([TOOL, "prepare", picture, "-o", str(out), *args], check=True, stderr=subprocess.DEVNULL)
    return out.read_bytes()


def pillow():
    return pytest.importorskip("PIL.Image")


def as_path(name):
    return data(name)


def as_pathlike(name):
    import pathlib
    return pathlib.Path(data(name))


def as_bytes(name):
    with open(data(name), "rb") as f:
        return f.read()


def as_pillow(name):
    return pillow().open(data(name))


def as_buffer(name):
    # Any object with the buffer protocol and a shape, as a NumPy array is.
    image = pillow().open(data(name))
    channels = {"L": 1, "RGB": 3, "RGBA": 4}[image.mode]
    shape = (image.size[1], image.size[0], channels) if channels > 1 else (image.size[1], image.size[0])
    return memoryview(bytearray(image.tobytes())).cast("B", shape)


# Each kind of source gives the tool's BMP for the same picture and options.
@pytest.mark.parametrize("source", [as_path, as_pathlike, as_bytes, as_pillow, as_buffer])
@pytest.mark.parametrize("picture, kwargs, args", [
    ("pictures/rgb-8.png", {}, []),
    ("pictures/grey-8.png", {"paper": "58mm", "dither": "atkinson", "gamma": 1.4},
     ["--paper", "58mm", "--dither", "atkinson", "--gamma", "1.4"]),
    ("pictures/rgba-8.png", {"paper": "none", "dither": "threshold:100", "background": "FFCC00"},
     ["--paper", "none", "--dither", "threshold:100", "--background", "FFCC00"]),
    ("pictures/rgb-8.png", {"two_colour": (255, 0, 0), "width": 40, "align": "left"},
     ["--two-colour", "FF0000", "--width", "40", "--align", "left"]),
    # No 80 mm roll is known at 300 dpi: no paper, as the tool does.
    ("pictures/rgb-8.png", {"dpi": 300}, ["--dpi", "300"]),
])
def test_prepared_pictures_are_the_tools(tmp_path, source, picture, kwargs, args):
    bitmap = tolvaric.prepare(source(picture), **kwargs)
    assert bitmap.prepared == tool_prepared(tmp_path, data(picture), *args)
    assert bitmap.raster(rows=24)


def test_prepare_refusals_name_the_argument(tmp_path):
    picture = data("pictures/rgb-8.png")
    cases = [
        ({"gamma": 0}, ValueError, "gamma must be from 0.1 to 10"),
        ({"paper": "80"}, ValueError, "80mm or 80dots?"),
        ({"rotate": 45}, ValueError, "rotate must be 0, 90, 180 or 270"),
        ({"two_colour": "red"}, ValueError, "two_colour must be six hex digits"),
        ({"two_colour": "000000"}, ValueError, "two_colour must be a colour other than white and black"),
        ({"dither": "blue-noise"}, ValueError, "dither must be one of"),
        ({"pixel_cap": -1}, OverflowError, "pixel_cap"),
        ({"width": 2 ** 70}, OverflowError, "width"),
    ]
    for kwargs, kind, words in cases:
        with pytest.raises(kind, match=words.replace("?", r"\?")):
            tolvaric.prepare(picture, **kwargs)
    with pytest.raises(tolvaric.PictureError) as capped:
        tolvaric.prepare(picture, pixel_cap=90)
    assert "91 pixels, more than the pixel_cap 90" in str(capped.value) and capped.value.code == 4
    with pytest.raises(tolvaric.PictureError, match=r"not a picture \(PNG, JPEG, GIF or BMP\)"):
        tolvaric.prepare(b"shopping: milk, bread")
    with pytest.raises(TypeError):
        tolvaric.prepare(3.5)
    with pytest.raises(FileNotFoundError):
        tolvaric.prepare(tmp_path / "none.png")


def test_twenty_four_bits_say_prepare_first():
    bitmap = tolvaric.Bitmap.load(data("photo-scene-24bit.bmp"))
    for convert in (bitmap.raster, bitmap.column):
        with pytest.raises(tolvaric.TolvaricError, match="24-bit: prepare it first"):
            convert()
    assert tolvaric.prepare(data("photo-scene-24bit.bmp")).raster()


def test_integers_are_checked_before_they_reach_c():
    bitmap = tolvaric.Bitmap.load(data("receipt-logo-1bit.bmp"))
    cases = [
        (lambda: bitmap.raster(rows=2 ** 64 + 24), OverflowError, "rows"),
        (lambda: bitmap.raster(color=(256, 0, 0)), ValueError, "red"),
        (lambda: bitmap.raster(color=(0, -1, 0)), ValueError, "green"),
        (lambda: bitmap.raster(color=0x1000000), ValueError, "color"),
        (lambda: bitmap.column(bytes_per_column=2 ** 63), OverflowError, "bytes_per_column"),
        (lambda: bitmap.stretch(-2 ** 80, 10), OverflowError, "width"),
        (lambda: bitmap.frame(max_band_bytes=2 ** 64), OverflowError, "max_band_bytes"),
        (lambda: bitmap.raster(rows="24"), TypeError, "rows"),
        (lambda: tolvaric.dots_to_map(2 ** 64, 2, 203), OverflowError, "dots"),
        (lambda: tolvaric.Font().set((2 ** 64, 0, 0, 0, 0, 0), (0,) * 6), OverflowError, r"first\[0\]"),
        (lambda: tolvaric.Font().set((1, 2), (0,) * 6), ValueError, "six numbers"),
    ]
    for call, kind, name in cases:
        with pytest.raises(kind, match=name):
            call()


def test_paths_open_as_the_system_names_them(tmp_path):
    with pytest.raises(ValueError, match="null"):
        tolvaric.Bitmap.load(data("receipt-logo-1bit.bmp") + "\0.txt")
    with pytest.raises(ValueError, match="null"):
        tolvaric.prepare(data("pictures/rgb-8.png") + "\0.txt")
    if os.name != "nt":
        # Not UTF-8, as a file system may hold it.
        name = os.fsencode(str(tmp_path)) + b"/logo-\xff.bmp"
        shutil.copy(data("core-header-1bit.bmp"), name)
        assert tolvaric.Bitmap.load(name).width == tolvaric.Bitmap.load(data("core-header-1bit.bmp")).width


def test_every_handle_closes():
    with tolvaric.Font() as font:
        font.set((1,) * 6, (2,) * 6)
    with pytest.raises(ValueError, match="closed"):
        font.get()
    font.close()  # twice is fine
    with tolvaric.Bitmap.load(data("core-header-1bit.bmp")) as bitmap:
        assert bitmap.width
    with pytest.raises(ValueError, match="closed"):
        bitmap.raster()


# The picture's options, then the framing's; threads=True changes no byte.
@pytest.mark.parametrize("picture, options, framing, threads", [
    ("pictures/rgb-baseline.jpg", {"width": 40, "dither": "atkinson"}, {}, False),
    ("pictures/rgba-8.png", {"paper": 64, "align": "right"}, {"preset": tolvaric.FRAME_COLUMN, "max_band_bytes": 4096},
     False),
    ("photo-scene-24bit.bmp", {"two_colour": "FF0000", "rotate": 90},
     {"preset": tolvaric.FRAME_GRAPHICS, "prefix": b"\x1b\x40"}, True),
    ("photo-scene-24bit.bmp", {"two_colour": "FF0000"}, {"color": (255, 0, 0), "rows": 7}, False),
])
def test_picture_jobs_are_prepared_and_framed(picture, options, framing, threads):
    job = tolvaric.picture_job(data(picture), threads=threads, **framing, **options)
    # Two inks and no colour asked: both planes, the red one as the second ink.
    ink = (255, 0, 0) if "two_colour" in options and "color" not in framing else None
    assert job == tolvaric.prepare(data(picture), **options).frame(ink=ink, **framing)
    with open(data(picture), "rb") as f:
        assert tolvaric.picture_job(f.read(), **framing, **options) == job


def test_picture_job_refusals_say_why():
    with pytest.raises(tolvaric.PictureError) as refused:
        tolvaric.picture_job(b"not a picture")
    assert refused.value.code == 1
    with pytest.raises(tolvaric.PictureError, match="no room") as refused:
        tolvaric.picture_job(data("pictures/rgb-8.png"), max_band_bytes=8)
    assert refused.value.code == 8
