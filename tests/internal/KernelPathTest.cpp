// Every vector path the processor has against the scalar path, byte for
// byte, through the band conversions of the classes and of the C interface
// (on the scalar and the best path, one bands object reused throughout, so
// that its buffer holds old bytes):
// random pictures of every width from 1 to 600, and some wider, at 1, 4 and 8 bits, with row
// strides of none, shorter than the pixels, exact, and longer, and bit data
// that holds more than the rows; and the exact scalings.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Cpu.h"
#include "support/BmpBuilder.h"
#include "support/KernelLevels.h"
#include "tolvaric/PtrTransBitmap.h"
#include "tolvaric/tolvaric.h"

using namespace tolvaric;
using platform::VectorLevel;
using testing_support::BmpBuilder;
using testing_support::ScopedLevel;
using testing_support::VectorPaths;
using testing_support::Rgb;

namespace {

struct Conversion {
    const char* name;
    bool raster;
    long size;       // rows per band, or bytes per column
    long extraColumns;  // added to the width for the column count (0: the width itself)
    int fullLastBand;
    bool colour;
};

// Height 49: column bands of 8 rows and a last one of 1; at 2 bytes a
// column three whole bands of 16 rows (bytes 2 apart), at 3 two of 24 rows
// (3 apart), each with a last band of groups filled one by one; whole bands
// one after another go to the kernels in one call. Black and white at 24
// rows too: 1-bit pictures have no colour plane to take.
constexpr int kHeight = 49;
const Conversion kConversions[] = {
    {"raster mono", true, 4, 0, 0, false},     {"raster colour", true, 9, 0, 0, true},
    {"column mono 8", false, 1, 0, 0, false},  {"column colour 8", false, 1, 3, 1, true},
    {"column mono 16", false, 2, 0, 0, false}, {"column colour 24", false, 3, 0, 1, true},
    {"column mono 24", false, 3, 0, 0, false},
};

// The same through the C interface, into `out`.
std::vector<std::string> ConvertC(tolvaric_bitmap* bmp, tolvaric_bands* out, const Conversion& c, long colour) {
    const long color = c.colour ? colour : -1;
    const long result = c.raster ? tolvaric_bitmap_raster(bmp, c.size, color, out)
                                 : tolvaric_bitmap_column(bmp, c.size,
                                                          c.extraColumns ? tolvaric_bitmap_width(bmp) + c.extraColumns : 0,
                                                          c.fullLastBand, color, out);
    EXPECT_EQ(result, TOLVARIC_SUCCESS);
    std::vector<std::string> bands;
    for (size_t i = 0; i < tolvaric_bands_count(out); ++i) {
        size_t length = 0;
        const unsigned char* band = tolvaric_bands_at(out, i, &length);
        bands.emplace_back(reinterpret_cast<const char*>(band), length);
    }
    return bands;
}

std::vector<std::string> Convert(CPtrTransBitmap& bmp, const Conversion& c, long colour) {
    CStringArray bands;
    const long color = c.colour ? colour : -1;
    const long result = c.raster ? bmp.TransToRaster(bands, c.size, color)
                                 : bmp.TransToColumn(bands, c.size, c.extraColumns ? bmp.GetWidth() + c.extraColumns : 0,
                                                     c.fullLastBand, color);
    EXPECT_EQ(result, OPOS_SUCCESS);
    std::vector<std::string> out;
    for (int i = 0; i < bands.GetSize(); ++i)
        out.emplace_back(bands[i].GetString(), static_cast<size_t>(bands[i].GetLength()));
    return out;
}

struct Picture {
    std::string bytes;
    long colour;  // the colour of some entries, for the colour planes
};

// Random pixels over a palette of random colours; every fifth entry has
// the plane's colour. Some pictures have fewer entries than the depth
// allows, so that indices without an entry occur.
Picture RandomPicture(std::mt19937& rng, int width, int depth, int64_t stride) {
    BmpBuilder b(width, kHeight, static_cast<uint16_t>(depth));
    const int full = 1 << depth;
    const int entries = (depth > 1 && width % 7 == 0) ? 1 + static_cast<int>(rng() % static_cast<unsigned>(full)) : full;
    std::vector<Rgb> palette;
    const Rgb plane{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
    for (int i = 0; i < entries; ++i) {
        palette.push_back(i % 5 == 0 ? plane : Rgb{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())});
    }
    if (depth == 1) palette = width % 2 ? std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}} : std::vector<Rgb>{{255, 255, 255}, {0, 0, 0}};
    b.Palette(palette);
    if (entries < full) b.ClrUsed(static_cast<uint32_t>(entries));
    // Bytes past the last row belong to no row; a stride of 0 is bit data
    // shorter than the height.
    const size_t length = stride > 0 ? static_cast<size_t>(stride) * kHeight + rng() % kHeight : kHeight - 1;
    std::string bits(length, '\0');
    for (char& c : bits) c = static_cast<char>(rng());
    b.Bits(bits);
    return {b.Build(), static_cast<long>(plane.r | plane.g << 8 | plane.b << 16)};
}

