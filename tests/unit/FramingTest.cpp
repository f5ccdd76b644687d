// Framing of bands into jobs: bytes of small cases by hand, every header
// read back against the data that follows it over a table of sizes,
// refusals, and the shipped images pinned byte for byte.
//
// TOLVARIC_UPDATE_EXPECTED=1 rewrites the pinned files from this build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/BmpBuilder.h"
#include "support/FramedJob.h"
#include "support/TestPaths.h"
#include "tolvaric/Framing.h"
#include "tolvaric/PtrTransBitmap.h"

namespace {

using namespace tolvaric;
using testing_support::BmpBuilder;
using testing_support::FramedJob;
using testing_support::ReadFramedJob;
using testing_support::kBlack;
using testing_support::kWhite;

// The explicit length matters: bands and jobs hold zero bytes, and building the string from the
// pointer alone would stop at the first of them.
std::string Bytes(const CString& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }

// Gives two lower-case digits a byte, parted by one space with none at either end, the same form
// as the expected literals, so a failed comparison shows which byte differs. The unsigned loop
// variable keeps bytes from 80 up indexing inside the digit table.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (unsigned char b : bytes) {
        if (!s.empty()) s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Inverse of Hex for well-formed text. The step of 3 passes two digits and one separator, so "1b
// 40" is read at offsets 0 and 3; a lone digit at the end is dropped by the i + 1 bound.
// Separators must be exactly one character wide, or the pairs go out of step.
CString FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 3) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return CString(bytes.data(), static_cast<int>(bytes.size()));
}

// A 1-bit image whose pixel (x, y) prints when (x + y) % 3 == 0.
std::string Diagonal(int width, int height) {
    BmpBuilder b(width, height, 1);
    // The palette order turns the condition below into ink: a true test stores index 1, which is
    // black, and false stores 0, white.
    b.Palette({kWhite, kBlack});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b.Pixel(x, y, (x + y) % 3 == 0);
    return b.Build();
}

// Loads the picture while being built, so a test can name an image in one line. The check is an
// EXPECT because gtest's ASSERT macros return from the function and cannot be used in a
// constructor; a failed load is reported and the test goes on.
struct Held : CPtrTransBitmap {
    explicit Held(const std::string& bytes) {
        long extended = 0;
        EXPECT_EQ(SetBitmap(bytes.data(), static_cast<long>(bytes.size()), extended), OPOS_SUCCESS);
    }
};

// Leaves the preset at its default, and the tests count on that being Raster: they expect raster
// headers and compare the field with FramePreset::Raster. A maxBandBytes of 0 means no buffer
// limit.
FrameOptions Raster(long rows, long maxBandBytes = 0) {
    FrameOptions o;
    o.rowsPerBand = rows;
    o.maxBandBytes = maxBandBytes;
    return o;
}

// Takes 1 byte a column for 8-dot bands or 3 for 24-dot ones; other values are passed through
// unchanged so that Refusals can use them. The density stays at its default, which the expected
// modes 1 and 33 depend on.
FrameOptions Column(long bytesPerColumn, long maxBandBytes = 0) {
    FrameOptions o;
    o.preset = FramePreset::Column;
    o.bytesPerColumn = bytesPerColumn;
    o.maxBandBytes = maxBandBytes;
    return o;
}

