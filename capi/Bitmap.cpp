// The bitmap and its bands. A tolvaric_bitmap is a CPtrTransBitmap; its
// conversions are the class's own, writing into the reused buffer of a
// tolvaric_bands instead of an array of byte strings.
#include <climits>
#include <cstring>

#include "bitmap/Conversion.h"
#include "bitmap/FileRead.h"
#include "capi/Entry.h"
#include "platform/File.h"
#include "tolvaric/PtrTransBitmap.h"

using namespace tolvaric;
using capi::Guard;

// Puts the bitmap class behind C handles. A caller makes a bitmap, loads it from a file or from
// memory, may stretch it, converts it into the buffer of a tolvaric_bands and reads the bands back
// by index. The bitmap handle is the class object itself, so the entries read its held byte
// strings through the three accessors here. Loads, stretches and conversions refuse a null handle
// with OPOS_E_ILLEGAL and turn an exception into OPOS_E_FAILURE, while the readers answer a null
// handle with 0 or a null pointer.
struct tolvaric_bitmap final : public CPtrTransBitmap {
    const CString& Header() const { return m_strFileHeader; }
    const CString& Info() const { return m_strInfo; }
    const CString& Bits() const { return m_strBitData; }

    // SetBitmap's file load, with the path taken as UTF-8.
    long LoadFile(const char* path, long& extended) {
        extended = 0;
        CString data;
        // A failed read returns before SetBitmap is reached, so this function leaves an image held
        // from an earlier load alone.
        const long read = bmp::FileReadCode(platform::ReadWholeFileUtf8(path, data), extended);
        if (read != OPOS_SUCCESS) return read;
        return SetBitmap(data.GetString(), data.GetLength(), extended);
    }
};

// Keeps the output of a conversion between calls: the raster and column entries fill the buffer,
// tolvaric_bands_count and tolvaric_bands_at read it, and one object can serve many conversions.
struct tolvaric_bands {
    conv::BandBuffer buffer;
};

// Defined here because the conversion to the base class needs the full struct, which Entry.h does
// not have. The pointer is not tested, so a caller checks for null first, as tolvaric_frame_job
// does.
CPtrTransBitmap& tolvaric::capi::HeldImage(tolvaric_bitmap* bitmap) { return *bitmap; }

namespace {

// The accessors change nothing; the class just does not say so.
CPtrTransBitmap& Held(const tolvaric_bitmap* bitmap) { return *const_cast<tolvaric_bitmap*>(bitmap); }

// Does what Guard does and also clears the buffer on a throw, so that a conversion broken off
// halfway leaves no bands for tolvaric_bands_count to report. A code returned in the normal way
// passes through with the buffer as the conversion left it. The handler uses `out` untested, so
// the entries check it first.
template <class Convert>
long ConvertInto(tolvaric_bands* out, Convert&& convert) {
    try {
        return convert();
    } catch (...) {
        out->buffer.Clear();
        return OPOS_E_FAILURE;
    }
}

}  // namespace