std::vector<int64_t> Strides(int width, int depth) {
    const int64_t bytes = (int64_t{width} * depth + 7) / 8;
    const int64_t padded = (bytes + 3) / 4 * 4;
    std::vector<int64_t> strides;
    for (int64_t s : {int64_t{0}, bytes / 2, bytes - 1, bytes, bytes + 1, padded, padded + 5})
        if (s >= 0 && (strides.empty() || s != strides.back())) strides.push_back(s);
    return strides;
}

// Every width from 1 to 600, and wider rows, which the 1-bit row copy cuts
// into more blocks than a receipt's (the widths of 8 * bytes - 7 and
// 8 * bytes dots).
std::vector<int> Widths() {
    std::vector<int> widths;
    for (int width = 1; width <= 600; ++width) widths.push_back(width);
    for (int bytes : {80, 81, 89, 96, 97, 128, 129, 160, 161, 170, 192, 193, 200})
        for (int width : {8 * bytes - 7, 8 * bytes}) widths.push_back(width);
    return widths;
}

// The first band and byte where two results differ, for the failure message.
std::string FirstDifference(const std::vector<std::string>& want, const std::vector<std::string>& got) {
    if (want.size() != got.size()) return "band counts " + std::to_string(want.size()) + " and " + std::to_string(got.size());
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i].size() != got[i].size()) return "band " + std::to_string(i) + " lengths differ";
        for (size_t k = 0; k < want[i].size(); ++k)
            if (want[i][k] != got[i][k])
                return "band " + std::to_string(i) + " byte " + std::to_string(k) + ": " +
                       std::to_string(static_cast<unsigned char>(want[i][k])) + " scalar, " +
                       std::to_string(static_cast<unsigned char>(got[i][k])) + " vector";
    }
    return "";
}

