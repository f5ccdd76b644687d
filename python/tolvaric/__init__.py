"""BMP images into printer bit-image bands, and the helpers of printer
service code, through the Tolvaric C library (ctypes, no build step).

The library is found through the environment variable TOLVARIC_LIBRARY (a
path to libtolvaric.so or tolvaric.dll); on Windows then in the package's
bin/x86 or bin/x64 folder, for the interpreter's own width; or else where the
system finds shared libraries. A Windows DLL of the other width is refused
with an error that names both. Failures raise TolvaricError with the OPOS
result code.

Any picture (PNG, JPEG, GIF, BMP, a Pillow image, pixels in a buffer) is
made ready to print by prepare(), through the picture library, found
through TOLVARIC_IMAGE_LIBRARY, beside TOLVARIC_LIBRARY, on Windows in the
package's bin/x86 or bin/x64, or where the system finds shared libraries.
"""
from __future__ import annotations

import contextlib
import ctypes
import ctypes.util
import os
import struct
import sys
from typing import Any, Callable, Iterator, List, Optional, Sequence, Tuple, TypeVar, Union

__all__ = [
    "Bitmap", "FRAME_COLUMN", "FRAME_GRAPHICS", "FRAME_RASTER", "Font", "PictureError", "TolvaricError", "decode", "dots_to_map", "encode",
    "library_version", "map_to_dots", "parse_list", "picture_job", "prepare", "result_text", "rgb", "station_code", "station_index",
]

Color = Union[None, int, Tuple[int, int, int]]
PathLike = Union[str, bytes, "os.PathLike[Any]"]

SUCCESS = 0
E_ILLEGAL = 106
E_NOEXIST = 109
E_FAILURE = 111
E_EXTENDED = 114
EPTR_BADFORMAT = 207

BC_NONE, BC_NIBBLE, BC_DECIMAL = 0, 1, 2

FRAME_RASTER, FRAME_COLUMN, FRAME_GRAPHICS = 0, 1, 2

_lib = None
_image_lib = None

_LONG_BITS = 8 * ctypes.sizeof(ctypes.c_long)
_INT_BITS = 8 * ctypes.sizeof(ctypes.c_int)


def _whole(name: str, value: Any, low: Optional[int] = None, high: Optional[int] = None, bits: int = _LONG_BITS,
           unsigned: bool = False) -> int:
    """`value` as a C integer of `bits` bits, checked before ctypes would
    wrap it: TypeError for no integer, OverflowError past the C type,
    ValueError outside [low, high]; each names the argument."""
    if isinstance(value, bool) or not hasattr(value, "__index__"):
        raise TypeError("%s must be an integer, not %s" % (name, type(value).__name__))
    value = value.__index__()
    least, most = (0, 2 ** bits - 1) if unsigned else (-2 ** (bits - 1), 2 ** (bits - 1) - 1)
    if not least <= value <= most:
        raise OverflowError("%s is %d, outside the %d-bit range %d to %d" % (name, value, bits, least, most))
    if (low is not None and value < low) or (high is not None and value > high):
        raise ValueError("%s must be from %s to %s, not %d" % (name, low, high, value))
    return value


def _path_bytes(path: PathLike) -> bytes:
    """A path as the C entries open it: the system's own bytes (os.fsencode)
    on POSIX, so that every file that exists opens; UTF-8 on Windows. A NUL
    is refused as open() refuses it."""
    if os.name == "nt":
        name = os.fsdecode(path).encode("utf-8", "surrogatepass")
    else:
        name = os.fsencode(path)
    if b"\0" in name:
        raise ValueError("embedded null byte in path %r" % (path,))
    return name


# A Windows DLL's machine field, by the folder name of its architecture.
_PE_MACHINES = {0x014C: "x86", 0x8664: "x64", 0xAA64: "arm64"}


def _dll_architecture(path: str) -> Optional[str]:
    """The architecture a Windows DLL is built for ("x86", "x64", ...), or
    None when the file is not one."""
    try:
        with open(path, "rb") as f:
            head = f.read(0x40)
            if len(head) < 0x40 or head[:2] != b"MZ":
                return None
            f.seek(struct.unpack_from("<I", head, 0x3C)[0])
            pe = f.read(6)
    except OSError:
        return None
    if len(pe) < 6 or pe[:4] != b"PE\0\0":
        return None
    machine = struct.unpack_from("<H", pe, 4)[0]
    return _PE_MACHINES.get(machine, "machine 0x%04X" % machine)


