// Our PNG reader against libpng, which writes the corpus and decodes it
// again as the reference: every colour type, depth and interlace, with and
// without transparency, at sizes whose interlace passes are empty or
// partial. libpng's pixels are the reader's, byte for byte; what libpng
// refuses, the reader refuses (cut files, CRC errors, bad filter types,
// random damage), and where both take a damaged file they agree.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/PictureCodec.h"
#include "support/LibpngMemory.h"
#include "tolvaric/Image.h"

namespace {

using Bytes = std::vector<unsigned char>;
using tolvaric::image::Error;

struct Spec {
    int type, depth;
    bool interlaced;
    int transparency;  // 0 none; grey and RGB: a key colour; palette: that many alpha entries
    int paletteEntries;  // palette: fewer than the indices used leaves some past its end
    std::uint32_t width, height;
};

std::string Name(const Spec& s) {
    return "type " + std::to_string(s.type) + ", " + std::to_string(s.depth) + " bits" + (s.interlaced ? ", interlaced" : "") +
           ", transparency " + std::to_string(s.transparency) + ", " + std::to_string(s.width) + "x" + std::to_string(s.height);
}

Bytes Write(const Spec& s) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, libpng_memory::Append, nullptr);
    png_set_IHDR(png, info, s.width, s.height, s.depth, s.type, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const int channels = s.type == 0 || s.type == 3 ? 1 : s.type == 4 ? 2 : s.type == 2 ? 3 : 4;
    const unsigned maxSample = s.depth == 16 ? 0xFFFF : (1u << s.depth) - 1;
    if (s.type == 3) {
        std::vector<png_color> palette(static_cast<size_t>(s.paletteEntries));
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = {static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i * 11), static_cast<png_byte>(i * 5 + 3)};
        png_set_PLTE(png, info, palette.data(), s.paletteEntries);
        if (s.transparency > 0) {
            std::vector<png_byte> alpha(static_cast<size_t>(s.transparency));
            for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = static_cast<png_byte>(i * 71);
            png_set_tRNS(png, info, alpha.data(), s.transparency, nullptr);
        }
    } else if (s.transparency && (s.type == 0 || s.type == 2)) {
        png_color_16 key{};
        key.gray = static_cast<png_uint_16>(3 & maxSample);
        key.red = static_cast<png_uint_16>(5 & maxSample), key.green = static_cast<png_uint_16>(6 & maxSample);
        key.blue = static_cast<png_uint_16>(7 & maxSample);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_set_check_for_invalid_index(png, 0);  // indices past the palette, on purpose
    png_write_info(png, info);
    const size_t rowBytes = (static_cast<size_t>(s.width) * static_cast<size_t>(channels * s.depth) + 7) / 8;
    std::vector<Bytes> rows(s.height, Bytes(rowBytes));
    std::mt19937 rng(s.width * 31 + s.height + static_cast<unsigned>(s.type * 7 + s.depth));
    for (std::uint32_t y = 0; y < s.height; ++y)
        for (size_t i = 0; i < rowBytes; ++i) {
            // Small sample values often, so that the key colours occur.
            rows[y][i] = static_cast<unsigned char>(rng() % 3 == 0 ? rng() % 8 : rng());
            if (s.depth == 16 && i % 2 == 0 && rng() % 2) rows[y][i] = 0;
        }
    std::vector<png_bytep> pointers(s.height);
    for (std::uint32_t y = 0; y < s.height; ++y) pointers[y] = rows[y].data();
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// libpng's reading, with the transforms the picture library's reader had.
bool Reference(const Bytes& file, std::uint32_t width, std::uint32_t height, Bytes& rgba) {
    png_structp png = png_create_read_struct(
        PNG_LIBPNG_VER_STRING, nullptr, [](png_structp p, png_const_charp) { png_longjmp(p, 1); },
        [](png_structp, png_const_charp) {});
    png_infop info = png_create_info_struct(png);
    libpng_memory::Source source{file.data(), file.size(), 0};
    std::vector<png_bytep> rows(height);
    rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    for (std::uint32_t y = 0; y < height; ++y) rows[y] = rgba.data() + static_cast<size_t>(y) * width * 4;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, libpng_memory::Read);
    png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height) png_error(png, "size");
    libpng_memory::ToRgba8(png, info);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

Error Ours(const Bytes& file, std::uint32_t width, std::uint32_t height, Bytes& rgba) {
    rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    return tolvaric::platform::DecodePicture(tolvaric::platform::PictureFormat::Png, file.data(), file.size(), width,
                                             height, rgba.data());
}

