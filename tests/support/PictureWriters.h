// The test pictures under testdata/pictures (written by make-testdata): PNG of every colour type and
// depth, JPEG baseline, progressive, grey, subsampled and turned by EXIF,
// GIF with transparency, interlace and a second frame. Written with the
// encoders of libpng, libjpeg and giflib; their pixels are those of
// tests/support/TestPictures.h.
#ifndef TOLVARIC_TESTS_PICTUREWRITERS_H
#define TOLVARIC_TESTS_PICTUREWRITERS_H

#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/TestPictures.h"

namespace picture_writers {

using testing_support::kPictureHeight;
using testing_support::kPictureWidth;

// --- PNG ---
struct PngSpec {
    const char* name;
    int type;   // PNG_COLOR_TYPE_*
    int depth;  // bits per sample
    bool interlace;
    // Read only for palette pictures. The grey and RGB specs leave it false, and alpha colour
    // types carry their alpha in the pixels.
    bool transparency;  // palette: a tRNS chunk
};

// The io pointer is the std::string that Png gives to png_set_write_fn. libpng calls this many
// times for one picture, so each piece is appended.
inline void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// There is nothing to flush in memory, but a callback is still passed: for a null one libpng
// installs its default, which takes the io pointer for a FILE*.
inline void PngFlush(png_structp) {}

// Builds all the samples first, then has libpng encode them into a string. A libpng error gives an
// empty string.
inline std::string Png(const PngSpec& s) {
    using namespace testing_support;
    const int w = kPictureWidth, h = kPictureHeight;
    const bool palette = s.type == PNG_COLOR_TYPE_PALETTE;
    const int channels = palette || s.type == PNG_COLOR_TYPE_GRAY ? 1
                         : s.type == PNG_COLOR_TYPE_GRAY_ALPHA   ? 2
                         : s.type == PNG_COLOR_TYPE_RGB          ? 3
                                                                 : 4;
    // Depths 1, 2 and 4 still take a whole byte per sample here, and png_set_packing below
    // squeezes them.
    const int bytes = s.depth == 16 ? 2 : 1;
    // One sample a byte (or two, big-endian), packed by libpng below 8 bits.
    std::vector<std::vector<png_byte>> rows(h, std::vector<png_byte>(static_cast<size_t>(w) * channels * bytes));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::vector<unsigned> v;
            if (palette) {
                v = {PaletteIndex(x, y, s.depth)};
            } else if (s.type == PNG_COLOR_TYPE_GRAY || s.type == PNG_COLOR_TYPE_GRAY_ALPHA) {
                // At depth 16 the 8-bit sample is made first and then widened. For x 12, y 6 it is
                // 84 + 18 = 102 (0x66), which Wide turns into 0x663C; at depth 2 the same pixel is
                // 102 % 4 = 2.
                const unsigned g = GreySample(x, y, s.depth == 16 ? 8 : s.depth);
                // Only the alpha of this colour is used, so grey-alpha and RGBA pictures share
                // their transparency.
                const Rgba c = ColourPixel(x, y, true);
                v = {s.depth == 16 ? Wide(static_cast<uint8_t>(g)) : g};
                if (channels == 2) v.push_back(s.depth == 16 ? Wide(c.a) : c.a);
            } else {
                const Rgba c = ColourPixel(x, y, channels == 4);
                for (uint8_t ch : {c.r, c.g, c.b, c.a}) {
                    // An RGB picture has three channels, so the loop stops before the alpha.
                    if (static_cast<int>(v.size()) == channels) break;
                    v.push_back(s.depth == 16 ? Wide(ch) : ch);
                }
            }
            png_byte* out = &rows[y][static_cast<size_t>(x) * channels * bytes];
            for (unsigned value : v) {
                // PNG stores 16-bit samples high byte first: 0x663C goes out as 0x66, 0x3C
                // whatever the byte order of the machine.
                if (bytes == 2) *out++ = static_cast<png_byte>(value >> 8);
                *out++ = static_cast<png_byte>(value);
            }
        }
    std::string file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by a longjmp to this point, so it must be set before the calls below
    // that can fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &file, PngWrite, PngFlush);
    png_set_IHDR(png, info, w, h, s.depth, s.type, s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) {
        std::vector<png_color> entries;
        std::vector<png_byte> alpha;
        // A full palette for the depth, 4 entries at 2 bits, so that every index PaletteIndex can
        // give has a colour.
        for (unsigned i = 0; i < (1u << s.depth); ++i) {
            const Rgba e = PaletteEntry(i, s.transparency);
            entries.push_back({e.r, e.g, e.b});
            alpha.push_back(e.a);
        }
        png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
        // Two alphas are enough: PaletteEntry makes only entries 0 and 1 less than opaque, and PNG
        // takes entries beyond the end of tRNS as opaque.
        if (s.transparency) png_set_tRNS(png, info, alpha.data(), 2, nullptr);
    }
    png_write_info(png, info);
    // Set after png_write_info, when libpng knows the depth from the header. Without it libpng
    // would take the rows as already packed, and read 13 one-bit samples from the first 2 bytes.
    if (s.depth < 8) png_set_packing(png);
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    // For an interlaced picture this call makes the Adam7 passes itself and goes over the rows
    // several times, so all of them must be in memory at once.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

inline const std::vector<PngSpec>& PngSpecs() {
    static const std::vector<PngSpec> specs = {
        {"grey-1.png", PNG_COLOR_TYPE_GRAY, 1, false, false},
        {"grey-2.png", PNG_COLOR_TYPE_GRAY, 2, false, false},
        {"grey-4.png", PNG_COLOR_TYPE_GRAY, 4, false, false},
        {"grey-8.png", PNG_COLOR_TYPE_GRAY, 8, false, false},
        {"grey-16.png", PNG_COLOR_TYPE_GRAY, 16, false, false},
        {"grey-alpha-8.png", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
        {"grey-alpha-16.png", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
        {"rgb-8.png", PNG_COLOR_TYPE_RGB, 8, false, false},
        {"rgb-16.png", PNG_COLOR_TYPE_RGB, 16, false, false},
        {"rgba-8.png", PNG_COLOR_TYPE_RGBA, 8, false, false},
        {"rgba-16.png", PNG_COLOR_TYPE_RGBA, 16, false, false},
        {"rgba-8-interlaced.png", PNG_COLOR_TYPE_RGBA, 8, true, false},
        {"palette-1.png", PNG_COLOR_TYPE_PALETTE, 1, false, false},
        {"palette-2-transparent.png", PNG_COLOR_TYPE_PALETTE, 2, false, true},
        {"palette-4-transparent.png", PNG_COLOR_TYPE_PALETTE, 4, false, true},
        {"palette-8.png", PNG_COLOR_TYPE_PALETTE, 8, false, false},
        {"palette-8-transparent-interlaced.png", PNG_COLOR_TYPE_PALETTE, 8, true, true},
    };
    return specs;
}

// --- JPEG ---
struct JpegSpec {
    const char* name;
    bool grey;
    bool progressive;
    // Has no effect on a grey picture, which has no chroma.
    bool subsampled;  // 4:2:0 chroma
    int orientation;  // EXIF orientation, 0 for no EXIF block
};

inline const std::vector<JpegSpec>& JpegSpecs() {
    static const std::vector<JpegSpec> specs = {
        {"rgb-baseline.jpg", false, false, false, 0},
        {"rgb-progressive.jpg", false, true, false, 0},
        {"rgb-420.jpg", false, false, true, 0},
        {"grey.jpg", true, false, false, 0},
        {"exif-orientation-3.jpg", false, false, false, 3},
        {"exif-orientation-6.jpg", false, false, false, 6},
        {"exif-orientation-8.jpg", false, true, false, 8},
    };
    return specs;
}

// A big-endian EXIF block with one IFD entry: the orientation.
inline std::string Exif(int orientation) {
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    // The last four bytes are the offset of the IFD, 8, counted from "MM" and not from "Exif".
    std::string e("Exif\0\0MM\0*\0\0\0\x08", 14);
    e += std::string("\0\x01", 2);                 // one entry
    e += std::string("\x01\x12\0\x03\0\0\0\x01", 8);  // orientation, SHORT, count 1
    // A SHORT sits at the front of the 4-byte value field in big-endian order, and two zero bytes
    // fill the rest: orientation 6 is 00 06 00 00.
    e += static_cast<char>(0);
    e += static_cast<char>(orientation);
    e += std::string(2, '\0');
    e += std::string(4, '\0');  // no next IFD
    return e;
}

// libpng's peer for JPEG: a compressor into memory, set up by the caller
// between the constructor and Finish, which writes the rows and gives the
// file. Large pictures use it too.
class JpegMemory {
public:
    JpegMemory(int w, int h, bool grey, int quality) : w_(w) {
        // The error manager comes first, since jpeg_create_compress already reports through it.
        // The standard one ends the process on a fatal error, so no failure comes back to the
        // caller.
        c.err = jpeg_std_error(&err_);
        jpeg_create_compress(&c);
        // With a null buffer and size 0 libjpeg allocates the memory and grows it as needed. out_
        // and size_ hold the result only after jpeg_finish_compress.
        jpeg_mem_dest(&c, &out_, &size_);
        c.image_width = static_cast<JDIMENSION>(w);
        c.image_height = static_cast<JDIMENSION>(h);
        c.input_components = grey ? 1 : 3;
        c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
        // The defaults depend on the input colour space, so that is set before; they also set a
        // quality, so ours comes after.
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, quality, TRUE);
    }
    // Not copyable: libjpeg keeps pointers to err_, out_ and size_ inside this object.
    JpegMemory(const JpegMemory&) = delete;
    JpegMemory& operator=(const JpegMemory&) = delete;

    // fill(y, row) puts row y's samples in row; call after jpeg_start_compress.
    template <class Fill>
    std::string Finish(const Fill& fill) {
        // Three samples a pixel even for grey, where libjpeg reads only the first w_ of them.
        std::vector<JSAMPLE> row(static_cast<size_t>(w_) * 3);
        // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
        // jpeg_finish_compress demands that every row has been written.
        while (c.next_scanline < c.image_height) {
            fill(static_cast<int>(c.next_scanline), row.data());
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&c, rows, 1);
        }
        jpeg_finish_compress(&c);
        // Copied before the buffer is freed. Finish releases both compressor and buffer, so it can
        // be called only once on an object.
        std::string file(reinterpret_cast<const char*>(out_), size_);
        jpeg_destroy_compress(&c);
        std::free(out_);
        return file;
    }

    // Open to the caller, who sets sampling and progression before jpeg_start_compress and writes
    // markers after it.
    jpeg_compress_struct c{};

private:
    jpeg_error_mgr err_{};
    unsigned char* out_ = nullptr;
    unsigned long size_ = 0;
    int w_;
};

// The orientation is only a tag: the stored picture stays 13 x 7 and unturned, and a reader that
// obeys orientation 6 or 8 gets 7 x 13.
inline std::string Jpeg(const JpegSpec& s) {
    using namespace testing_support;
    const int w = kPictureWidth, h = kPictureHeight;
    JpegMemory m(w, h, s.grey, 95);
    jpeg_compress_struct& c = m.c;
    if (!s.grey) {
        // libjpeg's defaults for colour halve the chroma both ways, so full chroma has to be asked
        // for with factor 1. With 2 the luma has twice the chroma's samples in each direction, 13
        // x 7 against 7 x 4.
        const int f = s.subsampled ? 2 : 1;
        c.comp_info[0].h_samp_factor = f;
        c.comp_info[0].v_samp_factor = f;
        c.comp_info[1].h_samp_factor = c.comp_info[1].v_samp_factor = 1;
        c.comp_info[2].h_samp_factor = c.comp_info[2].v_samp_factor = 1;
    }
    if (s.progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    // A marker can be written only between jpeg_start_compress and the first row. EXIF belongs in
    // APP1.
    if (s.orientation) {
        const std::string exif = Exif(s.orientation);
        jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()),
                          static_cast<unsigned>(exif.size()));
    }
    return m.Finish([&](int y, JSAMPLE* row) {
        for (int x = 0; x < w; ++x) {
            const Rgba p = ColourPixel(x, y, false);
            if (s.grey) {
                row[x] = static_cast<JSAMPLE>(GreySample(x, y, 8));
            } else {
                row[3 * x] = p.r;
                row[3 * x + 1] = p.g;
                row[3 * x + 2] = p.b;
            }
        }
    });
}