TEST(KernelPaths, EveryVectorPathGivesTheScalarBands) {
    const std::vector<VectorLevel> paths = VectorPaths();
    if (paths.empty()) GTEST_SKIP() << "this processor has no vector path";
    ScopedLevel restore;
    std::mt19937 rng(20261223);
    int failures = 0;
    const std::unique_ptr<tolvaric_bands, void (*)(tolvaric_bands*)> reused(tolvaric_bands_new(), tolvaric_bands_free);
    for (int depth : {1, 4, 8}) {
        for (int width : Widths()) {
            for (int64_t stride : Strides(width, depth)) {
                const Picture picture = RandomPicture(rng, width, depth, stride);
                CPtrTransBitmap bmp;
                long extended = 0;
                ASSERT_EQ(bmp.SetBitmap(picture.bytes.data(), static_cast<long>(picture.bytes.size()), extended),
                          OPOS_SUCCESS);
                const std::unique_ptr<tolvaric_bitmap, void (*)(tolvaric_bitmap*)> c(tolvaric_bitmap_new(),
                                                                                     tolvaric_bitmap_free);
                ASSERT_EQ(tolvaric_bitmap_load_memory(c.get(), picture.bytes.data(), picture.bytes.size(), nullptr),
                          TOLVARIC_SUCCESS);
                // The same picture with every bit flipped: converted by the
                // scalar code into the reused buffer before a vector
                // conversion, it leaves other bytes wherever that one fails
                // to write.
                std::string flipped = picture.bytes;
                const auto byte = [&flipped](size_t i) { return size_t{static_cast<unsigned char>(flipped[i])}; };
                for (size_t i = byte(10) | byte(11) << 8 | byte(12) << 16 | byte(13) << 24; i < flipped.size(); ++i)
                    flipped[i] = static_cast<char>(~flipped[i]);
                const std::unique_ptr<tolvaric_bitmap, void (*)(tolvaric_bitmap*)> other(tolvaric_bitmap_new(),
                                                                                         tolvaric_bitmap_free);
                ASSERT_EQ(tolvaric_bitmap_load_memory(other.get(), flipped.data(), flipped.size(), nullptr),
                          TOLVARIC_SUCCESS);
                for (const Conversion& conversion : kConversions) {
                    ASSERT_TRUE(platform::UseVectorLevel(VectorLevel::kScalar));
                    const std::vector<std::string> want = Convert(bmp, conversion, picture.colour);
                    // Every byte of a reused buffer written by the scalar code too.
                    ASSERT_EQ(ConvertC(c.get(), reused.get(), conversion, picture.colour), want)
                        << "scalar, C interface, " << conversion.name << ", " << depth << " bits, width " << width
                        << ", stride " << stride;
                    for (VectorLevel level : paths) {
                        ASSERT_TRUE(platform::UseVectorLevel(level));
                        // The C interface's bands come from the same kernels: once, on the best path.
                        for (int interfaces = level == paths.back() ? 2 : 1, i = 0; i < interfaces; ++i) {
                            const bool throughC = i == 1;
                            if (throughC) {
                                ASSERT_TRUE(platform::UseVectorLevel(VectorLevel::kScalar));
                                ConvertC(other.get(), reused.get(), conversion, picture.colour);
                                ASSERT_TRUE(platform::UseVectorLevel(level));
                            }
                            const std::string difference = FirstDifference(
                                want, throughC ? ConvertC(c.get(), reused.get(), conversion, picture.colour)
                                               : Convert(bmp, conversion, picture.colour));
                            if (difference.empty()) continue;
                            ADD_FAILURE() << platform::VectorLevelName(level) << (throughC ? ", C interface, " : ", ")
                                          << conversion.name << ", " << depth << " bits, width " << width
                                          << ", stride " << stride << ": " << difference;
                            if (++failures > 20) FAIL() << "too many differences";
                        }
                    }
                }
            }
        }
    }
}