def _find_library(name: str, variable: str, path: Optional[str] = None, where: Optional[str] = None,
                  platform: Optional[str] = None, bits: Optional[int] = None, package_dir: Optional[str] = None,
                  find_library: Any = None) -> str:
    """The path of the library `name` to load, `path` when the caller has
    one (from `where`). On Windows: that path, else bin/x86 or bin/x64 beside
    this file for the interpreter's width, else the system's search; a DLL
    of another width raises OSError naming both widths."""
    platform = sys.platform if platform is None else platform
    bits = struct.calcsize("P") * 8 if bits is None else bits
    package_dir = os.path.dirname(os.path.abspath(__file__)) if package_dir is None else package_dir
    find_library = ctypes.util.find_library if find_library is None else find_library
    where = where or variable
    if platform != "win32":
        path = path or find_library(name)
        if not path:
            what = "picture library" if name == "tolvaric_image" else "library"
            raise OSError("the tolvaric %s was not found: set %s to its path" % (what, variable))
        return path

    wanted = "x64" if bits == 64 else "x86"
    dll = name + ".dll"
    if not path:
        bundled = os.path.join(package_dir, "bin", wanted, dll)
        if os.path.isfile(bundled):
            path, where = bundled, "the package"
    if not path:
        other = os.path.join(package_dir, "bin", "x86" if wanted == "x64" else "x64", dll)
        path, where = find_library(name), "the system's search"
        if not path and os.path.isfile(other):
            path, where = other, "the package"
    if not path:
        raise OSError("the %d-bit %s (%s) was not found: put it in %s or set %s to its path"
                      % (bits, dll, wanted, os.path.join(package_dir, "bin", wanted), variable))
    found = _dll_architecture(path)
    if found != wanted:
        raise OSError("%s (from %s) is %s, but this Python is %d-bit and needs the %s %s"
                      % (path, where, "built for " + found if found else "not a Windows DLL", bits, wanted, dll))
    return path


def _declare(lib: Any, signatures: Any) -> None:
    """Gives each entry of `lib` its result and argument types, by name."""
    for name, (restype, argtypes) in signatures.items():
        function = getattr(lib, name)
        function.restype = restype
        function.argtypes = argtypes


def _library():
    global _lib
    if _lib is not None:
        return _lib
    lib = ctypes.CDLL(_find_library("tolvaric", "TOLVARIC_LIBRARY", os.environ.get("TOLVARIC_LIBRARY")))  # every entry is cdecl, on Windows too
    handle, size, long_, int_ = ctypes.c_void_p, ctypes.c_size_t, ctypes.c_long, ctypes.c_int
    p_long, p_size = ctypes.POINTER(ctypes.c_long), ctypes.POINTER(ctypes.c_size_t)
    signatures = {
        "tolvaric_result_text": (ctypes.c_char_p, [long_]),
        "tolvaric_version": (ctypes.c_char_p, []),
        "tolvaric_bitmap_new": (handle, []),
        "tolvaric_bitmap_free": (None, [handle]),
        "tolvaric_bitmap_load_file": (long_, [handle, ctypes.c_char_p, p_long]),
        "tolvaric_bitmap_load_memory": (long_, [handle, ctypes.c_char_p, size, p_long]),
        "tolvaric_bitmap_width": (long_, [handle]),
        "tolvaric_bitmap_height": (long_, [handle]),
        "tolvaric_bitmap_bit_count": (long_, [handle]),
        "tolvaric_bitmap_save": (size, [handle, ctypes.c_void_p, size]),
        "tolvaric_bitmap_stretch": (long_, [handle, long_, long_, int_]),
        "tolvaric_bitmap_raster": (long_, [handle, long_, long_, handle]),
        "tolvaric_bitmap_column": (long_, [handle, long_, long_, int_, long_, handle]),
        "tolvaric_bands_new": (handle, []),
        "tolvaric_bands_free": (None, [handle]),
        "tolvaric_bands_count": (size, [handle]),
        "tolvaric_bands_at": (ctypes.c_void_p, [handle, size, p_size]),
        "tolvaric_binary_encode": (size, [long_, ctypes.c_char_p, size, ctypes.c_void_p, size, p_long]),
        "tolvaric_binary_decode": (size, [long_, ctypes.c_char_p, size, ctypes.c_void_p, size, p_long]),
        "tolvaric_station_index": (long_, [long_]),
        "tolvaric_station_code": (long_, [long_, long_]),
        "tolvaric_dots_to_map": (long_, [long_, long_, long_]),
        "tolvaric_map_to_dots": (long_, [long_, long_, long_]),
        "tolvaric_parse_list": (size, [ctypes.c_char_p, size, ctypes.c_void_p, size, p_long]),
        "tolvaric_font_new": (handle, []),
        "tolvaric_font_free": (None, [handle]),
        "tolvaric_font_set": (long_, [handle, ctypes.c_void_p, ctypes.c_void_p]),
        "tolvaric_font_get": (long_, [handle, ctypes.c_void_p, ctypes.c_void_p]),
        "tolvaric_frame_defaults": (None, [ctypes.c_void_p]),
        "tolvaric_frame_job": (size, [handle, ctypes.c_void_p, ctypes.c_void_p, size, p_long, p_long]),
        "tolvaric_frame_job_inks": (size, [handle, ctypes.c_void_p, long_, ctypes.c_void_p, size, p_long, p_long]),
        "tolvaric_frame_reason_text": (ctypes.c_char_p, [long_]),
    }
    _declare(lib, signatures)
    _lib = lib
    return lib


