// Writes the seed corpora of the fuzz targets: small BMP images of every
// header form and bit depth (each followed by eight argument bytes), texts
// for the binary conversions and comma lists.
//   tolvaric_fuzz_seeds fuzz/corpus
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/BmpBuilder.h"
#include "support/FuzzExercise.h"

using testing_support::BmpBuilder;
using testing_support::Rgb;

namespace {

// main sets this before any seed function runs; left empty, the targets' folders would land in the
// current directory.
std::filesystem::path g_root;
int g_written = 0;

void Write(const std::string& target, const std::string& name, const std::string& bytes) {
    const std::filesystem::path dir = g_root / target;
    // Folders that already exist are no error here, and the truncating open below replaces a seed
    // of the same name, so the program can run again over its own output.
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A stream that could not be opened also tests false here, so an unwritable folder ends the
    // program with 1.
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", (dir / name).string().c_str());
        std::exit(1);
    }
    ++g_written;
}

std::string Args(int rows, int bytesPerColumn, int columnMode, int columnArg, int fullLastBand, int entry,
                 int stretchWidth, int stretchHeight, bool smooth, bool stretch) {
    return testing_support::EncodeBitmapArgs(rows, bytesPerColumn, columnMode, columnArg, fullLastBand, entry,
                                             stretchWidth, stretchHeight, smooth, stretch);
}

std::vector<Rgb> Palette(int entries) {
    static const Rgb kColours[] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},   {0, 255, 0},
                                   {0, 0, 255},   {128, 128, 128}, {127, 127, 127}, {255, 255, 0},
                                   {16, 32, 48},  {200, 200, 200}};
    std::vector<Rgb> p;
    // The ten colours repeat, so entry 10 is black again like entry 0, and a two-entry palette is
    // plain black and white.
    for (int i = 0; i < entries; ++i) p.push_back(kColours[i % 10]);
    return p;
}

// A picture with every palette index it can hold, diagonally.
BmpBuilder Picture(int32_t width, int32_t height, uint16_t bitCount, uint32_t headerSize) {
    // Up to 8 bits the pixels are palette indices and are set one by one; deeper pictures have no
    // palette here and get a byte pattern instead.
    BmpBuilder b(width, height, bitCount, headerSize);
    if (bitCount <= 8) {
        const int entries = 1 << bitCount;
        b.Palette(Palette(entries));
        // A negative height means the top row is stored first, so -5 still gives five rows to
        // fill.
        const int rows = height < 0 ? -height : height;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x) b.Pixel(x, y, static_cast<unsigned>((x + 2 * y) % entries));
    } else {
        std::string bits = b.BitData();
        // The cast keeps the low byte: i = 7 gives 259 and so 3. As 37 is odd, 256 bytes pass
        // before the pattern repeats.
        for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<char>(i * 37);
        b.Bits(bits);
    }
    return b;
}

