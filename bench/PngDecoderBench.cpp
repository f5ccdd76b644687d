// PNG decoders side by side, each giving 8-bit RGBA as the picture library
// takes it: libpng (the one in use before ours), libspng, and a small chunk
// reader of our own (CRCs checked, the IDAT data inflated by libdeflate or by
// ISA-L, rows unfiltered by plain code), the prototype of the measurement (8-bit
// grey, RGB and RGBA, not interlaced, which the three pictures are), and
// the picture library's reader that came of it. Each time is also given
// against libpng's in the same run.
//   build/release/bin/tolvaric_png_bench
#include <benchmark/benchmark.h>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <png.h>
#include <spng.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/PictureCodec.h"
#include "support/LibpngMemory.h"
#include "support/TestPictures.h"

namespace {

using Bytes = std::vector<unsigned char>;

// ---- The pictures, written by libpng with its default settings ----

struct Raw {
    int width, height, channels;  // 1 grey, 3 RGB, 4 RGBA
    // Rows run from the top with no padding between them, so this holds width * height * channels
    // bytes. WritePng and the pixel check in PngDecode both index it that way.
    Bytes pixels;
};

Bytes WritePng(const Raw& raw) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands over the finished bytes piece by piece with &out as the context, so `out` has
    // to live until the write struct is destroyed.
    png_set_write_fn(png, &out, libpng_memory::Append, nullptr);
    const int type = raw.channels == 1 ? PNG_COLOR_TYPE_GRAY : raw.channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
    png_set_IHDR(png, info, static_cast<png_uint_32>(raw.width), static_cast<png_uint_32>(raw.height), 8, type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(raw.width) * static_cast<size_t>(raw.channels);
    for (int y = 0; y < raw.height; ++y) png_write_row(png, raw.pixels.data() + static_cast<size_t>(y) * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Sensor-like noise, -6 to 6, from a hash of the position.
int Noise(int x, int y) {
    // Unsigned arithmetic wraps, so the same position gives the same noise in every run and the
    // compressed file does not change between measurements.
    uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<int>(h % 13) - 6;
}

// A photo: the test pictures' scene with a little noise, as a camera's.
Raw Photo() {
    Raw r{1600, 1200, 3, {}};
    r.pixels.resize(1600u * 1200u * 3u);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const auto c = testing_support::Scene(x, y, r.width, r.height);
            unsigned char* o = &r.pixels[(static_cast<size_t>(y) * 1600u + static_cast<size_t>(x)) * 3];
            // One noise value serves all three channels, so a pixel gets lighter or darker by the
            // same step in each.
            const int n = Noise(x, y);
            // Held to 0..255, because a bare cast would wrap: 253 with noise 5 is 258, which would
            // be stored as 2 and not 255.
            const auto add = [n](int v) { return static_cast<unsigned char>(v + n < 0 ? 0 : v + n > 255 ? 255 : v + n); };
            o[0] = add(c.r);
            o[1] = add(c.g);
            o[2] = add(c.b);
        }
    return r;
}

// A logo: two-colour shapes with soft edges on a transparent ground.
Raw Logo() {
    Raw r{1000, 400, 4, {}};
    // Zero in all four channels is transparent black, so only the pixels of the shapes need
    // writing below.
    r.pixels.assign(1000u * 400u * 4u, 0);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            unsigned char* o = &r.pixels[(static_cast<size_t>(y) * 1000u + static_cast<size_t>(x)) * 4];
            // The disc has its centre at (200, 200) and radius 170, compared by squares to avoid a
            // root. It ends before x = 370 and the bars begin at 421, so the two shapes never
            // meet.
            const int dx = x - 200, dy = y - 200, d2 = dx * dx + dy * dy;
            const bool bar = x > 420 && x < 960 && ((y > 120 && y < 180) || (y > 220 && y < 280));
            if (d2 < 170 * 170) {
                // Alpha rises from the rim inwards until `edge` is 2000, about six pixels in: an
                // edge of 1000 gives 1000 * 255 / 2000 = 127. At 7 or less alpha is 0 while the
                // colour stays, so a decoder must keep the colour of fully transparent pixels to
                // pass the check.
                const int edge = 170 * 170 - d2;
                o[0] = 200, o[1] = 30, o[2] = 40, o[3] = static_cast<unsigned char>(edge > 2000 ? 255 : edge * 255 / 2000);
            } else if (bar) {
                o[0] = 20, o[1] = 20, o[2] = 20, o[3] = 255;
            }
        }
    return r;
}

// A receipt: grey, mostly white, with lines of dark glyph blocks.
Raw Receipt() {
    Raw r{576, 8000, 1, {}};
    r.pixels.assign(576u * 8000u, 255);
    uint32_t seed = 99;
    // A glyph's last row is line * 32 + 23, so this bound keeps every line inside the picture: 250
    // lines, the last glyph row being 7991 of 8000.
    for (int line = 0; line * 32 + 24 < r.height; ++line)
        for (int glyph = 0; glyph < 40; ++glyph) {
            // The step is taken before the test for a space, so each cell uses exactly one number.
            // The fixed seed makes the same receipt each time.
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) % 5 == 0) continue;  // spaces
            // 24 bits remain after the shift, and the pixel at (gx, gy) takes bit (gx + gy) % 24,
            // so a glyph is made of diagonal stripes. The sum reaches 10 + 15 = 25, which wraps
            // round to bit 1.
            const unsigned shape = seed >> 8;
            for (int gy = 0; gy < 16; ++gy)
                for (int gx = 0; gx < 11; ++gx)
                    if (shape >> ((gx + gy) % 24) & 1)
                        r.pixels[static_cast<size_t>(line * 32 + 8 + gy) * 576u + static_cast<size_t>(16 + glyph * 13 + gx)] = 0;
        }
    return r;
}

