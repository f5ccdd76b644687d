// What the fuzz targets do with one input, shared with the unit tests that
// replay kept inputs: every call goes through the exported interface (and
// the protected members through a derived class), and what must hold after
// each call is checked. A failed check calls the reporter: the fuzz targets
// abort, the unit tests record a failure.
#ifndef TOLVARIC_TESTS_FUZZEXERCISE_H
#define TOLVARIC_TESTS_FUZZEXERCISE_H

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/BmpBuilder.h"
#include "support/FramedJob.h"
#include "tolvaric/AutomationString.h"
#include "tolvaric/ByteString.h"
#include "tolvaric/Framing.h"
#include "tolvaric/PtrMisc.h"
#include "tolvaric/PtrTransBitmap.h"

namespace testing_support {

struct ExerciseOptions {
    void (*fail)(const char* what, const char* file, int line) = nullptr;
    // Conversions whose output (band bytes plus a share for each band and
    // row) would pass this many bytes are skipped: a tiny file can rightly
    // claim a huge picture, and the library then rightly makes huge bands.
    // Small enough that no single input takes long under the sanitizers.
    int64_t outputCap = int64_t{1} << 20;
    // StretchData is skipped for a picture that claims more pixels than this.
    int64_t stretchSourceCap = int64_t{256} << 10;
    // Bands are compared with the dot model up to this many bytes of them.
    int64_t modelCap = int64_t{64} << 10;
    // When set, called after the raster and column checks of each colour
    // with the same arguments (the fuzz targets compare the kernel paths);
    // `columns` is the column count passed, 0 for the width.
    void (*alsoConvert)(const ExerciseOptions& o, CPtrTransBitmap& bmp, long rowsPerBand, long bytesPerColumn,
                        long columns, int fullLastBand, long color) = nullptr;
    // Likewise before StretchData, with its arguments, on the image it scales.
    void (*alsoStretch)(const ExerciseOptions& o, const CPtrTransBitmap& bmp, long width, long height,
                        int smooth) = nullptr;
};

#define TOLVARIC_FX_CHECK(opts, cond)                                   \
    do {                                                                \
        if (!(cond)) (opts).fail(#cond, __FILE__, __LINE__);            \
    } while (0)

namespace fuzz_detail {

inline std::string Bytes(const CString& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }

// Reaches the protected members.
class BitmapProbe : public CPtrTransBitmap {
public:
    using CPtrTransBitmap::GetColorTable;
    using CPtrTransBitmap::GetRGBStructSize;
    using CPtrTransBitmap::TransToColumnColor;
    using CPtrTransBitmap::TransToColumnMono;
    using CPtrTransBitmap::TransToRasterColor;
    using CPtrTransBitmap::TransToRasterMono;
};

// The arguments, from the last bytes of an input.
struct BitmapArgs {
    long rowsPerBand = 1;
    long bytesPerColumn = 1;
    int columnMode = 0;  // 0 the width, 1 wider, 2 narrower, 3 a small raw value
    long columnArg = 0;
    int fullLastBand = 0;
    int entry = 0;       // the palette entry whose colour is asked for
    long rawColor = 0;   // asked for when the entry does not exist
    long stretchWidth = 0;
    long stretchHeight = 0;
    int smooth = 0;
    bool stretch = false;
};

constexpr size_t kArgBytes = 8;
constexpr int64_t kBandShare = 256;  // bytes charged for each band held

inline BitmapArgs ParseArgs(const uint8_t* a) {
    // The inverse is EncodeBitmapArgs below.
    BitmapArgs r;
    r.rowsPerBand = static_cast<long>(a[0]) - 2;              // -2 .. 253
    r.bytesPerColumn = static_cast<long>(a[1] % 16) - 1;      // -1 .. 14
    r.columnMode = a[2] & 3;
    r.columnArg = a[3];
    if (r.columnMode == 3) r.columnArg = static_cast<int8_t>(a[3]);
    r.fullLastBand = a[4] & 1;
    r.entry = (a[4] >> 1) & 0x3F;
    r.rawColor = static_cast<long>(a[5] | (a[6] << 8) | (a[7] << 16));
    if (a[4] & 0x80) r.rawColor = static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(r.rawColor) | 0xFF000000u));
    r.stretchWidth = static_cast<long>(a[5] % 40) - 1;        // -1 .. 38
    r.stretchHeight = static_cast<long>(a[6] % 40) - 1;
    r.smooth = a[7] & 1;
    r.stretch = (a[7] & 2) != 0;
    return r;
}

inline int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// The column count that the arguments ask for, for a picture of this width.
inline long ColumnCount(const BitmapArgs& a, long width) {
    switch (a.columnMode) {
    case 1: return width + a.columnArg;
    case 2: return width - a.columnArg;
    case 3: return a.columnArg;
    default: return 0;
    }
}

inline int64_t RasterEstimate(int64_t w, int64_t h, int64_t rows) {
    if (h < 1 || rows < 1) return 0;
    const int64_t bytesPerRow = w >= 1 ? (w + 7) / 8 : 0;
    return bytesPerRow * h + h + CeilDiv(h, rows) * kBandShare;
}

inline int64_t ColumnEstimate(int64_t w, int64_t h, int64_t n, int64_t columns) {
    if (h < 1 || n < 1) return 0;
    const int64_t c = columns != 0 ? columns : w;
    const int64_t bands = CeilDiv(h, 8 * n);
    return (c > 0 ? c : 0) * n * bands + h + bands * kBandShare;
}

// The library's bound: bands whose bytes, with 16 for each band, pass 16
// bytes for each byte of bit data plus 64 MiB are refused before any is made.
inline bool BeyondBound(int64_t bytes, int64_t count, int64_t dataLength) {
    return bytes + 16 * count > 16 * dataLength + (int64_t{64} << 20);
}

inline bool RasterBeyondBound(int64_t w, int64_t h, int64_t rows, int64_t dataLength) {
    if (h < 1 || rows < 1) return false;
    const int64_t bytesPerRow = w >= 1 ? (w + 7) / 8 : 0;
    return BeyondBound(bytesPerRow * h, CeilDiv(h, rows), dataLength);
}

// `columns` as the conversion takes it: 0 for the width.
inline bool ColumnBeyondBound(int64_t w, int64_t h, int64_t n, int64_t columns, int fullLastBand,
                              int64_t dataLength) {
    if (h < 1 || n < 1) return false;
    const int64_t c = columns != 0 ? columns : (w > 0 ? w : 0);
    const int64_t bands = CeilDiv(h, 8 * n);
    const int64_t lastRows = h - 8 * n * (bands - 1);
    const int64_t perColumn = n * (bands - 1) + (fullLastBand ? n : (lastRows + 7) / 8);
    return BeyondBound((c > 0 ? c : 0) * perColumn, bands, dataLength);
}

struct Picture {
    long width, height, bitCount;
    bool held;
};

inline int64_t DataLength(BitmapProbe& bmp) { return bmp.GetBitData().GetLength(); }

inline Picture Describe(BitmapProbe& bmp) {
    return {bmp.GetWidth(), bmp.GetHeight(), bmp.GetBitCount(), !bmp.GetBitData().IsEmpty()};
}

// The colour value of palette entry `entry`, or `fallback` when there is none.
inline long EntryColor(BitmapProbe& bmp, int entry, long fallback) {
    const long size = bmp.GetColorTable(nullptr);
    const long entrySize = bmp.GetRGBStructSize();
    if (size <= 0 || entrySize <= 0 || (entry + 1) * entrySize > size) return fallback;
    std::vector<unsigned char> table(static_cast<size_t>(size));
    bmp.GetColorTable(reinterpret_cast<char*>(table.data()));
    const unsigned char* e = table.data() + entry * entrySize;
    return static_cast<long>(e[2] | (e[1] << 8) | (e[0] << 16));
}

// A plain model of the dot rules, pixel by pixel, that the bands are
// compared with. A dot that a palette index without an entry decides is
// the library's own choice and is not compared.
class DotModel {
public:
    explicit DotModel(BitmapProbe& bmp)
        : width_(bmp.GetWidth()), height_(bmp.GetHeight()), depth_(bmp.GetBitCount()), bits_(Bytes(bmp.GetBitData())) {
        const long size = bmp.GetColorTable(nullptr);
        entrySize_ = bmp.GetRGBStructSize();
        table_.resize(static_cast<size_t>(size > 0 ? size : 0));
        if (size > 0) bmp.GetColorTable(reinterpret_cast<char*>(table_.data()));
        entries_ = entrySize_ > 0 ? size / entrySize_ : 0;
        stride_ = height_ >= 1 ? static_cast<int64_t>(bits_.size()) / height_ : 0;
        ink_ = entries_ >= 2 && Lightness(0) >= Lightness(1) ? 1 : 0;
    }

