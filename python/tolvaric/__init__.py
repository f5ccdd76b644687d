"""BMP images into printer bit-image bands, and the helpers of printer
service code, through the Tolvaric C library (ctypes, no build step).

The library is found through the environment variable TOLVARIC_LIBRARY (a
path to libtolvaric.so or tolvaric.dll), or else where the system finds
shared libraries; the picture library (for picture_job) through
TOLVARIC_IMAGE_LIBRARY, beside TOLVARIC_LIBRARY, or where the system finds
it. Failures raise TolvaricError with the OPOS result code.
"""
import ctypes
import ctypes.util
import os

__all__ = [
    "Bitmap", "FRAME_COLUMN", "FRAME_RASTER", "Font", "TolvaricError", "decode", "dots_to_map", "encode", "library_version",
    "map_to_dots", "parse_list", "picture_job", "PictureError", "result_text", "rgb", "station_code", "station_index",
]

DITHERS = {"threshold": 0, "otsu": 1, "bayer4": 2, "bayer8": 3, "floyd-steinberg": 4, "atkinson": 5}
ALIGNS = {"left": 0, "centre": 1, "right": 2}

SUCCESS = 0
E_ILLEGAL = 106
E_NOEXIST = 109
E_FAILURE = 111
E_EXTENDED = 114
EPTR_BADFORMAT = 207

BC_NONE, BC_NIBBLE, BC_DECIMAL = 0, 1, 2

FRAME_RASTER, FRAME_COLUMN = 0, 1

_lib = None


def _library():
    global _lib
    if _lib is not None:
        return _lib
    path = os.environ.get("TOLVARIC_LIBRARY") or ctypes.util.find_library("tolvaric")
    if not path:
        raise OSError("the tolvaric library was not found: set TOLVARIC_LIBRARY to its path")
    lib = ctypes.CDLL(path)  # every entry is cdecl, on Windows too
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
        "tolvaric_frame_reason_text": (ctypes.c_char_p, [long_]),
    }
    for name, (restype, argtypes) in signatures.items():
        function = getattr(lib, name)
        function.restype = restype
        function.argtypes = argtypes
    _lib = lib
    return lib


_image = None


def _image_library():
    global _image
    if _image is not None:
        return _image
    _library()  # the core first: the picture library links it
    path = os.environ.get("TOLVARIC_IMAGE_LIBRARY")
    if not path and os.environ.get("TOLVARIC_LIBRARY"):
        folder, name = os.path.split(os.environ["TOLVARIC_LIBRARY"])
        beside = os.path.join(folder, name.replace("tolvaric", "tolvaric_image", 1))
        path = beside if os.path.exists(beside) else None
    path = path or ctypes.util.find_library("tolvaric_image")
    if not path:
        raise OSError("the tolvaric picture library was not found: set TOLVARIC_IMAGE_LIBRARY to its path")
    lib = ctypes.CDLL(path)
    handle, size, long_ = ctypes.c_void_p, ctypes.c_size_t, ctypes.c_long
    signatures = {
        "tolvaric_image_options_init": (None, [ctypes.c_void_p]),
        "tolvaric_image_new": (handle, []),
        "tolvaric_image_free": (None, [handle]),
        "tolvaric_image_job_memory": (long_, [handle, ctypes.c_char_p, size, ctypes.c_void_p, ctypes.c_void_p,
                                              ctypes.POINTER(ctypes.c_long)]),
        "tolvaric_image_job": (size, [handle, ctypes.c_void_p, size]),
        "tolvaric_image_set_threads": (None, [handle, ctypes.c_int]),
        "tolvaric_image_error_text": (ctypes.c_char_p, [long_]),
    }
    for name, (restype, argtypes) in signatures.items():
        function = getattr(lib, name)
        function.restype = restype
        function.argtypes = argtypes
    _image = lib
    return lib


class PictureError(Exception):
    """A picture that cannot become a job: .code is the picture library's
    (TOLVARIC_IMAGE_E_*), .reason the framing's code when framing refused."""

    def __init__(self, code, reason, text):
        super().__init__(text)
        self.code = code
        self.reason = reason