// One counter runs over the header and depth pairs and drives sizes and arguments alike, so the
// seeds vary together without any randomness and come out the same on each run. Ten headers by six
// depths, less the two skipped pairs, give 58 of them.
void BitmapSeeds() {
    const uint32_t headerSizes[] = {12, 16, 20, 36, 40, 52, 56, 64, 108, 124};
    const uint16_t depths[] = {1, 4, 8, 16, 24, 32};
    int i = 0;
    for (uint32_t header : headerSizes) {
        for (uint16_t depth : depths) {
            // The 12-byte core header is defined for 1, 4, 8 and 24 bits only. The skip comes
            // before the increment, so the counter has no gaps.
            if (header == 12 && (depth == 16 || depth == 32)) continue;
            // Widths run from 3 to 13 and heights from 2 to 20. The fifth seed, i = 4, has a
            // 16-byte header and 1 bit, and is 7 wide and 2 + 28 % 19 = 11 high, hence the name
            // h16-1bit-7x11.
            const int32_t width = 3 + i % 11;
            const int32_t height = 2 + (i * 7) % 19;
            const std::string name = "h" + std::to_string(header) + "-" + std::to_string(depth) + "bit-" +
                                     std::to_string(width) + "x" + std::to_string(height);
            const std::string args = Args(1 + i % 9, 1 + i % 3, i % 4 == 1 ? 1 : 0, 4, i % 2, i % 5, 1 + i % 30,
                                          1 + (i * 3) % 30, i % 3 == 0, i % 2 == 0);
            Write("bitmap", name, Picture(width, height, depth, header).Build() + args);
            ++i;
        }
    }

    // Forms that reach particular paths: stored top row first, a colour count,
    // odd widths with fill, short bit data, no rows, a huge claim in a tiny file.
    Write("bitmap", "h40-8bit-topdown", Picture(6, -5, 8, 40).Build() + Args(2, 1, 0, 0, 0, 2, 6, 5, false, true));
    {
        BmpBuilder b = Picture(7, 4, 8, 40);
        // The 256 entries from Picture give way to 16. The largest index in a 7 by 4 picture is 6
        // + 2 * 3 = 12, so each pixel still finds its colour.
        b.Palette(Palette(16)).ClrUsed(16);
        Write("bitmap", "h40-8bit-clrused16", b.Build() + Args(3, 1, 0, 0, 1, 3, 9, 9, true, true));
    }
    {
        BmpBuilder b = Picture(9, 9, 4, 40);
        // Here the pixels keep indices up to 15 while the table has three entries, so many of them
        // point beyond it.
        b.Palette(Palette(3)).ClrUsed(3);
        Write("bitmap", "h40-4bit-clrused3", b.Build() + Args(4, 2, 0, 0, 0, 2, 2, 2, false, true));
    }
    // Three 4-bit pixels take a byte and a half, which leaves half a byte and two more bytes of
    // fill in each four-byte row.
    Write("bitmap", "h40-4bit-odd-width", Picture(3, 11, 4, 40).Build() + Args(5, 1, 1, 2, 1, 0, 1, 1, false, false));
    // Ten 1-bit pixels leave six unused bits in their second byte, and 17 rows do not divide
    // evenly by the rows argument of 4.
    Write("bitmap", "h12-1bit-width10", Picture(10, 17, 1, 12).Build() + Args(4, 3, 0, 0, 0, 1, 20, 3, false, true));
    {
        BmpBuilder b(20, 10, 1, 40);
        // Twenty 1-bit pixels need four bytes a row, so ten rows claim 40 bytes; the nine given
        // cover two rows and one byte of the third.
        b.Palette({{0, 0, 0}, {255, 255, 255}}).Bits(std::string(9, '\x5A'));
        Write("bitmap", "h40-1bit-short-data", b.Build() + Args(4, 1, 0, 0, 0, 0, 0, 0, false, false));
    }
    {
        BmpBuilder b(4, 0, 8, 40);
        b.Palette(Palette(4)).Bits("x");
        Write("bitmap", "h40-8bit-no-rows", b.Build() + Args(1, 1, 0, 0, 0, 0, 4, 4, false, true));
    }
    {
        BmpBuilder b(0, 5, 8, 40);
        b.Palette(Palette(4)).Bits("abcd");
        Write("bitmap", "h40-8bit-no-width", b.Build() + Args(2, 1, 3, 7, 1, 0, 3, 3, true, true));
    }
    {
        BmpBuilder b(65535, 65535, 1, 12);
        // 65535 is the most that the core header's 16-bit size fields hold. The claim is 8192
        // bytes a row, close to 512 MiB in all, against four bytes of data.
        b.Palette({{255, 255, 255}, {0, 0, 0}}).Bits(std::string(4, '\xF0'));
        Write("bitmap", "h12-1bit-huge-claim", b.Build() + Args(64, 1, 0, 0, 0, 0, 8, 8, false, true));
    }
    {
        BmpBuilder b(6, 6, 8, 40);
        b.Palette(Palette(256)).PaletteReserved(0xEE);
        Write("bitmap", "h40-8bit-reserved-set", b.Build() + Args(3, 1, 2, 2, 0, 8, 5, 5, false, false));
    }
    // Exact halvings wide enough for the vector kernels, of grey and
    // inverted grey pictures (their own road) and of 1-bit ones.
    for (int inverted = 0; inverted < 2; ++inverted)
        for (int smooth = 0; smooth < 2; ++smooth) {
            BmpBuilder b(76, 4, 8, 40);
            std::vector<Rgb> greys;
            for (int v = 0; v < 256; ++v) {
                // The ramp is complete in both directions: index 0 is black in the plain picture
                // and white in the inverted one.
                const auto g = static_cast<uint8_t>(inverted ? 255 - v : v);
                greys.push_back({g, g, g});
            }
            b.Palette(greys);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 76; ++x) b.Pixel(x, y, static_cast<unsigned>((x * 37 + y * 101) & 255));
            // Both flags go into the name, so the four pictures don't overwrite each other. The
            // stretch to 38 by 2 is exactly half of 76 by 4.
            Write("bitmap", std::string(inverted ? "h40-8bit-inverted-grey-halved" : "h40-8bit-grey-halved") +
                                (smooth ? "-smooth" : ""),
                  b.Build() + Args(2, 1, 0, 0, 0, 0, 38, 2, smooth != 0, true));
        }
    for (int smooth = 0; smooth < 2; ++smooth) {
        BmpBuilder b(76, 4, 1, 40);
        b.Palette({{0, 0, 0}, {255, 255, 255}});
        // The comparison yields index 1 or 0. The top row starts 1001001 and repeats every seven
        // pixels, so the pattern doesn't line up with byte borders.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 76; ++x) b.Pixel(x, y, static_cast<unsigned>((x * 5 + y * 3) % 7 < 3));
        Write("bitmap", std::string("h40-1bit-halved") + (smooth ? "-smooth" : ""),
              b.Build() + Args(2, 1, 0, 0, 0, 0, 38, 2, smooth != 0, true));
    }
}