extern "C" {

TOLVARIC_ENTRY tolvaric_bitmap* TOLVARIC_CALL tolvaric_bitmap_new(void) {
    return Guard<tolvaric_bitmap*>(nullptr, [] { return new tolvaric_bitmap(); });
}

// Deleting a null pointer does nothing, so a null handle may be freed.
TOLVARIC_ENTRY void TOLVARIC_CALL tolvaric_bitmap_free(tolvaric_bitmap* bitmap) { delete bitmap; }

TOLVARIC_ENTRY long TOLVARIC_CALL tolvaric_bitmap_load_file(tolvaric_bitmap* bitmap, const char* path_utf8,
                                                           long* extended) {
    if (!bitmap || !path_utf8) return OPOS_E_ILLEGAL;
    long spare = 0;
    // The loaders need a place to put the extended code; with no pointer from the caller it lands
    // in `spare` and is dropped.
    long& ext = capi::Out(extended, spare);
    return Guard(OPOS_E_FAILURE, [&] { return bitmap->LoadFile(path_utf8, ext); });
}

TOLVARIC_ENTRY long TOLVARIC_CALL tolvaric_bitmap_load_memory(tolvaric_bitmap* bitmap, const void* data,
                                                             size_t length, long* extended) {
    // A null pointer is taken only with length 0; what an empty image means is then left to
    // SetBitmap.
    if (!bitmap || (!data && length > 0)) return OPOS_E_ILLEGAL;
    long spare = 0;
    long& ext = capi::Out(extended, spare);
    // Beyond what a long holds the class refuses the image as it refuses
    // any too large for a byte string.
    const long given = length > static_cast<size_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(length);
    return Guard(OPOS_E_FAILURE,
                 [&] { return bitmap->SetBitmap(static_cast<const char*>(data), given, ext); });
}

TOLVARIC_ENTRY long TOLVARIC_CALL tolvaric_bitmap_width(const tolvaric_bitmap* bitmap) {
    return bitmap ? Held(bitmap).GetWidth() : 0;
}

TOLVARIC_ENTRY long TOLVARIC_CALL tolvaric_bitmap_height(const tolvaric_bitmap* bitmap) {
    return bitmap ? Held(bitmap).GetHeight() : 0;
}

TOLVARIC_ENTRY long TOLVARIC_CALL tolvaric_bitmap_bit_count(const tolvaric_bitmap* bitmap) {
    return bitmap ? Held(bitmap).GetBitCount() : 0;
}

// The three members in a row are the file: a load splits a file so, and a
// stretch writes a file header that says so.
TOLVARIC_ENTRY size_t TOLVARIC_CALL tolvaric_bitmap_save(const tolvaric_bitmap* bitmap, void* buffer,
                                                        size_t capacity) {
    // No info string means no image. The 0 cannot be mistaken for a real size, since a held image
    // needs at least one byte.
    if (!bitmap || bitmap->Info().IsEmpty()) return 0;
    const CString* parts[] = {&bitmap->Header(), &bitmap->Info(), &bitmap->Bits()};
    size_t needed = 0;
    for (const CString* part : parts) needed += static_cast<size_t>(part->GetLength());
    // The copy is all or nothing, and the size comes back either way, so a null buffer serves to
    // ask for it. With parts of 14, 40 and 800 bytes the answer is 854: a capacity of 853 copies
    // nothing, 854 takes it all.
    if (buffer && needed <= capacity) {
        auto* at = static_cast<unsigned char*>(buffer);
        for (const CString* part : parts) {
            std::memcpy(at, part->GetString(), static_cast<size_t>(part->GetLength()));
            at += part->GetLength();
        }
    }
    return needed;
}

TOLVARIC_ENTRY long TOLVARIC_CALL tolvaric_bitmap_stretch(tolvaric_bitmap* bitmap, long width, long height,
                                                         int smooth) {
    if (!bitmap) return OPOS_E_ILLEGAL;
    return Guard(OPOS_E_FAILURE, [&] { return bitmap->StretchData(width, height, smooth); });
}

TOLVARIC_ENTRY long TOLVARIC_CALL tolvaric_bitmap_raster(tolvaric_bitmap* bitmap, long rows_per_band, long color,
                                                        tolvaric_bands* out) {
    if (!bitmap || !out) return OPOS_E_ILLEGAL;
    return ConvertInto(out, [&] {
        return conv::TransToRaster(bitmap->Info(), bitmap->Bits(), out->buffer, rows_per_band, color);
    });
}

TOLVARIC_ENTRY long TOLVARIC_CALL tolvaric_bitmap_column(tolvaric_bitmap* bitmap, long bytes_per_column,
                                                        long column_count, int full_last_band, long color,
                                                        tolvaric_bands* out) {
    if (!bitmap || !out) return OPOS_E_ILLEGAL;
    return ConvertInto(out, [&] {
        return conv::TransToColumn(bitmap->Info(), bitmap->Bits(), out->buffer, bytes_per_column, column_count,
                                   full_last_band, color);
    });
}

TOLVARIC_ENTRY tolvaric_bands* TOLVARIC_CALL tolvaric_bands_new(void) {
    return Guard<tolvaric_bands*>(nullptr, [] { return new tolvaric_bands(); });
}

TOLVARIC_ENTRY void TOLVARIC_CALL tolvaric_bands_free(tolvaric_bands* bands) { delete bands; }

TOLVARIC_ENTRY size_t TOLVARIC_CALL tolvaric_bands_count(const tolvaric_bands* bands) {
    return bands ? bands->buffer.Count() : 0;
}

TOLVARIC_ENTRY const unsigned char* TOLVARIC_CALL tolvaric_bands_at(const tolvaric_bands* bands, size_t index,
                                                                   size_t* length) {
    size_t spare = 0;
    size_t& n = length ? *length : spare;
    // Zeroed before the checks, so a refused call gives a null pointer with length 0 and not a
    // stale length. With 3 bands, index 2 is the last one and index 3 is refused.
    n = 0;
    if (!bands || index >= bands->buffer.Count()) return nullptr;
    return bands->buffer.At(index, n);
}

}  // extern "C"