class _ImageOptions(ctypes.Structure):
    _fields_ = [
        ("background", ctypes.c_ulong), ("rotate", ctypes.c_int), ("width", ctypes.c_long),
        ("paper_width", ctypes.c_long), ("align", ctypes.c_int), ("brightness", ctypes.c_double),
        ("contrast", ctypes.c_double), ("gamma", ctypes.c_double), ("dither", ctypes.c_int),
        ("threshold", ctypes.c_int), ("serpentine", ctypes.c_int), ("two_colour", ctypes.c_int),
        ("ink", ctypes.c_ulong), ("pixel_cap", ctypes.c_ulong), ("dpi", ctypes.c_long),
    ]


def picture_job(picture, width=0, paper_width=0, align="centre", rotate=0, dither="floyd-steinberg",
                threshold=128, gamma=1.0, brightness=0.0, contrast=1.0, serpentine=False, ink=None,
                preset=FRAME_RASTER, rows=24, bytes_per_column=3, columns=0, single_density=False, color=None,
                max_band_bytes=0, prefix=b"", suffix=b"", threads=False):
    """A print job (bytes) straight from a picture (PNG, JPEG, GIF or BMP;
    a path or the file's bytes): prepared as 'tolvaric prepare' does it
    (ink=(r, g, b) for two inks, both planes in the job unless color picks
    one) and framed as Bitmap.frame does, in one pass; threads=True lets a
    picture of more than 4 million pixels take a second thread."""
    lib = _image_library()
    if not isinstance(picture, (bytes, bytearray)):
        with open(picture, "rb") as f:
            picture = f.read()
    picture = bytes(picture)
    o = _ImageOptions()
    lib.tolvaric_image_options_init(ctypes.byref(o))
    o.width, o.paper_width, o.align, o.rotate = width, paper_width, ALIGNS[align], rotate
    o.dither, o.threshold, o.gamma = DITHERS[dither], threshold, gamma
    o.brightness, o.contrast, o.serpentine = brightness, contrast, 1 if serpentine else 0
    if ink is not None:
        o.two_colour = 1
        o.ink = (ink[0] << 16) | (ink[1] << 8) | ink[2]
    prefix, suffix = bytes(prefix), bytes(suffix)
    f = _FrameOptions()
    _library().tolvaric_frame_defaults(ctypes.byref(f))
    f.preset, f.rows_per_band, f.bytes_per_column, f.column_count = preset, rows, bytes_per_column, columns
    f.single_density, f.color, f.max_band_bytes = 1 if single_density else 0, _color(color), max_band_bytes
    f.job_prefix = ctypes.cast(ctypes.c_char_p(prefix), ctypes.c_void_p)
    f.job_prefix_length = len(prefix)
    f.job_suffix = ctypes.cast(ctypes.c_char_p(suffix), ctypes.c_void_p)
    f.job_suffix_length = len(suffix)
    handle = lib.tolvaric_image_new()
    if not handle:
        raise MemoryError()
    try:
        lib.tolvaric_image_set_threads(handle, 1 if threads else 0)
        reason = ctypes.c_long(0)
        code = lib.tolvaric_image_job_memory(handle, picture, len(picture), ctypes.byref(o), ctypes.byref(f),
                                             ctypes.byref(reason))
        if code != 0:
            text = lib.tolvaric_image_error_text(code).decode("utf-8")
            if reason.value:
                text += ": " + _library().tolvaric_frame_reason_text(reason.value).decode("utf-8")
            raise PictureError(code, reason.value, text)
        n = lib.tolvaric_image_job(handle, None, 0)
        buffer = ctypes.create_string_buffer(max(n, 1))
        lib.tolvaric_image_job(handle, buffer, n)
        return buffer.raw[:n]
    finally:
        lib.tolvaric_image_free(handle)


def result_text(code):
    """The name and meaning of a result or extended code."""
    return _library().tolvaric_result_text(code).decode("utf-8")


def library_version():
    return _library().tolvaric_version().decode("utf-8")


class TolvaricError(Exception):
    """A result other than success: .code, .extended (0 unless the code is
    E_EXTENDED) and .text."""

    def __init__(self, code, extended=0, what=None):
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


def rgb(red, green, blue):
    """The colour value of a palette entry, as the conversions take it."""
    return red | green << 8 | blue << 16


def _color(color):
    if color is None:
        return -1
    if isinstance(color, tuple):
        return rgb(*color)
    return int(color)