struct Picture {
    const char* name;
    Raw raw;
    Bytes png;
};

// Built on the first call and kept until the program ends, so references into it stay valid.
// PngDecode calls it before its timed loop, which keeps drawing and compressing out of the times.
const std::vector<Picture>& Pictures() {
    static const std::vector<Picture> pictures = [] {
        std::vector<Picture> p;
        p.push_back({"photo 1600x1200", Photo(), {}});
        p.push_back({"logo 1000x400 RGBA", Logo(), {}});
        p.push_back({"receipt 576x8000 grey", Receipt(), {}});
        // Filled in only after all the pictures are in place, since each file is made from the
        // pixels stored beside it.
        for (Picture& each : p) each.png = WritePng(each.raw);
        return p;
    }();
    return pictures;
}

// ---- libpng, as platform/portable/image/Png.cpp reads ----

bool DecodeLibpng(const Bytes& file, Bytes& rgba) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    libpng_memory::Source source{file.data(), file.size(), 0};
    // libpng reports an error by jumping back here, where setjmp then returns nonzero. It has to
    // be set up before the first reading call below.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, libpng_memory::Read);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    libpng_memory::ToRgba8(png, info);
    // Four bytes a pixel relies on ToRgba8 having set up the conversion for every colour type that
    // is read.
    rgba.resize(static_cast<size_t>(width) * height * 4);
    // png_read_image wants a pointer for each row. All of them point into the one buffer, so the
    // result is contiguous like that of the other decoders.
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = rgba.data() + static_cast<size_t>(y) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// ---- libspng ----