def result_text(code: int) -> str:
    """The name and meaning of a result or extended code."""
    return _library().tolvaric_result_text(_whole("code", code)).decode("utf-8")


def library_version() -> str:
    return _library().tolvaric_version().decode("utf-8")


class TolvaricError(Exception):
    """A result other than success: .code, .extended (0 unless the code is
    E_EXTENDED) and .text."""

    def __init__(self, code: int, extended: int = 0, what: Optional[str] = None) -> None:
        self.code = code
        self.extended = extended
        self.text = result_text(code)
        message = self.text
        if extended:
            message += "; " + result_text(extended)
        if what:
            message = "%s: %s" % (what, message)
        super().__init__(message)


def _check(code, extended=0, what=None):
    if code != SUCCESS:
        raise TolvaricError(code, extended, what)


def rgb(red: int, green: int, blue: int) -> int:
    """The colour value of a palette entry, as the conversions take it."""
    parts = [_whole(n, v, 0, 255) for n, v in (("red", red), ("green", green), ("blue", blue))]
    return parts[0] | parts[1] << 8 | parts[2] << 16


def _color(color: Color, name: str = "color") -> int:
    if color is None:
        return -1
    if isinstance(color, tuple):
        if len(color) != 3:
            raise ValueError("%s must be (red, green, blue), not %r" % (name, color))
        return rgb(*color)
    return _whole(name, color, 0, 0xFFFFFF)


_Self = TypeVar("_Self", bound="_Owned")


class _Owned:
    """A holder of library handles, closed by close(), on leaving a with
    block and on collection."""

    _closed = "closed"  # what _live() says of a closed holder

    def close(self) -> None:
        raise NotImplementedError

    def __enter__(self: _Self) -> _Self:
        return self

    def __exit__(self, *_: Any) -> None:
        self.close()

    def __del__(self) -> None:
        self.close()

    def _live(self) -> Any:
        if not getattr(self, "_handle", None):
            raise ValueError(self._closed)
        return self._handle


def _sized_bytes(call: Callable[[Any, int], int]) -> bytes:
    """Runs a size-query entry twice: for the size, then into a buffer."""
    size = call(None, 0)
    buffer = ctypes.create_string_buffer(max(size, 1))
    call(buffer, size)
    return buffer.raw[:size]