class Bitmap:
    """One BMP image. Used by one thread at a time; different bitmaps on
    different threads need no lock."""

    def __init__(self):
        lib = _library()
        self._lib = lib
        self._handle = lib.tolvaric_bitmap_new()
        self._bands = lib.tolvaric_bands_new()  # reused by every conversion of this bitmap
        if not self._handle or not self._bands:
            self.close()
            raise MemoryError("no memory for a bitmap")

    @classmethod
    def load(cls, path):
        """The image of a BMP file (a str or os.PathLike; UTF-8 on every platform)."""
        bitmap = cls()
        extended = ctypes.c_long(0)
        name = os.fsdecode(path)
        code = bitmap._lib.tolvaric_bitmap_load_file(bitmap._handle, name.encode("utf-8"), ctypes.byref(extended))
        _check(code, extended.value, name)
        return bitmap

    @classmethod
    def from_bytes(cls, data):
        """The image of the bytes of a BMP file."""
        bitmap = cls()
        data = bytes(data)
        extended = ctypes.c_long(0)
        code = bitmap._lib.tolvaric_bitmap_load_memory(bitmap._handle, data, len(data), ctypes.byref(extended))
        _check(code, extended.value)
        return bitmap

    def close(self):
        if getattr(self, "_handle", None):
            self._lib.tolvaric_bitmap_free(self._handle)
            self._handle = None
        if getattr(self, "_bands", None):
            self._lib.tolvaric_bands_free(self._bands)
            self._bands = None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def __del__(self):
        self.close()

    @property
    def width(self):
        return self._lib.tolvaric_bitmap_width(self._handle)

    @property
    def height(self):
        """Negative for an image stored top row first."""
        return self._lib.tolvaric_bitmap_height(self._handle)

    @property
    def bit_count(self):
        return self._lib.tolvaric_bitmap_bit_count(self._handle)

    def to_bytes(self):
        """The held image as BMP file bytes (empty when none is held)."""
        size = self._lib.tolvaric_bitmap_save(self._handle, None, 0)
        buffer = ctypes.create_string_buffer(size)
        self._lib.tolvaric_bitmap_save(self._handle, buffer, size)
        return buffer.raw

    def stretch(self, width, height, smooth=False):
        """Scales the image to width x height pixels, averaging when smooth."""
        _check(self._lib.tolvaric_bitmap_stretch(self._handle, width, height, 1 if smooth else 0))

    def raster(self, rows=24, color=None):
        """Raster bands of `rows` rows, (width + 7) // 8 bytes a row, bit 7
        the leftmost dot. color None: every dark dot; (r, g, b) or a colour
        value (rgb()): the dots of that palette colour."""
        _check(self._lib.tolvaric_bitmap_raster(self._handle, rows, _color(color), self._bands))
        return self._band_list()

    def column(self, bytes_per_column=3, columns=0, full_last_band=False, color=None):
        """Column bands of 8 x bytes_per_column rows, laid out column by
        column; columns 0 means the width."""
        code = self._lib.tolvaric_bitmap_column(self._handle, bytes_per_column, columns,
                                                1 if full_last_band else 0, _color(color), self._bands)
        _check(code)
        return self._band_list()

    def frame(self, preset=FRAME_RASTER, rows=24, bytes_per_column=3, columns=0, single_density=False,
              color=None, max_band_bytes=0, prefix=b"", suffix=b""):
        """A whole print job (bytes): each band behind a header whose size
        fields come from that band, by the raster or column preset (their
        bytes are in tolvaric.h); bands that fit max_band_bytes with their
        header (0: no limit); prefix and suffix bytes before and after.
        TolvaricError(E_ILLEGAL) says why a job cannot be made."""
        prefix, suffix = bytes(prefix), bytes(suffix)
        options = _FrameOptions()
        self._lib.tolvaric_frame_defaults(ctypes.byref(options))
        options.preset = preset
        options.rows_per_band = rows
        options.bytes_per_column = bytes_per_column
        options.column_count = columns
        options.single_density = 1 if single_density else 0
        options.color = _color(color)
        options.max_band_bytes = max_band_bytes
        options.job_prefix = ctypes.cast(ctypes.c_char_p(prefix), ctypes.c_void_p)
        options.job_prefix_length = len(prefix)
        options.job_suffix = ctypes.cast(ctypes.c_char_p(suffix), ctypes.c_void_p)
        options.job_suffix_length = len(suffix)
        reason = ctypes.c_long(0)

        def job(out, n, result):
            return self._lib.tolvaric_frame_job(self._handle, ctypes.byref(options), out, n, result,
                                                ctypes.byref(reason))

        result = ctypes.c_long(0)
        size = job(None, 0, ctypes.byref(result))
        if result.value != SUCCESS:
            raise TolvaricError(result.value, what=self._lib.tolvaric_frame_reason_text(reason.value).decode("utf-8"))
        buffer = ctypes.create_string_buffer(max(size, 1))
        job(buffer, size, ctypes.byref(result))
        _check(result.value)
        return buffer.raw[:size]

    def _band_list(self):
        length = ctypes.c_size_t(0)
        bands = []
        for i in range(self._lib.tolvaric_bands_count(self._bands)):
            at = self._lib.tolvaric_bands_at(self._bands, i, ctypes.byref(length))
            bands.append(ctypes.string_at(at, length.value))
        return bands


