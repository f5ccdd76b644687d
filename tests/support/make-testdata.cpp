// Makes the BMP images that the repository ships under testdata/, byte for
// byte the same on every run, so the committed files can be checked against
// a fresh run.
//
// Usage: tolvaric_make_testdata OUTDIR
//
// Built with the PNG, JPEG and GIF encoders (TOLVARIC_TESTDATA_PICTURES),
// it also writes the pictures under OUTDIR/pictures, whose pixels
// tests/support/TestPictures.h gives.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/BmpBuilder.h"
#include "support/TestPictures.h"
#if TOLVARIC_TESTDATA_PICTURES
#include "support/LargePictures.h"
#include "support/PictureWriters.h"
#endif

namespace {

using testing_support::BmpBuilder;
using testing_support::Rgb;

// A picture as palette indices, row 0 at the top.
struct Canvas {
    int width, height;
    std::vector<uint8_t> index;
    Canvas(int w, int h, uint8_t fill) : width(w), height(h), index(static_cast<size_t>(w) * h, fill) {}
    void Set(int x, int y, uint8_t v) {
        if (x >= 0 && y >= 0 && x < width && y < height) index[static_cast<size_t>(y) * width + x] = v;
    }
    uint8_t At(int x, int y) const { return index[static_cast<size_t>(y) * width + x]; }
    void Rect(int x0, int y0, int x1, int y1, uint8_t v) {  // half-open
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Set(x, y, v);
    }
    void Disc(int cx, int cy, int r, uint8_t v) {
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Set(x, y, v);
    }
};

// 5 x 7 capitals, one string a row, '#' inked.
struct Glyph {
    char ch;
    const char* rows[7];
};
const Glyph kFont[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'C', {".####", "#....", "#....", "#....", "#....", "#....", ".####"}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
};

void Text(Canvas& c, int x, int y, int scale, const char* text, uint8_t v) {
    for (; *text; ++text, x += 6 * scale) {
        for (const Glyph& g : kFont) {
            if (g.ch != *text) continue;
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g.rows[row][col] == '#') c.Rect(x + col * scale, y + row * scale, x + (col + 1) * scale,
                                                        y + (row + 1) * scale, v);
        }
    }
}

// Bottom-up rows padded to 4 bytes, as BMP stores them; headerSize 12 writes
// the core form with 3-byte colour entries.
std::string EncodeBmp(const Canvas& c, int bitCount, const std::vector<Rgb>& palette, uint32_t headerSize,
                      uint32_t clrUsed) {
    BmpBuilder b(c.width, c.height, static_cast<uint16_t>(bitCount), headerSize);
    b.Palette(palette).ClrUsed(clrUsed).PelsPerMeter(8000);  // about 203 dots per inch
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) b.Pixel(x, y, c.At(x, y));
    return b.Build();
}

std::vector<Rgb> GreyRamp(int entries) {
    std::vector<Rgb> p;
    for (int i = 0; i < entries; ++i) {
        const auto g = static_cast<uint8_t>(i * 255 / (entries - 1));
        p.push_back({g, g, g});
    }
    return p;
}

// The receipt logo, as grey levels 0 (black) to 255 (white): a frame, an
// emblem, the name and a shaded bar, so that the three depths differ only
// in how the shading prints.
std::vector<uint8_t> LogoGrey(int w, int h) {
    Canvas c(w, h, 255);
    c.Rect(2, 2, w - 2, 6, 0);
    c.Rect(2, h - 6, w - 2, h - 2, 0);
    c.Rect(2, 2, 6, h - 2, 0);
    c.Rect(w - 6, 2, w - 2, h - 2, 0);
    c.Disc(80, h / 2, 56, 0);
    c.Disc(80, h / 2, 44, 255);
    c.Disc(80, h / 2, 30, 96);
    Text(c, 160, 22, 7, "TOLVARIC", 0);
    for (int x = 160; x < 546; ++x) {
        const auto level = static_cast<uint8_t>((x - 160) * 255 / (546 - 160));
        for (int y = 88; y < 128; ++y) c.Set(x, y, level);
    }
    return c.index;
}

// Bayer 4 x 4 ordered dither of a grey level, 1 for white.
uint8_t Dither(uint8_t level, int x, int y) {
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (level * 17 / 256) > kBayer[y % 4][x % 4] ? 1 : 0;
}

// 24-bit colour, from RGBA pixels (alpha not stored).
std::string EncodeBmp24(int width, int height, const std::vector<testing_support::Rgba>& pixels) {
    BmpBuilder b(width, height, 24);
    std::string bits = b.BitData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto& p = pixels[static_cast<size_t>(y) * width + x];
            char* out = &bits[static_cast<size_t>(height - 1 - y) * b.Stride() + 3 * x];
            out[0] = static_cast<char>(p.b);
            out[1] = static_cast<char>(p.g);
            out[2] = static_cast<char>(p.r);
        }
    return b.Bits(bits).PelsPerMeter(8000).Build();
}