    // The expected bytes of a band, and which of their bits are compared.
    struct Band {
        std::string value, known;
        void Set(int64_t byte, unsigned bit, int dot) {
            if (dot < 0) known[static_cast<size_t>(byte)] = static_cast<char>(known[static_cast<size_t>(byte)] & ~bit);
            else if (dot) value[static_cast<size_t>(byte)] = static_cast<char>(value[static_cast<size_t>(byte)] | bit);
        }
        bool Matches(const CString& got) const {
            if (got.GetLength() != static_cast<int64_t>(value.size())) return false;
            for (size_t i = 0; i < value.size(); ++i)
                if ((got[static_cast<int>(i)] ^ value[i]) & known[i]) return false;
            return true;
        }
    };

    // Raster row of image row y: `color` -1 black and white.
    void RasterRow(Band& band, int64_t offset, int64_t y, long color) const {
        const unsigned char* row = Row(y);
        const int64_t bytesPerRow = width_ >= 1 ? (width_ + 7) / 8 : 0;
        if (color == -1 && depth_ == 1) {
            for (int64_t i = 0; i < bytesPerRow; ++i) {
                if (entries_ < 2) {
                    band.known[static_cast<size_t>(offset + i)] = 0;
                    continue;
                }
                if (i >= stride_) continue;
                unsigned char b = ink_ ? row[i] : static_cast<unsigned char>(~row[i]);
                if (8 * (i + 1) > width_ && width_ % 8) b = static_cast<unsigned char>(b & (0xFF << (8 - width_ % 8)));
                band.value[static_cast<size_t>(offset + i)] = static_cast<char>(b);
            }
            return;
        }
        // Every conversion stops at the width; the dots past it stay 0.
        for (int64_t x = 0; x < width_; ++x) {
            const int v = Pixel(row, x);
            if (v < 0) continue;
            band.Set(offset + x / 8, 0x80u >> (x % 8), color == -1 ? Mono(v) : Colour(v, color));
        }
    }