class Bitmap(_Owned):
    """One BMP image. Used by one thread at a time; different bitmaps on
    different threads need no lock."""

    _closed = "the bitmap is closed"
    prepared: bytes = b""  # from prepare(): the prepared BMP file bytes
    note: str = ""         # from prepare(): what the picture library chose (the auto dots), or ""

    def __init__(self) -> None:
        lib = _library()
        self._lib = lib
        self._handle = lib.tolvaric_bitmap_new()
        self._bands = lib.tolvaric_bands_new()  # reused by every conversion of this bitmap
        if not self._handle or not self._bands:
            self.close()
            raise MemoryError("no memory for a bitmap")

    @classmethod
    def load(cls, path: PathLike) -> "Bitmap":
        """The image of a BMP file (str, bytes or os.PathLike). Any other
        picture: tolvaric.prepare(path)."""
        name = _path_bytes(path)
        bitmap = cls()
        extended = ctypes.c_long(0)
        code = bitmap._lib.tolvaric_bitmap_load_file(bitmap._handle, name, ctypes.byref(extended))
        _check(code, extended.value, os.fsdecode(path))
        return bitmap

    @classmethod
    def from_bytes(cls, data: bytes) -> "Bitmap":
        """The image of the bytes of a BMP file."""
        bitmap = cls()
        data = bytes(data)
        extended = ctypes.c_long(0)
        code = bitmap._lib.tolvaric_bitmap_load_memory(bitmap._handle, data, len(data), ctypes.byref(extended))
        _check(code, extended.value)
        return bitmap

    def close(self) -> None:
        if getattr(self, "_handle", None):
            self._lib.tolvaric_bitmap_free(self._handle)
            self._handle = None
        if getattr(self, "_bands", None):
            self._lib.tolvaric_bands_free(self._bands)
            self._bands = None

    @property
    def width(self) -> int:
        return self._lib.tolvaric_bitmap_width(self._live())

    @property
    def height(self) -> int:
        """Negative for an image stored top row first."""
        return self._lib.tolvaric_bitmap_height(self._live())

    @property
    def bit_count(self) -> int:
        return self._lib.tolvaric_bitmap_bit_count(self._live())

    def to_bytes(self) -> bytes:
        """The held image as BMP file bytes (empty when none is held)."""
        handle = self._live()
        return _sized_bytes(lambda out, n: self._lib.tolvaric_bitmap_save(handle, out, n))

    def stretch(self, width: int, height: int, smooth: bool = False) -> None:
        """Scales the image to width x height pixels, averaging when smooth."""
        _check(self._lib.tolvaric_bitmap_stretch(self._live(), _whole("width", width), _whole("height", height),
                                                 1 if smooth else 0))

    def raster(self, rows: int = 24, color: Color = None) -> List[bytes]:
        """Raster bands of `rows` rows, (width + 7) // 8 bytes a row, bit 7
        the leftmost dot. color None: every dark dot; (r, g, b) or a colour
        value (rgb()): the dots of that palette colour."""
        _check(self._lib.tolvaric_bitmap_raster(self._live(), _whole("rows", rows), _color(color), self._bands))
        return self._band_list()

    def column(self, bytes_per_column: int = 3, columns: int = 0, full_last_band: bool = False,
               color: Color = None) -> List[bytes]:
        """Column bands of 8 x bytes_per_column rows, laid out column by
        column; columns 0 means the width."""
        code = self._lib.tolvaric_bitmap_column(self._live(), _whole("bytes_per_column", bytes_per_column),
                                                _whole("columns", columns), 1 if full_last_band else 0,
                                                _color(color), self._bands)
        _check(code)
        return self._band_list()

    def frame(self, preset: int = FRAME_RASTER, rows: int = 24, bytes_per_column: int = 3, columns: int = 0,
              single_density: bool = False, color: Color = None, max_band_bytes: int = 0, prefix: bytes = b"",
              suffix: bytes = b"", ink: Color = None) -> bytes:
        """A whole print job (bytes): each band behind a header whose size
        fields come from that band, by the raster, column or graphics preset
        (their bytes are in tolvaric.h); bands that fit max_band_bytes with
        their header (0: no limit); prefix and suffix bytes before and after.
        ink (a palette colour) makes a two-ink job: its plane prints in the
        second ink, on the same paper as the black one, with FRAME_GRAPHICS
        only; the other presets refuse it.
        TolvaricError(E_ILLEGAL) says why a job cannot be made."""
        options = _frame_options(preset, rows, bytes_per_column, columns, single_density, color, max_band_bytes,
                                 prefix, suffix)
        handle, ink_color = self._live(), _color(ink)
        reason = ctypes.c_long(0)

        def job(out, n, result):
            return self._lib.tolvaric_frame_job_inks(handle, ctypes.byref(options), ink_color, out, n, result,
                                                     ctypes.byref(reason))

        result = ctypes.c_long(0)
        size = job(None, 0, ctypes.byref(result))
        if result.value != SUCCESS:
            raise TolvaricError(result.value, what=self._lib.tolvaric_frame_reason_text(reason.value).decode("utf-8"))
        buffer = ctypes.create_string_buffer(max(size, 1))
        job(buffer, size, ctypes.byref(result))
        _check(result.value)
        return buffer.raw[:size]

    def _band_list(self) -> List[bytes]:
        length = ctypes.c_size_t(0)
        bands = []
        for i in range(self._lib.tolvaric_bands_count(self._bands)):
            at = self._lib.tolvaric_bands_at(self._bands, i, ctypes.byref(length))
            bands.append(ctypes.string_at(at, length.value))
        if not bands:
            # The conversions succeed with nothing for other depths.
            depth = self.bit_count
            if depth not in (1, 4, 8):
                raise TolvaricError(E_ILLEGAL, what="%d-bit: prepare it first (tolvaric.prepare); the conversions "
                                                    "give bands for 1-, 4- and 8-bit images only" % depth)
        return bands


class _FrameOptions(ctypes.Structure):
    _fields_ = [
        ("preset", ctypes.c_int), ("rows_per_band", ctypes.c_long), ("bytes_per_column", ctypes.c_long),
        ("column_count", ctypes.c_long), ("single_density", ctypes.c_int), ("color", ctypes.c_long),
        ("max_band_bytes", ctypes.c_long), ("job_prefix", ctypes.c_void_p), ("job_prefix_length", ctypes.c_size_t),
        ("job_suffix", ctypes.c_void_p), ("job_suffix_length", ctypes.c_size_t),
    ]


def _frame_options(preset: int, rows: int, bytes_per_column: int, columns: int, single_density: bool, color: Color,
                   max_band_bytes: int, prefix: bytes, suffix: bytes) -> _FrameOptions:
    prefix, suffix = bytes(prefix), bytes(suffix)
    options = _FrameOptions()
    _library().tolvaric_frame_defaults(ctypes.byref(options))
    options.preset = _whole("preset", preset, bits=_INT_BITS)
    options.rows_per_band = _whole("rows", rows)
    options.bytes_per_column = _whole("bytes_per_column", bytes_per_column)
    options.column_count = _whole("columns", columns)
    options.single_density = 1 if single_density else 0
    options.color = _color(color)
    options.max_band_bytes = _whole("max_band_bytes", max_band_bytes)
    options.job_prefix = ctypes.cast(ctypes.c_char_p(prefix), ctypes.c_void_p)
    options.job_prefix_length = len(prefix)
    options.job_suffix = ctypes.cast(ctypes.c_char_p(suffix), ctypes.c_void_p)
    options.job_suffix_length = len(suffix)
    options._keep = (prefix, suffix)  # the pointers above point into these
    return options


