// Framing of bands into print jobs. Sizes are checked one at a time and
// summed in 64 bits before anything is written; every header field is
// worked out from the length of the band it precedes.
#include "tolvaric/Framing.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

#include "tolvaric/PtrTransBitmap.h"

namespace tolvaric {
namespace {

// Turns an image, or bands already converted, into one byte string of printer commands. PlanFrame
// picks a band size that fits the 16-bit fields and the caller's limit; FrameJob converts the
// bitmap by that plan and FrameBands wraps the result. FrameBands takes the plan from its caller,
// so it tests the bands against it again. Framing runs in two passes, one that checks and sums and
// one that writes, and the sizes below must therefore match what the second pass writes.
constexpr long kMaxField = 65535;  // a 16-bit size field
// 4 command bytes and two 16-bit fields.
constexpr int64_t kRasterHeader = 8;
// 2 command bytes, 1 mode byte and a 16-bit column count.
constexpr int64_t kColumnHeader = 5;
constexpr int64_t kColumnTrailer = 1;  // the line feed after each band
constexpr int64_t kColumnStart = 3;
constexpr int64_t kColumnEnd = 2;
// 3 command bytes, the 2-byte length, then the 10 bytes of kStoreFields: 5 fixed, 1 for the plane,
// 2 for the width and 2 for the rows.
constexpr int64_t kStoreHeader = 15;
constexpr int64_t kStoreFields = 10;  // the bytes after pL pH before the data
// Must equal sizeof kPrint, since the total is summed with this number and the array is what gets
// written.
constexpr int64_t kPrintStored = 7;

const unsigned char kRasterCommand[] = {0x1D, 0x76, 0x30, 0x00};
const unsigned char kColumnCommand[] = {0x1B, 0x2A};
const unsigned char kLineSpacing[] = {0x1B, 0x33};
const unsigned char kDefaultSpacing[] = {0x1B, 0x32};
const unsigned char kLineFeed = 0x0A;
const unsigned char kStore[] = {0x1D, 0x28, 0x4C};
const unsigned char kStoreRaster[] = {0x30, 0x70, 0x30, 0x01, 0x01};
const unsigned char kPrint[] = {0x1D, 0x28, 0x4C, 0x02, 0x00, 0x30, 0x32};
const unsigned kBlackPlane = 0x31, kInkPlane = 0x32;

// A bare write cursor without a bounds check. The caller must have sized the buffer for everything
// it writes, which is why the totals are summed first.
class Writer {
public:
    explicit Writer(char* at) : at_(reinterpret_cast<unsigned char*>(at)) {}
    void Bytes(const void* data, size_t size) {
        if (size == 0) return;  // an empty CString's buffer may be shared
        std::memcpy(at_, data, size);
        at_ += size;
    }
    void Byte(unsigned value) { *at_++ = static_cast<unsigned char>(value); }
    // Low byte first: 576 (0x0240) goes out as 0x40, 0x02. Higher bits are dropped silently, so
    // callers hold values to kMaxField beforehand.
    void U16(long value) {
        Byte(static_cast<unsigned>(value) & 0xFF);
        Byte((static_cast<unsigned>(value) >> 8) & 0xFF);
    }
    // Copies by length, not up to a terminator, because band data may contain zero bytes.
    void String(const CString& s) { Bytes(s.GetString(), static_cast<size_t>(s.GetLength())); }

private:
    unsigned char* at_;
};

// Gives 0 or 1 for 1-byte columns and 32 or 33 for 3-byte columns, the odd value being double
// density.
unsigned ColumnMode(long bytesPerColumn, ColumnDensity density) {
    const unsigned mode = bytesPerColumn == 3 ? 32 : 0;
    return density == ColumnDensity::Double ? mode + 1 : mode;
}

// A limit of 0 means no limit. The column callers pass the 5-byte header alone, so the line feed
// after a band is not held against the limit.
bool Fits(int64_t header, int64_t data, long maxBandBytes) {
    return maxBandBytes == 0 || header + data <= maxBandBytes;
}

// Lowers the rows a band gets until header and data fit the limit. With width 576 a row is 72
// bytes, so a limit of 4096 gives (4096 - 8) / 72 = 56 rows, even if 100 were asked for.
FrameStatus PlanRaster(long width, long height, const FrameOptions& o, FramePlan& plan) {
    if (o.rowsPerBand < 1) return FrameStatus::BadRowsPerBand;
    if (width < 1) return FrameStatus::NoDots;
    // Rounds up without adding 7 first, which could overflow for a width near the largest long.
    const long bytesPerRow = width / 8 + (width % 8 != 0);
    if (bytesPerRow > kMaxField) return FrameStatus::TooWide;
    long rows = o.rowsPerBand;
    if (o.maxBandBytes != 0) {
        // Also catches a limit below the header size, where the difference is negative. Past this
        // test at least one row fits.
        if (o.maxBandBytes - kRasterHeader < bytesPerRow) return FrameStatus::BufferTooSmall;
        const long fit = static_cast<long>((o.maxBandBytes - kRasterHeader) / bytesPerRow);
        if (fit < rows) rows = fit;
    }
    // Only the rows a band really gets must fit the field.
    if ((height < rows ? height : rows) > kMaxField) return FrameStatus::BandTooTall;
    plan.bytesPerRow = bytesPerRow;
    plan.rowsPerBand = rows;
    return FrameStatus::Ok;
}

// A column band cannot be cut to an arbitrary height, so the only way to shrink it is from 3 bytes
// a column to 1. With 576 columns and a limit of 1000, 5 + 1728 is too much but 5 + 576 fits, and
// the plan has 8-row bands.
FrameStatus PlanColumn(long width, const FrameOptions& o, FramePlan& plan) {
    if (o.bytesPerColumn != 1 && o.bytesPerColumn != 3) return FrameStatus::BadBytesPerColumn;
    if (o.columnCount < 0 || (o.columnCount != 0 && o.columnCount < width)) return FrameStatus::BadColumnCount;
    const long columns = o.columnCount != 0 ? o.columnCount : width;
    if (columns < 1) return FrameStatus::NoDots;
    if (columns > kMaxField) return FrameStatus::TooWide;
    long perColumn = o.bytesPerColumn;
    if (!Fits(kColumnHeader, int64_t{columns} * perColumn, o.maxBandBytes)) perColumn = 1;
    if (!Fits(kColumnHeader, int64_t{columns} * perColumn, o.maxBandBytes)) return FrameStatus::BufferTooSmall;
    plan.bytesPerColumn = perColumn;
    plan.rowsPerBand = 8 * perColumn;
    plan.columns = columns;
    return FrameStatus::Ok;
}

// An ink of -1 means no second plane; any other value makes two.
long Planes(const FrameOptions& o) { return o.ink != -1 ? 2 : 1; }

// Every plane's store and the print count against the buffer; a store's
// 16-bit length holds its fields and data, so taller bands are split.
FrameStatus PlanGraphics(long width, const FrameOptions& o, FramePlan& plan) {
    if (o.rowsPerBand < 1) return FrameStatus::BadRowsPerBand;
    if (width < 1) return FrameStatus::NoDots;
    if (width > kMaxField) return FrameStatus::TooWide;
    const long bytesPerRow = width / 8 + (width % 8 != 0);
    const long planes = Planes(o);
    long rows = o.rowsPerBand;
    // The field limit leaves at least one row: the widest image allowed, 65535 dots, has 8192
    // bytes a row, and 65525 / 8192 is 7.
    const long fieldRows = static_cast<long>((kMaxField - kStoreFields) / bytesPerRow);
    if (fieldRows < rows) rows = fieldRows;
    if (o.maxBandBytes != 0) {
        // All planes of a band and its print command share the limit. Two planes of 72-byte rows
        // under 4096 bytes leave 4096 - 7 - 30 = 4059, and 4059 / 144 gives 28 rows.
        const int64_t room = o.maxBandBytes - kPrintStored - planes * kStoreHeader;
        if (room < int64_t{planes} * bytesPerRow) return FrameStatus::BufferTooSmall;
        const int64_t fit = room / (int64_t{planes} * bytesPerRow);
        if (fit < rows) rows = static_cast<long>(fit);
    }
    plan.bytesPerRow = bytesPerRow;
    plan.rowsPerBand = rows;
    // Here columns holds the width in dots, which FrameGraphics writes into the store header and
    // checks against bytesPerRow.
    plan.columns = width;
    plan.planes = planes;
    return FrameStatus::Ok;
}

// Bytes a job adds beyond its bands: its own, and the presets' commands.
int64_t BandHeader(FramePreset preset, long planes) {
    // Only graphics uses planes. The column figure includes the line feed, unlike the header that
    // is tested against the limit.
    switch (preset) {
    case FramePreset::Raster: return kRasterHeader;
    case FramePreset::Graphics: return planes * kStoreHeader + kPrintStored;
    default: return kColumnHeader + kColumnTrailer;
    }
}
int64_t JobBytes(const FrameOptions& o) {
    // The first operand is widened so that the sum of two int lengths cannot overflow. The column
    // commands around the job are counted once, not per band.
    return int64_t{o.jobPrefix.GetLength()} + o.jobSuffix.GetLength() +
           (o.preset == FramePreset::Column ? kColumnStart + kColumnEnd : 0);
}

// The graphics job: every band's planes stored, then printed once.
FrameStatus FrameGraphics(const CStringArray& black, const CStringArray& ink, const FrameOptions& o,
                          const FramePlan& plan, CString& job) {
    const long unit = plan.bytesPerRow;
    const long width = plan.columns;
    // The width goes into the header while the data is cut by unit; if the two disagreed, the
    // header would announce a different amount of data than follows.
    if (unit < 1 || width < 1 || width > kMaxField || unit != width / 8 + (width % 8 != 0))
        return FrameStatus::BandMismatch;
    // The planes are counted from the ink bands given, not from options.ink.
    const bool twoInks = ink.GetSize() != 0;
    if (twoInks && ink.GetSize() != black.GetSize()) return FrameStatus::BandMismatch;
    const int64_t planes = twoInks ? 2 : 1;
    int64_t total = JobBytes(o);
    for (int b = 0; b < black.GetSize(); ++b) {
        const int length = black[b].GetLength();
        if (length == 0 || length % unit != 0) return FrameStatus::BandMismatch;
        if (twoInks && ink[b].GetLength() != length) return FrameStatus::BandMismatch;
        if (kStoreFields + length > kMaxField) return FrameStatus::BandTooTall;
        if (!Fits(planes * kStoreHeader + kPrintStored, planes * length, o.maxBandBytes))
            return FrameStatus::BandTooLarge;
        // A single plane of 24 rows of 72 bytes adds 15 + 1728 + 7 = 1750 bytes.
        total += planes * (kStoreHeader + length) + kPrintStored;
    }
    // The string's length is an int, and one more byte is kept for its terminator.
    if (total > INT_MAX - 1) return FrameStatus::JobTooLarge;

    CString out;
    Writer w(out.GetBufferSetLength(static_cast<int>(total)));
    w.String(o.jobPrefix);
    auto store = [&](const CString& band, unsigned plane) {
        w.Bytes(kStore, sizeof kStore);
        // The length covers the ten field bytes and the data, but not the command or itself: 1728
        // data bytes give 1738.
        w.U16(static_cast<long>(kStoreFields) + band.GetLength());
        w.Bytes(kStoreRaster, sizeof kStoreRaster);
        w.Byte(plane);
        w.U16(width);
        w.U16(band.GetLength() / unit);
        w.String(band);
    };
    // Both planes of a band are stored before its one print command, so they come out together.
    for (int b = 0; b < black.GetSize(); ++b) {
        store(black[b], kBlackPlane);
        if (twoInks) store(ink[b], kInkPlane);
        w.Bytes(kPrint, sizeof kPrint);
    }
    w.String(o.jobSuffix);
    job = std::move(out);
    return FrameStatus::Ok;
}

// Graphics: the black plane, and the ink's when there is one. Dark dots of
// the ink are left out of the black plane, so no dot prints twice.
FrameStatus FrameTwoPlanes(CPtrTransBitmap& bitmap, const FrameOptions& o, const FramePlan& plan, CString& job,
                           CStringArray& made, long* conversionResult) {
    CStringArray black, ink;
    long result = bitmap.TransToRaster(black, plan.rowsPerBand, o.color);
    // Skipped when the first conversion fails, so the result passed back is that of the first
    // failure.
    if (result == OPOS_SUCCESS && o.ink != -1) result = bitmap.TransToRaster(ink, plan.rowsPerBand, o.ink);
    if (conversionResult) *conversionResult = result;
    if (result != OPOS_SUCCESS) return FrameStatus::ConversionFailed;
    if (o.ink != -1 && black.GetSize() != ink.GetSize()) return FrameStatus::NoBands;
    // Only a color of -1, every dark dot, also takes in the ink's dots; for a chosen color the
    // black plane is left as converted.
    if (o.ink != -1 && o.color == -1)
        for (int b = 0; b < black.GetSize(); ++b) {
            const int n = black[b].GetLength();
            if (n != ink[b].GetLength()) return FrameStatus::BandMismatch;
            char* dots = black[b].GetBuffer(n);
            const char* inked = ink[b].GetString();
            // Clears each dot that the ink plane sets: 0xF0 with ink 0x30 leaves 0xC0.
            for (int i = 0; i < n; ++i) dots[i] = static_cast<char>(dots[i] & ~inked[i]);
            // The length is given because blank dots are zero bytes, and a search for the
            // terminator would cut the band at the first one.
            black[b].ReleaseBuffer(n);
        }
    const FrameStatus status = FrameBands(black, ink, o, plan, job);
    // The caller's list is filled only after framing succeeds: all black bands first, then the ink
    // bands in the same order.
    if (status == FrameStatus::Ok) {
        for (int b = 0; b < black.GetSize(); ++b) made.Add(black[b]);
        for (int b = 0; b < ink.GetSize(); ++b) made.Add(ink[b]);
    }
    return status;
}

}  // namespace

// Returns string literals, so the caller must not free them. A value outside the enumeration gets
// the last text.
const char* FrameStatusText(FrameStatus status) {
    switch (status) {
    case FrameStatus::Ok: return "framed";
    case FrameStatus::NoImage: return "no image is held";
    case FrameStatus::BadRowsPerBand: return "rows a band must be 1 or more";
    case FrameStatus::BadBytesPerColumn:
        return "the column preset takes 1 or 3 bytes a column (8- or 24-dot bands) only";
    case FrameStatus::BadColumnCount: return "the column count must be 0 (the image width) or at least the width";
    case FrameStatus::BadMaxBandBytes: return "the largest band must be 0 (no limit) or more bytes";
    case FrameStatus::NoDots: return "the image is less than one dot wide";
    case FrameStatus::TooWide:
        return "the image is wider than a band's 16-bit size field holds (65535 bytes a row, or 65535 columns)";
    case FrameStatus::BandTooTall: return "a band would hold more than 65535 rows, more than its size field holds";
    case FrameStatus::BufferTooSmall:
        return "the largest band leaves no room for the band header and one row (raster, graphics) or one 8-dot band (column)";
    case FrameStatus::BandTooLarge: return "a band with its header is larger than the largest band allowed";
    case FrameStatus::BandMismatch: return "a band is not made of whole rows or columns of the planned size";
    case FrameStatus::ConversionFailed: return "the conversion refused the image";
    case FrameStatus::NoBands: return "the conversion gave no bands to frame";
    case FrameStatus::JobTooLarge: return "the job would be larger than 2 GiB";
    case FrameStatus::TwoInksNeedGraphics:
        return "two inks print only with the graphics preset: the raster and column presets cannot choose an ink, "
               "so the ink plane would print in black below the other";
    }
    return "unknown framing status";
}

// The plan is reset first, and the preset planners write to it only after their last check, so a
// refused request leaves a default plan and no half-filled one.
FrameStatus PlanFrame(long width, long height, const FrameOptions& options, FramePlan& plan) {
    plan = FramePlan();
    if (options.maxBandBytes < 0) return FrameStatus::BadMaxBandBytes;
    if (options.ink != -1 && options.preset != FramePreset::Graphics) return FrameStatus::TwoInksNeedGraphics;
    FrameStatus status;
    switch (options.preset) {
    case FramePreset::Raster: status = PlanRaster(width, height, options, plan); break;
    case FramePreset::Column: status = PlanColumn(width, options, plan); break;
    case FramePreset::Graphics: status = PlanGraphics(width, options, plan); break;
    // An unlisted preset value is planned as column.
    default: status = PlanColumn(width, options, plan); break;
    }
    if (status != FrameStatus::Ok) return status;
    plan.headerBytes = static_cast<long>(BandHeader(options.preset, plan.planes));
    plan.jobBytes = static_cast<long>(JobBytes(options));
    return FrameStatus::Ok;
}

// Single-plane form: with the graphics preset it stores one plane a band, even if options.ink is
// set.
FrameStatus FrameBands(const CStringArray& bands, const FrameOptions& options, const FramePlan& plan, CString& job) {
    return FrameBands(bands, CStringArray(), options, plan, job);
}

FrameStatus FrameBands(const CStringArray& bands, const CStringArray& inkBands, const FrameOptions& options,
                       const FramePlan& plan, CString& job) {
    // Emptied before the first check, so a refusal leaves no old job behind.
    job.Empty();
    if (bands.GetSize() == 0) return FrameStatus::NoBands;
    if (options.maxBandBytes < 0) return FrameStatus::BadMaxBandBytes;
    if (options.preset != FramePreset::Graphics && (inkBands.GetSize() != 0 || options.ink != -1))
        return FrameStatus::TwoInksNeedGraphics;
    if (options.preset == FramePreset::Graphics) return FrameGraphics(bands, inkBands, options, plan, job);
    const bool raster = options.preset == FramePreset::Raster;
    const long unit = raster ? plan.bytesPerRow : plan.bytesPerColumn;
    // Also keeps the divisions below from dividing by zero when the plan was left at zero or
    // belongs to another preset.
    if (raster ? unit < 1 || unit > kMaxField : unit != 1 && unit != 3) return FrameStatus::BandMismatch;
    const int64_t header = raster ? kRasterHeader : kColumnHeader;

    int64_t total = JobBytes(options);
    for (int b = 0; b < bands.GetSize(); ++b) {
        const int length = bands[b].GetLength();
        if (length == 0 || length % unit != 0) return FrameStatus::BandMismatch;
        // The quotient is the number of rows for raster and of columns for column, which is why
        // the status differs.
        if (length / unit > kMaxField) return raster ? FrameStatus::BandTooTall : FrameStatus::TooWide;
        // A column band that is not full would be read as more columns.
        if (!raster && length != int64_t{plan.columns} * unit) return FrameStatus::BandMismatch;
        if (!Fits(header, length, options.maxBandBytes)) return FrameStatus::BandTooLarge;
        // Unlike the limit test above, this counts the line feed, since the buffer must hold it:
        // 576 columns of 3 bytes add 6 + 1728 = 1734.
        total += BandHeader(options.preset, 1) + length;
    }
    if (total > INT_MAX - 1) return FrameStatus::JobTooLarge;

    CString out;
    // Sized to the exact total, so whatever is written below must also be counted in JobBytes or
    // BandHeader.
    Writer w(out.GetBufferSetLength(static_cast<int>(total)));
    w.String(options.jobPrefix);
    if (!raster) {
        w.Bytes(kLineSpacing, sizeof kLineSpacing);
        // The spacing equals the band's height in dots, 8 or 24, so that each line feed moves on
        // by one band.
        w.Byte(static_cast<unsigned>(8 * unit));
    }
    for (int b = 0; b < bands.GetSize(); ++b) {
        const CString& band = bands[b];
        if (raster) {
            w.Bytes(kRasterCommand, sizeof kRasterCommand);
            // Raster gives its width in bytes, then its height in rows; column below gives only a
            // count of columns.
            w.U16(unit);
            w.U16(band.GetLength() / unit);
        } else {
            w.Bytes(kColumnCommand, sizeof kColumnCommand);
            w.Byte(ColumnMode(unit, options.density));
            w.U16(band.GetLength() / unit);
        }
        w.String(band);
        if (!raster) w.Byte(kLineFeed);
    }
    // Comes before the suffix, so the job's line spacing does not carry over into the caller's own
    // commands.
    if (!raster) w.Bytes(kDefaultSpacing, sizeof kDefaultSpacing);
    w.String(options.jobSuffix);
    job = std::move(out);
    return FrameStatus::Ok;
}

// Plans, converts and frames in one call. The outputs are reset first, so when planning refuses
// the image, conversionResult reads success and the returned status alone tells the reason.
FrameStatus FrameJob(CPtrTransBitmap& bitmap, const FrameOptions& options, CString& job, CStringArray* bands,
                     long* conversionResult) {
    job.Empty();
    if (bands) bands->SetSize(0);
    if (conversionResult) *conversionResult = OPOS_SUCCESS;
    if (!bitmap.GetFileHeader()) return FrameStatus::NoImage;
    FramePlan plan;
    const FrameStatus planned = PlanFrame(bitmap.GetWidth(), bitmap.GetHeight(), options, plan);
    if (planned != FrameStatus::Ok) return planned;

    CStringArray own;
    // Raster and column convert straight into the caller's list, so the bands stay there even if
    // FrameBands then refuses them.
    CStringArray& made = bands ? *bands : own;
    if (options.preset == FramePreset::Graphics) return FrameTwoPlanes(bitmap, options, plan, job, made, conversionResult);
    // Uses the sizes from the plan, not the options, because planning may have reduced them. The 1
    // asks for a full last band, which FrameBands requires of column bands.
    const long result = options.preset == FramePreset::Raster
                            ? bitmap.TransToRaster(made, plan.rowsPerBand, options.color)
                            : bitmap.TransToColumn(made, plan.bytesPerColumn, options.columnCount, 1, options.color);
    if (conversionResult) *conversionResult = result;
    if (result != OPOS_SUCCESS) return FrameStatus::ConversionFailed;
    return FrameBands(made, options, plan, job);
}

}  // namespace tolvaric