// With `large`, pictures big enough for several image data chunks too.
std::vector<Spec> Corpus(bool large = false) {
    std::vector<Spec> specs;
    const struct {
        int type;
        std::vector<int> depths;
    } kinds[] = {{0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    const struct {
        std::uint32_t w, h;
    } sizes[] = {{1, 1}, {3, 2}, {13, 9}, {33, 17}, {257, 130}};
    for (const auto& kind : kinds)
        for (int depth : kind.depths)
            for (bool interlaced : {false, true})
                for (const auto& size : sizes) {
                    if (size.w > 100 && !large) continue;
                    const int indices = 1 << depth;
                    std::vector<std::pair<int, int>> variants = {{0, 0}};  // transparency, palette entries
                    if (kind.type == 0 || kind.type == 2) variants.push_back({1, 0});
                    if (kind.type == 3) {
                        variants = {{0, indices}, {indices > 2 ? indices / 2 : 1, indices}, {0, indices > 1 ? indices / 2 + 1 : 1}};
                    }
                    for (const auto& v : variants)
                        specs.push_back({kind.type, depth, interlaced, v.first, v.second, size.w, size.h});
                }
    return specs;
}

TEST(PngReader, GivesLibpngsPixelsForEveryKindOfPicture) {
    int checked = 0;
    for (const Spec& s : Corpus(true)) {
        const Bytes file = Write(s);
        Bytes want, got;
        ASSERT_TRUE(Reference(file, s.width, s.height, want)) << Name(s);
        ASSERT_EQ(Ours(file, s.width, s.height, got), Error::None) << Name(s);
        ASSERT_EQ(got, want) << Name(s);
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

// A chunk with its length and CRC.
Bytes MakeChunk(const char* type, const Bytes& data) {
    Bytes c;
    const auto n = static_cast<std::uint32_t>(data.size());
    for (int s = 24; s >= 0; s -= 8) c.push_back(static_cast<unsigned char>(n >> s));
    c.insert(c.end(), type, type + 4);
    c.insert(c.end(), data.begin(), data.end());
    const auto crc = static_cast<std::uint32_t>(crc32(0, c.data() + 4, static_cast<uInt>(data.size() + 4)));
    for (int s = 24; s >= 0; s -= 8) c.push_back(static_cast<unsigned char>(crc >> s));
    return c;
}

// A w x h 8-bit grey picture of the given filtered rows (filter byte first).
Bytes GreyPng(std::uint32_t w, std::uint32_t h, const Bytes& filtered) {
    Bytes file = {137, 80, 78, 71, 13, 10, 26, 10};
    Bytes header;
    for (std::uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) header.push_back(static_cast<unsigned char>(v >> s));
    header.insert(header.end(), {8, 0, 0, 0, 0});
    uLongf size = compressBound(static_cast<uLong>(filtered.size()));
    Bytes packed(size);
    compress(packed.data(), &size, filtered.data(), static_cast<uLong>(filtered.size()));
    packed.resize(size);
    for (const Bytes& c : {MakeChunk("IHDR", header), MakeChunk("IDAT", packed), MakeChunk("IEND", {})})
        file.insert(file.end(), c.begin(), c.end());
    return file;
}

// A 4 x 2 grey picture with the given filtered rows.
Bytes GreyPicture(const Bytes& filtered) { return GreyPng(4, 2, filtered); }

// A w x h grey picture, white but for a black last pixel.
Bytes WhiteStrip(std::uint32_t w, std::uint32_t h) {
    Bytes rows(static_cast<size_t>(w + 1) * h, 255);
    for (size_t at = 0; at < rows.size(); at += w + 1) rows[at] = 0;  // filter 0
    rows.back() = 0;
    return GreyPng(w, h, rows);
}

// Long and wide strips within the pixel cap are no corrupt files: the cap
// bounds the size, not a side limit of the reader's; and the prepared BMP
// keeps every row.
TEST(PngReader, TakesSidesPastAMillionWithinTheCap) {
    for (const auto& side : {std::make_pair(1u, 5000000u), std::make_pair(5000000u, 1u)}) {
        const std::uint32_t w = side.first, h = side.second;
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const Bytes file = WhiteStrip(w, h);
        Bytes rgba;
        ASSERT_EQ(Ours(file, w, h, rgba), Error::None);
        EXPECT_EQ(rgba[0], 255);
        EXPECT_EQ(rgba[rgba.size() - 4], 0);

        tolvaric::image::Options o;
        o.paperWidth = 0;
        o.dither = tolvaric::image::Dither::Threshold;
        o.rotate = w > h ? 90 : 0;  // wider than a BMP row can be printed: turned
        std::vector<std::uint8_t> bmp;
        ASSERT_EQ(tolvaric::image::PrepareMemory(file.data(), file.size(), o, bmp), tolvaric::image::Error::None);
        ASSERT_GE(bmp.size(), 26u);
        EXPECT_EQ(bmp[22] | bmp[23] << 8 | bmp[24] << 16 | bmp[25] << 24, 5000000);  // the BMP's height
        o.pixelCap = 4999999;
        EXPECT_EQ(tolvaric::image::PrepareMemory(file.data(), file.size(), o, bmp), tolvaric::image::Error::TooLarge);
    }
}

TEST(PngReader, RefusesWhatLibpngRefuses) {
    const Bytes good = GreyPicture({0, 1, 2, 3, 4, 2, 5, 5, 5, 5});
    Bytes want, got;
    ASSERT_TRUE(Reference(good, 4, 2, want));
    ASSERT_EQ(Ours(good, 4, 2, got), Error::None);
    EXPECT_EQ(got, want);

    struct Case {
        const char* what;
        Bytes file;
    };
    std::vector<Case> cases;
    for (int filter : {5, 200}) cases.push_back({"a bad filter type", GreyPicture({0, 1, 2, 3, 4, static_cast<unsigned char>(filter), 5, 5, 5, 5})});
    cases.push_back({"too little image data", GreyPicture({0, 1, 2, 3, 4, 0, 5})});
    Bytes headerCrc = good;
    headerCrc[29] ^= 1;  // the header's CRC
    cases.push_back({"a CRC error in the header", headerCrc});
    Bytes dataCrc = good;
    dataCrc[good.size() - 12 - 5] ^= 0x40;  // the image data's CRC
    cases.push_back({"a CRC error in the image data", dataCrc});
    Bytes unknown = good;
    const Bytes critical = MakeChunk("ABCD", {1, 2});
    unknown.insert(unknown.begin() + 33, critical.begin(), critical.end());
    cases.push_back({"an unknown critical chunk", unknown});
    Bytes noEnd(good.begin(), good.end() - 12);
    cases.push_back({"no end chunk", noEnd});
    for (size_t cut = 0; cut < good.size(); ++cut) cases.push_back({"cut short", Bytes(good.begin(), good.begin() + static_cast<long>(cut))});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(Reference(c.file, 4, 2, want));
        EXPECT_EQ(Ours(c.file, 4, 2, got), Error::Corrupt) << c.file.size() << " bytes";
    }

    // An ancillary chunk with a CRC error is passed over by both.
    Bytes ancillary = good;
    Bytes text = MakeChunk("tEXt", {'a', 0, 'b'});
    text.back() ^= 1;
    ancillary.insert(ancillary.begin() + 33, text.begin(), text.end());
    ASSERT_TRUE(Reference(ancillary, 4, 2, want));
    ASSERT_EQ(Ours(ancillary, 4, 2, got), Error::None);
    EXPECT_EQ(got, want);
}

// Random damage to the corpus: a byte changed, or the file cut.
TEST(PngReader, AgreesWithLibpngOnDamagedFiles) {
    std::mt19937 rng(23);
    int refusedByBoth = 0, takenByBoth = 0, refusedByOursOnly = 0;
    const std::vector<Spec> corpus = Corpus();
    for (int round = 0; round < 3000; ++round) {
        const Spec& s = corpus[rng() % corpus.size()];
        Bytes file = Write(s);
        if (rng() % 4 == 0) {
            file.resize(rng() % file.size());
        } else {
            file[8 + rng() % (file.size() - 8)] ^= static_cast<unsigned char>(1u << (rng() % 8));
        }
        Bytes want, got;
        const bool taken = Reference(file, s.width, s.height, want);
        const Error ours = Ours(file, s.width, s.height, got);
        if (!taken) {
            ASSERT_NE(ours, Error::None) << Name(s) << ", round " << round;
            ++refusedByBoth;
        } else if (ours == Error::None) {
            ASSERT_EQ(got, want) << Name(s) << ", round " << round;
            ++takenByBoth;
        } else {
            ++refusedByOursOnly;
        }
    }
    std::printf("refused by both %d, taken by both %d, refused by the reader alone %d\n", refusedByBoth, takenByBoth,
                refusedByOursOnly);
    EXPECT_GT(refusedByBoth, 1000);
    EXPECT_GT(takenByBoth, 10);
}

}  // namespace