// Exact halvings and doublings take vector roads too: every path scales
// random pictures as the scalar one does, at every width from 1 to 600 (odd
// source widths take the general road), bottom-up and top-down, through
// palettes that choose the halvings' roads: each value its own grey,
// inverted greys, greys with one entry a step off grey, colours, and 1-bit
// black and white either way round.
TEST(KernelPaths, EveryVectorPathScalesAsTheScalarPath) {
    const std::vector<VectorLevel> paths = VectorPaths();
    if (paths.empty()) GTEST_SKIP() << "this processor has no vector path";
    ScopedLevel restore;
    std::mt19937 rng(1616);
    enum { kGrey, kInverted, kNearGrey, kColour, kInk, kPaper };
    int failures = 0;
    for (int palette : {kGrey, kInverted, kNearGrey, kColour, kInk, kPaper}) {
        const uint16_t depth = palette >= kInk ? 1 : 8;
        std::vector<Rgb> entries;
        for (int v = 0; v < (1 << depth); ++v) {
            const auto g = static_cast<uint8_t>(palette == kInverted ? 255 - v : v);
            entries.push_back({g, g, g});
            if (palette == kColour) entries.back() = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), g};
        }
        if (palette == kNearGrey) entries[77].g ^= 1;
        if (depth == 1) entries = palette == kInk ? std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}}
                                                  : std::vector<Rgb>{{255, 255, 255}, {0, 0, 0}};
        for (int width = 1; width <= 600; ++width) {
            const int height = width % 3 == 0 ? -6 : 6;  // negative: rows stored top-down
            BmpBuilder b(width, height, depth);
            std::string bits(static_cast<size_t>(b.Stride()) * 6, '\0');
            for (char& c : bits) c = static_cast<char>(rng());
            const std::string bytes = b.Palette(entries).Bits(bits).Build();
            CPtrTransBitmap original;
            long extended = 0;
            ASSERT_EQ(original.SetBitmap(bytes.data(), static_cast<long>(bytes.size()), extended), OPOS_SUCCESS);
            for (const auto& size : {std::pair<long, long>{(width + 1) / 2, 3}, std::pair<long, long>{2 * width, 12}})
                for (int smooth : {0, 1}) {
                    const auto scaled = [&] {
                        CPtrTransBitmap copy(original);
                        EXPECT_EQ(copy.StretchData(size.first, size.second, smooth), OPOS_SUCCESS);
                        const CString out = copy.GetBitData();
                        return std::string(out.GetString(), static_cast<size_t>(out.GetLength()));
                    };
                    ASSERT_TRUE(platform::UseVectorLevel(VectorLevel::kScalar));
                    const std::string want = scaled();
                    for (VectorLevel level : paths) {
                        ASSERT_TRUE(platform::UseVectorLevel(level));
                        if (scaled() == want) continue;
                        ADD_FAILURE() << platform::VectorLevelName(level) << ", palette " << palette << ", width " << width
                                      << " to " << size.first << (smooth ? ", smoothing" : "");
                        if (++failures > 20) FAIL() << "too many differences";
                    }
                }
        }
    }
}

// The first conversions of a process, on several threads at once, choose
// the kernels together and agree (run under ThreadSanitizer too).
TEST(KernelThreads, FirstUseOnManyThreadsAgrees) {
    std::mt19937 rng(5);
    const Picture picture = RandomPicture(rng, 300, 8, 300);
    std::vector<std::vector<std::string>> got(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] {
            CPtrTransBitmap bmp;
            long extended = 0;
            if (bmp.SetBitmap(picture.bytes.data(), static_cast<long>(picture.bytes.size()), extended) != OPOS_SUCCESS)
                return;
            for (const Conversion& c : kConversions)
                for (const std::string& band : Convert(bmp, c, picture.colour)) got[i].push_back(band);
        });
    for (std::thread& t : threads) t.join();
    ASSERT_FALSE(got[0].empty());
    for (size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i], got[0]);
}

// The choice is made once, from the processor; a forced level holds until
// changed, and one the processor lacks is refused.
TEST(KernelPaths, LevelsFollowTheProcessorAndTheSwitch) {
    ScopedLevel restore;
    const VectorLevel supported = platform::SupportedVectorLevel();
    EXPECT_EQ(platform::SupportedVectorLevel(), supported);
    std::printf("vector level of this processor: %s\n", platform::VectorLevelName(supported));
#if defined(__x86_64__)
    EXPECT_GE(static_cast<int>(supported), static_cast<int>(VectorLevel::kSse2)) << "SSE2 is part of x86-64";
#endif
    for (int l = 0; l < platform::kVectorLevels; ++l) {
        const auto level = static_cast<VectorLevel>(l);
        const bool has = l <= static_cast<int>(supported);
        EXPECT_EQ(platform::UseVectorLevel(level), has) << platform::VectorLevelName(level);
        if (has) {
            EXPECT_EQ(platform::UsedVectorLevel(), level);
        }
    }
    EXPECT_FALSE(platform::UseVectorLevel(static_cast<VectorLevel>(platform::kVectorLevels)));
}

}  // namespace