    // Column band rows from image row `top`, `rows` of them, m bytes a column.
    void ColumnRows(Band& band, int64_t top, int64_t rows, int64_t m, long color) const {
        for (int64_t r = 0; r < rows; ++r) {
            const unsigned char* row = Row(top + r);
            for (int64_t x = 0; x < width_; ++x) {
                const int v = Pixel(row, x);
                if (v < 0) continue;
                band.Set(x * m + r / 8, 0x80u >> (r % 8), color == -1 ? Mono(v) : Colour(v, color));
            }
        }
    }

    int64_t Height() const { return height_; }

private:
    const unsigned char* Row(int64_t y) const {
        return reinterpret_cast<const unsigned char*>(bits_.data()) + (height_ - 1 - y) * stride_;
    }
    // Palette index (or bit) of pixel x, -1 when the stride does not reach it.
    int Pixel(const unsigned char* row, int64_t x) const {
        switch (depth_) {
        case 8: return x < stride_ ? row[x] : -1;
        case 4: return x / 2 < stride_ ? (x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4) : -1;
        case 1: return x / 8 < stride_ ? (row[x / 8] >> (7 - x % 8)) & 1 : -1;
        default: return -1;
        }
    }
    const unsigned char* Entry(int i) const { return table_.data() + i * entrySize_; }
    int Lightness(int i) const { return 3 * Entry(i)[2] + 6 * Entry(i)[1] + Entry(i)[0]; }
    int Mono(int v) const {
        if (depth_ == 1) return entries_ < 2 ? -1 : v == ink_;
        return v >= entries_ ? -1 : Lightness(v) < 1280;
    }
    int Colour(int v, long color) const {
        if (v >= entries_) return -1;
        const int64_t value = Entry(v)[2] | (Entry(v)[1] << 8) | (Entry(v)[0] << 16);
        return value == static_cast<int64_t>(color);
    }