def _bytes_out(call, item=ctypes.c_char):
    """Runs a size-query entry twice: for the size, then into a buffer."""
    result = ctypes.c_long(0)
    size = call(None, 0, ctypes.byref(result))
    _check(result.value)
    buffer = (item * max(size, 1))()
    call(buffer, size, ctypes.byref(result))
    return buffer, size


def encode(data: bytes, mode: int = BC_NIBBLE) -> bytes:
    """BinaryConversion text of bytes: BC_NONE the bytes, BC_NIBBLE two
    characters 0x30 + nibble a byte, BC_DECIMAL three digits a byte."""
    data = bytes(data)
    lib = _library()
    mode = _whole("mode", mode)
    buffer, size = _bytes_out(lambda out, n, r: lib.tolvaric_binary_encode(mode, data, len(data), out, n, r))
    return bytes(buffer)[:size]


def decode(text: bytes, mode: int = BC_NIBBLE) -> bytes:
    """The bytes of BinaryConversion text; TolvaricError(E_ILLEGAL) when it does not decode."""
    text = bytes(text)
    lib = _library()
    mode = _whole("mode", mode)
    buffer, size = _bytes_out(lambda out, n, r: lib.tolvaric_binary_decode(mode, text, len(text), out, n, r))
    return bytes(buffer)[:size]


def parse_list(text: Union[str, bytes]) -> List[int]:
    """The numbers of a comma list such as "1,2,3", each read as atol reads it."""
    text = text.encode("utf-8") if isinstance(text, str) else bytes(text)
    lib = _library()
    buffer, size = _bytes_out(lambda out, n, r: lib.tolvaric_parse_list(text, len(text), out, n, r),
                              ctypes.c_long)
    return list(buffer[:size - 1])  # without the closing 0


def station_index(station: int) -> int:
    return _library().tolvaric_station_index(_whole("station", station))


def station_code(index: int, second_index: int = -2) -> int:
    return _library().tolvaric_station_code(_whole("index", index), _whole("second_index", second_index))


def dots_to_map(dots: int, map_mode: int, dots_per_inch: int) -> int:
    return _library().tolvaric_dots_to_map(_whole("dots", dots), _whole("map_mode", map_mode),
                                           _whole("dots_per_inch", dots_per_inch))


def map_to_dots(value: int, map_mode: int, dots_per_inch: int) -> int:
    return _library().tolvaric_map_to_dots(_whole("value", value), _whole("map_mode", map_mode),
                                           _whole("dots_per_inch", dots_per_inch))


class _Record(ctypes.Structure):
    _fields_ = [("value", ctypes.c_long * 6)]


class Font(_Owned):
    """Two records of six numbers, which several threads may set and read
    as whole pairs."""

    _closed = "the font holder is closed"

    def __init__(self) -> None:
        self._lib = _library()
        self._handle = self._lib.tolvaric_font_new()
        if not self._handle:
            raise MemoryError("no memory for a font holder")

    def close(self) -> None:
        if getattr(self, "_handle", None):
            self._lib.tolvaric_font_free(self._handle)
            self._handle = None

    def get(self) -> Tuple[Tuple[int, ...], Tuple[int, ...]]:
        first, second = _Record(), _Record()
        _check(self._lib.tolvaric_font_get(self._live(), ctypes.byref(first), ctypes.byref(second)))
        return tuple(first.value), tuple(second.value)

    def set(self, first: Sequence[int], second: Sequence[int]) -> None:
        records = []
        for name, values in (("first", first), ("second", second)):
            values = list(values)
            if len(values) != 6:
                raise ValueError("%s must hold six numbers, not %d" % (name, len(values)))
            record = _Record()
            record.value[:] = [_whole("%s[%d]" % (name, i), v) for i, v in enumerate(values)]
            records.append(record)
        _check(self._lib.tolvaric_font_set(self._live(), ctypes.byref(records[0]), ctypes.byref(records[1])))


# ---------------------------------------------------------------------------
# Pictures: any picture made ready to print, through the picture library.

