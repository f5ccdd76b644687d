// End-to-end runs of the tolvaric program on the shipped images: outputs
// compared byte for byte with the committed files under testdata/expected,
// refusals by message and exit status, and previews read back and compared
// dot for dot with the bands.
//
// TOLVARIC_UPDATE_EXPECTED=1 rewrites the expected files from this build
// instead of comparing (check the difference before committing it).
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ToolRunner.h"
#include "support/BmpBuilder.h"
#include "support/Listener.h"
#include "support/TestPaths.h"

namespace {

using namespace tool_test;
using testing_support::BmpBuilder;
using testing_support::Listener;
using testing_support::ReadFileBytes;
using testing_support::WriteFile;
namespace fs = std::filesystem;

// These strings are built in the order they stand in. kExpected needs kData, and so do the preview
// and render tables further down, which call Data while the program starts; they must stay below.
const std::string kTool = TOLVARIC_TOOL_PATH;
const std::string kData = TOLVARIC_TESTDATA_DIR;
const std::string kExpected = kData + "/expected";

// From the testdata folder, so that the file names in outputs are the same on every checkout.
ToolRun Tool(const std::string& args, const std::string& input = "") { return RunTool({kData, kTool, ""}, args, input); }

// Data gives a path already quoted for the shell. Temp gives a plain one, good for opening the
// file here, which the caller wraps in Quote when it goes into a command.
std::string Data(const std::string& name) { return Quote(kData + "/" + name); }
std::string Temp(const std::string& name) { return std::string(TOLVARIC_TEST_TMPDIR) + "/" + name; }

// The ASSERTs leave this function only; the calling test goes on after a mismatch.
void ExpectSameAsCommitted(const std::string& name, const std::string& actual) {
    const std::string path = kExpected + "/" + name;
    // Being set is what counts: an empty value or 0 also switches to rewriting, and then nothing
    // is compared.
    if (std::getenv("TOLVARIC_UPDATE_EXPECTED")) {
        fs::create_directories(kExpected);
        ASSERT_TRUE(WriteFile(path, actual)) << path;
        return;
    }
    std::string expected;
    ASSERT_TRUE(ReadFileBytes(path, expected)) << "missing expected file " << path;
    // The sizes are compared first because two numbers say more about a cut or grown output than
    // the plain "differs" below, which keeps binary data out of the log.
    ASSERT_EQ(expected.size(), actual.size()) << name;
    EXPECT_TRUE(expected == actual) << name << " differs from the committed file";
}

// ---------------------------------------------------------------------------
// Outputs on the shipped images, byte for byte.

struct OutputCase {
    const char* expected;  // file under testdata/expected
    const char* args;      // {data}/ marks the shipped files
};

// The tool runs in the testdata folder.
std::string Expand(const std::string& args) {
    std::string out = args;
    // Erases the 7 characters of "{data}/" wherever they stand, so "info {data}/a.bmp" becomes
    // "info a.bmp", a path relative to the folder the tool runs in. Each pass shortens the text,
    // so the loop ends.
    for (size_t at; (at = out.find("{data}/")) != std::string::npos;) out.erase(at, 7);
    return out;
}

class CommittedOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(CommittedOutput, MatchesByteForByte) {
    const OutputCase& c = GetParam();
    const ToolRun run = Tool(Expand(c.args));
    // Must stay ahead of the comparison: when expected files are being rewritten, it keeps the
    // output of a failed run from being saved as the expected one.
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectSameAsCommitted(c.expected, run.out);
}

// The file name in the first column also names the test, so names must still differ once their
// punctuation is replaced. Rows with "-o -" pin raw bytes and rows with --hex pin text. Templates
// stand in single quotes because the whole line passes through the shell, which would otherwise
// split them at spaces.
const OutputCase kOutputs[] = {
    {"core-header-1bit.info.txt", "info {data}/core-header-1bit.bmp"},
    {"receipt-logo-1bit.info.txt", "info {data}/receipt-logo-1bit.bmp"},
    {"receipt-logo-4bit.info.txt", "info {data}/receipt-logo-4bit.bmp"},
    {"receipt-logo-8bit.info.txt", "info {data}/receipt-logo-8bit.bmp"},
    {"two-colour-8bit.info.txt", "info {data}/two-colour-8bit.bmp"},
    // Raster bands of each depth: raw, hex, and wrapped in a printer command.
    {"receipt-logo-1bit.raster.bin", "raster {data}/receipt-logo-1bit.bmp -o -"},
    {"receipt-logo-4bit.raster.hex", "raster {data}/receipt-logo-4bit.bmp --rows 32 --hex"},
    {"receipt-logo-8bit.raster-wrapped.bin",
     "raster {data}/receipt-logo-8bit.bmp -o - --band-prefix '1F 52 {bytes-per-row:16} {rows:16}'"},
    {"core-header-1bit.raster.hex", "raster {data}/core-header-1bit.bmp --rows 16 --hex"},
    {"two-colour-8bit.raster-red.hex", "raster {data}/two-colour-8bit.bmp --color FF0000 --hex"},
    {"two-colour-8bit.raster-black.hex", "raster {data}/two-colour-8bit.bmp --color 000000 --hex"},
    // Column bands: single and triple density, a full last band, a wider page.
    {"receipt-logo-1bit.column.bin", "column {data}/receipt-logo-1bit.bmp -o -"},
    {"receipt-logo-1bit.column-wrapped.bin",
     "column {data}/receipt-logo-1bit.bmp -o - --band-prefix '1F 43 {bytes-per-column:8} {columns:16}' --band-suffix '0A'"},
    {"receipt-logo-4bit.column1.hex", "column {data}/receipt-logo-4bit.bmp --bytes-per-column 1 --hex"},
    {"receipt-logo-8bit.column-full.hex", "column {data}/receipt-logo-8bit.bmp --full-last-band --hex"},
    {"core-header-1bit.column-wide.hex",
     "column {data}/core-header-1bit.bmp --columns 104 --hex --band-prefix '{length:32}{rows:8}{bytes-per-column:8}'"},
    {"two-colour-8bit.column-red.hex", "column {data}/two-colour-8bit.bmp --color ff0000 --hex"},
    // Scaled before conversion, with and without smoothing.
    {"receipt-logo-1bit.half.hex", "raster {data}/receipt-logo-1bit.bmp --stretch 288x75 --hex"},
    {"receipt-logo-8bit.half-smooth.hex", "raster {data}/receipt-logo-8bit.bmp --stretch 288x75 --smooth --hex"},
    // Whole jobs, the same bytes as the library's framing tests pin: bands the
    // buffer splits, 24-dot columns, 8-dot ones of single density, a colour
    // plane between a job prefix and suffix.
    {"receipt-logo-1bit.frame-raster.bin", "raster {data}/receipt-logo-1bit.bmp -o - --frame raster --rows 255"},
    {"receipt-logo-8bit.frame-column.bin", "column {data}/receipt-logo-8bit.bmp -o - --frame column"},
    {"receipt-logo-4bit.frame-column8-single.bin",
     "column {data}/receipt-logo-4bit.bmp -o - --frame column --max-band-bytes 1000 --single-density"},
    {"two-colour-8bit.frame-raster-red.bin",
     "raster {data}/two-colour-8bit.bmp -o - --color FF0000 --frame raster --job-prefix '1B 40' "
     "--job-suffix '1B 64 03 1D 56 01'"},
    // The helpers.
    {"dots-to-map.txt", "dots-to-map 1 --mode twips --dpi 203"},
    {"map-to-dots.txt", "map-to-dots -2000 --mode twips --dpi 203"},
    {"list.txt", "list ' 7, -8 ,9x,,'"},
};

INSTANTIATE_TEST_SUITE_P(Tool, CommittedOutput, testing::ValuesIn(kOutputs),
                         [](const testing::TestParamInfo<OutputCase>& param) {
                             // Test names may hold letters, digits and underscores, so "list.txt"
                             // becomes "list_txt". The cast keeps std::isalnum from getting a
                             // negative value, which is undefined.
                             std::string name;
                             for (const char* p = param.param.expected; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(Tool, OutputFileHoldsWhatStandardOutputGets) {
    const std::string out = Temp("bands-file.bin");
    const ToolRun toFile = Tool("raster " + Data("receipt-logo-1bit.bmp") + " -o " + Quote(out));
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_TRUE(toFile.out.empty());
    // The logo has 150 rows and a band takes 24 by default, so six full bands and one of 6 rows
    // make 7. The summary goes to standard error, which leaves standard output empty.
    EXPECT_NE(toFile.err.find("7 raster bands"), std::string::npos) << toFile.err;
    std::string written;
    ASSERT_TRUE(ReadFileBytes(out, written));
    // This is the same committed file that the raster case above compares with standard output,
    // which ties the two ways of writing together.
    ExpectSameAsCommitted("receipt-logo-1bit.raster.bin", written);
}

// Decoding what encoding wrote gives every byte value back, in each mode.
TEST(Tool, EncodeThenDecodeRoundTrips) {
    std::string all;
    // All 256 values, zero and line feed included. Such a string cannot be a command-line
    // argument, so it goes in through standard input.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    for (const char* mode : {"none", "nibble", "decimal"}) {
        const ToolRun encoded = Tool(std::string("encode --mode ") + mode, all);
        ASSERT_EQ(encoded.status, 0) << mode << ": " << encoded.err;
        ExpectSameAsCommitted(std::string("encode-") + mode + ".txt", encoded.out);
        const ToolRun decoded = Tool(std::string("decode --mode ") + mode, encoded.out);
        ASSERT_EQ(decoded.status, 0) << mode << ": " << decoded.err;
        EXPECT_TRUE(decoded.out == all) << mode;
    }
    // A line end after the text, as echo leaves it, is not part of it.
    const ToolRun echoed = Tool("decode --mode nibble", "3:41\n");
    EXPECT_EQ(echoed.status, 0) << echoed.err;
    // In nibble text each half byte is one character counted up from '0', so ':' stands for 10:
    // "3:" is 3A and "41" is 41.
    EXPECT_EQ(echoed.out, std::string("\x3A\x41"));
}

// ---------------------------------------------------------------------------
// Refusals: one line on standard error, the exit status of the kind of
// failure, and nothing on standard output.

struct RefusalCase {
    const char* label;
    std::string args;
    // In these tests 2 is a usage error, 3 an input that is missing or cannot be opened, 4 data
    // that is refused and 5 a failed sending.
    int status;
    std::vector<std::string> message;  // parts the line must hold
    std::string input = "";
};

void ExpectRefusal(const RefusalCase& c) {
    SCOPED_TRACE(c.label);
    const ToolRun run = Tool(c.args, c.input);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out.size() << " bytes on standard output";
    // Asserted because the next line subtracts 1 from the size, which would wrap round on an empty
    // string.
    ASSERT_FALSE(run.err.empty());
    // The first line feed has to be the last character, which rules out both a second line and a
    // missing line end.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
    // The parts are looked up one by one, so their order in the line does not matter.
    for (const std::string& part : c.message) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
}

// Each call reads the file again, so every damaged image starts from a whole one.
std::string Logo() {
    std::string bytes;
    ReadFileBytes(kData + "/receipt-logo-1bit.bmp", bytes);
    return bytes;
}

std::string ReadBytes(const std::string& path) {
    std::string bytes;
    ReadFileBytes(path, bytes);
    return bytes;
}

// Text after the last line feed is dropped, so the number of lines equals the number of line
// feeds. Output with --hex has one line for each band.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Every test process writes the fixtures of the case tables as it starts,
// while other processes' tools may be reading them: written beside and
// renamed into place, a reader sees the old file or the new one, never a
// half-written one.
std::string Fixture(const std::string& name, const std::string& bytes) {
    const std::string path = Temp(name);
    const std::string part = path + ".part" + std::to_string(std::random_device{}());
    WriteFile(part, bytes);
    std::filesystem::rename(part, path);
    return path;
}

// Writes v with its lowest byte first, as BMP headers store numbers: 14 becomes 0E 00 00 00. The
// string must already hold the four bytes from at onwards, since nothing is appended.
void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

TEST(Tool, RefusedImagesNameFileReasonAndCodes) {
    const std::string badFormat = "OPOS_E_EXTENDED 114, extended 207 OPOS_EPTR_BADFORMAT";
    std::string wrongMagic = Logo();
    wrongMagic[0] = 'M';
    wrongMagic[1] = 'B';
    std::string compressed = Logo();
    Put32(compressed, 30, 1);
    std::string offsetInHeader = Logo();
    Put32(offsetInHeader, 10, 14);
    std::string oddHeader = Logo();
    Put32(oddHeader, 14, 13);
    const std::string truncated = Logo().substr(0, 100);
    std::string headerPastBlock = BmpBuilder(8, 1, 8).OffBits(14 + 20).Build();
    Put32(headerPastBlock, 2, static_cast<uint32_t>(headerPastBlock.size()));

    const std::pair<std::string, std::string> images[] = {
        {Fixture("compressed.bmp", compressed), "compressed bitmaps are not taken (compression 1)"},
        {Fixture("offset-in-header.bmp", offsetInHeader), "bit-data offset 14 lies inside"},
        {Fixture("odd-header.bmp", oddHeader), "header size 13 is no known header form"},
        {Fixture("truncated.bmp", truncated), "gives the size 10862 but the file holds 100 bytes"},
        {Fixture("tiny.bmp", "BM\x0e"), "holds 3 bytes, too few"},
        {Fixture("header-past-block.bmp", headerPastBlock), "header claims 40 bytes but the info block holds 20"},
    };
    for (const auto& [path, why] : images) {
        for (const char* command : {"info", "raster", "column"})
            ExpectRefusal({command, std::string(command) + " " + Quote(path) + " --" + (command[0] == 'i' ? "" : "hex"),
                           4, {path, why, badFormat}});
    }
    // No picture at all is told in the same words by every command.
    const std::string notBmp = Fixture("wrong-magic.bmp", wrongMagic);
    const std::string text = Fixture("notes.png", "shopping: milk, bread\n");
    for (const std::string& path : {notBmp, text})
        for (const char* command : {"info", "raster --hex", "column --hex", "prepare -o x.bmp"})
            ExpectRefusal({command, std::string(command) + " " + Quote(path), 4,
                           {path + ": refused: not a picture (PNG, JPEG, GIF or BMP)"}});
}

// Here there is no data to judge, so the status is 3 and the code differs from the one for a bad
// format. A folder counts as a missing input.
TEST(Tool, MissingInputsAreNotRefusedData) {
    const std::string missing = Temp("no-such.bmp");
    ExpectRefusal({"missing", "info " + Quote(missing), 3, {missing, "no such file", "OPOS_E_NOEXIST 109"}});
    ExpectRefusal({"directory", "raster --hex " + Quote(kData), 3, {kData, "is a directory", "OPOS_E_NOEXIST 109"}});
}

TEST(Tool, ImagesWithoutPrintableBandsAreRefused) {
    // Well formed apart from having no columns: four rows of nothing make no band, and that must
    // be an error and not an empty output.
    const std::string empty = Fixture("zero-width.bmp", BmpBuilder(0, 4, 8).Palette({{0, 0, 0}}).Bits("1234").Build());
    const RefusalCase cases[] = {
        {"1-bit colour plane", "raster --hex --color FF0000 " + Data("receipt-logo-1bit.bmp"), 4,
         {"colour planes come only from 4- and 8-bit", "1 bits per pixel"}},
        {"zero width", "raster --hex " + Quote(empty), 4, {"0 pixels wide"}},
    };
    for (const RefusalCase& c : cases) ExpectRefusal(c);
}

// Pictures the conversions do not take as they stand are prepared first,
// with the defaults and a note, or with the options given.
TEST(Tool, AnyPictureIsPreparedFirst) {
    const std::string deep = Fixture("24bit.bmp", BmpBuilder(4, 4, 24).Build());
    const std::string topDown = Fixture("top-down.bmp", BmpBuilder(8, -4, 1).Palette({{0, 0, 0}, {255, 255, 255}}).Build());
    struct Case {
        const char* label;
        std::string args;
        std::string note;  // on standard error; empty for none
        size_t bands;
    };
    const Case cases[] = {
        {"24-bit BMP", "raster --hex " + Quote(deep), "is a 24-bit BMP; prepared: fitted to 80 mm paper, 576 dots", 1},
        {"top-down BMP", "column --hex " + Quote(topDown), "stored top row first; prepared: fitted to 80 mm paper", 1},
        {"PNG", "raster --hex --rows 4 " + Data("pictures/rgba-8.png"), "is a PNG; prepared: fitted to 80 mm paper", 2},
        {"JPEG with options", "raster --hex --rows 4 --dither bayer4 --width 26 " + Data("pictures/grey.jpg"), "", 4},
        {"two inks: black, then the ink", "raster --hex --rows 50 --two-colour FF0000 " + Data("stamp-two-colour-24bit.bmp"),
         "stamp-two-colour-24bit.bmp: fitted to 80 mm paper", 4},
        {"one plane of two", "raster --hex --rows 50 --two-colour FF0000 --color FF0000 --paper 80mm --dither otsu " +
         Data("stamp-two-colour-24bit.bmp"), "", 2},
        {"a palette BMP with an option", "column --hex --bytes-per-column 1 --rotate 90 --paper none " + Data("core-header-1bit.bmp"),
         "otsu dots, chosen by --dither auto", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ToolRun run = Tool(c.args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), static_cast<long>(c.bands));
        if (c.note.empty()) EXPECT_TRUE(run.err.empty()) << run.err;
        else EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;
    }
    // Both planes count against --max-output: 3648 band bytes each.
    ExpectRefusal({"two planes over the cap", "raster --hex --two-colour FF0000 --max-output 10000 --paper none --dither otsu " +
                                                 Data("stamp-two-colour-24bit.bmp"),
                   4, {"more than --max-output 10000"}});
    EXPECT_EQ(Tool("raster --hex --max-output 10000 --dither atkinson --paper none " + Data("stamp-two-colour-24bit.bmp")).status, 0);
    // The two planes of a two-ink picture share no dot.
    const std::vector<std::string> both = SplitLines(Tool("raster --hex --rows 96 --paper none --two-colour FF0000 " +
                                                          Data("stamp-two-colour-24bit.bmp")).out);
    ASSERT_EQ(both.size(), 2u);
    ASSERT_EQ(both[0].size(), both[1].size());
    for (size_t i = 0; i + 1 < both[0].size(); i += 2) {
        const int black = std::stoi(both[0].substr(i, 2), nullptr, 16), red = std::stoi(both[1].substr(i, 2), nullptr, 16);
        ASSERT_EQ(black & red, 0) << "byte " << i / 2;
    }
    // Framed, both planes of a band are stored, then printed together: a
    // piece a band, black plane first, then the ink's, then the print.
    const std::vector<std::string> bands = SplitLines(Tool("raster --hex --rows 50 --paper none --two-colour FF0000 " +
                                                           Data("stamp-two-colour-24bit.bmp")).out);
    const ToolRun framed = Tool("raster --hex --rows 50 --paper none --frame graphics --two-colour FF0000 " +
                                Data("stamp-two-colour-24bit.bmp"));
    ASSERT_EQ(framed.status, 0) << framed.err;
    const std::vector<std::string> pieces = SplitLines(framed.out);
    ASSERT_EQ(bands.size(), 4u);
    ASSERT_EQ(pieces.size(), 2u);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string& black = bands[i];
        const std::string& ink = bands[i + 2];
        const size_t size = black.size() / 2 + 10;
        char p[5];
        std::snprintf(p, sizeof p, "%02X%02X", static_cast<unsigned>(size & 0xFF), static_cast<unsigned>(size >> 8));
        const std::string xy = std::string("3001") + (i == 0 ? "32" : "2E") + "00";  // 304 dots (whole bytes), 50 or 46 rows
        EXPECT_EQ(pieces[i], "1D284C" + std::string(p) + "307030010131" + xy + black + "1D284C" + p + "307030010132" +
                                 xy + ink + "1D284C02003032")
            << "band " << i;
    }
}

TEST(Tool, PrepareWritesTheBmpAndRefusesWhatItCannotRead) {
    const std::string out = Temp("prepared.bmp");
    std::remove(out.c_str());
    const ToolRun run = Tool("prepare " + Data("photo-scene-24bit.bmp") + " -o " + Quote(out) +
                             " --paper 58mm --width 200 --align right --gamma 1.5 --dither atkinson --serpentine");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("384 x 125 dots, 1-bit, atkinson"), std::string::npos) << run.err;
    std::string bmp;
    ASSERT_TRUE(ReadFileBytes(out, bmp));
    ExpectSameAsCommitted("photo-scene-24bit.prepared.bmp", bmp);
    // The prepared BMP converts as it stands, without a note.
    const ToolRun again = Tool("raster --hex " + Quote(out));
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(again.err.empty()) << again.err;

    const std::string text = Fixture("not-a-picture.png", "just some text");
    const std::string cut = Fixture("cut.png", ReadBytes(kData + "/pictures/rgb-8.png").substr(0, 60));
    const RefusalCase cases[] = {
        {"not a picture", "prepare -o " + Quote(out) + " " + Quote(text), 4, {"not a picture"}},
        {"cut", "raster --hex " + Quote(cut), 4, {"truncated or corrupt"}},
        {"missing", "prepare -o " + Quote(out) + " " + Quote(Temp("none.png")), 3, {"cannot be opened"}},
        {"over the cap", "prepare --pixel-cap 90 -o " + Quote(out) + " " + Data("pictures/rgb-8.png"), 4,
         {"the picture has 91 pixels, more than --pixel-cap 90 allows"}},
        {"dither", "prepare --dither blue-noise " + Data("pictures/rgb-8.png"), 2, {"--dither must be auto, threshold[:LEVEL]"}},
        {"level", "raster --hex --dither threshold:300 " + Data("pictures/rgb-8.png"), 2,
         {"--dither threshold:LEVEL must be from 0 to 256, not '300'"}},
        {"rotate", "prepare --rotate 45 " + Data("pictures/rgb-8.png"), 2, {"--rotate must be 0, 90, 180 or 270"}},
        {"paper", "prepare --paper 80mm --dpi 300 " + Data("pictures/rgb-8.png"), 2, {"needs --dpi 180 or 203"}},
        {"width over paper", "prepare --paper 58mm --width 400 " + Data("pictures/rgb-8.png"), 2, {"wider than the paper"}},
        {"ink", "prepare --two-colour 000000 " + Data("pictures/rgb-8.png"), 2, {"other than white and black"}},
        {"serpentine", "prepare --serpentine --dither bayer8 " + Data("pictures/rgb-8.png"), 2, {"--serpentine goes with"}},
        {"gamma", "prepare --gamma 0 " + Data("pictures/rgb-8.png"), 2, {"--gamma must be from 0.1 to 10, not '0'"}},
        {"gamma text", "prepare --gamma light " + Data("pictures/rgb-8.png"), 2, {"--gamma must be a number, not 'light'"}},
        {"no input", "prepare -o " + Quote(out), 2, {"no input PICTURE"}},
    };
    for (const RefusalCase& c : cases) ExpectRefusal(c);
}

TEST(Tool, UsageErrorsPointAtTheHelp) {
    const std::string logo = Data("receipt-logo-1bit.bmp");
    const std::string tall = Quote(Fixture("tall.bmp", BmpBuilder(1, 70000, 1).Palette({{255, 255, 255}, {0, 0, 0}}).Build()));
    const RefusalCase cases[] = {
        {"no command", "", 2, {"usage: tolvaric COMMAND"}},
        {"unknown command", "print " + logo, 2, {"unknown command 'print'"}},
        {"unknown option", "raster --hex --fast " + logo, 2, {"unknown option '--fast'", "tolvaric raster --help"}},
        {"option of the other kind", "raster --hex --columns 600 " + logo, 2, {"unknown option '--columns'"}},
        {"missing value", "column --hex " + logo + " --bytes-per-column", 2, {"--bytes-per-column needs a value"}},
        {"no input", "info", 2, {"no input PICTURE"}},
        {"two inputs", "info " + logo + " " + logo, 2, {"unexpected argument"}},
        {"rows 0", "raster --hex --rows 0 " + logo, 2, {"--rows must lie between 1 and"}},
        {"rows not a number", "raster --hex --rows 2x " + logo, 2, {"--rows must be a whole number"}},
        {"bytes per column", "column --hex --bytes-per-column 256 " + logo, 2, {"between 1 and 255"}},
        {"narrow columns", "column --hex --columns 500 " + logo, 2, {"--columns 500 is narrower than the image (576"}},
        {"colour", "raster --hex --color red " + logo, 2, {"six hex digits RRGGBB"}},
        {"stretch", "raster --hex --stretch 100 " + logo, 2, {"WIDTHxHEIGHT"}},
        {"stretch zero", "raster --hex --stretch 0x10 " + logo, 2, {"the width must lie between 1"}},
        {"smooth alone", "raster --hex --smooth " + logo, 2, {"--smooth goes with --stretch"}},
        {"show bands alone", "raster --hex --show-bands " + logo, 2, {"--show-bands goes with --preview"}},
        {"template hex", "raster --hex --band-prefix '1F 5' " + logo, 2, {"--band-prefix: expected a pair of hex digits"}},
        {"template size", "raster --hex --band-suffix '{rows}' " + logo, 2, {"needs a size of 8, 16 or 32 bits"}},
        {"template kind", "raster --hex --band-prefix '{columns:16}' " + logo, 2, {"applies to column bands only"}},
        {"template name", "column --hex --band-prefix '{height:16}' " + logo, 2, {"unknown placeholder {height:16}"}},
        {"template overflow", "raster --hex --band-prefix '{length:8}' " + logo, 2,
         {"band 0: 1728 does not fit the 8-bit placeholder {length:8}"}},
        {"template overflow by one", "raster --hex --rows 256 --band-prefix '{rows:8}' " + tall, 2,
         {"band 0: 256 does not fit the 8-bit placeholder {rows:8}"}},
        {"mode", "encode --mode hex", 2, {"--mode must be one of none, nibble, decimal"}},
        {"no mode", "decode", 2, {"--mode none|nibble|decimal is needed"}},
        {"map mode", "dots-to-map 5 --mode inch --dpi 203", 2, {"one of dots, twips, english, metric"}},
        {"no dpi", "map-to-dots 5 --mode metric", 2, {"--dpi N is needed for --mode metric"}},
        {"dpi zero", "dots-to-map 5 --mode twips --dpi 0", 2, {"--dpi must lie between 1"}},
        {"32-bit overflow", "dots-to-map 2000000 --mode metric --dpi 203", 2, {"does not fit in 32 bits"}},
        {"value range", "map-to-dots 2147483648 --mode dots", 2, {"VALUE must lie between"}},
        {"max output zero", "raster --hex --max-output 0 " + logo, 2, {"--max-output must be a number of bytes"}},
        {"max output unit", "column --hex --max-output 12T " + logo, 2, {"whole or with K, M or G, not '12T'"}},
        {"max output range", "raster --hex --max-output 4294967297G " + logo, 2, {"from 1 to 2^62"}},
        {"frame of the other kind", "raster --frame column -o - " + logo, 2, {"the raster command takes --frame raster"}},
        {"frame unknown", "column --frame diagonal -o - " + logo, 2, {"--frame takes raster", "not 'diagonal'"}},
        {"buffer without frame", "raster --max-band-bytes 100 -o - " + logo, 2, {"--max-band-bytes goes with --frame"}},
        {"density without frame", "column --single-density -o - " + logo, 2, {"--single-density goes with --frame"}},
        {"frame and template", "raster --frame raster --band-prefix '1F' -o - " + logo, 2, {"leave out --band-prefix"}},
        {"frame column bytes", "column --frame column --bytes-per-column 2 -o - " + logo, 2,
         {"--frame column: the column preset takes 1 or 3 bytes a column"}},
        {"buffer too small", "raster --frame raster --max-band-bytes 79 -o - " + logo, 2,
         {"--max-band-bytes 79: the largest band leaves no room"}},
        {"band above 16 bits", "raster --frame raster --max-band-bytes 0 --rows 70000 -o - " + tall, 2,
         {"more than 65535 rows"}},
        {"job prefix", "raster --job-prefix '1B 4' -o - " + logo, 2, {"--job-prefix: expected a pair of hex digits"}},
        {"to and output", "raster --to /dev/null -o out.bin " + logo, 2, {"give one of them"}},
        {"to and hex", "raster --to /dev/null --hex " + logo, 2, {"--hex is text for reading"}},
        {"to port", "raster --to tcp://printer:0 " + logo, 2, {"the port must be a number from 1 to 65535"}},
        {"pause without to", "raster --band-pause 5 -o - " + logo, 2, {"--band-pause goes with --to"}},
    };
    for (const RefusalCase& c : cases) ExpectRefusal(c);
}

// The largest value of a range is taken, and written where it fits.
TEST(Tool, RangesTakeTheirLargestValues) {
    const std::string tall = Quote(Fixture("tall.bmp", BmpBuilder(1, 70000, 1).Palette({{255, 255, 255}, {0, 0, 0}}).Build()));
    const ToolRun rows = Tool("raster --hex --rows 255 --band-prefix '{rows:8}' " + tall);
    EXPECT_EQ(rows.status, 0) << rows.err;
    EXPECT_EQ(rows.out.substr(0, 2), "FF") << rows.out.substr(0, 20);
    const ToolRun column = Tool("column --hex --bytes-per-column 255 " + Data("receipt-logo-1bit.bmp"));
    EXPECT_EQ(column.status, 0) << column.err;
}

// Each refusal says what to do instead.
TEST(Tool, MessagesSayWhatToDo) {
    const std::string logo = Data("receipt-logo-1bit.bmp");
    const std::string png = Data("pictures/rgb-8.png");
    const std::string out = Temp("said.bmp");
    // 1 x 200000 dots: within the cap as it is, past it once padded to 576 dots.
    const std::string narrow =
        Quote(Fixture("narrow.bmp", BmpBuilder(1, 200000, 1).Palette({{255, 255, 255}, {0, 0, 0}}).Build()));
    const RefusalCase cases[] = {
        {"ink colour", "prepare --two-colour red " + png, 2, {"--two-colour must be six hex digits RRGGBB, not 'red'"}},
        {"background colour", "prepare --background zz " + png, 2, {"--background must be six hex digits"}},
        {"render ink colour", "render --ink red -o " + Quote(Temp("ink.png")) + " " + logo, 2,
         {"--ink must be six hex digits RRGGBB, not 'red'"}},
        {"pixel cap", "prepare --pixel-cap 90 -o " + Quote(out) + " " + png, 4,
         {"refused: the picture has", "pixels, more than --pixel-cap 90 allows", "give a larger --pixel-cap"}},
        {"too large once padded", "prepare -o " + Quote(out) + " " + narrow, 4,
         {"the picture has 115200000 pixels, more than --pixel-cap 100000000", "padded to the paper"}},
        {"bare paper number", "prepare --paper 80 " + png, 2, {"--paper 80 has no unit: 80mm or 80dots?"}},
        {"paper word", "prepare --paper wide " + png, 2, {"--paper must be 58mm, 80mm, 112mm, a width such as 576dots, or none"}},
        {"paper dots", "prepare --paper 70000dots " + png, 2, {"--paper must be 0 (none) or from 1 to 65535 dots, not '70000dots'"}},
        {"width over paper", "prepare --paper 58mm --width 400 " + png, 2, {"--width must be", "not '400' (the paper is 384 dots)"}},
        {"output ending", "prepare -o " + Quote(Temp("out.jpg")) + " " + png, 2, {"end it in .bmp (to print) or .png"}},
        {"preview ending", "raster --hex --preview " + Quote(Temp("out.jpg")) + " " + logo, 2,
         {"a preview is a PNG; give a name that ends in .png"}},
        {"address without scheme", "raster --frame raster --to 127.0.0.1:9100 " + logo, 5,
         {"no such device", "for a network printer give --to tcp://HOST:PORT"}},
        {"existing file not writable", "raster -o /proc/version " + logo, 5, {"/proc/version: cannot write: "}},
    };
    for (const RefusalCase& c : cases) ExpectRefusal(c);
    // The file's own reason (denied, or the write's error as root), not that
    // of the temporary file /proc cannot make.
    const ToolRun proc = Tool("raster -o /proc/version " + logo);
    EXPECT_EQ(proc.err.find("No such file or directory"), std::string::npos) << proc.err;
    // Bands without --frame are no job: render lists their bytes, then says so.
    const ToolRun raw = Tool("render " + Quote(Fixture("raw.bands", std::string(64, '\x55'))) + " -o " + Quote(Temp("r.png")));
    EXPECT_EQ(raw.status, 4);
    EXPECT_NE(raw.err.find("raw bands carry no headers; make a whole job with 'tolvaric raster --frame raster'"),
              std::string::npos) << raw.err;
    for (const char* version : {"--version", "version"}) {
        const ToolRun run = Tool(version);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "tolvaric 1.0.0\n");
    }
}