    int64_t width_, height_, depth_;
    std::string bits_;
    std::vector<unsigned char> table_;
    long entrySize_ = 0;
    long entries_ = 0;
    int64_t stride_ = 0;
    int ink_ = 0;
};

inline void CheckRaster(const ExerciseOptions& o, BitmapProbe& bmp, long rows, long color) {
    const Picture p = Describe(bmp);
    const bool convertible = color == -1 ? (p.bitCount == 1 || p.bitCount == 4 || p.bitCount == 8)
                                         : (p.bitCount == 4 || p.bitCount == 8);
    if (convertible && p.held && RasterBeyondBound(p.width, p.height, rows, DataLength(bmp))) {
        CStringArray refused;
        refused.Add(CString("left over"));
        TOLVARIC_FX_CHECK(o, bmp.TransToRaster(refused, rows, color) == OPOS_E_ILLEGAL);
        TOLVARIC_FX_CHECK(o, refused.GetSize() == 0);
        return;
    }
    if (convertible && RasterEstimate(p.width, p.height, rows) > o.outputCap) return;
    CStringArray bands;
    bands.Add(CString("left over"));
    const long r = bmp.TransToRaster(bands, rows, color);
    if (rows < 1 || !p.held) {
        TOLVARIC_FX_CHECK(o, r == OPOS_E_ILLEGAL);
        TOLVARIC_FX_CHECK(o, bands.GetSize() == 0);
        return;
    }
    TOLVARIC_FX_CHECK(o, r == OPOS_SUCCESS);
    if (!convertible || p.height < 1) {
        TOLVARIC_FX_CHECK(o, bands.GetSize() == 0);
        return;
    }
    const int64_t count = CeilDiv(p.height, rows);
    TOLVARIC_FX_CHECK(o, bands.GetSize() == count);
    if (bands.GetSize() != count) return;
    const int64_t bytesPerRow = p.width >= 1 ? (p.width + 7) / 8 : 0;
    const DotModel model(bmp);
    const bool compare = bytesPerRow * p.height <= o.modelCap;
    for (int i = 0; i < bands.GetSize(); ++i) {
        const int64_t inBand = i + 1 < count ? rows : p.height - int64_t{rows} * (count - 1);
        TOLVARIC_FX_CHECK(o, bands[i].GetLength() == bytesPerRow * inBand);
        if (!compare) continue;
        DotModel::Band want{std::string(static_cast<size_t>(bytesPerRow * inBand), '\0'),
                            std::string(static_cast<size_t>(bytesPerRow * inBand), '\xFF')};
        for (int64_t row = 0; row < inBand; ++row) model.RasterRow(want, row * bytesPerRow, int64_t{i} * rows + row, color);
        TOLVARIC_FX_CHECK(o, want.Matches(bands[i]));
    }
    // The same bands once more: a conversion never changes the image.
    CStringArray again;
    bmp.TransToRaster(again, rows, color);
    TOLVARIC_FX_CHECK(o, again.GetSize() == bands.GetSize());
    for (int i = 0; i < again.GetSize() && i < bands.GetSize(); ++i) TOLVARIC_FX_CHECK(o, again[i] == bands[i]);
}

inline void CheckColumn(const ExerciseOptions& o, BitmapProbe& bmp, long n, long columns, int fullLastBand,
                        long color) {
    const Picture p = Describe(bmp);
    const bool convertible = color == -1 ? (p.bitCount == 1 || p.bitCount == 4 || p.bitCount == 8)
                                         : (p.bitCount == 4 || p.bitCount == 8);
    if (convertible && p.held && (columns == 0 || columns >= p.width) &&
        ColumnBeyondBound(p.width, p.height, n, columns, fullLastBand, DataLength(bmp))) {
        CStringArray refused;
        refused.Add(CString("left over"));
        TOLVARIC_FX_CHECK(o, bmp.TransToColumn(refused, n, columns, fullLastBand, color) == OPOS_E_ILLEGAL);
        TOLVARIC_FX_CHECK(o, refused.GetSize() == 0);
        return;
    }
    if (convertible && ColumnEstimate(p.width, p.height, n, columns) > o.outputCap) return;
    CStringArray bands;
    bands.Add(CString("left over"));
    const long r = bmp.TransToColumn(bands, n, columns, fullLastBand, color);
    if (n < 1 || !p.held) {
        TOLVARIC_FX_CHECK(o, r == OPOS_E_ILLEGAL);
        TOLVARIC_FX_CHECK(o, bands.GetSize() == 0);
        return;
    }
    // Narrower (or negative) column counts are the library's own choice: a
    // refusal leaves no band. The layout is fixed for the width and wider.
    if (columns != 0 && (columns < p.width || columns < 1)) {
        TOLVARIC_FX_CHECK(o, r == OPOS_SUCCESS || (r == OPOS_E_ILLEGAL && bands.GetSize() == 0));
        return;
    }
    TOLVARIC_FX_CHECK(o, r == OPOS_SUCCESS);
    if (!convertible || p.height < 1) {
        TOLVARIC_FX_CHECK(o, bands.GetSize() == 0);
        return;
    }
    const int64_t c = columns != 0 ? columns : (p.width > 0 ? p.width : 0);
    const int64_t rowsPerBand = 8 * int64_t{n};
    const int64_t count = CeilDiv(p.height, rowsPerBand);
    TOLVARIC_FX_CHECK(o, bands.GetSize() == count);
    if (bands.GetSize() != count) return;
    const DotModel model(bmp);
    const bool compare = c * n * count <= o.modelCap;
    for (int i = 0; i < bands.GetSize(); ++i) {
        int64_t m = n;
        const int64_t inBand = i + 1 < count ? rowsPerBand : p.height - rowsPerBand * (count - 1);
        if (i + 1 == count && !fullLastBand) m = (inBand + 7) / 8;
        TOLVARIC_FX_CHECK(o, bands[i].GetLength() == c * m);
        if (!compare) continue;
        DotModel::Band want{std::string(static_cast<size_t>(c * m), '\0'), std::string(static_cast<size_t>(c * m), '\xFF')};
        model.ColumnRows(want, rowsPerBand * i, inBand, m, color);
        TOLVARIC_FX_CHECK(o, want.Matches(bands[i]));
    }
}

// The protected conversions append, and are called here as a derived class
// may call them, with whatever band size the input gives.
inline void CheckProtected(const ExerciseOptions& o, BitmapProbe& bmp, const BitmapArgs& a, long color) {
    const Picture p = Describe(bmp);
    if (!p.held) return;
    const int64_t raster = RasterEstimate(p.width, p.height, a.rowsPerBand < 1 ? 1 : a.rowsPerBand);
    const int64_t column = ColumnEstimate(p.width, p.height, a.bytesPerColumn < 1 ? 1 : a.bytesPerColumn,
                                          a.columnMode == 0 ? 0 : p.width);
    const CString keep("kept");
    // Past the bound they refuse and append nothing.
    const int64_t length = DataLength(bmp);
    const bool mono = p.bitCount == 1 || p.bitCount == 4 || p.bitCount == 8;
    const bool planes = p.bitCount == 4 || p.bitCount == 8;
    const bool rasterBeyond = RasterBeyondBound(p.width, p.height, a.rowsPerBand, length);
    const bool columnBeyond = ColumnBeyondBound(p.width, p.height, a.bytesPerColumn, 0, a.fullLastBand, length);
    if (rasterBeyond || columnBeyond) {
        CStringArray refused;
        refused.Add(keep);
        if (rasterBeyond && mono) TOLVARIC_FX_CHECK(o, bmp.TransToRasterMono(refused, a.rowsPerBand) == OPOS_E_ILLEGAL);
        if (rasterBeyond && planes)
            TOLVARIC_FX_CHECK(o, bmp.TransToRasterColor(refused, a.rowsPerBand, color) == OPOS_E_ILLEGAL);
        if (columnBeyond && mono)
            TOLVARIC_FX_CHECK(o, bmp.TransToColumnMono(refused, a.bytesPerColumn, 0, a.fullLastBand) == OPOS_E_ILLEGAL);
        if (columnBeyond && planes)
            TOLVARIC_FX_CHECK(o, bmp.TransToColumnColor(refused, a.bytesPerColumn, 0, a.fullLastBand, color) ==
                                     OPOS_E_ILLEGAL);
        TOLVARIC_FX_CHECK(o, refused.GetSize() == 1 && refused[0] == keep);
    }
    if (raster > o.outputCap || column > o.outputCap) return;
    CStringArray bands;
    bands.Add(keep);
    bmp.TransToRasterMono(bands, a.rowsPerBand);
    bmp.TransToRasterColor(bands, a.rowsPerBand, color);
    bmp.TransToColumnMono(bands, a.bytesPerColumn, 0, a.fullLastBand);
    bmp.TransToColumnColor(bands, a.bytesPerColumn, 0, a.fullLastBand, color);
    TOLVARIC_FX_CHECK(o, bands.GetSize() >= 1 && bands[0] == keep);
}

// Framing the held image (the column preset when the argument asks for a
// full last band): every header agrees with the band after it, the bands
// are the conversion's own at the planned height and fit the buffer; or a
// refusal leaves nothing.
inline void CheckFrame(const ExerciseOptions& o, BitmapProbe& bmp, const BitmapArgs& a, long color) {
    using tolvaric::FrameStatus;
    const Picture p = Describe(bmp);
    tolvaric::FrameOptions f;
    const bool raster = a.fullLastBand == 0;
    f.preset = raster ? tolvaric::FramePreset::Raster : tolvaric::FramePreset::Column;
    f.rowsPerBand = a.rowsPerBand;
    f.bytesPerColumn = a.bytesPerColumn;  // framed only when 1 or 3
    f.color = color;
    f.maxBandBytes = 16 * a.columnArg;    // 0 for no limit; negative is refused
    f.jobPrefix = CString("\x1B\x40");
    if (raster ? RasterEstimate(p.width, p.height, a.rowsPerBand < 1 ? 1 : a.rowsPerBand) > o.outputCap
               : ColumnEstimate(p.width, p.height, 3, 0) > o.outputCap)
        return;
    CString job("old");
    CStringArray bands;
    const FrameStatus s = tolvaric::FrameJob(bmp, f, job, &bands);
    TOLVARIC_FX_CHECK(o, tolvaric::FrameStatusText(s) != nullptr);
    if (s != FrameStatus::Ok) {
        TOLVARIC_FX_CHECK(o, job.IsEmpty());
        if (f.maxBandBytes >= 0 && raster && a.rowsPerBand < 1) TOLVARIC_FX_CHECK(o, s == FrameStatus::BadRowsPerBand);
        if (f.maxBandBytes >= 0 && !raster && a.bytesPerColumn != 1 && a.bytesPerColumn != 3)
            TOLVARIC_FX_CHECK(o, s == FrameStatus::BadBytesPerColumn);
        return;
    }
    FramedJob read;
    TOLVARIC_FX_CHECK(o, ReadFramedJob(Bytes(job), f, read));
    TOLVARIC_FX_CHECK(o, static_cast<int>(read.bands.size()) == bands.GetSize());
    tolvaric::FramePlan plan;
    TOLVARIC_FX_CHECK(o, tolvaric::PlanFrame(p.width, p.height, f, plan) == FrameStatus::Ok);
    CStringArray direct;
    if (raster) bmp.TransToRaster(direct, plan.rowsPerBand, color);
    else bmp.TransToColumn(direct, plan.bytesPerColumn, 0, 1, color);
    TOLVARIC_FX_CHECK(o, direct.GetSize() == bands.GetSize());
    const int64_t header = raster ? 8 : 5;
    for (int i = 0; i < bands.GetSize() && i < direct.GetSize() && i < static_cast<int>(read.bands.size()); ++i) {
        const FramedBand& b = read.bands[static_cast<size_t>(i)];
        TOLVARIC_FX_CHECK(o, b.data == Bytes(bands[i]) && bands[i] == direct[i]);
        TOLVARIC_FX_CHECK(o, f.maxBandBytes == 0 || header + bands[i].GetLength() <= f.maxBandBytes);
        if (raster) TOLVARIC_FX_CHECK(o, b.first == (p.width + 7) / 8 && b.second <= plan.rowsPerBand);
        else TOLVARIC_FX_CHECK(o, b.second == p.width && b.first == (plan.bytesPerColumn == 3 ? 33 : 1));
    }
}

inline void CheckAccessors(const ExerciseOptions& o, BitmapProbe& bmp, const uint8_t* image, size_t length,
                           bool loaded) {
    const Picture p = Describe(bmp);
    const long tableSize = bmp.GetColorTable(nullptr);
    TOLVARIC_FX_CHECK(o, tableSize >= 0);
    if (tableSize > 0) {
        // Exactly the room asked for: a longer copy is caught by the sanitizers.
        std::unique_ptr<char[]> table(new char[static_cast<size_t>(tableSize)]);
        TOLVARIC_FX_CHECK(o, bmp.GetColorTable(table.get()) == tableSize);
    }
    const long entrySize = bmp.GetRGBStructSize();
    tagBITMAPFILEHEADER* fileHeader = bmp.GetFileHeader();
    tagBITMAPINFO* info = bmp.GetInfo();
    const CString bits = bmp.GetBitData();
    if (!loaded) return;
    TOLVARIC_FX_CHECK(o, fileHeader != nullptr && info != nullptr);
    TOLVARIC_FX_CHECK(o, entrySize == 3 || entrySize == 4);
    if (!fileHeader || !info) return;
    TOLVARIC_FX_CHECK(o, std::memcmp(fileHeader, image, 14) == 0);
    uint32_t offBits = 0;
    std::memcpy(&offBits, image + 10, 4);  // the hosts are little-endian
    TOLVARIC_FX_CHECK(o, offBits < length);
    if (offBits >= length) return;
    TOLVARIC_FX_CHECK(o, Bytes(bits) == std::string(reinterpret_cast<const char*>(image) + offBits, length - offBits));
    TOLVARIC_FX_CHECK(o, std::memcmp(info, image + 14, 4) == 0);
    TOLVARIC_FX_CHECK(o, p.held);
}

inline const std::string& GoodImage() {
    static const std::string image = [] {
        BmpBuilder b(5, 3, 4);
        b.Palette({kBlack, kWhite, kRed});
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) b.Pixel(x, y, static_cast<unsigned>((x + y) % 3));
        return b.Build();
    }();
    return image;
}

}  // namespace fuzz_detail