// A receipt stamp in black and red on white, drawn at four times the size
// and averaged down, so that its edges hold the in-between colours a real
// logo has.
std::vector<testing_support::Rgba> StampPixels(int w, int h) {
    const int k = 4;
    Canvas c(w * k, h * k, 0);  // 0 white, 1 black, 2 red
    Text(c, 10 * k, 14 * k, 7 * k, "PAID", 1);
    c.Rect(10 * k, 76 * k, 290 * k, 84 * k, 2);
    c.Disc(250 * k, 40 * k, 28 * k, 2);
    c.Disc(250 * k, 40 * k, 20 * k, 0);
    Text(c, 239 * k, 33 * k, 2 * k, "OK", 2);
    static const int kInk[3][3] = {{255, 255, 255}, {0, 0, 0}, {220, 20, 30}};
    std::vector<testing_support::Rgba> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < k; ++dy)
                for (int dx = 0; dx < k; ++dx)
                    for (int ch = 0; ch < 3; ++ch) sum[ch] += kInk[c.At(x * k + dx, y * k + dy)][ch];
            out[static_cast<size_t>(y) * w + x] = {static_cast<uint8_t>(sum[0] / (k * k)),
                                                   static_cast<uint8_t>(sum[1] / (k * k)),
                                                   static_cast<uint8_t>(sum[2] / (k * k)), 255};
        }
    return out;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

int WriteAll(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [name, bytes] : files) {
        const std::string path = dir + "/" + name;
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        if (!WriteFile(path, bytes)) {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

int WriteBench(const std::string& dir) {
#if TOLVARIC_TESTDATA_PICTURES
    auto pictures = large_pictures::BenchPictures();
    pictures.push_back(large_pictures::LongReceipt());
    return WriteAll(dir, pictures);
#else
    std::fprintf(stderr, "tolvaric_make_testdata: built without the picture encoders (%s)\n", dir.c_str());
    return 2;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    // --bench: the end-to-end benchmark's pictures (large; not committed).
    if (argc == 3 && std::string(argv[1]) == "--bench") return WriteBench(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tolvaric_make_testdata OUTDIR | --bench OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<std::pair<std::string, std::string>> files;

    const int w = 576, h = 150;
    const std::vector<uint8_t> grey = LogoGrey(w, h);
    {
        Canvas c(w, h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) c.Set(x, y, Dither(grey[static_cast<size_t>(y) * w + x], x, y));
        // Entry 0 black, entry 1 white: the usual order of BMP writers.
        files.emplace_back("receipt-logo-1bit.bmp", EncodeBmp(c, 1, {{0, 0, 0}, {255, 255, 255}}, 40, 0));
    }
    for (int depth : {4, 8}) {
        const int entries = 1 << depth;
        Canvas c(w, h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int level = grey[static_cast<size_t>(y) * w + x];
                c.Set(x, y, static_cast<uint8_t>((level * (entries - 1) + 127) / 255));
            }
        files.emplace_back("receipt-logo-" + std::to_string(depth) + "bit.bmp",
                           EncodeBmp(c, depth, GreyRamp(entries), 40, 0));
    }
    {
        // White, black and red only, and a table of just those three entries;
        // the width leaves a partly used last byte in every raster row.
        Canvas c(300, 80, 0);
        Text(c, 12, 12, 6, "PAID", 1);
        c.Rect(12, 60, 288, 68, 2);
        c.Disc(250, 32, 20, 2);
        Text(c, 239, 25, 2, "OK", 0);
        files.emplace_back("two-colour-8bit.bmp",
                           EncodeBmp(c, 8, {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}}, 40, 3));
    }
    {
        Canvas c(100, 40, 1);
        Text(c, 6, 6, 4, "OK", 0);
        for (int y = 4; y < 36; ++y)
            for (int x = 60; x < 96; ++x)
                if (((x / 4) + (y / 4)) % 2 == 0) c.Set(x, y, 0);
        files.emplace_back("core-header-1bit.bmp", EncodeBmp(c, 1, {{0, 0, 0}, {255, 255, 255}}, 12, 0));
    }

    {
        const int sw = 320, sh = 200;
        std::vector<testing_support::Rgba> scene(static_cast<size_t>(sw) * sh);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) scene[static_cast<size_t>(y) * sw + x] = testing_support::Scene(x, y, sw, sh);
        files.emplace_back("photo-scene-24bit.bmp", EncodeBmp24(sw, sh, scene));
        files.emplace_back("stamp-two-colour-24bit.bmp", EncodeBmp24(300, 96, StampPixels(300, 96)));
    }
#if TOLVARIC_TESTDATA_PICTURES
    for (auto& picture : picture_writers::TestPictures()) files.emplace_back("pictures/" + picture.first, picture.second);
#endif

    return WriteAll(dir, files);
}
