// Pictures of any size, written with the encoders of libpng, libjpeg and
// giflib, for the end-to-end benchmark, its peers and the road tests: a
// photo (JPEG, PNG and GIF), a transparent logo and a tall grey receipt.
#ifndef TOLVARIC_TESTS_LARGEPICTURES_H
#define TOLVARIC_TESTS_LARGEPICTURES_H

#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/PictureWriters.h"
#include "support/TestPictures.h"

namespace large_pictures {

using testing_support::Rgba;
using Pixels = std::function<Rgba(int x, int y)>;

// channels: 1 grey, 3 RGB, 4 RGBA.
inline std::string Png(int w, int h, int channels, const Pixels& at) {
    std::string file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The row buffer is built before setjmp, so a libpng error that jumps back there finds it
    // still alive and the early return frees it. Building it later would let the jump skip past
    // its construction.
    std::vector<png_byte> row(static_cast<size_t>(w) * channels);
    // A libpng error in any later call lands here, and the caller gets an empty string instead of
    // half a file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &file, picture_writers::PngWrite, picture_writers::PngFlush);
    const int type = channels == 1 ? PNG_COLOR_TYPE_GRAY : channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgba c = at(x, y);
            png_byte* o = &row[static_cast<size_t>(x) * channels];
            if (channels == 1) {
                // Grey takes the green byte alone, without weighting the channels, so a grey
                // picture should have equal channels, as Receipt gives.
                o[0] = c.g;
                continue;
            }
            o[0] = c.r;
            o[1] = c.g;
            o[2] = c.b;
            if (channels == 4) o[3] = c.a;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

inline std::string Jpeg(int w, int h, int quality, const Pixels& at) {
    picture_writers::JpegMemory m(w, h, false, quality);
    // TRUE writes the full quantisation and Huffman tables, so the string stands alone as a JPEG.
    jpeg_start_compress(&m.c, TRUE);
    return m.Finish([&](int y, JSAMPLE* row) {
        for (int x = 0; x < w; ++x) {
            const Rgba p = at(x, y);
            row[3 * x] = p.r;
            row[3 * x + 1] = p.g;
            row[3 * x + 2] = p.b;
        }
    });
}

// 6 x 6 x 6 colour cube, nearest entry a pixel.
inline std::string Gif(int w, int h, const Pixels& at) {
    std::string file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, picture_writers::GifWrite, &error);
    if (!gif) return {};
    // The cube fills entries 0 to 215. The other 40 stay black and no pixel uses them; they are
    // there because giflib wants a power of two as the map size.
    GifColorType colours[256] = {};
    for (int i = 0; i < 216; ++i) {
        colours[i].Red = static_cast<GifByteType>(i / 36 * 51);
        colours[i].Green = static_cast<GifByteType>(i / 6 % 6 * 51);
        colours[i].Blue = static_cast<GifByteType>(i % 6 * 51);
    }
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifPutScreenDesc(gif, w, h, 8, 0, map);
    // With no local map, the image uses the screen's, so the screen descriptor has to be written
    // first.
    EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgba c = at(x, y);
            // Adding 25 before dividing by 51 rounds to the nearest step: 127 gives 2 (shown as
            // 102), 128 gives 3 (153). White gives 5 * 36 + 5 * 6 + 5 = 215, the last cube entry.
            line[x] = static_cast<GifPixelType>((c.r + 25) / 51 * 36 + (c.g + 25) / 51 * 6 + (c.b + 25) / 51);
        }
        EGifPutLine(gif, line.data(), w);
    }
    // Closing writes the trailer, so it comes before the string is returned. The map is still ours
    // to free, as giflib keeps its own copy.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return file;
}

// The photo scene with a little noise, so that it compresses as photos do.
inline Rgba Photo(int x, int y, int w, int h) {
    Rgba c = testing_support::Scene(x, y, w, h);
    // The noise depends on the position alone, so each run gives the same picture. The shift binds
    // before the mask, leaving 0 to 7, then -4 to 3: at (1, 0), 7919 >> 3 is 989, & 7 is 5, so the
    // noise is 1. Unsigned arithmetic lets large products wrap without undefined behaviour.
    const int noise = static_cast<int>((static_cast<unsigned>(x) * 7919u + static_cast<unsigned>(y) * 104729u) >> 3 & 7) - 4;
    auto add = [noise](std::uint8_t v) {
        const int n = v + noise;
        return static_cast<std::uint8_t>(n < 0 ? 0 : n > 255 ? 255 : n);
    };
    return {add(c.r), add(c.g), add(c.b), 255};
}

// A dark round mark and a bar on a transparent ground, edges antialiased.
inline Rgba Logo(int x, int y, int w, int h) {
    // Both coordinates are divided by the height, which keeps the mark round and inside the
    // leftmost h by h square.
    const double u = (x + 0.5) / h, v = (y + 0.5) / h;
    const double ring = std::fabs(std::hypot(u - 0.5, v - 0.5) - 0.35);
    // Cover falls from 1 to 0 over one pixel, 1 / h: at h = 400, from a ring distance of 0.06 to
    // 0.0625. Values outside 0 to 1 are clamped below.
    double cover = 1 - (ring - 0.06) * h;
    const bool bar = x > h && x < w - h / 4 && y > h * 2 / 5 && y < h * 3 / 5;
    if (bar) cover = 1;
    cover = cover < 0 ? 0 : cover > 1 ? 1 : cover;
    return {20, 30, static_cast<std::uint8_t>(bar ? 160 : 40), static_cast<std::uint8_t>(cover * 255 + 0.5)};
}

// Mostly white, with lines of "text" (dark blocks) and rules.
inline Rgba Receipt(int x, int y) {
    const int line = y % 40;
    bool dark = false;
    if (line >= 8 && line < 30) {
        // Each cell is 14 dots, 10 of them dark; 8 cells make a word and 3 a gap. The shift of 7
        // cells a line keeps the gaps from lining up.
        const int column = x % 14, word = (x / 14 + y / 40 * 7) % 11;
        dark = column < 10 && word < 8 && ((x * 31 + y * 17) % 5 != 0) && x > 16 && x < 560;
    }
    // Row 380 falls on row 20 of its text line, so the rule replaces the text there.
    if (y % 400 == 380) dark = x > 16 && x < 560;
    const std::uint8_t g = dark ? 20 : 255;
    return {g, g, g, 255};
}

// The benchmark's pictures, by file name.
inline std::vector<std::pair<std::string, std::string>> BenchPictures() {
    const int pw = 1600, ph = 1200;
    auto photo = [=](int x, int y) { return Photo(x, y, pw, ph); };
    return {
        {"photo.jpg", Jpeg(pw, ph, 90, photo)},
        {"photo.png", Png(pw, ph, 3, photo)},
        {"logo.png", Png(1000, 400, 4, [](int x, int y) { return Logo(x, y, 1000, 400); })},
        {"receipt.png", Png(576, 8000, 1, Receipt)},
        {"photo.gif", Gif(800, 600, [](int x, int y) { return Photo(x, y, 800, 600); })},
    };
}

// The memory bound's receipt: 576 x 100000, grey.
inline std::pair<std::string, std::string> LongReceipt() { return {"receipt-long.png", Png(576, 100000, 1, Receipt)}; }

}  // namespace large_pictures

#endif