namespace fuzz_detail {

// The image's length and the arguments of an input: its last eight bytes,
// when it has more than eight.
inline BitmapArgs SplitInput(const uint8_t* data, size_t size, size_t& imageLength) {
    static const uint8_t kNoArgs[kArgBytes] = {3, 1, 0, 0, 0, 0, 0, 0};
    imageLength = size > kArgBytes ? size - kArgBytes : size;
    return ParseArgs(size > kArgBytes ? data + imageLength : kNoArgs);
}

}  // namespace fuzz_detail

// The eight argument bytes that follow the image in a bitmap input.
// columnMode: 0 the width, 1 the width + columnArg, 2 the width - columnArg,
// 3 columnArg itself (-128 .. 127). entry: the palette entry whose colour is
// converted (0 .. 63). Stretch sizes -1 .. 38.
inline std::string EncodeBitmapArgs(int rowsPerBand, int bytesPerColumn, int columnMode, int columnArg,
                                    int fullLastBand, int entry, int stretchWidth = 0, int stretchHeight = 0,
                                    bool smooth = false, bool stretch = false) {
    std::string a(fuzz_detail::kArgBytes, '\0');
    a[0] = static_cast<char>(rowsPerBand + 2);
    a[1] = static_cast<char>(bytesPerColumn + 1);
    a[2] = static_cast<char>(columnMode & 3);
    a[3] = static_cast<char>(columnArg);
    a[4] = static_cast<char>((fullLastBand & 1) | ((entry & 0x3F) << 1));
    a[5] = static_cast<char>(stretchWidth + 1);
    a[6] = static_cast<char>(stretchHeight + 1);
    a[7] = static_cast<char>((smooth ? 1 : 0) | (stretch ? 2 : 0));
    return a;
}

