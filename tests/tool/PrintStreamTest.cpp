// The stream reader and the paper drawn from it, on hand-made streams:
// commands and their offsets, streams cut short, and the dots, seams and
// feeds a printer makes of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/StreamExercise.h"
#include "support/TestPaths.h"
#include "tools/tolvaric/PrintStream.h"

namespace {

using namespace tool;

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

const unsigned char* Data(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// "raster(0 2x3)@0+14": kind, arguments, offset and length of each command.
std::string Describe(const std::string& stream) {
    StreamReader reader(Data(stream), stream.size());
    StreamCommand c;
    std::string out;
    while (reader.Next(c)) {
        if (!out.empty()) out += ' ';
        switch (c.kind) {
        case CommandKind::LineFeed: out += "lf"; break;
        case CommandKind::Initialise: out += "init"; break;
        case CommandKind::LineSpacing: out += "spacing(" + std::to_string(c.value) + ")"; break;
        case CommandKind::DefaultSpacing: out += "default-spacing"; break;
        case CommandKind::FeedDots: out += "feed(" + std::to_string(c.value) + ")"; break;
        case CommandKind::FeedLines: out += "feed-lines(" + std::to_string(c.value) + ")"; break;
        case CommandKind::ColumnImage:
            out += "column(" + std::to_string(c.value) + " " + std::to_string(c.across) + "x" + std::to_string(c.down) + ")";
            break;
        case CommandKind::RasterImage:
            out += "raster(" + std::to_string(c.value) + " " + std::to_string(c.across) + "x" + std::to_string(c.down) + ")";
            break;
        case CommandKind::Cut: out += "cut(" + std::to_string(c.value) + " " + std::to_string(c.down) + ")"; break;
        case CommandKind::GraphicsStore:
            out += "store(" + std::to_string(c.value) + " " + std::to_string(c.across) + "x" + std::to_string(c.down) + ")";
            break;
        case CommandKind::GraphicsPrint: out += "print"; break;
        case CommandKind::Unknown: out += "unknown"; break;
        case CommandKind::Truncated: out += "truncated(needs " + std::to_string(c.needed) + ")"; break;
        }
        out += "@" + std::to_string(c.offset) + "+" + std::to_string(c.length);
    }
    return out;
}

TEST(PrintStream, ReadsEachCommandAndSkipsTheRest) {
    struct Case {
        const char* stream;
        const char* want;
    } cases[] = {
        {"", ""},
        {"0a 1b 40 1b 33 18 1b 32 1b 4a 05 1b 64 02",
         "lf@0+1 init@1+2 spacing(24)@3+3 default-spacing@6+2 feed(5)@8+3 feed-lines(2)@11+3"},
        {"1d 76 30 00 02 00 03 00 11 22 33 44 55 66 0a", "raster(0 2x3)@0+14 lf@14+1"},
        {"1d 76 30 33 00 00 05 00", "raster(51 0x5)@0+8"},
        {"1b 2a 21 02 00 01 02 03 04 05 06 1b 2a 00 01 00 ff", "column(33 2x3)@0+11 column(0 1x1)@11+6"},
        {"1d 56 01 1d 56 41 10 1d 56 30", "cut(1 0)@0+3 cut(65 16)@3+4 cut(48 0)@7+3"},
        // Text and commands of other kinds: skipped in runs, up to the next known command.
        {"48 69 1b 70 00 0a 1b", "unknown@0+5 lf@5+1 unknown@6+1"},
        {"1b 2a 02 00 00 0a", "unknown@0+5 lf@5+1"},      // no column mode 02
        {"1d 76 30 04 01 00 01 00 ff", "unknown@0+9"},    // no raster mode 04
        {"1d 56 02 0a", "unknown@0+3 lf@3+1"},
        // Cut short: the rest of the stream, with what the command needed.
        {"1d 76 30 00 02 00 03 00 11 22", "truncated(needs 14)@0+10"},
        {"1d 76 30 00 ff ff ff ff", "truncated(needs 4294836233)@0+8"},
        {"0a 1d 76 30", "lf@0+1 truncated(needs 8)@1+3"},
        {"1b 2a 21 02 00 01", "truncated(needs 11)@0+6"},
        {"1b 2a 21 02", "truncated(needs 5)@0+4"},
        {"1b 33", "truncated(needs 3)@0+2"},
        {"1d 56 41", "truncated(needs 4)@0+3"},
        // Graphics: a plane stored (p = 10 + its bytes), the buffer printed.
        {"1d 28 4c 0c 00 30 70 30 01 01 31 0a 00 01 00 ff c0 1d 28 4c 02 00 30 32", "store(49 10x1)@0+17 print@17+7"},
        {"1d 28 4c 0b 00 30 70 30 01 01 32 03 00 01 00 e0", "store(50 3x1)@0+16"},
        {"1d 28 4c 0d 00 30 70 30 01 01 31 09 00 01 00 ff 80 00", "unknown@0+18"},  // p not the plane's size
        {"1d 28 4c 0b 00 30 70 30 01 01 33 03 00 01 00 e0", "unknown@0+16"},        // no plane 33
        {"1d 28 4c 02 00 30 45 0a", "unknown@0+7 lf@7+1"},                          // another function
        {"1d 28 4c 0c 00 30 70 30", "truncated(needs 17)@0+8"},
        {"1d 28 4c 02 00 30", "truncated(needs 7)@0+6"},
        {"1d 28", "truncated(needs 5)@0+2"},
    };
    for (const Case& c : cases) EXPECT_EQ(Describe(FromHex(c.stream)), c.want) << c.stream;
}

// The paper as rows of '.' (blank), '#' (a dot) and '-' (a cut line).
std::vector<std::string> Paper(const std::string& hex, long width, Rendered* result = nullptr) {
    const std::string stream = FromHex(hex);
    RenderOptions options;
    options.width = width;
    options.defaultSpacing = 4;
    Rendered r = RenderStream(Data(stream), stream.size(), options);
    std::vector<std::string> rows;
    for (long y = 0; y < r.picture.height; ++y) {
        std::string row;
        for (long x = 0; x < width; ++x) row += ".-#*"[r.picture.pixels[static_cast<size_t>(y * width + x)]];
        rows.push_back(row);
    }
    if (result) *result = std::move(r);
    return rows;
}

using Rows = std::vector<std::string>;

TEST(PrintStream, RasterImagesStackDownThePaper) {
    EXPECT_EQ(Paper("1d 76 30 00 01 00 02 00 81 42 1d 76 30 00 01 00 01 00 3c", 8),
              (Rows{"#......#", ".#....#.", "..####.."}));
    // Double width and double height.
    EXPECT_EQ(Paper("1d 76 30 01 01 00 01 00 90", 8), (Rows{"##....##"}));
    EXPECT_EQ(Paper("1d 76 30 32 01 00 01 00 90", 8), (Rows{"#..#....", "#..#...."}));
    EXPECT_EQ(Paper("1d 76 30 33 01 00 01 00 90", 8), (Rows{"##....##", "##....##"}));
}

TEST(PrintStream, ColumnImagesFillALineAndTheLineFeedMovesBySpacing) {
    // 8-dot columns, spacing 8: bands meet without a seam.
    const std::string band = "1b 2a 01 02 00 80 01 ";
    EXPECT_EQ(Paper("1b 33 08 " + band + "0a " + band + "0a", 2),
              (Rows{"#.", "..", "..", "..", "..", "..", "..", ".#", "#.", "..", "..", "..", "..", "..", "..", ".#"}));
    // Spacing 10 leaves a seam of two blank rows; spacing 6 overlaps.
    EXPECT_EQ(Paper("1b 33 0a " + band + "0a " + band + "0a", 2).size(), 20u);
    EXPECT_EQ(Paper("1b 33 0a " + band + "0a " + band + "0a", 2)[8], "..");
    const Rows overlap = Paper("1b 33 06 " + band + "0a " + band + "0a", 2);
    ASSERT_EQ(overlap.size(), 14u);
    EXPECT_EQ(overlap[6], "#.");
    // Two images in one line stand side by side; single density is two dots wide.
    EXPECT_EQ(Paper("1b 2a 01 01 00 c0 1b 2a 00 01 00 c0 0a", 4), (Rows{"###.", "###.", "....", "...."}));
    // 24-dot columns: three bytes a column, top byte first.
    const Rows tall = Paper("1b 33 18 1b 2a 21 01 00 80 00 01 0a", 1);
    ASSERT_EQ(tall.size(), 24u);
    EXPECT_EQ(std::count(tall.begin(), tall.end(), "#"), 2);
    EXPECT_EQ(tall[0], "#");
    EXPECT_EQ(tall[23], "#");
}

// Stored planes print over each other where the print command stands (the
// ink, '*', over black), the paper moving by the taller; planes stored
// and never printed are listed.
TEST(PrintStream, GraphicsPlanesPrintTogether) {
    const std::string black = "1d 28 4c 0c 00 30 70 30 01 01 31 08 00 02 00 81 00 ";
    const std::string ink = "1d 28 4c 0d 00 30 70 30 01 01 32 06 00 03 00 18 fc 04 ";
    const std::string print = "1d 28 4c 02 00 30 32 ";
    Rendered r;
    EXPECT_EQ(Paper("1d 76 30 00 01 00 01 00 80 " + black + ink + print + "1d 76 30 00 01 00 01 00 01", 8, &r),
              (Rows{"#.......", "#..**..#", "******..", ".....*..", ".......#"}));
    EXPECT_EQ(r.images, 3);
    EXPECT_TRUE(r.unprinted.empty());
    // Black alone; a print with nothing stored prints nothing.
    EXPECT_EQ(Paper(black + print + print, 8), (Rows{"#......#", "........"}));
    // Stored and never printed: the stream ends, or initialises first.
    Paper(black + ink, 8, &r);
    ASSERT_EQ(r.unprinted.size(), 2u);
    EXPECT_EQ(r.unprinted[0].plane, 0x31u);
    EXPECT_EQ(r.unprinted[1].plane, 0x32u);
    EXPECT_EQ(r.unprinted[1].offset, 17u);
    EXPECT_TRUE(Paper(ink + "1b 40 " + print, 8, &r).empty());
    ASSERT_EQ(r.unprinted.size(), 1u);
    EXPECT_EQ(r.unprinted[0].offset, 0u);
    // A stored plane wider than the paper is clipped, not drawn past it.
    Paper(ink + print, 4, &r);
    EXPECT_EQ(r.clippedDots, 4);
}

TEST(PrintStream, FeedsCutsAndSpacingReset) {
    // Default spacing (4 here) after 1B 32 and 1B 40; feeds by dots and lines.
    EXPECT_EQ(Paper("1b 33 01 0a 1b 32 0a 1b 33 01 1b 40 0a", 2).size(), 9u);
    EXPECT_EQ(Paper("1b 4a 03 1b 64 02", 2).size(), 11u);
    EXPECT_EQ(Paper("1d 56 41 02", 8), (Rows{"........", "........", "----...."}));

    // A storm of cuts on one row draws one cut line: the work is bounded by
    // the paper, not by the cuts.
    std::string storm;
    for (int i = 0; i < 100000; ++i) storm += FromHex("1d 56 00");
    storm += FromHex("1d 56 41 01 1d 56 00");
    RenderOptions wide;
    wide.width = 65535;
    const Rendered r = RenderStream(Data(storm), storm.size(), wide);
    EXPECT_EQ(r.cuts, 100002);
    EXPECT_EQ(r.cutLines, 2);
    EXPECT_EQ(r.picture.height, 2);
}

// Pieces are sent whole, with the pause between them: the job's own prefix
// and suffix alone, and each image with what leads up to it, so no pause
// falls between a line spacing and the first image.
TEST(PrintStream, PiecesEndBeforeEachImageButTheFirst) {
    const std::string image = FromHex("1d 76 30 00 01 00 01 00 ff");
    const std::string job = FromHex("1b 40") + FromHex("1b 33 18") + image + image + FromHex("1d 56 01");
    EXPECT_EQ(PieceEnds(job, 2, 3), (std::vector<size_t>{2, 14, 23, 26}));
    EXPECT_EQ(PieceEnds(job, 0, 0), (std::vector<size_t>{14, 26}));
}

TEST(PrintStream, ReportsWhatItSkipsAndWhatDoesNotFit) {
    Rendered r;
    // Text, an unknown escape, an image wider than the paper, a command cut short.
    Paper("41 42 1d 76 30 00 02 00 01 00 ff ff 1b 70 1d 76 30 00 01 00 05 00 ff", 8, &r);
    EXPECT_EQ(r.images, 1);
    EXPECT_EQ(r.clippedDots, 8);
    ASSERT_EQ(r.skipped.size(), 3u);
    EXPECT_EQ(r.skipped[0].offset, 0u);
    EXPECT_EQ(r.skipped[0].count, 2u);
    EXPECT_EQ(r.skipped[1].offset, 12u);
    EXPECT_EQ(r.skipped[1].count, 2u);
    EXPECT_EQ(r.skipped[2].offset, 14u);
    EXPECT_EQ(r.skipped[2].count, 9u);
    EXPECT_EQ(r.skipped[2].needed, 13u);
    EXPECT_EQ(r.skippedBytes, 13u);

    // A stream that feeds past the most paper drawn stops there.
    RenderOptions small;
    small.width = 8;
    small.maxDots = 8 * 100;
    const std::string feeds(1000, '\x0A');
    const Rendered long_ = RenderStream(Data(feeds), feeds.size(), small);
    EXPECT_TRUE(long_.paperEnded);
    EXPECT_EQ(long_.picture.height, 100);
}

// Every kept input of the fuzz target, and its seeds, read and draw without
// a fault; the kept inputs must be there.
TEST(PrintStream, KeptInputs) {
    testing_support::ExerciseOptions options;
    options.fail = [](const char* what, const char* file, int line) { ADD_FAILURE_AT(file, line) << what; };
    const std::filesystem::path kept = testing_support::TestDataPath("regressions/render");
    const std::filesystem::path seeds = testing_support::HostPath(TOLVARIC_FUZZ_CORPUS_DIR "/render");
    size_t replayed = 0;
    for (const auto& dir : {kept, seeds}) {
        std::error_code error;
        if (!std::filesystem::is_directory(dir, error)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::string bytes;
            ASSERT_TRUE(testing_support::ReadFileBytes(entry.path().string(), bytes));
            SCOPED_TRACE(entry.path().string());
            testing_support::ExerciseStream(Data(bytes), bytes.size(), options);
            replayed += dir == kept;
        }
    }
    EXPECT_GT(replayed, 0u) << "no kept inputs in " << kept.string();
}

}  // namespace
