// Our resampler against the Windows drawing layer: on the Windows build
// StretchData goes through the system's drawing calls, and each image of the
// table is scaled both ways. The default mode must agree bit for bit, and so
// in the dots of the raster conversion; smoothing is compared by sizes and
// layout, and its closeness in dots is printed, since the system
// interpolates where we average.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "base/BmpLayout.h"
#include "platform/Cpu.h"
#include "scale/Resampler.h"
#include "support/BmpBuilder.h"
#include "tolvaric/PtrTransBitmap.h"

using namespace tolvaric;
using testing_support::BmpBuilder;
using testing_support::Rgb;

#if defined(_WIN32)

namespace {

size_t Stride(int64_t width, int bitCount) { return static_cast<size_t>(bmp::RowStride(width, bitCount)); }

struct Probe : CPtrTransBitmap {
    long Load(const std::string& bytes) {
        long extended = 0;
        return SetBitmap(bytes.data(), static_cast<long>(bytes.size()), extended);
    }
    std::string Info() const { return std::string(m_strInfo.GetString(), static_cast<size_t>(m_strInfo.GetLength())); }
    std::string Bits() const { return std::string(m_strBitData.GetString(), static_cast<size_t>(m_strBitData.GetLength())); }
    // The held image written out, with other bits of the same length.
    std::string Whole(const std::string& bits) const {
        return std::string(m_strFileHeader.GetString(), 14) + Info() + bits;
    }