// A picture is fitted to 80 mm paper unless told otherwise, and the note says so.
TEST(Tool, PreparedPicturesFitThePaperByDefault) {
    struct Case {
        std::string args;
        const char* size;  // in prepare's line
    };
    const std::string photo = Data("pictures/rgb-baseline.jpg");
    const std::string out = Temp("fitted.bmp");
    const Case cases[] = {
        {"", "576 x"},
        {" --paper 112mm", "832 x"},
        {" --paper 112mm --dpi 180", "736 x"},
        {" --paper 300dots", "304 x"},  // whole bytes
        {" --width 40", "40 x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun run = Tool("prepare " + photo + " -o " + Quote(out) + c.args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find(c.size), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("fitted to 80 mm paper") != std::string::npos, c.args.empty()) << run.err;
    }
    // At a dpi with no known roll the picture keeps its size, and the note says so.
    const ToolRun odd = Tool("prepare " + photo + " -o " + Quote(out) + " --dpi 300");
    ASSERT_EQ(odd.status, 0) << odd.err;
    EXPECT_NE(odd.err.find("not fitted: 80 mm paper is known at 180 and 203 dpi, not 300 (--paper Ndots gives its width)"),
              std::string::npos) << odd.err;
    const ToolRun none = Tool("info " + photo);
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_NE(none.out.find("form: JPEG\nwidth: "), std::string::npos) << none.out;
    const std::string width = none.out.substr(none.out.find("width: ") + 7);
    const ToolRun kept = Tool("prepare " + photo + " -o " + Quote(out) + " --paper none");
    EXPECT_NE(kept.err.find(" " + std::to_string((std::stol(width) + 7) / 8 * 8) + " x"), std::string::npos) << kept.err;

    // A whole job of any picture, without options, is 576 dots wide: 72 bytes a row.
    const ToolRun job = Tool("raster --frame raster --hex " + photo);
    ASSERT_EQ(job.status, 0) << job.err;
    EXPECT_EQ(job.out.substr(0, 12), "1D7630004800");

    // -o by its name: a PNG of the dots, or the BMP; the same picture as info tells.
    const std::string picture = Temp("fitted.png");
    ASSERT_EQ(Tool("prepare " + photo + " --paper none -o " + Quote(picture)).status, 0);
    const ToolRun pictureInfo = Tool("info " + Quote(picture));
    EXPECT_NE(pictureInfo.out.find("form: PNG\nwidth: " + std::to_string((std::stol(width) + 7) / 8 * 8)),
              std::string::npos) << pictureInfo.out;
    EXPECT_NE(pictureInfo.out.find("colours: grey"), std::string::npos) << pictureInfo.out;
    // Standard input is a picture source too.
    const ToolRun piped = Tool("info -", ReadBytes(kData + "/pictures/rgb-8.png"));
    EXPECT_NE(piped.out.find("file: standard input\nform: PNG"), std::string::npos) << piped.out << piped.err;
    const ToolRun pipedBands = Tool("raster -o " + Quote(Temp("piped.bands")) + " -", ReadBytes(kData + "/pictures/rgb-8.png"));
    EXPECT_EQ(pipedBands.status, 0) << pipedBands.err;
    EXPECT_NE(pipedBands.err.find("\nstandard input: 1 raster band ("), std::string::npos) << pipedBands.err;
}

TEST(Tool, InvalidTextIsRefusedAndNothingWritten) {
    // The last member of a row is the text for standard input. "3:4" leaves a nibble without its
    // partner. In "1A" the letter lies outside the characters that stand for 0 to 15. "255256" is
    // read in groups of three digits, and the second group passes 255.
    const RefusalCase cases[] = {
        {"odd nibble text", "decode --mode nibble", 4, {"standard input", "length 3 is not a multiple of 2", "OPOS_E_ILLEGAL 106"}, "3:4"},
        {"bad nibble", "decode --mode nibble", 4, {"not valid nibble text", "OPOS_E_ILLEGAL 106"}, "1A"},
        {"decimal over 255", "decode --mode decimal", 4, {"not valid decimal text", "OPOS_E_ILLEGAL 106"}, "255256"},
    };
    for (const RefusalCase& c : cases) ExpectRefusal(c);
}

// "Exit status: 0 done, 2 usage error, ..." of a help text, as status -> words.
std::vector<std::pair<int, std::string>> ExitStatuses(const std::string& help) {
    std::vector<std::pair<int, std::string>> statuses;
    const size_t start = help.find("Exit status: ");
    // A help without the sentence gives an empty list, which the callers check for; otherwise
    // their loops would pass without comparing anything.
    if (start == std::string::npos) return statuses;
    const size_t end = help.find(".\n", start);
    // Skips the 13 characters of "Exit status: " and stops before the full stop that ends the
    // line.
    std::string text = help.substr(start + 13, end - start - 13);
    // A list may be wrapped at different places in different helps, so line ends become spaces
    // before the wording is compared.
    for (char& c : text) c = c == '\n' ? ' ' : c;
    for (size_t at = 0; at < text.size();) {
        // Items are split at a comma and a space, so the words of a status must not contain that
        // pair themselves. "0 done, 2 usage error" gives 0 with "done" and 2 with "usage error".
        const size_t comma = text.find(", ", at);
        const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        statuses.emplace_back(std::stoi(item), item.substr(item.find(' ') + 1));
        if (comma == std::string::npos) break;
        at = comma + 2;
    }
    return statuses;
}

// Every command that 'tolvaric --help' lists has its own help, and every
// help words the exit statuses as the list does.
TEST(Tool, EveryCommandHasHelp) {
    const ToolRun top = Tool("--help");
    EXPECT_EQ(top.status, 0);
    EXPECT_NE(top.out.find("dots-to-map"), std::string::npos);
    const auto table = ExitStatuses(top.out);
    // Every later comparison looks for its entry in this table, so a sentence that was not found
    // or was cut off should stop the test here.
    ASSERT_GE(table.size(), 6u) << top.out;

    std::vector<std::string> commands;
    const size_t list = top.out.find("commands:\n");
    ASSERT_NE(list, std::string::npos);
    // Starts behind the 10 characters of "commands:" and its line end and goes from line to line
    // while they are indented by two spaces. The name is what stands between the indent and the
    // next space. The first line without the indent ends the list.
    for (size_t at = list + 10; top.out.compare(at, 2, "  ") == 0; at = top.out.find('\n', at) + 1)
        commands.push_back(top.out.substr(at + 2, top.out.find(' ', at + 2) - at - 2));
    EXPECT_GE(commands.size(), 8u);
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const ToolRun run = Tool(command + " --help");
        EXPECT_EQ(run.status, 0) << command;
        // Searching backwards from position 0 can match only there, so this tests that the help
        // starts with its own usage line.
        EXPECT_EQ(run.out.rfind("usage: tolvaric " + command, 0), 0u) << command << ": " << run.out;
        const auto statuses = ExitStatuses(run.out);
        EXPECT_FALSE(statuses.empty()) << run.out;
        // A command may list fewer statuses than the program does, but those it lists must match
        // in both number and words.
        for (const auto& status : statuses)
            EXPECT_NE(std::find(table.begin(), table.end(), status), table.end())
                << status.first << " " << status.second;
    }
}