// Where a text is given with a length, that length keeps its NUL bytes, at which a plain C string
// would end.
void BinarySeeds() {
    // The first byte: bits 0 and 1 pick none, nibble, decimal or an unknown mode.
    const struct { const char* name; char mode; std::string text; } seeds[] = {
        {"none-bytes", 0, std::string("\0\x01\xFFtext", 7)},
        {"nibble-valid", 1, "00:???3:"},
        {"nibble-bad", 1, "1A"},
        {"nibble-odd", 1, "123"},
        {"decimal-valid", 2, "  7 42255000"},
        {"decimal-over", 2, "255256"},
        {"decimal-bad-groups", 2, "4 2 7 7  -12999"},
        {"decimal-short", 2, "12"},
        {"unknown-mode", 3, "anything"},
        {"empty", 1, ""},
        // Bits 2 and 3: the automation-string forms as well.
        {"bytes-form-nibble", 1 | 4, "3:0?"},
        {"bytes-form-nul", 0 | 4, std::string("a\0b", 3)},
        {"wide-form-decimal", 2 | 8, std::string("2\0" "5\0" "5\0", 6)},
        {"wide-form-high-chars", 0 | 8, "\x41\x00\xE9\x00\x3A\x26"},
        {"all-forms-nibble", 1 | 12, std::string("0\0" "0\0", 4)},
    };
    // The mode byte goes in front of the text, so even the empty seed is one byte long.
    for (const auto& s : seeds) Write("binary", s.name, std::string(1, s.mode) + s.text);
}

void CommaListSeeds() {
    const struct { const char* name; int16_t count; std::string list; } seeds[] = {
        {"three", 4, "1,2,3"},
        {"three-short", 3, "1,2,3"},
        {"empty", 2, ""},
        {"trailing-comma", 3, "5,"},
        {"empty-entry", 8, "1,,3"},
        {"spaces-signs", 4, " 7, -8 ,9x"},
        {"no-room", 0, "1,2"},
        {"negative-count", -3, "4"},
        {"large", 40, "2147483647,-2147483648,4294967296,+12,\t\n 3"},
        {"nul-inside", 6, std::string("1,2\0,3,4", 8)},
    };
    for (const auto& s : seeds) {
        std::string bytes;
        // The count is stored low byte first in two's complement: 40 becomes 28 00 and -3 becomes
        // FD FF.
        bytes.push_back(static_cast<char>(s.count & 0xFF));
        bytes.push_back(static_cast<char>((s.count >> 8) & 0xFF));
        Write("commalist", s.name, bytes + s.list);
    }
}

// "1b 40": bytes from hex pairs.
std::string FromHex(const char* hex) {
    // Digits must come in pairs, with spaces only between pairs: a lone last digit would carry p
    // past the terminating NUL.
    std::string bytes;
    for (const char* p = hex; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        // Copying two characters stops strtol at the end of the pair; it would otherwise read on
        // through digits that follow without a space.
        bytes.push_back(static_cast<char>(std::strtol(std::string(p, 2).c_str(), nullptr, 16)));
        p += 2;
    }
    return bytes;
}

// Streams of every command the render reader knows, whole and cut short,
// each followed by two bytes of paper width.
void RenderSeeds() {
    // The sizes are low byte first: two bytes a row and three rows, hence six data bytes after the
    // eight of the command. The cut at 11 bytes below therefore falls in the middle of the data.
    const std::string raster = FromHex("1d 76 30 00 02 00 03 00 81 42 24 18 ff 00");
    // Three columns of three bytes each make the nine data bytes. A cut after four bytes falls
    // inside the column count itself.
    const std::string column = FromHex("1b 2a 21 03 00 80 01 00 40 02 00 20 04 00");
    const struct { const char* name; std::string stream; int dots; } seeds[] = {
        {"raster-job", FromHex("1b 40") + raster + raster, 16},
        {"raster-modes", FromHex("1d 76 30 03 01 00 02 00 90 09 1d 76 30 32 01 00 01 00 55"), 8},
        {"column-job", FromHex("1b 33 18") + column + FromHex("0a") + column + FromHex("0a 1b 32"), 4},
        {"column-8dot-single", FromHex("1b 33 08 1b 2a 00 02 00 f0 0f 0a"), 8},
        {"feeds-and-cuts", FromHex("1b 4a 05 1b 64 02 1d 56 41 03 1d 56 01 0a"), 32},
        {"text-and-unknown", "Receipt" + FromHex("1b 70 00 19 fa 0a"), 576},
        {"raster-cut-short", raster.substr(0, 11), 16},
        {"column-cut-short", column.substr(0, 4), 16},
        {"raster-huge-claim", FromHex("1d 76 30 00 ff ff ff ff 01"), 576},
        {"clipped", raster, 3},
        {"empty", "", 1},
    };
    for (const auto& s : seeds) {
        // Low byte first: 576 becomes 40 02. The width comes last, so a stream that is cut short
        // still has one, and the empty stream is just these two bytes.
        const std::string width{static_cast<char>(s.dots & 0xFF), static_cast<char>(s.dots >> 8)};
        Write("render", s.name, s.stream + width);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Wrong usage returns 2, which tells it apart from the 1 of a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    BitmapSeeds();
    BinarySeeds();
    CommaListSeeds();
    RenderSeeds();
    std::printf("wrote %d seeds under %s\n", g_written, g_root.string().c_str());
    return 0;
}