_DITHERS = {"threshold": 0, "otsu": 1, "bayer4": 2, "bayer8": 3, "floyd-steinberg": 4, "atkinson": 5, "auto": 6}
_ALIGNS = {"left": 0, "centre": 1, "center": 1, "right": 2}
_PAPERS = {"58mm": 58, "80mm": 80, "112mm": 112}
_IMAGE_E_BAD_OPTION = 6
_IMAGE_E_CANNOT_OPEN = 7
# The C fields, by the keyword argument that sets them.
_ARGUMENT_OF_FIELD = {"paper_width": "paper", "pixel_cap": "pixel_cap", "ink": "two_colour"}


class PictureError(Exception):
    """A picture that cannot be prepared: .code (the picture library's) and
    .detail (what it says beside the code)."""

    def __init__(self, code: int, detail: str, what: Optional[str] = None) -> None:
        self.code = code
        self.detail = detail
        text = _image_library().tolvaric_image_error_text(code).decode("utf-8")
        message = text + ("; " + detail if detail else "")
        super().__init__("%s: %s" % (what, message) if what else message)


class _ImageOptions(ctypes.Structure):
    _fields_ = [
        ("background", ctypes.c_ulong), ("rotate", ctypes.c_int), ("width", ctypes.c_long),
        ("paper_width", ctypes.c_long), ("align", ctypes.c_int), ("brightness", ctypes.c_double),
        ("contrast", ctypes.c_double), ("gamma", ctypes.c_double), ("dither", ctypes.c_int),
        ("threshold", ctypes.c_int), ("serpentine", ctypes.c_int), ("two_colour", ctypes.c_int),
        ("ink", ctypes.c_ulong), ("pixel_cap", ctypes.c_ulong), ("dpi", ctypes.c_long),
    ]


def _image_library() -> Any:
    global _image_lib
    if _image_lib is not None:
        return _image_lib
    path = os.environ.get("TOLVARIC_IMAGE_LIBRARY")
    where = "TOLVARIC_IMAGE_LIBRARY"
    if not path and os.environ.get("TOLVARIC_LIBRARY"):
        # Beside the main library, as both are installed.
        main = os.environ["TOLVARIC_LIBRARY"]
        folder, name = os.path.split(main)
        beside = os.path.join(folder, name.replace("tolvaric", "tolvaric_image", 1))
        path = beside if os.path.exists(beside) else None
        where = "beside TOLVARIC_LIBRARY"
    lib = ctypes.CDLL(_find_library("tolvaric_image", "TOLVARIC_IMAGE_LIBRARY", path, where))
    handle, size = ctypes.c_void_p, ctypes.c_size_t
    options = ctypes.POINTER(_ImageOptions)
    signatures = {
        "tolvaric_image_options_init": (None, [options]),
        "tolvaric_image_new": (handle, []),
        "tolvaric_image_free": (None, [handle]),
        "tolvaric_image_prepare_memory": (ctypes.c_long, [handle, ctypes.c_void_p, size, options]),
        "tolvaric_image_prepare_pixels": (ctypes.c_long, [handle, ctypes.c_void_p, size, ctypes.c_int,
                                                          ctypes.c_ulong, ctypes.c_ulong, size, options]),
        "tolvaric_image_bmp": (size, [handle, ctypes.c_void_p, size]),
        "tolvaric_image_detail": (ctypes.c_char_p, [handle]),
        "tolvaric_image_paper_width": (ctypes.c_long, [ctypes.c_long, ctypes.c_long]),
        "tolvaric_image_error_text": (ctypes.c_char_p, [ctypes.c_long]),
        "tolvaric_image_job_memory": (ctypes.c_long, [handle, ctypes.c_void_p, size, options, ctypes.c_void_p,
                                                      ctypes.POINTER(ctypes.c_long)]),
        "tolvaric_image_job": (size, [handle, ctypes.c_void_p, size]),
        "tolvaric_image_set_threads": (None, [handle, ctypes.c_int]),
    }
    _declare(lib, signatures)
    _image_lib = lib
    return lib


@contextlib.contextmanager
def _picture_handle(lib: Any) -> Iterator[Any]:
    """A handle of the picture library, freed on leaving the block."""
    handle = lib.tolvaric_image_new()
    if not handle:
        raise MemoryError("no memory for a picture")
    try:
        yield handle
    finally:
        lib.tolvaric_image_free(handle)


def _rrggbb(name: str, value: Union[str, int, Tuple[int, int, int]]) -> int:
    """A colour as the tool takes it ("FF0000" or "#FF0000"), (r, g, b) or 0xRRGGBB."""
    if isinstance(value, str):
        text = value[1:] if value.startswith("#") else value
        if len(text) != 6 or any(c not in "0123456789abcdefABCDEF" for c in text):
            raise ValueError("%s must be six hex digits RRGGBB, not %r" % (name, value))
        return int(text, 16)
    if isinstance(value, tuple):
        if len(value) != 3:
            raise ValueError("%s must be (red, green, blue), not %r" % (name, value))
        r, g, b = (_whole(name, v, 0, 255) for v in value)
        return r << 16 | g << 8 | b
    return _whole(name, value, 0, 0xFFFFFF)