// Input: a BMP image followed by eight argument bytes (an input of eight
// bytes or fewer is an image alone).
inline void ExerciseBitmap(const uint8_t* data, size_t size, const ExerciseOptions& o) {
    using namespace fuzz_detail;
    size_t length = 0;
    const BitmapArgs a = SplitInput(data, size, length);
    const char* image = reinterpret_cast<const char*>(data);

    // A refused load keeps the image held before.
    BitmapProbe bmp;
    long extended = -5;
    const std::string& good = GoodImage();
    TOLVARIC_FX_CHECK(o, bmp.SetBitmap(good.data(), static_cast<long>(good.size()), extended) == OPOS_SUCCESS);
    const CString goodBits = bmp.GetBitData();
    extended = -5;
    const long loaded = bmp.SetBitmap(image, static_cast<long>(length), extended);
    TOLVARIC_FX_CHECK(o, (loaded == OPOS_SUCCESS && extended == 0) ||
                             (loaded == OPOS_E_EXTENDED && extended == OPOS_EPTR_BADFORMAT));
    if (loaded != OPOS_SUCCESS) {
        TOLVARIC_FX_CHECK(o, bmp.GetBitData() == goodBits && bmp.GetWidth() == 5 && bmp.GetHeight() == 3);
        BitmapProbe fresh;
        fresh.SetBitmap(image, static_cast<long>(length), extended);
        CheckAccessors(o, fresh, data, length, false);
        TOLVARIC_FX_CHECK(o, fresh.GetWidth() == 0 && fresh.GetFileHeader() == nullptr && fresh.GetInfo() == nullptr);
        CheckRaster(o, fresh, a.rowsPerBand, -1);
        CheckColumn(o, fresh, a.bytesPerColumn, 0, a.fullLastBand, a.rawColor);
        return;
    }
    CheckAccessors(o, bmp, data, length, true);

    const long color = EntryColor(bmp, a.entry, a.rawColor);
    const long columns = ColumnCount(a, bmp.GetWidth());
    for (long c : {-1L, color}) {
        CheckRaster(o, bmp, a.rowsPerBand, c);
        CheckColumn(o, bmp, a.bytesPerColumn, columns, a.fullLastBand, c);
        if (o.alsoConvert) o.alsoConvert(o, bmp, a.rowsPerBand, a.bytesPerColumn, columns, a.fullLastBand, c);
    }
    CheckProtected(o, bmp, a, color);
    for (long c : {-1L, color}) CheckFrame(o, bmp, a, c);

    BitmapProbe copy(bmp);
    TOLVARIC_FX_CHECK(o, copy.GetBitData() == bmp.GetBitData());

    if (a.stretch) {
        const Picture before = Describe(bmp);
        const int64_t area = static_cast<int64_t>(before.width < 0 ? -before.width : before.width) *
                             (before.height < 0 ? -before.height : before.height);
        if (area <= o.stretchSourceCap) {
            if (o.alsoStretch) o.alsoStretch(o, bmp, a.stretchWidth, a.stretchHeight, a.smooth);
            const long r = bmp.StretchData(a.stretchWidth, a.stretchHeight, a.smooth);
            TOLVARIC_FX_CHECK(o, r == OPOS_SUCCESS || r == OPOS_E_ILLEGAL);
            const Picture after = Describe(bmp);
            const bool same = after.width == before.width && after.height == before.height;
            const bool scaled = after.width == a.stretchWidth && after.height == a.stretchHeight;
            TOLVARIC_FX_CHECK(o, same || scaled);
            TOLVARIC_FX_CHECK(o, after.bitCount == before.bitCount);
            CheckAccessors(o, bmp, data, length, false);
            if (tagBITMAPFILEHEADER* fh = bmp.GetFileHeader()) {
                unsigned char h[14];
                std::memcpy(h, fh, 14);
                const uint32_t fileSize = static_cast<uint32_t>(h[2] | (h[3] << 8) | (h[4] << 16)) |
                                          (static_cast<uint32_t>(h[5]) << 24);
                const uint32_t offBits = static_cast<uint32_t>(h[10] | (h[11] << 8) | (h[12] << 16)) |
                                         (static_cast<uint32_t>(h[13]) << 24);
                TOLVARIC_FX_CHECK(o, int64_t{fileSize} == int64_t{offBits} + bmp.GetBitData().GetLength());
            }
            for (long c : {-1L, EntryColor(bmp, a.entry, a.rawColor)}) {
                CheckRaster(o, bmp, a.rowsPerBand, c);
                CheckColumn(o, bmp, a.bytesPerColumn, 0, a.fullLastBand, c);
            }
        }
    }

    copy = bmp;
    const BitmapProbe& self = copy;
    copy = self;
    TOLVARIC_FX_CHECK(o, copy.GetBitData() == bmp.GetBitData());
}

