// The C interface against the classes, for one input: the same load, the
// same header fields, the same conversions, results, extended codes and
// bands byte for byte, a stretch, and the saved bytes loading again. The
// input is laid out as for the bitmap fuzz target (an image, then eight
// argument bytes), so the two share their corpus. Shared by the capi fuzz
// target and the unit tests; a failed check calls the reporter.
#ifndef TOLVARIC_TESTS_CAPIEXERCISE_H
#define TOLVARIC_TESTS_CAPIEXERCISE_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "support/FuzzExercise.h"
#include "tolvaric/tolvaric.h"

namespace testing_support {

namespace capi_detail {

using fuzz_detail::BitmapProbe;

struct BitmapDeleter {
    void operator()(tolvaric_bitmap* b) const { tolvaric_bitmap_free(b); }
};
struct BandsDeleter {
    void operator()(tolvaric_bands* b) const { tolvaric_bands_free(b); }
};
using BitmapHandle = std::unique_ptr<tolvaric_bitmap, BitmapDeleter>;
using BandsHandle = std::unique_ptr<tolvaric_bands, BandsDeleter>;

// Reaches the held members, to compare what the C interface saves.
class Members : public CPtrTransBitmap {
public:
    explicit Members(const CPtrTransBitmap& b) : CPtrTransBitmap(b) {}
    std::string File() const {
        return fuzz_detail::Bytes(m_strFileHeader) + fuzz_detail::Bytes(m_strInfo) + fuzz_detail::Bytes(m_strBitData);
    }
};

inline std::string Saved(const tolvaric_bitmap* b) {
    const size_t n = tolvaric_bitmap_save(b, nullptr, 0);
    std::string bytes(n, '\0');
    if (n > 0) {
        // Too small by one: nothing written, the size needed given.
        if (tolvaric_bitmap_save(b, &bytes[0], n - 1) != n) return "size changed";
        if (bytes != std::string(n, '\0')) return "written to a buffer too small";
        tolvaric_bitmap_save(b, &bytes[0], n);
    }
    return bytes;
}

inline bool SameBands(const CStringArray& a, const tolvaric_bands* b) {
    if (tolvaric_bands_count(b) != static_cast<size_t>(a.GetSize())) return false;
    for (int i = 0; i < a.GetSize(); ++i) {
        size_t length = 99;
        const unsigned char* band = tolvaric_bands_at(b, static_cast<size_t>(i), &length);
        if (!band || length != static_cast<size_t>(a[i].GetLength())) return false;
        if (length > 0 && std::memcmp(band, a[i].GetString(), length) != 0) return false;
    }
    size_t length = 99;
    return tolvaric_bands_at(b, static_cast<size_t>(a.GetSize()), &length) == nullptr && length == 0;
}

inline void CompareHeader(const ExerciseOptions& o, BitmapProbe& cls, const tolvaric_bitmap* c) {
    TOLVARIC_FX_CHECK(o, tolvaric_bitmap_width(c) == cls.GetWidth());
    TOLVARIC_FX_CHECK(o, tolvaric_bitmap_height(c) == cls.GetHeight());
    TOLVARIC_FX_CHECK(o, tolvaric_bitmap_bit_count(c) == cls.GetBitCount());
    TOLVARIC_FX_CHECK(o, Saved(c) == (cls.GetInfo() ? Members(cls).File() : std::string()));
}

// One raster and one column conversion each way, into `out`, which holds
// the bands of earlier calls (of other sizes).
inline void CompareConversions(const ExerciseOptions& o, BitmapProbe& cls, tolvaric_bitmap* c, tolvaric_bands* out,
                               const fuzz_detail::BitmapArgs& a, long columns, long color) {
    const int64_t w = cls.GetWidth(), h = cls.GetHeight();
    CStringArray bands;
    if (fuzz_detail::RasterEstimate(w, h, a.rowsPerBand) <= o.outputCap) {
        const long r = cls.TransToRaster(bands, a.rowsPerBand, color);
        TOLVARIC_FX_CHECK(o, tolvaric_bitmap_raster(c, a.rowsPerBand, color, out) == r);
        TOLVARIC_FX_CHECK(o, SameBands(bands, out));
    }
    if (fuzz_detail::ColumnEstimate(w, h, a.bytesPerColumn, columns) <= o.outputCap) {
        const long r = cls.TransToColumn(bands, a.bytesPerColumn, columns, a.fullLastBand, color);
        TOLVARIC_FX_CHECK(o, tolvaric_bitmap_column(c, a.bytesPerColumn, columns, a.fullLastBand, color, out) == r);
        TOLVARIC_FX_CHECK(o, SameBands(bands, out));
    }
}

}  // namespace capi_detail

// Input: a BMP image followed by eight argument bytes (see ExerciseBitmap).
inline void ExerciseCapi(const uint8_t* data, size_t size, const ExerciseOptions& o) {
    using namespace capi_detail;
    using namespace fuzz_detail;
    size_t length = 0;
    const BitmapArgs a = SplitInput(data, size, length);

    BitmapHandle c(tolvaric_bitmap_new());
    BandsHandle out(tolvaric_bands_new());
    TOLVARIC_FX_CHECK(o, c && out);
    if (!c || !out) return;

    // Over a held image, as for the class: a refusal keeps it.
    BitmapProbe cls;
    const std::string& good = GoodImage();
    long classExtended = -5, extended = -5;
    cls.SetBitmap(good.data(), static_cast<long>(good.size()), classExtended);
    TOLVARIC_FX_CHECK(o, tolvaric_bitmap_load_memory(c.get(), good.data(), good.size(), &extended) == OPOS_SUCCESS);
    // Bands of another picture in `out` first: every conversion replaces them.
    TOLVARIC_FX_CHECK(o, tolvaric_bitmap_raster(c.get(), 2, -1, out.get()) == OPOS_SUCCESS);

    classExtended = extended = -5;
    const long loaded = cls.SetBitmap(reinterpret_cast<const char*>(data), static_cast<long>(length), classExtended);
    TOLVARIC_FX_CHECK(o, tolvaric_bitmap_load_memory(c.get(), length ? data : nullptr, length, &extended) == loaded);
    TOLVARIC_FX_CHECK(o, extended == classExtended);
    CompareHeader(o, cls, c.get());

    const long columns = ColumnCount(a, cls.GetWidth());
    const long color = EntryColor(cls, a.entry, a.rawColor);
    for (long col : {-1L, color}) CompareConversions(o, cls, c.get(), out.get(), a, columns, col);

    // The saved bytes are a file that loads again to the same image.
    const std::string saved = Saved(c.get());
    if (loaded == OPOS_SUCCESS) {
        TOLVARIC_FX_CHECK(o, saved == std::string(reinterpret_cast<const char*>(data), length));
    }
    BitmapHandle again(tolvaric_bitmap_new());
    TOLVARIC_FX_CHECK(o, tolvaric_bitmap_load_memory(again.get(), saved.data(), saved.size(), nullptr) == OPOS_SUCCESS);
    TOLVARIC_FX_CHECK(o, Saved(again.get()) == saved);

    if (a.stretch) {
        const int64_t w = cls.GetWidth(), h = cls.GetHeight();
        if ((w < 0 ? -w : w) * (h < 0 ? -h : h) <= o.stretchSourceCap) {
            const long r = cls.StretchData(a.stretchWidth, a.stretchHeight, a.smooth);
            TOLVARIC_FX_CHECK(o, tolvaric_bitmap_stretch(c.get(), a.stretchWidth, a.stretchHeight, a.smooth) == r);
            CompareHeader(o, cls, c.get());
            CompareConversions(o, cls, c.get(), out.get(), a, 0, -1);
            const std::string scaled = Saved(c.get());
            TOLVARIC_FX_CHECK(o, tolvaric_bitmap_load_memory(again.get(), scaled.data(), scaled.size(), nullptr) ==
                                     OPOS_SUCCESS);
            TOLVARIC_FX_CHECK(o, Saved(again.get()) == scaled);
        }
    }
}

}  // namespace testing_support

#endif