    // The printed dots of the black-and-white raster conversion, row by row.
    std::vector<bool> Dots() {
        CStringArray bands;
        std::vector<bool> dots;
        if (TransToRaster(bands, 1, -1) != OPOS_SUCCESS) return dots;
        for (int b = 0; b < bands.GetSize(); ++b)
            for (int i = 0; i < bands[b].GetLength(); ++i)
                for (int bit = 7; bit >= 0; --bit) dots.push_back((bands[b][i] >> bit & 1) != 0);
        return dots;
    }
};

struct Case {
    int bitCount;
    int32_t width, height, toWidth, toHeight;
    bool topDown, core;
};

// Pictures with lines and blocks, which scaling must keep, on a noisy ground.
std::string MakeImage(const Case& c, std::mt19937& rng) {
    BmpBuilder b(c.width, c.topDown ? -c.height : c.height, static_cast<uint16_t>(c.bitCount), c.core ? 12 : 40);
    if (c.bitCount <= 8) {
        std::vector<Rgb> palette(size_t{1} << c.bitCount);
        for (auto& e : palette) e = Rgb{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
        palette[0] = testing_support::kWhite;
        palette[1] = testing_support::kBlack;
        b.Palette(palette);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                unsigned v = rng() % 5 == 0 ? static_cast<unsigned>(rng()) % palette.size() : 0;
                if (x == c.width / 3 || y == c.height / 2 || (x / 4 + y / 4) % 5 == 0) v = 1;
                b.Pixel(x, y, v);
            }
    } else {
        std::string bits = b.BitData();
        for (auto& ch : bits) ch = static_cast<char>(rng() % 3 == 0 ? 0 : rng() | 0x80);
        b.Bits(bits);
    }
    return b.Build();
}

resample::Image SourceOf(Probe& p, std::vector<uint32_t>& palette, std::string& bits) {
    const std::string info = p.Info();
    bits = p.Bits();
    const bmp::InfoView v = bmp::ReadInfo(CString(info.data(), static_cast<int>(info.size())));
    resample::Image im;
    im.width = static_cast<int32_t>(v.width);
    im.height = static_cast<int32_t>(v.height < 0 ? -v.height : v.height);
    im.topDown = v.height < 0;
    im.bitCount = static_cast<int>(v.bitCount);
    im.bits = reinterpret_cast<const unsigned char*>(bits.data());
    palette.assign(static_cast<size_t>(bmp::FullTableEntries(im.bitCount)), 0);
    for (long i = 0; i < v.tableEntries && i < static_cast<long>(palette.size()); ++i)
        palette[static_cast<size_t>(i)] = le::ReadU32(reinterpret_cast<const unsigned char*>(info.data()) +
                                                         v.tableOffset + i * v.entrySize) & 0xFFFFFF;
    im.palette = palette.empty() ? nullptr : palette.data();
    return im;
}

// The held image of `p` scaled as case `c` asks, by our own resampler.
std::string Resampled(Probe& p, const Case& c, bool smooth) {
    std::vector<uint32_t> palette;
    std::string bits;
    const resample::Image source = SourceOf(p, palette, bits);
    std::string ours(Stride(c.toWidth, c.bitCount) * static_cast<size_t>(c.toHeight), '\0');
    resample::Stretch(source, c.toWidth, c.toHeight, c.bitCount, smooth, reinterpret_cast<unsigned char*>(&ours[0]),
                      static_cast<int>(platform::SupportedVectorLevel()));
    return ours;
}

const Case kCases[] = {
    {1, 16, 16, 8, 8, false, false},   {1, 100, 50, 200, 100, false, false}, {1, 37, 23, 11, 61, false, false},
    {1, 40, 30, 40, 30, false, true},  {1, 64, 9, 21, 27, true, false},     {4, 33, 17, 16, 8, false, false},
    {4, 15, 15, 45, 7, false, false},  {4, 20, 12, 13, 12, false, true},    {8, 48, 40, 24, 20, false, false},
    {8, 31, 19, 70, 43, true, false},  {8, 64, 64, 17, 29, false, false},   {8, 12, 12, 12, 12, false, false},
    {16, 21, 13, 10, 30, false, false}, {24, 19, 11, 38, 5, false, false},  {24, 30, 30, 7, 7, true, false},
    {32, 17, 9, 9, 17, false, false},
};

std::string Name(const Case& c) {
    char name[96];
    std::snprintf(name, sizeof name, "%d bits %dx%d -> %dx%d%s%s", c.bitCount, c.width, c.height, c.toWidth,
                  c.toHeight, c.topDown ? " top-down" : "", c.core ? " core" : "");
    return name;
}

TEST(StretchCrossCheck, DefaultModeAgreesWithTheDrawingLayerBitForBit) {
    std::mt19937 rng(11);
    for (const Case& c : kCases) {
        // Without smoothing the same size is no drawing at all.
        if (c.toWidth == c.width && c.toHeight == c.height) continue;
        SCOPED_TRACE(Name(c));
        Probe system;
        ASSERT_EQ(system.Load(MakeImage(c, rng)), OPOS_SUCCESS);
        const std::string ours = Resampled(system, c, false);

        ASSERT_EQ(system.StretchData(c.toWidth, c.toHeight, 0), OPOS_SUCCESS);
        EXPECT_EQ(system.GetWidth(), c.toWidth);
        EXPECT_EQ(system.GetHeight(), c.toHeight);
        EXPECT_EQ(system.Bits().size(), ours.size());
        EXPECT_TRUE(system.Bits() == ours);

        // Our bits under the system's header and table print the same dots.
        Probe portable;
        ASSERT_EQ(portable.Load(system.Whole(ours)), OPOS_SUCCESS);
        EXPECT_EQ(portable.Dots(), system.Dots());
    }
}

TEST(StretchCrossCheck, ColourTablesAreTheOnesTheDrawingLayerWrites) {
    for (int bitCount : {1, 4, 8}) {
        SCOPED_TRACE(bitCount);
        Probe p;
        ASSERT_EQ(p.Load(BmpBuilder(3, 2, static_cast<uint16_t>(bitCount)).Palette({testing_support::kRed}).Build()),
                  OPOS_SUCCESS);
        ASSERT_EQ(p.StretchData(5, 4, 0), OPOS_SUCCESS);
        const std::string info = p.Info();
        ASSERT_EQ(info.size(), 40u + 4u * (1u << bitCount));
        for (int i = 0; i < bmp::FullTableEntries(bitCount); ++i)
            EXPECT_EQ(le::ReadU32(reinterpret_cast<const unsigned char*>(info.data()) + 40 + 4 * i),
                      resample::Table(bitCount)[i])
                << "entry " << i;
    }
}

TEST(StretchCrossCheck, SmoothingComesCloseToTheDrawingLayer) {
    std::mt19937 rng(5);
    long agree = 0, total = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(Name(c));
        Probe system;
        ASSERT_EQ(system.Load(MakeImage(c, rng)), OPOS_SUCCESS);
        const std::string ours = Resampled(system, c, true);
        ASSERT_EQ(system.StretchData(c.toWidth, c.toHeight, 1), OPOS_SUCCESS);
        ASSERT_EQ(system.Bits().size(), ours.size());

        if (c.bitCount > 8) continue;  // no dots to compare
        Probe portable;
        ASSERT_EQ(portable.Load(system.Whole(ours)), OPOS_SUCCESS);
        const std::vector<bool> a = system.Dots(), b = portable.Dots();
        ASSERT_EQ(a.size(), b.size());
        long same = 0;
        for (size_t i = 0; i < a.size(); ++i) same += a[i] == b[i];
        if (!a.empty()) std::printf("  smoothing %-32s dots agree %5.1f%%\n", Name(c).c_str(), 100.0 * same / a.size());
        agree += same;
        total += static_cast<long>(a.size());
    }
    std::printf("  smoothing overall: %ld of %ld dots agree (%.1f%%)\n", agree, total, 100.0 * agree / total);
    // Interpolating and averaging part at edges and near the threshold, not on the whole.
    EXPECT_GT(agree * 10, total * 8);
}

// Too big for the device but not for our own limits: the system cannot make
// the target bitmap, which is an allocation failure, and nothing changes.
TEST(StretchCrossCheck, TargetTheDeviceCannotMakeIsAnAllocationFailure) {
    Probe p;
    ASSERT_EQ(p.Load(BmpBuilder(8, 8, 1).Palette({testing_support::kBlack, testing_support::kWhite}).Build()), OPOS_SUCCESS);
    const std::string info = p.Info(), bits = p.Bits();
    EXPECT_THROW(p.StretchData(40000, 40000, 0), std::bad_alloc);
    EXPECT_EQ(p.Info(), info);
    EXPECT_EQ(p.Bits(), bits);
}

}  // namespace

#endif