bool DecodeSpng(const Bytes& file, Bytes& rgba) {
    spng_ctx* ctx = spng_ctx_new(0);
    size_t size = 0;
    // Zero means success in libspng. The size is asked for only once the buffer is accepted, and
    // is used only when both calls succeed.
    bool ok = spng_set_png_buffer(ctx, file.data(), file.size()) == 0 &&
              spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
    if (ok) {
        rgba.resize(size);
        ok = spng_decode_image(ctx, rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0;
    }
    spng_ctx_free(ctx);
    return ok;
}

// ---- Our chunk reader ----

enum class Inflater { Libdeflate, Isal };

// PNG stores its integers with the high byte first: 0, 0, 6, 64 is 6 * 256 + 64 = 1600. The bytes
// are widened before the shift, because a high byte of 128 or more would not fit a signed int. The
// caller makes sure that four bytes are there.
uint32_t Be32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Picks the neighbour nearest to left + up - corner, ties going to left, then up. With 10, 20 and
// 15 the estimate is 15, the distances are 5, 5 and 0, and the corner wins. The estimate can be
// negative or above 255, hence the int.
unsigned char Paeth(unsigned char a, unsigned char b, unsigned char c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// One filtered row in place over the row above (null for the first).
bool Unfilter(unsigned char filter, unsigned char* row, const unsigned char* above, size_t bytes, size_t bpp) {
    switch (filter) {
    case 0: return true;
    case 1:
        // Starts at the second pixel, since the first has nothing to its left and stands as
        // stored. It must run left to right, as each step reads a byte already restored; sums wrap
        // at 256, so 250 + 10 gives 4.
        for (size_t i = bpp; i < bytes; ++i) row[i] = static_cast<unsigned char>(row[i] + row[i - bpp]);
        return true;
    case 2:
        // Without a row above, the prediction is zero and the row is already right.
        if (above)
            for (size_t i = 0; i < bytes; ++i) row[i] = static_cast<unsigned char>(row[i] + above[i]);
        return true;
    case 3:
        for (size_t i = 0; i < bytes; ++i) {
            const unsigned left = i >= bpp ? row[i - bpp] : 0, up = above ? above[i] : 0;
            // The sum is formed in unsigned before halving: 255 and 254 give 254, where a byte sum
            // would have lost its top bit.
            row[i] = static_cast<unsigned char>(row[i] + ((left + up) >> 1));
        }
        return true;
    case 4:
        for (size_t i = 0; i < bytes; ++i) {
            const unsigned char left = i >= bpp ? row[i - bpp] : 0, up = above ? above[i] : 0;
            // Neighbours outside the picture count as zero. In the first row Paeth therefore comes
            // down to left, and in the first pixel of later rows to up.
            const unsigned char corner = above && i >= bpp ? above[i - bpp] : 0;
            row[i] = static_cast<unsigned char>(row[i] + Paeth(left, up, corner));
        }
        return true;
    default: return false;  // no such filter: refused, as libpng refuses it
    }
}

// Works in three passes: walk the chunks and join the IDAT data, inflate it whole, then unfilter
// and widen row by row. `rgba` is untouched until the inflating has succeeded, but may be partly
// written when a later row has an unknown filter.
bool DecodeOwn(const Bytes& file, Inflater inflater, Bytes& rgba) {
    static const unsigned char kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return false;
    uint32_t width = 0, height = 0;
    int channels = 0;
    Bytes idat;
    bool ended = false;
    // Only IEND or a refusal ends the loop. `at` never passes the file's end, so file.size() - at
    // cannot wrap.
    for (size_t at = 8; !ended;) {
        if (file.size() - at < 12) return false;  // cut short
        const uint32_t length = Be32(&file[at]);
        // The 12 bytes are the length, type and CRC fields, known to be there from the test above.
        // Comparing with what remains avoids a sum that could overflow.
        if (length > file.size() - at - 12) return false;
        const unsigned char* type = &file[at + 4];
        const unsigned char* data = type + 4;
        const uint32_t crc = Be32(data + length);
        // The CRC covers the type and the data but not the length field, hence length + 4 bytes
        // from `type`.
        const uint32_t got = inflater == Inflater::Libdeflate ? libdeflate_crc32(0, type, length + 4)
                                                              : crc32_gzip_refl(0, type, length + 4);
        if (got != crc) return false;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (length != 13) return false;
            width = Be32(data);
            height = Be32(data + 4);
            const int depth = data[8], colour = data[9];
            if (depth != 8 || data[12] != 0 || (colour != 0 && colour != 2 && colour != 6)) return false;  // prototype
            channels = colour == 0 ? 1 : colour == 2 ? 3 : 4;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // One zlib stream may be split between IDAT chunks at any byte, so the pieces are
            // joined before inflating.
            idat.insert(idat.end(), data, data + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        }
        at += 12 + static_cast<size_t>(length);
    }
    // `channels` is still 0 when no header chunk came before the end.
    if (channels == 0 || width == 0 || height == 0) return false;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    // Each row has one filter byte before its pixels: the photo needs (4800 + 1) * 1200 = 5761200
    // bytes.
    Bytes filtered((bytes + 1) * height);
    if (inflater == Inflater::Libdeflate) {
        // Made once for each thread and reused, so later decodes do not pay for setting it up.
        static thread_local libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        size_t out = 0;
        // Given a place for the output size, libdeflate accepts a stream that fills less than the
        // buffer, so the size is compared as well.
        if (libdeflate_zlib_decompress(d, idat.data(), idat.size(), filtered.data(), filtered.size(), &out) !=
                LIBDEFLATE_SUCCESS ||
            out != filtered.size())
            return false;
    } else {
        inflate_state state;
        isal_inflate_init(&state);
        // Tells ISA-L to expect the zlib header and checksum round the deflate data. It is set
        // after the init call, which resets the state.
        state.crc_flag = ISAL_ZLIB;
        state.next_in = idat.data();
        state.avail_in = static_cast<uint32_t>(idat.size());
        state.next_out = filtered.data();
        state.avail_out = static_cast<uint32_t>(filtered.size());
        // Room left over means the stream held fewer rows than the header promised.
        if (isal_inflate_stateless(&state) != ISAL_DECOMP_OK || state.avail_out != 0) return false;
    }
    rgba.resize(static_cast<size_t>(width) * height * 4);
    const unsigned char* above = nullptr;
    for (uint32_t y = 0; y < height; ++y) {
        unsigned char* row = &filtered[y * (bytes + 1)];
        if (!Unfilter(row[0], row + 1, above, bytes, static_cast<size_t>(channels))) return false;
        // The next row is predicted from this one as restored, so rows go from top to bottom and
        // `filtered` must stay alive and unmoved throughout.
        above = row + 1;
        unsigned char* o = &rgba[static_cast<size_t>(y) * width * 4];
        const unsigned char* in = row + 1;
        if (channels == 4) {
            std::memcpy(o, in, bytes);
        } else {
            for (uint32_t x = 0; x < width; ++x, o += 4) {
                const unsigned char* p = in + static_cast<size_t>(x) * static_cast<size_t>(channels);
                o[0] = p[0];
                o[1] = channels == 1 ? p[0] : p[1];
                o[2] = channels == 1 ? p[0] : p[2];
                o[3] = 255;
            }
        }
    }
    return true;
}

// ---- The measurement ----

enum Decoder { kLibpng, kSpng, kOwnLibdeflate, kOwnIsal, kLibrary };
// Indexed by the Decoder values, so the order here must follow the enum.
const char* const kDecoderNames[] = {"libpng", "libspng", "own reader + libdeflate", "own reader + ISA-L",
                                     "the picture library's reader"};

bool Decode(int decoder, const Bytes& file, Bytes& rgba) {
    switch (decoder) {
    case kLibpng: return DecodeLibpng(file, rgba);
    case kSpng: return DecodeSpng(file, rgba);
    case kOwnLibdeflate: return DecodeOwn(file, Inflater::Libdeflate, rgba);
    case kOwnIsal: return DecodeOwn(file, Inflater::Isal, rgba);
    // The header's width follows the 8-byte signature and the 8 bytes of the first chunk's length
    // and type, hence offset 16. This reads before any check, so the file must have at least 24
    // bytes.
    default: {
        // The size from the header, as the library's caller reads it.
        const auto width = Be32(&file[16]), height = Be32(&file[20]);
        rgba.resize(static_cast<size_t>(width) * height * 4);
        return tolvaric::platform::DecodePicture(tolvaric::platform::PictureFormat::Png, file.data(), file.size(), width,
                                                 height, rgba.data()) == tolvaric::image::Error::None;
    }
    }
}

// Median seconds of a few decodes.
double Seconds(int decoder, const Bytes& file) {
    // Kept across the rounds, so only the first has to allocate it; the median discards that
    // outlier.
    Bytes rgba;
    std::vector<double> times;
    for (int round = 0; round < 9; ++round) {
        const auto start = std::chrono::steady_clock::now();
        Decode(decoder, file, rgba);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // With nine sorted times this is index 4, having four at or below it and four at or above.
    return times[times.size() / 2];
}

// Arguments: the picture, the decoder. Every decoder's pixels are checked
// against the picture itself first.
void PngDecode(benchmark::State& state) {
    const Picture& picture = Pictures()[static_cast<size_t>(state.range(0))];
    const int decoder = static_cast<int>(state.range(1));
    Bytes rgba;
    // This untimed decode also brings `rgba` to its full size, so the loop below reuses its
    // memory.
    if (!Decode(decoder, picture.png, rgba)) return state.SkipWithError("refused");
    const Raw& raw = picture.raw;
    for (size_t i = 0; i < static_cast<size_t>(raw.width) * static_cast<size_t>(raw.height); ++i)
        for (int c = 0; c < 4; ++c) {
            const int from = raw.channels == 1 ? 0 : c;
            // Pictures without alpha must come back opaque, and grey repeats its one channel in
            // all three colours. For RGB, pixel 2 and channel 1 compare rgba[9] with raw byte 7.
            const unsigned char want = c == 3 && raw.channels < 4 ? 255 : raw.pixels[i * static_cast<size_t>(raw.channels) + static_cast<size_t>(from)];
            if (rgba[i * 4 + static_cast<size_t>(c)] != want) return state.SkipWithError("pixels differ");
        }
    for (auto _ : state) {
        Decode(decoder, picture.png, rgba);
        benchmark::DoNotOptimize(rgba.data());
    }
    // Both medians are taken after the loop, outside the benchmark's own time and close together,
    // so the ratio compares like conditions. libpng is timed twice in its own case, so its ratio
    // is near 1 but seldom exactly 1.
    const double mine = Seconds(decoder, picture.png), libpng = Seconds(kLibpng, picture.png);
    state.counters["ms"] = mine * 1e3;
    // Below 1 is faster than libpng: 5 ms against 10 ms gives 0.5.
    state.counters["x_libpng"] = mine / libpng;
    state.counters["file_kB"] = static_cast<double>(picture.png.size()) / 1e3;
    state.SetLabel(std::string(picture.name) + ", " + kDecoderNames[decoder]);
}

// The first list indexes Pictures(), so a picture added there runs only when its index is added
// here too.
BENCHMARK(PngDecode)->ArgsProduct({{0, 1, 2}, {kLibpng, kSpng, kOwnLibdeflate, kOwnIsal, kLibrary}})->ArgNames({"picture", "decoder"})->Unit(benchmark::kMillisecond);

}  // namespace