// Input: one byte that picks the mode (bits 0 and 1; bits 4 to 7 give an
// unknown mode) and the automation-string forms (bits 2 and 3), then the
// text (or data).
inline void ExerciseBinary(const uint8_t* data, size_t size, const ExerciseOptions& o) {
    using fuzz_detail::Bytes;
    if (size == 0) return;
    // Never 0, 1 or 2: a mode the library does not know.
    const long unknown = static_cast<long>(static_cast<int8_t>(data[0]) >> 4) * 4 + 3;
    const long modes[] = {OPOS_BC_NONE, OPOS_BC_NIBBLE, OPOS_BC_DECIMAL, unknown};
    const long mode = modes[data[0] & 3];
    const char* text = reinterpret_cast<const char*>(data + 1);
    const long length = static_cast<long>(size - 1);
    const std::string input(text, static_cast<size_t>(length));

    CString out("left over");
    const long r = CPtrMisc::ConvertToBinary(mode, text, length, out);
    switch (mode) {
    case OPOS_BC_NONE:
        TOLVARIC_FX_CHECK(o, r == OPOS_SUCCESS && Bytes(out) == input);
        break;
    case OPOS_BC_NIBBLE:
    case OPOS_BC_DECIMAL: {
        const long per = mode == OPOS_BC_NIBBLE ? 2 : 3;
        TOLVARIC_FX_CHECK(o, r == OPOS_SUCCESS || r == OPOS_E_ILLEGAL);
        if (length % per != 0) {
            TOLVARIC_FX_CHECK(o, r == OPOS_E_ILLEGAL && out.IsEmpty());
            break;
        }
        TOLVARIC_FX_CHECK(o, out.GetLength() == length / per);
        if (r == OPOS_SUCCESS) {
            // Text that decodes is the encoding of what it decodes to, but for
            // the leading spaces that decimal text may have in place of zeros.
            CString back;
            CPtrMisc::ConvertToASCII(mode, out.GetString(), out.GetLength(), back);
            std::string expected = input;
            for (char& ch : expected)
                if (ch == ' ') ch = '0';
            TOLVARIC_FX_CHECK(o, Bytes(back) == expected);
        }
        break;
    }
    default:
        TOLVARIC_FX_CHECK(o, r == OPOS_SUCCESS && out.IsEmpty());
        break;
    }

    // The automation-string forms give what the byte form gives for the
    // same bytes: exactly the recorded byte count, NUL bytes included, and
    // 16-bit characters below 0x80 as those bytes on every code page.
    const int form = (data[0] >> 2) & 3;
    if (form & 1) {
        unsigned short* bytes = tolvaric::AllocAutomationBytes(text, static_cast<unsigned int>(length));
        TOLVARIC_FX_CHECK(o, bytes != nullptr);
        TOLVARIC_FX_CHECK(o, tolvaric::AutomationStringByteLength(bytes) == static_cast<unsigned int>(length));
        CString viaBytes("left over");
        const long rb = CPtrMisc::ConvertToBinary(mode, reinterpret_cast<const char*>(bytes), viaBytes);
        TOLVARIC_FX_CHECK(o, rb == r && viaBytes == out);
        tolvaric::FreeAutomationString(bytes);
    }
    if (form & 2) {
        std::vector<unsigned short> chars(static_cast<size_t>(length / 2));
        bool narrow = true;
        std::string narrowed;
        for (size_t i = 0; i < chars.size(); ++i) {
            chars[i] = static_cast<unsigned short>(data[1 + 2 * i] | (data[2 + 2 * i] << 8));
            narrow = narrow && chars[i] < 0x80;
            narrowed.push_back(static_cast<char>(chars[i]));
        }
        unsigned short* wide = tolvaric::AllocAutomationString(chars.data(), static_cast<unsigned int>(chars.size()));
        TOLVARIC_FX_CHECK(o, wide != nullptr);
        CString viaWide("left over");
        const long rw = CPtrMisc::ConvertToBinary(mode, &wide, viaWide);
        TOLVARIC_FX_CHECK(o, rw == OPOS_SUCCESS || rw == OPOS_E_ILLEGAL);
        if (narrow) {
            CString direct;
            const long rd = CPtrMisc::ConvertToBinary(mode, narrowed.data(), static_cast<long>(narrowed.size()), direct);
            TOLVARIC_FX_CHECK(o, rw == rd && viaWide == direct);
        }
        tolvaric::FreeAutomationString(wide);
    }
    if (form == 3) {
        // No string at all converts to nothing.
        unsigned short* none = nullptr;
        CString empty("left over");
        TOLVARIC_FX_CHECK(o, CPtrMisc::ConvertToBinary(mode, &none, empty) == OPOS_SUCCESS && empty.IsEmpty());
        empty = "left over";
        TOLVARIC_FX_CHECK(o, CPtrMisc::ConvertToBinary(mode, static_cast<const char*>(nullptr), empty) == OPOS_SUCCESS &&
                                 empty.IsEmpty());
    }

    // Any bytes encode, and the text decodes to the same bytes.
    CString encoded("left over");
    CPtrMisc::ConvertToASCII(mode, text, length, encoded);
    CString decoded("left over");
    const long rr = CPtrMisc::ConvertToBinary(mode, encoded.GetString(), encoded.GetLength(), decoded);
    TOLVARIC_FX_CHECK(o, rr == OPOS_SUCCESS);
    if (mode >= OPOS_BC_NONE && mode <= OPOS_BC_DECIMAL) {
        TOLVARIC_FX_CHECK(o, encoded.GetLength() == length * (mode == OPOS_BC_NONE ? 1 : mode == OPOS_BC_NIBBLE ? 2 : 3));
        TOLVARIC_FX_CHECK(o, Bytes(decoded) == input);
    } else {
        TOLVARIC_FX_CHECK(o, encoded.IsEmpty() && decoded.IsEmpty());
    }
}