TEST(Framing, SmallJobsByHand) {
    // 10 x 3: two bytes a row, dots where (x + y) % 3 == 0.
    Held image(Diagonal(10, 3));
    CString job;
    ASSERT_EQ(FrameJob(image, Raster(2), job), FrameStatus::Ok);
    // After 1d 76 30 00 come bytes per row and rows, low byte first: 02 00 and 02 00. Row 0 has
    // dots at x = 0, 3, 6, 9, so 10010010 01000000 is 92 40; row 1 has them at 2, 5, 8, giving 24
    // 80. The third row is left for a band of its own, whose header says 01 00 rows.
    EXPECT_EQ(Hex(Bytes(job)), "1d 76 30 00 02 00 02 00 92 40 24 80 "
                               "1d 76 30 00 02 00 01 00 49 00");

    FrameOptions column = Column(1);
    column.jobPrefix = FromHex("1b 40");
    column.jobSuffix = FromHex("1b 64 03");
    ASSERT_EQ(FrameJob(image, column, job), FrameStatus::Ok);
    // The prefix comes before the line spacing command 1b 33 08, and the suffix after 1b 32 has
    // reset it. In the data a byte is one column with the top dot in bit 7: column 0 has its dot
    // in row 0 (80), column 1 in row 2 (20), column 2 in row 1 (40). The line feed 0a ends the
    // band.
    EXPECT_EQ(Hex(Bytes(job)), "1b 40 1b 33 08 "
                               "1b 2a 01 0a 00 80 20 40 80 20 40 80 20 40 80 0a "
                               "1b 32 1b 64 03");

    // The same options object is reused, so the prefix and suffix have to be emptied below.
    column.bytesPerColumn = 3;
    column.density = ColumnDensity::Single;
    column.jobPrefix = CString();
    column.jobSuffix = CString();
    // One column more than the picture is wide: the header must say 0b 00 and the eleventh column
    // must come out as three zero bytes.
    column.columnCount = 11;
    ASSERT_EQ(FrameJob(image, column, job), FrameStatus::Ok);
    EXPECT_EQ(Hex(Bytes(job)), "1b 33 18 1b 2a 20 0b 00 "
                               "80 00 00 20 00 00 40 00 00 80 00 00 20 00 00 40 00 00 "
                               "80 00 00 20 00 00 40 00 00 80 00 00 00 00 00 0a 1b 32");
}

