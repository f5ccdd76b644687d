// Makes the BMP images that the repository ships under testdata/, byte for
// byte the same on every run, so the committed files can be checked against
// a fresh run.
//
// Usage: tolvaric_make_testdata OUTDIR
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/BmpBuilder.h"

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

bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tolvaric_make_testdata OUTDIR\n");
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

    for (const auto& [name, bytes] : files) {
        const std::string path = dir + "/" + name;
        if (!WriteFile(path, bytes)) {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