// Input: two bytes of count (little-endian, signed, taken modulo 4096), then the list.
inline void ExerciseCommaList(const uint8_t* data, size_t size, const ExerciseOptions& o) {
    if (size < 2) return;
    const long count = static_cast<int16_t>(static_cast<uint16_t>(data[0] | (data[1] << 8))) % 4096;
    const std::string list(reinterpret_cast<const char*>(data + 2), size - 2);
    long entries = 1;
    for (char ch : list) entries += ch == ',';
    const long needed = entries + 1;

    constexpr long kUntouched = 0x5A5A5A5A;
    // Exactly `count` elements: a write past them is caught by the sanitizers.
    std::unique_ptr<long[]> values(count > 0 ? new long[static_cast<size_t>(count)] : nullptr);
    for (long i = 0; i < count; ++i) values[i] = kUntouched;
    const CString listString(list.data(), static_cast<int>(list.size()));
    const long r = CPtrMisc::SepalateList(listString, count, values.get());
    TOLVARIC_FX_CHECK(o, r == needed);
    TOLVARIC_FX_CHECK(o, fuzz_detail::Bytes(listString) == list);
    if (needed > count) {
        for (long i = 0; i < count; ++i) TOLVARIC_FX_CHECK(o, values[i] == kUntouched);
        return;
    }
    TOLVARIC_FX_CHECK(o, values[entries] == 0);
    for (long i = needed; i < count; ++i) TOLVARIC_FX_CHECK(o, values[i] == kUntouched);
    if (list.find('\0') != std::string::npos) return;  // how such a list splits is the library's choice
    size_t start = 0;
    for (long i = 0; i < entries; ++i) {
        const size_t comma = list.find(',', start);
        const std::string entry = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma + 1;
        // Compared with the C library where the number surely fits 32 bits.
        size_t p = 0;
        while (p < entry.size() && (entry[p] == ' ' || (entry[p] >= '\t' && entry[p] <= '\r'))) ++p;
        if (p < entry.size() && (entry[p] == '+' || entry[p] == '-')) ++p;
        size_t digits = 0;
        while (p + digits < entry.size() && entry[p + digits] >= '0' && entry[p + digits] <= '9') ++digits;
        if (digits <= 9) TOLVARIC_FX_CHECK(o, values[i] == std::atol(entry.c_str()));
    }
}

}  // namespace testing_support

#endif
