// Every single-byte change of a few good images is loaded or refused, and
// what loads converts; and two objects convert on two threads at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/BmpBuilder.h"
#include "support/FuzzExercise.h"
#include "support/RecordedChecks.h"
#include "tolvaric/PtrTransBitmap.h"

using namespace testing_support;

namespace {

ExerciseOptions TestOptions() { return RecordingOptions(); }

struct Sample {
    const char* name;
    std::string image;
};

// The order matters: the thread test picks the 4-bit and the 8-bit image by their positions 1 and
// 2.
std::vector<Sample> Samples() {
    std::vector<Sample> s;
    {
        BmpBuilder b(10, 6, 1, 12);
        b.Palette({kWhite, kBlack});
        for (int y = 0; y < 6; ++y) b.Pixel(y, y, 1).Pixel(9 - y, y, 1);
        s.push_back({"core 1-bit", b.Build()});
    }
    {
        std::vector<Rgb> palette;
        // Red climbs from 0 to 255 in steps of 17 while green falls, so all 16 colours differ.
        for (int i = 0; i < 16; ++i) palette.push_back({static_cast<uint8_t>(i * 17), static_cast<uint8_t>(255 - i * 17), 0});
        BmpBuilder b(5, 7, 4);
        b.Palette(palette);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 5; ++x) b.Pixel(x, y, static_cast<unsigned>(x * 3 + y) % 16);
        s.push_back({"info 4-bit", b.Build()});
    }
    {
        BmpBuilder b(4, 5, 8);
        // The pixels are taken modulo 6 to stay inside the six colours: x = 3, y = 4 gives 7,
        // which wraps to index 1.
        b.Palette({kBlack, kWhite, kRed, {0, 255, 0}, {128, 128, 128}, {127, 127, 127}}).ClrUsed(6);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 4; ++x) b.Pixel(x, y, static_cast<unsigned>(x + y) % 6);
        s.push_back({"info 8-bit, six colours", b.Build()});
    }
    {
        // The header claims 256 entries and the block holds three.
        BmpBuilder b(3, -3, 8, 16);
        b.Palette({kWhite, kBlack, kRed});
        // Index 200 lies inside the 256 entries claimed but beyond the three given, so the good
        // image already exercises a lookup past the stored colours.
        b.Pixel(0, 0, 1).Pixel(1, 1, 2).Pixel(2, 2, 200);
        s.push_back({"short info header, top-down 8-bit", b.Build()});
    }
    {
        BmpBuilder b(3, 3, 24);
        s.push_back({"info 24-bit", b.Build()});
    }
    return s;
}

TEST(Corruption, EverySingleByteChangeLoadsOrIsRefusedAndConverts) {
    // Two argument sets: narrow bands in the width, and wider bands with
    // extra columns and a full last band.
    const std::string argSets[] = {EncodeBitmapArgs(3, 1, 0, 0, 0, 1), EncodeBitmapArgs(1, 2, 1, 3, 1, 2)};
    const ExerciseOptions options = TestOptions();
    for (const Sample& sample : Samples()) {
        SCOPED_TRACE(sample.name);
        {
            // The good image itself loads.
            CPtrTransBitmap bmp;
            long extended = -1;
            ASSERT_EQ(bmp.SetBitmap(sample.image.data(), static_cast<long>(sample.image.size()), extended), OPOS_SUCCESS);
        }
        int loaded = 0;
        for (size_t pos = 0; pos < sample.image.size(); ++pos) {
            const uint8_t original = static_cast<uint8_t>(sample.image[pos]);
            // An original 0x00 is tried as 0xFF, 0x80 and 0x01. The sum wraps, so 0xFF + 1 becomes
            // 0x00; a value may then be tried twice, which costs time but changes no result.
            const uint8_t values[] = {0x00, 0xFF, static_cast<uint8_t>(original ^ 0x80), static_cast<uint8_t>(original + 1)};
            for (uint8_t v : values) {
                if (v == original) continue;
                std::string changed = sample.image;
                changed[pos] = static_cast<char>(v);
                for (const std::string& args : argSets) {
                    SCOPED_TRACE("byte " + std::to_string(pos) + " = " + std::to_string(v));
                    // The arguments follow the image in the same buffer, so ExerciseBitmap gets
                    // both through one pointer and size.
                    const std::string input = changed + args;
                    ExerciseBitmap(reinterpret_cast<const uint8_t*>(input.data()), input.size(), options);
                    // HasFailure also sees failures recorded inside the call. Stopping at the
                    // first one leaves the traces naming a single byte, value and sample.
                    if (::testing::Test::HasFailure()) return;
                }
                CPtrTransBitmap probe;
                long extended = 0;
                // The comparison binds tighter than +=, so each successful load adds 1. The probe
                // gets the changed image without the argument bytes.
                loaded += probe.SetBitmap(changed.data(), static_cast<long>(changed.size()), extended) == OPOS_SUCCESS;
            }
        }
        // Most changes touch pixels or colours and still load; the header
        // checks refuse the others.
        EXPECT_GT(loaded, 0);
    }
}

// Two objects with different images converted on two threads at once give
// what each gives alone.
TEST(BitmapThreads, TwoObjectsConvertOnTwoThreadsIndependently) {
    const std::vector<Sample> samples = Samples();
    struct Run {
        CPtrTransBitmap bmp;
        std::vector<CStringArray> expected;
    };
    // Results are compared by position, so the baseline and the threads must both go through this
    // one list of calls.
    auto convertAll = [](CPtrTransBitmap& bmp) {
        std::vector<CStringArray> results(4);
        bmp.TransToRaster(results[0], 2, -1);
        bmp.TransToRaster(results[1], 3, 0x0000FF);
        bmp.TransToColumn(results[2], 1, 0, 1, -1);
        bmp.TransToColumn(results[3], 2, 0, 0, 0xFFFFFF);
        return results;
    };
    Run runs[2];
    const std::string* images[2] = {&samples[1].image, &samples[2].image};
    for (int i = 0; i < 2; ++i) {
        long extended = 0;
        ASSERT_EQ(runs[i].bmp.SetBitmap(images[i]->data(), static_cast<long>(images[i]->size()), extended), OPOS_SUCCESS);
        // The baseline is made here, before either thread starts, so it shows what each object
        // gives alone.
        runs[i].expected = convertAll(runs[i].bmp);
    }
    // Each thread writes its own element and the main thread reads them after the joins, so no
    // lock is needed.
    bool same[2] = {true, true};
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
        // The index is captured by value because the loop variable moves on while the thread runs;
        // the rest is captured by reference and outlives the joins.
        threads[i] = std::thread([&, i] {
            for (int round = 0; round < 200; ++round) {
                const std::vector<CStringArray> got = convertAll(runs[i].bmp);
                for (size_t k = 0; k < got.size(); ++k) {
                    // A differing band count clears the flag, which also keeps the loop below from
                    // indexing past the shorter array.
                    if (got[k].GetSize() != runs[i].expected[k].GetSize()) same[i] = false;
                    for (int b = 0; same[i] && b < got[k].GetSize(); ++b)
                        if (got[k][b] != runs[i].expected[k][b]) same[i] = false;
                }
                // Copies made on the thread are independent too.
                CPtrTransBitmap copy(runs[i].bmp);
                if (copy.GetBitData() != runs[i].bmp.GetBitData()) same[i] = false;
            }
        });
    }
    // Both joins must come before the flags are read and before the threads are destroyed:
    // destroying a joinable std::thread ends the program.
    for (std::thread& t : threads) t.join();
    EXPECT_TRUE(same[0]);
    EXPECT_TRUE(same[1]);
}

}  // namespace
