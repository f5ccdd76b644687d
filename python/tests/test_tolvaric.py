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


def test_frame_refusals_say_why():
    bitmap = tolvaric.Bitmap.load(data("receipt-logo-1bit.bmp"))
    with pytest.raises(tolvaric.TolvaricError) as refused:
        bitmap.frame(preset=tolvaric.FRAME_COLUMN, bytes_per_column=2)
    assert refused.value.code == tolvaric.E_ILLEGAL
    assert "1 or 3 bytes a column" in str(refused.value)
    with pytest.raises(tolvaric.TolvaricError, match="no room"):
        bitmap.frame(max_band_bytes=50)


@pytest.mark.parametrize("picture, kwargs, args", [
    ("pictures/rgb-baseline.jpg", {"width": 40, "dither": "atkinson"}, ["--width", "40", "--dither", "atkinson"]),
    ("pictures/rgba-8.png", {"paper_width": 64, "align": "right", "preset": tolvaric.FRAME_COLUMN,
                             "max_band_bytes": 4096},
     ["--paper", "64", "--align", "right"]),
    ("photo-scene-24bit.bmp", {"ink": (255, 0, 0), "rotate": 90, "max_band_bytes": 4096, "prefix": b"\x1b\x40"},
     ["--two-colour", "FF0000", "--rotate", "90", "--job-prefix", "1B 40"]),
])
def test_picture_jobs_are_the_tools(picture, kwargs, args):
    job = tolvaric.picture_job(data(picture), **kwargs)
    command = "column" if kwargs.get("preset") == tolvaric.FRAME_COLUMN else "raster"
    assert job == tool_bands(command, data(picture), "--frame", command, *args)
    with open(data(picture), "rb") as f:
        assert tolvaric.picture_job(f.read(), **kwargs) == job


def test_picture_job_refusals_say_why():
    with pytest.raises(tolvaric.PictureError) as refused:
        tolvaric.picture_job(b"not a picture")
    assert refused.value.code == 1
    with pytest.raises(tolvaric.PictureError, match="no room") as refused:
        tolvaric.picture_job(data("pictures/rgb-8.png"), max_band_bytes=8)
    assert refused.value.code == 8 and refused.value.reason == 9