def _options(paper: Union[None, str, int], width: Optional[int], dpi: int, dither: str,
             two_colour: Union[None, str, int, Tuple[int, int, int]], background: Union[str, int, Tuple[int, int, int]],
             rotate: int, align: str, brightness: float, contrast: float, gamma: float, serpentine: bool,
             pixel_cap: int) -> _ImageOptions:
    lib = _image_library()
    o = _ImageOptions()
    lib.tolvaric_image_options_init(ctypes.byref(o))
    o.dpi = _whole("dpi", dpi)
    o.rotate = _whole("rotate", rotate, bits=_INT_BITS)
    if width is not None:
        o.width = _whole("width", width)
    # The paper as the tool takes it: 80 mm unless paper or width says otherwise,
    # and none at a dpi where that roll is not known.
    if paper is None and width is None:
        o.paper_width = lib.tolvaric_image_paper_width(80, o.dpi)
    elif isinstance(paper, str) and paper != "none":
        if paper in _PAPERS:
            o.paper_width = lib.tolvaric_image_paper_width(_PAPERS[paper], o.dpi)
            if not o.paper_width:
                raise ValueError("paper %s needs dpi 180 or 203, not %d (or give the width in dots)" % (paper, dpi))
        elif paper.endswith("dots") and paper[:-4].isdigit():
            o.paper_width = _whole("paper", int(paper[:-4]))
        elif paper.isdigit():
            raise ValueError("paper %r has no unit: %smm or %sdots?" % (paper, paper, paper))
        else:
            raise ValueError("paper must be 58mm, 80mm, 112mm, Ndots or none, not %r" % (paper,))
    elif paper is not None and paper != "none":
        o.paper_width = _whole("paper", paper)  # dots
    level = None
    if not isinstance(dither, str):
        raise TypeError("dither must be a str, not %s" % type(dither).__name__)
    if dither.startswith("threshold:"):
        dither, level = "threshold", dither[len("threshold:"):]
        if not level.lstrip("-").isdigit():
            raise ValueError("dither threshold:LEVEL needs a whole LEVEL, not %r" % level)
        o.threshold = _whole("threshold", int(level), bits=_INT_BITS)
    if dither not in _DITHERS:
        raise ValueError("dither must be one of %s or threshold:LEVEL, not %r" % (", ".join(_DITHERS), dither))
    o.dither = _DITHERS[dither]
    if align not in _ALIGNS:
        raise ValueError("align must be left, centre or right, not %r" % (align,))
    o.align = _ALIGNS[align]
    o.background = _rrggbb("background", background)
    if two_colour is not None:
        o.two_colour = 1
        o.ink = _rrggbb("two_colour", two_colour)
    o.brightness, o.contrast, o.gamma = float(brightness), float(contrast), float(gamma)
    o.serpentine = 1 if serpentine else 0
    o.pixel_cap = _whole("pixel_cap", pixel_cap, unsigned=True)
    return o


def _pixels(source: Any) -> Optional[Tuple[bytes, int, int, int]]:
    """(bytes, channels, width, height) of a Pillow image or of a buffer
    with a shape (height, width[, channels]) of bytes; None for neither."""
    if hasattr(source, "mode") and hasattr(source, "tobytes") and hasattr(source, "size"):
        image = source
        layouts = {"L": 1, "RGB": 3, "RGBA": 4}
        if image.mode not in layouts:
            image = image.convert("RGBA" if "A" in image.mode or "transparency" in image.info else "RGB")
        width, height = image.size
        return image.tobytes(), layouts[image.mode], width, height
    try:
        view = memoryview(source)
    except TypeError:
        return None
    if view.ndim not in (2, 3):
        raise ValueError("pixels need a shape (height, width) or (height, width, channels), not %r" % (view.shape,))
    if view.itemsize != 1:
        raise ValueError("pixels must be 8 bits a channel, not %d bytes" % view.itemsize)
    channels = view.shape[2] if view.ndim == 3 else 1
    if channels not in (1, 3, 4):
        raise ValueError("pixels must have 1 (grey), 3 (RGB) or 4 (RGBA) channels, not %d" % channels)
    return view.tobytes(), channels, view.shape[1], view.shape[0]  # rows in C order, whole


def _read_path(source: Any) -> Tuple[Any, Optional[str]]:
    """(the file's bytes, its name) for a path; (source, None) for anything else."""
    if not isinstance(source, (str, os.PathLike)):
        return source, None
    what = os.fsdecode(source)
    with open(source, "rb") as file:  # refuses a NUL as open() does; every name the system has
        return file.read(), what