// ---------------------------------------------------------------------------
// The preview, read back with libpng, shows exactly the dots of the bands.

struct Picture {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // Gives the dot as 0xRRGGBB, the form in which the tests write their colours. The rows are
    // stored top first at three bytes a dot, and x and y are not checked, so callers keep them
    // inside the picture.
    unsigned Pixel(unsigned x, unsigned y) const {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return (unsigned{p[0]} << 16) | (unsigned{p[1]} << 8) | p[2];
    }
};

bool ReadPng(const std::string& path, Picture& picture) {
    png_image image{};
    // libpng refuses the structure unless the version is set before the first call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format is chosen after the header is read and before PNG_IMAGE_SIZE, which works out the
    // buffer from it. Whatever the file stores, the dots then arrive as three bytes each.
    image.format = PNG_FORMAT_RGB;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

// Undoes --hex: one string of bytes for each line. An empty line gives an empty band, and text
// after the last line feed is dropped.
std::vector<std::string> SplitHexLines(const std::string& hex) {
    std::vector<std::string> bands;
    size_t start = 0;
    for (size_t end; (end = hex.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string band;
        for (size_t i = start; i + 1 < end; i += 2) band.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        bands.push_back(band);
    }
    return bands;
}

// Bit 0 is the lowest. The cast comes first so that a byte of 80 or more is not shifted as a
// negative number.
bool Bit(const std::string& band, size_t byte, unsigned bit) {
    return (static_cast<unsigned char>(band[byte]) >> bit) & 1;
}

struct PreviewCase {
    const char* label;
    std::string args;  // a raster or column conversion with --hex
    bool raster;
    unsigned columns;  // column bands only
    unsigned ink;
};

// Cases that read pictures back: skipped by a build without libpng.
template <class Case>
class PictureTest : public testing::TestWithParam<Case> {
protected:
    // A skip in SetUp keeps the test body from running, so the cases below need no check of their
    // own.
    void SetUp() override {
        if (std::string(TOLVARIC_TOOL_HAS_PNG) != "1") GTEST_SKIP() << "built without libpng";
    }
};

class Preview : public PictureTest<PreviewCase> {};

TEST_P(Preview, ShowsExactlyTheDotsOfTheBands) {
    const PreviewCase& c = GetParam();
    const std::string png = Temp(std::string("preview-") + c.label + ".png");
    // One run gives both sides of the comparison: the bands as hex on standard output and the
    // picture drawn from them as a file.
    const ToolRun run = Tool(c.args + " --hex --show-bands --preview " + Quote(png));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> bands = SplitHexLines(run.out);
    ASSERT_FALSE(bands.empty());
    Picture picture;
    ASSERT_TRUE(ReadPng(png, picture)) << png;

    // With --show-bands the paper changes shade from band to band, so comparing the blank dots as
    // well proves where each band begins and ends.
    const unsigned paper[2] = {0xFFFFFF, 0xD8E6FF};
    unsigned top = 0, dots = 0;
    for (size_t b = 0; b < bands.size(); ++b) {
        const std::string& band = bands[b];
        // For raster bands this is the bytes in a row, for column bands the bytes in a column. A
        // raster band of 1728 bytes at 576 dots has 72 a row and so 24 rows. A column band of the
        // same size has 1728 / 576 = 3 bytes a column, and 8 dots each make 24 rows too.
        const unsigned perLine = c.raster ? picture.width / 8 : static_cast<unsigned>(band.size()) / c.columns;
        const unsigned rows = c.raster ? static_cast<unsigned>(band.size()) / perLine : 8 * perLine;
        if (!c.raster) {
            ASSERT_EQ(picture.width, c.columns);
        }
        // Asserted before the dots are read, because Pixel does not check its row.
        ASSERT_LE(top + rows, picture.height);
        for (unsigned r = 0; r < rows; ++r) {
            for (unsigned x = 0; x < picture.width; ++x) {
                // In both forms the highest bit comes first, as the leftmost dot or as the top
                // one. With 72 bytes a row, dot 10 of row r is bit 5 of byte r * 72 + 1. With 3
                // bytes a column, row 10 of column x is bit 5 of byte x * 3 + 1.
                const bool dot = c.raster ? Bit(band, r * perLine + x / 8, 7 - x % 8)
                                          : Bit(band, x * perLine + r / 8, 7 - r % 8);
                dots += dot;
                ASSERT_EQ(picture.Pixel(x, top + r), dot ? c.ink : paper[b % 2])
                    << "band " << b << " row " << r << " dot " << x;
            }
        }
        top += rows;
    }
    // The bands must fill the picture to its last row. A short last band and one filled up by
    // --full-last-band both have to agree with the height drawn.
    EXPECT_EQ(top, picture.height);
    // Keeps a blank picture from passing against blank bands.
    EXPECT_GT(dots, 0u);
}

// The column count is the width of the page, not of the image: the core header has 100 dots but is
// laid out on 104. Raster rows leave it at 0, as their width is taken from the picture. A colour
// plane must be drawn in its own colour.
const PreviewCase kPreviews[] = {
    {"raster1", "raster " + Data("receipt-logo-1bit.bmp"), true, 0, 0x000000},
    {"raster4", "raster --rows 32 " + Data("receipt-logo-4bit.bmp"), true, 0, 0x000000},
    {"rasterRed", "raster --color FF0000 " + Data("two-colour-8bit.bmp"), true, 0, 0xFF0000},
    {"column8full", "column --full-last-band " + Data("receipt-logo-8bit.bmp"), false, 576, 0x000000},
    {"columnCore", "column --columns 104 --bytes-per-column 1 " + Data("core-header-1bit.bmp"), false, 104, 0x000000},
    {"columnRed", "column --color ff0000 " + Data("two-colour-8bit.bmp"), false, 300, 0xFF0000},
};

INSTANTIATE_TEST_SUITE_P(Tool, Preview, testing::ValuesIn(kPreviews),
                         [](const testing::TestParamInfo<PreviewCase>& param) { return std::string(param.param.label); });

// ---------------------------------------------------------------------------
// Whole jobs: too wide to frame, drawn back by render, sent to a printer.

TEST(Tool, ImagesTooWideForTheSizeFieldsAreRefused) {
    // 8 * 65535 + 1 dots need 65536 bytes a row, one more than the 16-bit field of a raster band
    // can say. A column band counts dots and not bytes across, so the same image is far above its
    // limit too.
    const std::string wide = Fixture("too-wide.bmp", BmpBuilder(8 * 65535 + 1, 1, 1).Palette({{255, 255, 255}, {0, 0, 0}}).Build());
    ExpectRefusal({"raster", "raster --frame raster -o - " + Quote(wide), 4,
                   {"cannot be framed: the image is wider than a band's 16-bit size field", "524281 dots wide"}});
    ExpectRefusal({"column", "column --frame column -o - " + Quote(wide), 4, {"65535 columns", "524281 dots wide"}});
}

// A conversion framed into a job (`args`) with the preview of the same
// run, and the job drawn back by render (`renderArgs` after its own).
struct DrawnJob {
    ToolRun render;
    std::string preview, drawn;  // the PNGs
    Picture want, got;           // the preview, and what render drew
};

void DrawJob(const std::string& name, const std::string& args, const std::string& renderArgs, DrawnJob& d) {
    const std::string job = Temp(name + ".job");
    d.preview = Temp(name + "-preview.png");
    d.drawn = Temp(name + "-drawn.png");
    const ToolRun framed = Tool(args + " -o " + Quote(job) + " --preview " + Quote(d.preview));
    ASSERT_EQ(framed.status, 0) << framed.err;
    d.render = Tool("render " + Quote(job) + " -o " + Quote(d.drawn) + renderArgs);
    ASSERT_EQ(d.render.status, 0) << d.render.err;
    EXPECT_NE(d.render.err.find("0 bytes in 0 runs not understood"), std::string::npos) << d.render.err;
    ASSERT_TRUE(ReadPng(d.preview, d.want));
    ASSERT_TRUE(ReadPng(d.drawn, d.got));
}

struct RenderCase {
    const char* label;
    std::string args;  // a conversion framed into a job
    // Must match what the job prints. Raster rows are whole bytes, so an image 300 dots wide takes
    // 304.
    long width;        // the paper, in dots
    int wide;          // dots across for each dot of the preview
};

class Render : public PictureTest<RenderCase> {};

// What render draws from a framed job is the preview of its bands, dot for
// dot; the paper after them (a job suffix's feed) holds no dot.
TEST_P(Render, DrawsTheDotsOfThePreview) {
    const RenderCase& c = GetParam();
    DrawnJob d;
    ASSERT_NO_FATAL_FAILURE(DrawJob(std::string("render-") + c.label, c.args, " --width " + std::to_string(c.width), d));
    const Picture& want = d.want;
    const Picture& got = d.got;
    ASSERT_EQ(got.width, want.width * static_cast<unsigned>(c.wide));
    ASSERT_GE(got.height, want.height);
    unsigned dots = 0;
    for (unsigned y = 0; y < got.height; ++y)
        for (unsigned x = 0; x < got.width; ++x) {
            const bool dot = y < want.height && want.Pixel(x / static_cast<unsigned>(c.wide), y) != 0xFFFFFF;
            dots += dot;
            ASSERT_EQ(got.Pixel(x, y) == 0x000000, dot) << "row " << y << " dot " << x;
        }
    EXPECT_GT(dots, 0u);
}

// The small buffer cuts the bands: 300 bytes less an 8-byte header hold 4 rows of 72, and the
// pieces must still join without a seam. At single density each of the 300 columns is two dots
// wide, which needs 600 dots of paper.
const RenderCase kRenders[] = {
    {"raster", "raster --frame raster --rows 255 " + Data("receipt-logo-1bit.bmp"), 576, 1},
    {"rasterSmallBuffer", "raster --frame raster --max-band-bytes 300 " + Data("receipt-logo-4bit.bmp"), 576, 1},
    {"rasterRedWithSuffix",
     "raster --frame raster --color FF0000 --job-prefix '1B 40' --job-suffix '1B 64 03 1D 56 01' " +
         Data("two-colour-8bit.bmp"),
     304, 1},
    {"column24", "column --frame column " + Data("receipt-logo-8bit.bmp"), 576, 1},
    {"column8", "column --frame column --bytes-per-column 1 " + Data("core-header-1bit.bmp"), 100, 1},
    {"columnSingleDensity", "column --frame column --single-density --columns 300 " + Data("two-colour-8bit.bmp"),
     600, 2},
};

INSTANTIATE_TEST_SUITE_P(Tool, Render, testing::ValuesIn(kRenders),
                         [](const testing::TestParamInfo<RenderCase>& param) { return std::string(param.param.label); });

// A picture of greys, tints of red and flat colours, `w` x `h`, as an
// 8-bit BMP that two-colour preparation splits.
std::string MixedPicture(int w, int h) {
    std::vector<testing_support::Rgb> palette;
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<uint8_t>(i < 128 ? 2 * i : 2 * (i - 128));
        palette.push_back(i < 128 ? testing_support::Rgb{v, v, v} : testing_support::Rgb{220, v, static_cast<uint8_t>(v / 2 + 30)});
    }
    BmpBuilder b(w, h, 8);
    b.Palette(palette);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.Pixel(x, y, static_cast<unsigned>((x * 7 + y * 3 + (x * y) / 17) % 256));
    return b.Build();
}

struct GraphicsRenderCase {
    const char* label;
    std::string args;  // a raster conversion framed as graphics
    long width;        // the prepared picture's, in dots
    const char* ink;   // for render --ink
    int bands;         // at least this many
};

class GraphicsRender : public PictureTest<GraphicsRenderCase> {};

// render of a graphics job draws the same picture as the preview of the
// same run, pixel for pixel and byte for byte of the PNG: both inks where
// the bands put them, over several bands of odd sizes.
TEST_P(GraphicsRender, EqualsThePreview) {
    const GraphicsRenderCase& c = GetParam();
    DrawnJob d;
    ASSERT_NO_FATAL_FAILURE(DrawJob(std::string("graphics-") + c.label, c.args + " --frame graphics",
                                    " --width " + std::to_string(c.width) + " --ink " + c.ink, d));
    const ToolRun& render = d.render;
    EXPECT_EQ(render.err.find("not printed"), std::string::npos) << render.err;
    const size_t images = std::stoul(render.err.substr(render.err.find(": ") + 2));
    EXPECT_GE(images, static_cast<size_t>(c.bands)) << render.err;

    ASSERT_EQ(d.got.width, d.want.width);
    ASSERT_EQ(d.got.height, d.want.height);
    EXPECT_TRUE(d.got.rgb == d.want.rgb) << "the rendered job differs from the preview";
    EXPECT_TRUE(ReadBytes(d.drawn) == ReadBytes(d.preview));
}

const GraphicsRenderCase kGraphicsRenders[] = {
    {"stamp", "raster --two-colour DC141E --paper 80mm " + Data("stamp-two-colour-24bit.bmp"), 576, "DC141E", 4},
    {"stampReadmeInk", "raster --two-colour FF0000 --paper 80mm --rows 255 " + Data("stamp-two-colour-24bit.bmp"), 576,
     "FF0000", 1},
    // 203 x 77: 26 bytes a row; (600 - 7 - 30) / 52 = 10 rows a band, the last 7.
    {"oddSizesSmallBuffer", "raster --two-colour FF0000 --paper none --max-band-bytes 600 " + Quote(Fixture("mixed-203x77.bmp", MixedPicture(203, 77))),
     208, "FF0000", 8},
    {"oddSizesAtkinson",
     "raster --two-colour 1E14DC --paper none --dither atkinson --rows 5 " + Quote(Fixture("mixed-13x41.bmp", MixedPicture(13, 41))),
     16, "1E14DC", 9},
    {"oneInk", "raster --rows 7 " + Data("receipt-logo-1bit.bmp"), 576, "FF0000", 3},
};

INSTANTIATE_TEST_SUITE_P(Tool, GraphicsRender, testing::ValuesIn(kGraphicsRenders),
                         [](const testing::TestParamInfo<GraphicsRenderCase>& param) { return std::string(param.param.label); });

TEST(Tool, TwoInksFrameOnlyAsGraphics) {
    const std::string stamp = Data("stamp-two-colour-24bit.bmp");
    const RefusalCase cases[] = {
        {"raster", "raster --frame raster -o - --paper none --dither floyd-steinberg --two-colour DC141E " + stamp, 4,
         {"two inks cannot be framed with --frame raster", "--frame graphics", "--color"}},
        {"column", "column --frame column -o - --paper none --dither floyd-steinberg --two-colour DC141E " + stamp, 4,
         {"two inks cannot be framed with --frame column", "--frame graphics"}},
        {"graphics on column", "column --frame graphics -o - " + stamp, 2, {"--frame graphics frames raster bands"}},
        {"unknown preset", "raster --frame pictures -o - " + stamp, 2, {"raster or graphics"}},
        {"split alone", "raster --split nearest --hex " + stamp, 2, {"--split goes with --two-colour"}},
        {"unknown split", "raster --split best --two-colour FF0000 --hex " + stamp, 2, {"family or nearest"}},
    };
    for (const RefusalCase& c : cases) ExpectRefusal(c);
    // One plane of a two-ink picture frames under any preset, as before.
    EXPECT_EQ(Tool("raster --frame raster -o - --two-colour DC141E --color DC141E " + stamp).status, 0);
    EXPECT_EQ(Tool("column --frame column -o - --two-colour DC141E --color 000000 " + stamp).status, 0);
}

// The README's two-colour example: a ring drawn in (220, 20, 30) printed
// with the ink FF0000 comes out solid ink, and the text solid black.
TEST(Tool, TwoColourStampPrintsASolidRing) {
    const std::string stamp = Data("stamp-two-colour-24bit.bmp");
    for (const char* split : {"", " --split nearest"}) {
        const std::vector<std::string> planes =
            SplitHexLines(Tool("raster --hex --rows 96 --paper none --dither floyd-steinberg --two-colour FF0000" +
                               std::string(split) + " " + stamp).out);
        const std::vector<std::string> exact =
            SplitHexLines(Tool("raster --hex --rows 96 --paper none --two-colour DC141E --dither threshold " + stamp).out);
        ASSERT_EQ(planes.size(), 2u);
        ASSERT_EQ(exact.size(), 2u);
        size_t same = 0, all = 0;
        for (int p = 0; p < 2; ++p)
            for (size_t i = 0; i < exact[p].size(); ++i)
                for (unsigned bit = 0; bit < 8; ++bit) {
                    all += Bit(exact[p], i, bit);
                    same += Bit(exact[p], i, bit) && Bit(planes[p], i, bit);
                }
        // The family split keeps every dot in its own ink; the nearest split
        // speckles them (kept as an option, and shown to differ).
        if (*split == '\0') EXPECT_GE(static_cast<double>(same) / static_cast<double>(all), 0.99);
        else EXPECT_LT(static_cast<double>(same) / static_cast<double>(all), 0.99);
    }
}

TEST(Tool, RenderListsTheBytesItSkips) {
    if (std::string(TOLVARIC_TOOL_HAS_PNG) != "1") GTEST_SKIP() << "built without libpng";
    // Text, an image, an unknown escape, then an image the stream ends inside.
    const std::string stream = std::string("Hello") + std::string("\x1D\x76\x30\x00\x01\x00\x01\x00\xFF", 9) +
                               "\x1B\x70" + std::string("\x1D\x76\x30\x00\x02\x00\x04\x00\x01\x02", 10);
    const std::string png = Temp("render-skips.png");
    const ToolRun run = Tool("render " + Quote(Fixture("skips.bin", stream)) + " -o " + Quote(png) + " --width 8");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("offset 0: 5 bytes not understood, skipped: 48 65 6C 6C 6F\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("offset 14: 2 bytes not understood, skipped: 1B 70\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("offset 16: 10 bytes a command cut short (it needs 16 bytes), skipped: 1D 76 30 00"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("1 image and 0 cuts on 1 dots of paper 8 wide"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("17 bytes in 3 runs not understood"), std::string::npos) << run.err;
    Picture picture;
    ASSERT_TRUE(ReadPng(png, picture));
    EXPECT_EQ(picture.height, 1u);

    ExpectRefusal({"no paper", "render " + Quote(Fixture("empty.bin", "")) + " -o " + Quote(png), 4,
                   {"no paper would come out"}});
    // An endless stream is refused once it passes the cap, not held whole.
    ExpectRefusal({"endless", "render /dev/zero -o " + Quote(png) + " --max-input 1M", 4,
                   {"/dev/zero: more than --max-input 1048576 bytes; give a larger --max-input to draw it"}});
    ExpectRefusal({"long standard input", "render - -o " + Quote(png) + " --max-input 64K", 4,
                   {"standard input: more than --max-input 65536 bytes"}, std::string(65537, '\n')});
    EXPECT_EQ(Tool("render " + Quote(Fixture("skips.bin", stream)) + " -o " + Quote(png) + " --width 8 --max-input " +
                   std::to_string(stream.size()))
                  .status,
              0)
        << "a stream of exactly the cap is drawn";
}

TEST(Tool, SendsJobsToANetworkPrinter) {
    const std::string args = "raster --frame raster --job-prefix '1B 40' " + Data("receipt-logo-1bit.bmp");
    // The same conversion to standard output gives the bytes that the printer has to receive.
    const ToolRun file = Tool(args + " -o -");
    ASSERT_EQ(file.status, 0) << file.err;

    Listener printer(SIZE_MAX);
    const ToolRun sent = Tool(args + " --to " + printer.To() + " --band-pause 1");
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_TRUE(sent.out.empty());
    // The count reported is that of the whole job, with the job prefix and the band headers.
    EXPECT_NE(sent.err.find("sent to " + printer.To() + ": " + std::to_string(file.out.size()) + " bytes"),
              std::string::npos)
        << sent.err;
    // The pauses between bands may change the timing but not a byte of the job.
    EXPECT_TRUE(printer.Received() == file.out);

    // A printer that takes 100 bytes and goes away; a port where none listens.
    Listener early(100);
    ExpectRefusal({"closes early", args + " --to " + early.To(), 5,
                   {early.To() + ": the printer closed or reset the connection", "bytes were sent"}});
    // Proves that the connection was made and data flowed before the failure, unlike the refusal
    // below, where nothing was sent.
    EXPECT_EQ(early.Received().size(), 100u);
    const std::string nobody = "tcp://127.0.0.1:" + std::to_string(testing_support::FreePort());
    ExpectRefusal({"nobody listens", args + " --to " + nobody, 5, {"connection refused", "nothing was sent"}});
}

TEST(Tool, SendsToDevicesThatAreThere) {
    const std::string dir = Temp("devices");
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Ends in "--to " so that each case only has to add its destination.
    const std::string args = "raster --frame raster " + Data("receipt-logo-1bit.bmp") + " --to ";
    ExpectRefusal({"missing", args + Quote(dir + "/lp0"), 5, {dir + "/lp0: no such device", "nothing was sent"}});
    // Opening the path must not create it: a job written to a new ordinary file would look like a
    // successful print.
    EXPECT_FALSE(fs::exists(dir + "/lp0"));
    ExpectRefusal({"directory", args + Quote(dir), 5, {dir + ": is a directory, not a device"}});
    const ToolRun null = Tool(args + "/dev/null");
    EXPECT_EQ(null.status, 0) << null.err;
    // 150 rows of 72 bytes are 10800, and 7 bands with 8 bytes of header each add 56.
    EXPECT_NE(null.err.find("sent to /dev/null: 10856 bytes"), std::string::npos) << null.err;
}

// The committed images are what the generator makes.
TEST(Tool, ShippedImagesAreTheGeneratorsOutput) {
    const std::string dir = Temp("generated");
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_EQ(std::system((Quote(TOLVARIC_MAKE_TESTDATA_PATH) + " " + Quote(dir)).c_str()), 0);
    int count = 0;
    // Walks what was generated and looks up its shipped twin, so files that stand only in the
    // testdata folder, such as the expected outputs, are not compared.
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        ++count;
        // The path relative to the output folder keeps subfolders such as pictures, so that it
        // names the same file under testdata.
        const std::string name = fs::relative(entry.path(), dir).string();
        std::string made, shipped;
        ASSERT_TRUE(ReadFileBytes(dir + "/" + name, made)) << name;
        ASSERT_TRUE(ReadFileBytes(kData + "/" + name, shipped)) << name;
        EXPECT_TRUE(made == shipped) << name << ": run tolvaric_make_testdata testdata and commit the result";
    }
    // A generator that wrote nothing would leave the loop without a single comparison, so a least
    // number of files is asked for.
    EXPECT_GE(count, 7 + 27) << "the BMPs and the pictures";
}

}  // namespace

// Counts in the summary line take their number: "1 byte a row" (a prepared
// picture is whole bytes wide, so a column count is never 1 here).
TEST(Tool, CountsTakeTheirNumber) {
    const ToolRun raster = Tool("raster --paper none --dither threshold --rows 1 -o " + Quote(Temp("count.bands")) +
                                " " + Quote(Fixture("mixed-8x3.bmp", MixedPicture(8, 3))));
    ASSERT_EQ(raster.status, 0) << raster.err;
    EXPECT_NE(raster.err.find("(1 byte a row, up to 1 row a band)"), std::string::npos) << raster.err;
    const ToolRun column = Tool("column --paper none --dither threshold --bytes-per-column 1 -o " +
                                Quote(Temp("count-column.bands")) + " " +
                                Quote(Fixture("mixed-1x3.bmp", MixedPicture(1, 3))));
    ASSERT_EQ(column.status, 0) << column.err;
    EXPECT_NE(column.err.find("1 column band (8 columns, 1 byte a column)"), std::string::npos) << column.err;
}