// Every band's header against the data after it, and the data against the
// conversion's own bands, over odd widths, single rows and bands that the
// buffer size splits.
TEST(Framing, HeadersMatchTheirData) {
    // For raster cases the rows are those really left in the picture, so the last band may be
    // shorter. For column cases they are the dot height of the command, 8 or 24, with blank dots
    // filling the last band: 50 rows make three bands of 24, which is 72. With a limit of 1732 a
    // 24-dot band of 5 + 1728 bytes is one too big, so the plan falls back to 8 dots and seven
    // bands.
    struct Case {
        int width, height;
        FrameOptions options;
        std::vector<long> rows;  // rows of each band, as framed
    } cases[] = {
        {9, 1, Raster(24), {1}},
        {9, 3, Raster(70000), {3}},                   // more rows asked than the field holds; the picture has 3
        {7, 23, Raster(24), {23}},
        {577, 100, Raster(24, 4096), {24, 24, 24, 24, 4}},
        {577, 100, Raster(255, 4096), {56, 44}},      // (4096 - 8) / 73 rows fit
        {4000, 30, Raster(24, 4096), {8, 8, 8, 6}},   // 500 bytes a row
        {1, 3, Raster(24, 9), {1, 1, 1}},             // room for one row exactly
        {17, 5, Raster(2, 8 + 3 * 2), {2, 2, 1}},
        {10, 50, Column(3), {24, 24, 24}},            // the last band full
        {10, 8, Column(1), {8}},
        {576, 50, Column(3, 1733), {24, 24, 24}},     // 5 + 576 x 3 fits exactly
        {576, 50, Column(3, 1732), {8, 8, 8, 8, 8, 8, 8}},
        {577, 9, Column(1, 582), {8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Held image(Diagonal(c.width, c.height));
        CString job;
        CStringArray bands;
        ASSERT_EQ(FrameJob(image, c.options, job, &bands), FrameStatus::Ok);
        FramedJob framed;
        ASSERT_TRUE(ReadFramedJob(Bytes(job), c.options, framed));
        const std::vector<testing_support::FramedBand>& read = framed.bands;
        // Both counts are asserted, not just expected, because the loop below indexes c.rows and
        // bands with the same number.
        ASSERT_EQ(read.size(), c.rows.size());
        ASSERT_EQ(bands.GetSize(), static_cast<int>(read.size()));
        const bool raster = c.options.preset == FramePreset::Raster;
        // The plan tells what framing adds, to the byte.
        FramePlan plan;
        ASSERT_EQ(PlanFrame(c.width, c.height, c.options, plan), FrameStatus::Ok);
        long data = 0;
        for (int b = 0; b < bands.GetSize(); ++b) data += bands[b].GetLength();
        // Catches stray or lost bytes between bands, which a look at single bands could miss. For
        // the 10 x 3 raster job by hand this is 6 data bytes + 2 x 8 header bytes + 0 for the job
        // = 22.
        EXPECT_EQ(job.GetLength(), data + bands.GetSize() * plan.headerBytes + plan.jobBytes);
        for (size_t b = 0; b < read.size(); ++b) {
            SCOPED_TRACE("band " + std::to_string(b));
            EXPECT_EQ(read[b].data, Bytes(bands[static_cast<int>(b)]));
            if (raster) {
                // In raster headers the first field counts bytes, not dots, rounded up: 577 dots
                // need 73.
                EXPECT_EQ(read[b].first, (c.width + 7) / 8);
                EXPECT_EQ(read[b].second, c.rows[b]);
                if (c.options.maxBandBytes) {
                    EXPECT_LE(8 + static_cast<long>(read[b].data.size()), c.options.maxBandBytes);
                }
            } else {
                // Mode 33 goes with 24-dot bands and mode 1 with 8-dot ones, both at the default
                // density. The expected height comes from c.rows and not from the options, since a
                // small buffer can turn a request for 24 dots into 8.
                EXPECT_EQ(read[b].first, c.rows[b] == 24 ? 33 : 1);
                EXPECT_EQ(read[b].second, c.width);
                // Line spacing must equal the dot height, or the bands would print with gaps or
                // over each other.
                EXPECT_EQ(framed.spacing, c.rows[b]);
                if (c.options.maxBandBytes) {
                    // The 5 is the 1b 2a command with its mode and two-byte column count. The line
                    // feed after the data is not counted against the limit: 5 + 576 x 3 = 1733 is
                    // accepted as an exact fit.
                    EXPECT_LE(5 + static_cast<long>(read[b].data.size()), c.options.maxBandBytes);
                }
            }
        }
    }
}

TEST(Framing, WidestImageFitsTheSizeField) {
    CString job;
    // 8 x 65535 dots make 65535 bytes a row, the most a two-byte field holds. Two rows give two
    // bands, and the second is found only if the first one's size was read correctly.
    Held widest(Diagonal(8 * 65535, 2));
    ASSERT_EQ(FrameJob(widest, Raster(1), job), FrameStatus::Ok);
    FramedJob read;
    ASSERT_TRUE(ReadFramedJob(Bytes(job), Raster(1), read));
    ASSERT_EQ(read.bands.size(), 2u);
    EXPECT_EQ(read.bands[1].first, 65535);
    // One dot more needs a 65536th byte, which no longer fits.
    Held wider(Diagonal(8 * 65535 + 1, 1));
    EXPECT_EQ(FrameJob(wider, Raster(1), job), FrameStatus::TooWide);
    // Column headers count dots, not bytes, so their limit is reached at an eighth of the raster
    // width.
    Held columns(Diagonal(65536, 1));
    EXPECT_EQ(FrameJob(columns, Column(1), job), FrameStatus::TooWide);
}

TEST(Framing, Refusals) {
    Held diagonal(Diagonal(100, 30));
    Held tall(Diagonal(1, 70000));
    Held deep(BmpBuilder(4, 4, 24).Build());
    FrameOptions colour = Raster(24);
    colour.color = 0x0000FF;  // a 1-bit image has no colour planes
    FrameOptions narrow = Column(3);
    // The picture is 100 wide. A larger column count pads with blanks, a smaller one is refused,
    // not cropped.
    narrow.columnCount = 99;
    // The buffer cases miss by one byte: a row of 100 dots takes 13 bytes, so raster needs 8 + 13
    // and gets 20, and an 8-dot column band needs 5 + 100 and gets 104.
    struct Case {
        const char* name;
        CPtrTransBitmap* image;
        FrameOptions options;
        FrameStatus want;
    } cases[] = {
        {"rows 0", &diagonal, Raster(0), FrameStatus::BadRowsPerBand},
        {"2 bytes a column", &diagonal, Column(2), FrameStatus::BadBytesPerColumn},
        {"4 bytes a column", &diagonal, Column(4), FrameStatus::BadBytesPerColumn},
        {"narrow column count", &diagonal, narrow, FrameStatus::BadColumnCount},
        {"negative buffer", &diagonal, Raster(24, -1), FrameStatus::BadMaxBandBytes},
        {"no room for a row", &diagonal, Raster(24, 8 + 12), FrameStatus::BufferTooSmall},
        {"no room for an 8-dot band", &diagonal, Column(3, 5 + 99), FrameStatus::BufferTooSmall},
        {"band above 65535 rows", &tall, Raster(70000), FrameStatus::BandTooTall},
        {"24 bits", &deep, Raster(24), FrameStatus::NoBands},
        {"colour of a 1-bit image", &diagonal, colour, FrameStatus::NoBands},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Old content goes into both outputs, so the checks below prove that a refusal empties
        // them and leaves no earlier job to be sent.
        CString job("old");
        CStringArray bands;
        bands.Add(CString("old"));
        EXPECT_EQ(FrameJob(*c.image, c.options, job, &bands), c.want);
        EXPECT_TRUE(job.IsEmpty());
        EXPECT_EQ(bands.GetSize(), 0);
        EXPECT_STRNE(FrameStatusText(c.want), FrameStatusText(FrameStatus::Ok));
    }
    // The same tall image in bands the field holds.
    CString job;
    // Splits into 65535 and 4465 rows.
    EXPECT_EQ(FrameJob(tall, Raster(65535), job), FrameStatus::Ok);

    CPtrTransBitmap empty;
    EXPECT_EQ(FrameJob(empty, Raster(24), job), FrameStatus::NoImage);
    // Starts at a value other than success so that the check sees the call write it. The null
    // before it shows that the bands need not be asked for.
    long result = -1;
    EXPECT_EQ(FrameJob(diagonal, Raster(24), job, nullptr, &result), FrameStatus::Ok);
    EXPECT_EQ(result, OPOS_SUCCESS);
}

// Bands that were not made by the plan are refused, never framed with a
// header that would disagree with them.
TEST(Framing, BandsOfAnotherShapeAreRefused) {
    FramePlan raster;
    // 20 dots are 3 bytes a row, and 8 + 3 x 4 = 20 bytes hold four rows exactly.
    ASSERT_EQ(PlanFrame(20, 10, Raster(4, 8 + 3 * 4), raster), FrameStatus::Ok);
    EXPECT_EQ(raster.bytesPerRow, 3);
    EXPECT_EQ(raster.rowsPerBand, 4);
    FramePlan column;
    ASSERT_EQ(PlanFrame(4, 10, Column(3), column), FrameStatus::Ok);

    // Frames bands of the given lengths under a plan. The filler byte has no meaning, as these
    // refusals turn on length alone. The job must be empty exactly when the status is not Ok.
    auto frame = [](std::vector<int> lengths, const FrameOptions& o, const FramePlan& plan) {
        CStringArray bands;
        for (int n : lengths) bands.Add(CString('\x55', n));
        CString job("old");
        const FrameStatus status = FrameBands(bands, o, plan, job);
        EXPECT_EQ(job.IsEmpty(), status != FrameStatus::Ok);
        return status;
    };
    // Bands of 4, 4 and 2 rows: a last raster band may be short.
    EXPECT_EQ(frame({12, 12, 6}, Raster(4, 8 + 3 * 4), raster), FrameStatus::Ok);
    // 13 bytes are not whole rows of 3.
    EXPECT_EQ(frame({12, 13}, Raster(4), raster), FrameStatus::BandMismatch);
    EXPECT_EQ(frame({12, 0}, Raster(4), raster), FrameStatus::BandMismatch);
    // Five whole rows, but 8 + 15 = 23 exceeds the 20-byte limit, so the size is reported and not
    // the shape.
    EXPECT_EQ(frame({15}, Raster(4, 8 + 3 * 4), raster), FrameStatus::BandTooLarge);
    EXPECT_EQ(frame({}, Raster(4), raster), FrameStatus::NoBands);
    EXPECT_EQ(frame({12, 12}, Column(3), column), FrameStatus::Ok);
    EXPECT_EQ(frame({12, 6}, Column(3), column), FrameStatus::BandMismatch);  // a last band not full
    // The plan was made without a limit, so the 16 comes from the options given to FrameBands: 5 +
    // 12 = 17 is one too many.
    EXPECT_EQ(frame({12}, Column(3, 16), column), FrameStatus::BandTooLarge);
}

// The shipped images, framed as the tool frames them.
TEST(Framing, ShippedImagesPinned) {
    FrameOptions red = Raster(24, 4096);
    red.color = 0x0000FF;
    red.jobPrefix = FromHex("1b 40");
    red.jobSuffix = FromHex("1b 64 03 1d 56 01");
    FrameOptions single = Column(3, 1000);  // 24-dot bands do not fit: 8-dot ones
    single.density = ColumnDensity::Single;
    // Starts as a copy of red to keep its buffer limit, prefix and suffix. The colour is then
    // reset and the same value given as ink, so the picture yields a black and a red plane in
    // place of the red one alone.
    FrameOptions graphics = red;
    graphics.preset = FramePreset::Graphics;
    graphics.color = -1;
    graphics.ink = 0x0000FF;
    struct Case {
        const char* image;
        const char* expected;
        FrameOptions options;
    } cases[] = {
        {"receipt-logo-1bit.bmp", "receipt-logo-1bit.frame-raster.bin", Raster(255, 4096)},
        {"receipt-logo-8bit.bmp", "receipt-logo-8bit.frame-column.bin", Column(3, 4096)},
        {"receipt-logo-4bit.bmp", "receipt-logo-4bit.frame-column8-single.bin", single},
        {"two-colour-8bit.bmp", "two-colour-8bit.frame-raster-red.bin", red},
        {"two-colour-8bit.bmp", "two-colour-8bit.frame-graphics.bin", graphics},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        CPtrTransBitmap image;
        long extended = 0;
        ASSERT_EQ(image.SetBitmap(testing_support::TestDataPath(c.image).c_str(), extended), OPOS_SUCCESS);
        CString job;
        ASSERT_EQ(FrameJob(image, c.options, job), FrameStatus::Ok);
        const std::string path = testing_support::TestDataPath(std::string("expected/") + c.expected);
        // Only the presence of the variable is tested, so a value of 0 also rewrites the files.
        // Cases handled here skip the comparison, as they would be checked against what was just
        // written.
        if (std::getenv("TOLVARIC_UPDATE_EXPECTED")) {
            ASSERT_TRUE(testing_support::WriteFile(path, Bytes(job)));
            continue;
        }
        std::string pinned;
        ASSERT_TRUE(testing_support::ReadFileBytes(path, pinned)) << "missing " << path;
        // Compared inside EXPECT_TRUE, so a mismatch prints the short message and not two long
        // binary strings.
        EXPECT_TRUE(pinned == Bytes(job)) << "differs from the pinned file";
        if (c.options.preset == FramePreset::Graphics) continue;  // read back in GraphicsFraming
        FramedJob read;
        EXPECT_TRUE(ReadFramedJob(pinned, c.options, read));
    }
}

// Graphics jobs, read back by their own fields: per band, one store a plane
// (1D 28 4C pL pH 30 70 30 01 01 c xL xH yL yH, data), then one print.
struct StoredPlane {
    int plane;  // 0x31 or 0x32
    long width, rows;
    std::string data;
};
// The planes stored since the last print, in job order: black first, then the ink plane if there
// is one.
struct GraphicsBand {
    std::vector<StoredPlane> planes;
};

// Accepts nothing but stores and prints, so a job with a prefix or suffix fails. On false, out may
// still hold the bands read before the error.
bool ReadGraphicsJob(const std::string& job, std::vector<GraphicsBand>& out) {
    out.clear();
    // The cast through unsigned char stops bytes from 80 up turning negative and spoiling the
    // two-byte values built from them.
    auto byte = [&job](size_t i) { return static_cast<long>(static_cast<unsigned char>(job[i])); };
    size_t at = 0;
    GraphicsBand band;
    while (at < job.size()) {
        // Seven bytes are the shortest command, the print, so the length field and the two bytes
        // after it can be read once this holds.
        if (job.size() - at < 7 || job.compare(at, 3, "\x1D\x28\x4C") != 0) return false;
        const long p = byte(at + 3) | byte(at + 4) << 8;
        // The length counts what follows its own two bytes, hence the 5 already passed.
        if (job.size() - at - 5 < static_cast<size_t>(p)) return false;
        if (p == 2 && job.compare(at + 5, 2, "\x30\x32") == 0) {
            // A print with no plane stored before it is an error, not an empty band.
            if (band.planes.empty()) return false;
            out.push_back(band);
            band = GraphicsBand();
            at += 7;
            continue;
        }
        // A length of at least 10 guarantees that the fields up to offset 14 exist.
        if (p < 10 || job.compare(at + 5, 5, std::string("\x30\x70\x30\x01\x01", 5)) != 0) return false;
        StoredPlane plane;
        plane.plane = static_cast<int>(byte(at + 10));
        plane.width = byte(at + 11) | byte(at + 12) << 8;
        plane.rows = byte(at + 13) | byte(at + 14) << 8;
        // Ties the three fields together: 10 dots by 2 rows is 10 + 2 x 2 = 14, the 0e 00 of the
        // job by hand.
        if (p != 10 + (plane.width + 7) / 8 * plane.rows) return false;
        plane.data = job.substr(at + 15, static_cast<size_t>(p - 10));
        band.planes.push_back(plane);
        at += 5 + static_cast<size_t>(p);
    }
    // Planes left over here were stored but not printed; a job without bands fails too.
    return band.planes.empty() && !out.empty();
}

// An ink of -1 means black only; another value adds a second plane for that colour.
FrameOptions Graphics(long rows, long maxBandBytes = 0, long ink = -1) {
    FrameOptions o;
    o.preset = FramePreset::Graphics;
    o.rowsPerBand = rows;
    o.maxBandBytes = maxBandBytes;
    o.ink = ink;
    return o;
}

// An 8-bit picture of white, black and red: black where (x + y) % 3 == 0,
// red where (x + y) % 3 == 1.
std::string TwoInks(int width, int height) {
    BmpBuilder b(width, height, 8);
    b.Palette({kWhite, kBlack, testing_support::kRed});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b.Pixel(x, y, static_cast<unsigned>((x + y) % 3 == 0 ? 1 : (x + y) % 3 == 1 ? 2 : 0));
    return b.Build();
}

// Red sits in the low byte, the COLORREF order, and matches the red palette entry of TwoInks.
constexpr long kRedValue = 0x0000FF;

TEST(GraphicsFraming, SmallJobsByHand) {
    // One ink: only the black plane, then the print.
    Held one(Diagonal(10, 3));
    CString job;
    ASSERT_EQ(FrameJob(one, Graphics(2), job), FrameStatus::Ok);
    // The width field holds dots here (0a 00), where the raster header holds bytes. Length 0e is
    // 10 bytes of parameters and 4 of data; the one-row band has 0c. The print 30 32 follows each
    // store, as there is one plane a band.
    EXPECT_EQ(Hex(Bytes(job)), "1d 28 4c 0e 00 30 70 30 01 01 31 0a 00 02 00 92 40 24 80 1d 28 4c 02 00 30 32 "
                               "1d 28 4c 0c 00 30 70 30 01 01 31 0a 00 01 00 49 00 1d 28 4c 02 00 30 32");
    // Two inks: black plane, ink plane, print, band by band. The red dots
    // are dark too, and stay out of the black plane.
    Held two(TwoInks(5, 2));
    FrameOptions o = Graphics(24, 0, kRedValue);
    o.jobPrefix = FromHex("1b 40");
    o.jobSuffix = FromHex("1d 56 01");
    CStringArray bands;
    ASSERT_EQ(FrameJob(two, o, job, &bands), FrameStatus::Ok);
    // Black has dots at x = 0 and 3 in row 0 (90) and x = 2 in row 1 (20). Red has 1 and 4 (48),
    // then 0 and 3 (90). Both stores of a band come before its single print.
    EXPECT_EQ(Hex(Bytes(job)), "1b 40 "
                               "1d 28 4c 0c 00 30 70 30 01 01 31 05 00 02 00 90 20 "
                               "1d 28 4c 0c 00 30 70 30 01 01 32 05 00 02 00 48 90 "
                               "1d 28 4c 02 00 30 32 1d 56 01");
    EXPECT_EQ(bands.GetSize(), 2);
}

// Band heights from the buffer, counting every store and the print; bands
// split where the store's 16-bit length would overflow; the planes of a
// band always the same rows; the data the conversion's own.
TEST(GraphicsFraming, BandsFitBufferAndField) {
    // The buffer is shared by both planes, but the 16-bit length belongs to one store. That is why
    // 65535 dots give bands of 7 rows with one ink and with two, while 576 dots in 4096 bytes give
    // 56 rows with one ink and 28 with two.
    struct Case {
        int width, height;
        FrameOptions options;
        std::vector<long> rows;
    } cases[] = {
        {576, 100, Graphics(255, 4096, kRedValue), {28, 28, 28, 16}},  // (4096 - 7 - 30) / 144
        {576, 100, Graphics(255, 4096), {56, 44}},                     // (4096 - 7 - 15) / 72
        {577, 30, Graphics(24, 4096, kRedValue), {24, 6}},
        {9, 1, Graphics(24, 0, kRedValue), {1}},
        {3, 5, Graphics(2, 7 + 30 + 2, kRedValue), {1, 1, 1, 1, 1}},   // room for one row exactly
        {65535, 17, Graphics(255, 0, kRedValue), {7, 7, 3}},           // 10 + 7 x 8192 <= 65535 < 10 + 8 x 8192
        {65535, 9, Graphics(255, 0), {7, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const bool twoInks = c.options.ink != -1;
        Held image(twoInks ? TwoInks(c.width, c.height) : Diagonal(c.width, c.height));
        CString job;
        CStringArray bands;
        ASSERT_EQ(FrameJob(image, c.options, job, &bands), FrameStatus::Ok);
        std::vector<GraphicsBand> read;
        ASSERT_TRUE(ReadGraphicsJob(Bytes(job), read));
        ASSERT_EQ(read.size(), c.rows.size());
        const size_t planes = twoInks ? 2 : 1;
        ASSERT_EQ(static_cast<size_t>(bands.GetSize()), planes * read.size());
        FramePlan plan;
        ASSERT_EQ(PlanFrame(c.width, c.height, c.options, plan), FrameStatus::Ok);
        long data = 0;
        for (int b = 0; b < bands.GetSize(); ++b) data += bands[b].GetLength();
        // headerBytes is counted per printed band, not per plane: with two inks it covers two
        // stores of 15 and the print of 7, 37 in all.
        EXPECT_EQ(job.GetLength(), data + static_cast<long>(read.size()) * plan.headerBytes + plan.jobBytes);
        for (size_t b = 0; b < read.size(); ++b) {
            SCOPED_TRACE("band " + std::to_string(b));
            ASSERT_EQ(read[b].planes.size(), planes);
            // Begins with the print command; every plane then adds 5 bytes of command and length,
            // 10 of parameters and its data.
            size_t bandBytes = 7;
            for (size_t p = 0; p < planes; ++p) {
                const StoredPlane& s = read[b].planes[p];
                EXPECT_EQ(s.plane, p == 0 ? 0x31 : 0x32);
                EXPECT_EQ(s.width, c.width);
                EXPECT_EQ(s.rows, c.rows[b]);
                EXPECT_LE(10 + s.data.size(), 65535u);
                // The band array holds the whole black plane first and then the whole ink plane,
                // although the job interleaves them. With four bands, the ink plane of band 2 is
                // element 6.
                EXPECT_EQ(s.data, Bytes(bands[static_cast<int>(p * read.size() + b)]));
                bandBytes += 15 + s.data.size();
            }
            if (c.options.maxBandBytes) {
                EXPECT_LE(static_cast<long>(bandBytes), c.options.maxBandBytes);
            }
            if (planes == 2) {
                // A dot set in both planes would be printed in black and in ink.
                for (size_t i = 0; i < read[b].planes[0].data.size(); ++i)
                    EXPECT_EQ(read[b].planes[0].data[i] & read[b].planes[1].data[i], 0) << "planes overlap";
            }
        }
    }
}

TEST(GraphicsFraming, TwoInksOnlyUnderGraphics) {
    Held two(TwoInks(20, 10));
    FrameOptions raster = Raster(24);
    raster.ink = kRedValue;
    FrameOptions column = Column(3);
    column.ink = kRedValue;
    CString job("old");
    FramePlan plan;
    for (const FrameOptions& o : {raster, column}) {
        EXPECT_EQ(PlanFrame(20, 10, o, plan), FrameStatus::TwoInksNeedGraphics);
        EXPECT_EQ(FrameJob(two, o, job), FrameStatus::TwoInksNeedGraphics);
        EXPECT_TRUE(job.IsEmpty());
    }
    // The message has to name the preset that would accept the options.
    EXPECT_NE(std::string(FrameStatusText(FrameStatus::TwoInksNeedGraphics)).find("graphics"), std::string::npos);
    // Ink bands handed to raster framing are refused too, never appended.
    ASSERT_EQ(PlanFrame(20, 10, Raster(24), plan), FrameStatus::Ok);
    CStringArray black, ink;
    // 20 x 10 dots are 3 bytes by 10 rows, so 30 bytes. The patterns 55 and 22 share no bit, so
    // the two planes do not overlap.
    black.Add(CString('\x55', 30));
    ink.Add(CString('\x22', 30));
    EXPECT_EQ(FrameBands(black, ink, Raster(24), plan, job), FrameStatus::TwoInksNeedGraphics);
    // One plane of it frames under any preset, as before.
    FrameOptions red = Raster(24);
    // Here red selects a single plane through color, with ink left unset, so no second plane
    // arises.
    red.color = kRedValue;
    EXPECT_EQ(FrameJob(two, red, job), FrameStatus::Ok);

    // Graphics refusals: planes of other heights, too wide for x, no room.
    FrameOptions g = Graphics(24, 0, kRedValue);
    ASSERT_EQ(PlanFrame(20, 10, g, plan), FrameStatus::Ok);
    CStringArray shorter;
    // 27 bytes are nine whole rows, valid alone but one short of the black band they belong to.
    shorter.Add(CString('\x22', 27));
    EXPECT_EQ(FrameBands(black, shorter, g, plan, job), FrameStatus::BandMismatch);
    EXPECT_EQ(PlanFrame(65536, 1, g, plan), FrameStatus::TooWide);
    // Two planes of 3 bytes need 6 for a single row, and the limit leaves 5.
    EXPECT_EQ(PlanFrame(20, 10, Graphics(24, 7 + 30 + 5, kRedValue), plan), FrameStatus::BufferTooSmall);
    EXPECT_EQ(PlanFrame(20, 10, Graphics(0), plan), FrameStatus::BadRowsPerBand);
}

}  // namespace