def prepare(source: Any, *, paper: Union[None, str, int] = None, width: Optional[int] = None, dpi: int = 203,
            dither: str = "auto", two_colour: Union[None, str, int, Tuple[int, int, int]] = None,
            background: Union[str, int, Tuple[int, int, int]] = "FFFFFF", rotate: int = 0, align: str = "centre",
            brightness: float = 0, contrast: float = 1, gamma: float = 1, serpentine: bool = False,
            pixel_cap: int = 100000000) -> Bitmap:
    """Any picture made ready to print, as `tolvaric prepare` makes it: a
    path (str or os.PathLike), the bytes of a PNG, JPEG, GIF or BMP,
    a Pillow image, or a buffer with a shape (height, width[, channels]) such
    as a NumPy array of uint8. The options are the tool's, by the same names:
    paper "58mm", "80mm" (the default unless width is given; none at a dpi other than 180 or 203), "112mm",
    "Ndots", dots, or "none"; dither "auto", "threshold[:LEVEL]", "otsu",
    "bayer4", "bayer8", "floyd-steinberg", "atkinson"; two_colour the second
    ink ("FF0000", (255, 0, 0) or 0xFF0000). A 1-bit Bitmap (8-bit with two
    inks: raster(color=0) for black, raster(color=ink) for the ink)."""
    options = _options(paper, width, dpi, dither, two_colour, background, rotate, align, brightness, contrast, gamma,
                       serpentine, pixel_cap)
    lib = _image_library()
    source, what = _read_path(source)
    with _picture_handle(lib) as handle:
        if isinstance(source, (bytes, bytearray)):
            data = bytes(source)
            code = lib.tolvaric_image_prepare_memory(handle, data, len(data), ctypes.byref(options))
        else:
            pixels = _pixels(source)
            if pixels is None:
                raise TypeError("source must be a path, bytes, a Pillow image or a buffer with a shape, not %s"
                                % type(source).__name__)
            data, channels, w, h = pixels
            code = lib.tolvaric_image_prepare_pixels(handle, data, len(data), channels, w, h, w * channels,
                                                     ctypes.byref(options))
        detail = lib.tolvaric_image_detail(handle).decode("utf-8")
        if code == _IMAGE_E_BAD_OPTION and ":" in detail:
            field, allowed = detail.split(":", 1)
            raise ValueError("%s must be%s" % (_ARGUMENT_OF_FIELD.get(field, field), allowed))
        if code != 0:
            raise PictureError(code, detail, what)
        prepared = _sized_bytes(lambda out, n: lib.tolvaric_image_bmp(handle, out, n))
    bitmap = Bitmap.from_bytes(prepared)
    bitmap.prepared = prepared
    bitmap.note = detail
    return bitmap


def picture_job(source: Any, *, preset: int = FRAME_RASTER, rows: int = 24, bytes_per_column: int = 3,
                columns: int = 0, single_density: bool = False, color: Color = None, max_band_bytes: int = 0,
                prefix: bytes = b"", suffix: bytes = b"", threads: bool = False, paper: Union[None, str, int] = None,
                width: Optional[int] = None, dpi: int = 203, dither: str = "auto",
                two_colour: Union[None, str, int, Tuple[int, int, int]] = None,
                background: Union[str, int, Tuple[int, int, int]] = "FFFFFF", rotate: int = 0, align: str = "centre",
                brightness: float = 0, contrast: float = 1, gamma: float = 1, serpentine: bool = False,
                pixel_cap: int = 100000000) -> bytes:
    """A whole print job (bytes) straight from a picture (a path, or the
    bytes of a PNG, JPEG, GIF or BMP), in one pass: the bytes of
    prepare(...).frame(...) with the same options. With two_colour and no
    color both planes go in the job, which only FRAME_GRAPHICS prints.
    threads=True lets a picture of more than 4 million pixels take a second
    thread. PictureError says why a picture is refused (its .detail the
    framing's reason when framing refused it)."""
    options = _options(paper, width, dpi, dither, two_colour, background, rotate, align, brightness, contrast, gamma,
                       serpentine, pixel_cap)
    frame = _frame_options(preset, rows, bytes_per_column, columns, single_density, color, max_band_bytes, prefix,
                           suffix)
    lib = _image_library()
    source, what = _read_path(source)
    if not isinstance(source, (bytes, bytearray)):
        raise TypeError("source must be a path or bytes, not %s" % type(source).__name__)
    data = bytes(source)
    with _picture_handle(lib) as handle:
        lib.tolvaric_image_set_threads(handle, 1 if threads else 0)
        reason = ctypes.c_long(0)
        code = lib.tolvaric_image_job_memory(handle, data, len(data), ctypes.byref(options), ctypes.byref(frame),
                                             ctypes.byref(reason))
        detail = lib.tolvaric_image_detail(handle).decode("utf-8")
        if code != 0:
            if reason.value:
                detail = _library().tolvaric_frame_reason_text(reason.value).decode("utf-8")
            raise PictureError(code, detail, what)
        return _sized_bytes(lambda out, n: lib.tolvaric_image_job(handle, out, n))