// --- GIF ---
inline int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    return length;
}

// 16 palette entries, index 0 transparent when `transparent`; an
// interlaced frame has its rows written in the interlaced order; a second
// frame (all index 2) must never show.
inline std::string Gif(bool transparent, bool interlace, bool secondFrame) {
    using namespace testing_support;
    const int w = kPictureWidth, h = kPictureHeight;
    std::string file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, GifWrite, &error);
    GifColorType colours[16];
    for (unsigned i = 0; i < 16; ++i) {
        // Colours only, since a GIF palette has no alpha; the control block below names the
        // transparent index instead.
        const Rgba e = PaletteEntry(i, false);
        colours[i] = {e.r, e.g, e.b};
    }
    ColorMapObject* map = GifMakeMapObject(16, colours);
    // Asks for GIF89a, the version that has graphics control extensions. It must come before the
    // screen description, which writes the file header.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, w, h, 8, 0, map);
    auto control = [&] {
        // The flags, with bit 0 for transparency, a two-byte delay of 0, and the transparent index
        // 0. The block applies to the image that follows it, so it is written again for the second
        // frame.
        GifByteType block[4] = {static_cast<GifByteType>(transparent ? 1 : 0), 0, 0, 0};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block);
    };
    control();
    EGifPutImageDesc(gif, 0, 0, w, h, interlace, nullptr);
    std::vector<int> order;
    if (interlace) {
        // giflib marks the frame as interlaced but writes the lines in the order given. The four
        // passes step by 8, 8, 4 and 2, which for 7 rows gives 0, 4, 2, 6, 1, 3, 5.
        for (int start : {0, 4, 2, 1})
            for (int y = start; y < h; y += start == 0 || start == 4 ? 8 : start == 2 ? 4 : 2) order.push_back(y);
    } else {
        for (int y = 0; y < h; ++y) order.push_back(y);
    }
    std::vector<GifPixelType> line(w);
    for (int y : order) {
        for (int x = 0; x < w; ++x) line[x] = static_cast<GifPixelType>(PaletteIndex(x, y, 4));
        EGifPutLine(gif, line.data(), w);
    }
    // The second frame covers the whole screen in one flat colour, so a decoder that goes on past
    // the first frame gets visibly wrong pixels.
    if (secondFrame) {
        control();
        EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) line[x] = 2;
            EGifPutLine(gif, line.data(), w);
        }
    }
    // Closing writes the trailer, so the string is a complete GIF only after this. giflib made its
    // own copy of the colour map, and ours is freed separately.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return file;
}

// Pairs of file name and contents, in a fixed order. The names carry no folder; the caller puts
// one in front.
inline std::vector<std::pair<std::string, std::string>> TestPictures() {
    std::vector<std::pair<std::string, std::string>> files;
    for (const PngSpec& s : PngSpecs()) files.emplace_back(s.name, Png(s));
    for (const JpegSpec& s : JpegSpecs()) files.emplace_back(s.name, Jpeg(s));
    files.emplace_back("transparent.gif", Gif(true, false, false));
    files.emplace_back("interlaced.gif", Gif(false, true, false));
    files.emplace_back("two-frames.gif", Gif(false, false, true));
    return files;
}

}  // namespace picture_writers

#endif