class _FrameOptions(ctypes.Structure):
    _fields_ = [
        ("preset", ctypes.c_int), ("rows_per_band", ctypes.c_long), ("bytes_per_column", ctypes.c_long),
        ("column_count", ctypes.c_long), ("single_density", ctypes.c_int), ("color", ctypes.c_long),
        ("max_band_bytes", ctypes.c_long), ("job_prefix", ctypes.c_void_p), ("job_prefix_length", ctypes.c_size_t),
        ("job_suffix", ctypes.c_void_p), ("job_suffix_length", ctypes.c_size_t),
    ]


def _bytes_out(call, item=ctypes.c_char):
    """Runs a size-query entry twice: for the size, then into a buffer."""
    result = ctypes.c_long(0)
    size = call(None, 0, ctypes.byref(result))
    _check(result.value)
    buffer = (item * max(size, 1))()
    call(buffer, size, ctypes.byref(result))
    return buffer, size, result.value


def encode(data, mode=BC_NIBBLE):
    """BinaryConversion text of bytes: BC_NONE the bytes, BC_NIBBLE two
    characters 0x30 + nibble a byte, BC_DECIMAL three digits a byte."""
    data = bytes(data)
    lib = _library()
    buffer, size, _ = _bytes_out(lambda out, n, r: lib.tolvaric_binary_encode(mode, data, len(data), out, n, r))
    return bytes(buffer)[:size]


def decode(text, mode=BC_NIBBLE):
    """The bytes of BinaryConversion text; TolvaricError(E_ILLEGAL) when it does not decode."""
    text = bytes(text)
    lib = _library()
    buffer, size, _ = _bytes_out(lambda out, n, r: lib.tolvaric_binary_decode(mode, text, len(text), out, n, r))
    return bytes(buffer)[:size]


def parse_list(text):
    """The numbers of a comma list such as "1,2,3", each read as atol reads it."""
    text = text.encode("utf-8") if isinstance(text, str) else bytes(text)
    lib = _library()
    buffer, size, _ = _bytes_out(lambda out, n, r: lib.tolvaric_parse_list(text, len(text), out, n, r),
                                 ctypes.c_long)
    return list(buffer[:size - 1])  # without the closing 0


def station_index(station):
    return _library().tolvaric_station_index(station)


def station_code(index, second_index=-2):
    return _library().tolvaric_station_code(index, second_index)


def dots_to_map(dots, map_mode, dots_per_inch):
    return _library().tolvaric_dots_to_map(dots, map_mode, dots_per_inch)


def map_to_dots(value, map_mode, dots_per_inch):
    return _library().tolvaric_map_to_dots(value, map_mode, dots_per_inch)


class _Record(ctypes.Structure):
    _fields_ = [("value", ctypes.c_long * 6)]


class Font:
    """Two records of six numbers, which several threads may set and read
    as whole pairs."""

    def __init__(self):
        self._lib = _library()
        self._handle = self._lib.tolvaric_font_new()
        if not self._handle:
            raise MemoryError("no memory for a font holder")

    def __del__(self):
        if getattr(self, "_handle", None):
            self._lib.tolvaric_font_free(self._handle)
            self._handle = None

    def get(self):
        first, second = _Record(), _Record()
        _check(self._lib.tolvaric_font_get(self._handle, ctypes.byref(first), ctypes.byref(second)))
        return tuple(first.value), tuple(second.value)

    def set(self, first, second):
        a, b = _Record(), _Record()
        a.value[:] = list(first)
        b.value[:] = list(second)
        _check(self._lib.tolvaric_font_set(self._handle, ctypes.byref(a), ctypes.byref(b)))
