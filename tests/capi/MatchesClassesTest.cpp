// The C interface gives what the classes give for the same call: loads,
// header fields, results, extended codes and bands byte for byte, on a
// table of images of every depth and header form, the refusals, the BMP
// Suite and the fuzz corpus; and a bands object reused for pictures of one
// size allocates nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "support/BmpBuilder.h"
#include "support/CapiExercise.h"
#include "support/RecordedChecks.h"
#include "support/TestPaths.h"

using namespace testing_support;

namespace {

ExerciseOptions Options() { return RecordingOptions(); }

void Exercise(const std::string& image, const std::string& args) {
    const std::string input = image + args;
    ExerciseCapi(reinterpret_cast<const uint8_t*>(input.data()), input.size(), Options());
}

std::vector<Rgb> Palette(int entries) {
    std::vector<Rgb> p;
    for (int i = 0; i < entries; ++i)
        p.push_back({static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i * 11), static_cast<uint8_t>(i * 5)});
    p[0] = kBlack;
    if (entries > 1) p[1] = kWhite;
    return p;
}

// Every pixel value the depth holds, spread over the picture.
std::string Picture(int32_t width, int32_t height, uint16_t bitCount, uint32_t headerSize) {
    BmpBuilder b(width, height, bitCount, headerSize);
    std::string bits = b.BitData();
    uint32_t seed = static_cast<uint32_t>(width * 131 + height * 7 + bitCount);
    for (char& c : bits) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    b.Bits(bits);
    if (bitCount <= 8) b.Palette(Palette(1 << bitCount));
    return b.Build();
}

// Band sizes, column counts, full last band and the palette entry whose
// colour is asked for (see EncodeBitmapArgs).
const std::vector<std::string>& ArgumentTable() {
    static const std::vector<std::string> table = {
        EncodeBitmapArgs(24, 3, 0, 0, 0, 0),        EncodeBitmapArgs(1, 1, 1, 5, 1, 1),
        EncodeBitmapArgs(7, 2, 0, 0, 1, 2, 9, 5, false, true), EncodeBitmapArgs(0, 0, 3, -1, 0, 3),
        EncodeBitmapArgs(-1, -1, 2, 1, 0, 60),      EncodeBitmapArgs(250, 14, 0, 0, 1, 2, 30, 2, true, true),
    };
    return table;
}

TEST(CapiMatchesClasses, EveryDepthAndHeaderForm) {
    for (uint32_t header : {12u, 16u, 40u, 64u, 124u})
        for (int depth : {1, 4, 8, 16, 24, 32})
            for (auto size : {std::pair<int, int>{1, 1}, {10, 3}, {13, 50}, {33, 17}}) {
                SCOPED_TRACE("header " + std::to_string(header) + ", " + std::to_string(depth) + " bits, " +
                             std::to_string(size.first) + " x " + std::to_string(size.second));
                const std::string image = Picture(size.first, size.second, static_cast<uint16_t>(depth), header);
                for (const std::string& args : ArgumentTable()) Exercise(image, args);
            }
}

TEST(CapiMatchesClasses, OddPicturesAndRefusals) {
    const std::string good = Picture(9, 5, 4, 40);
    const std::vector<std::pair<const char*, std::string>> images = {
        {"top-down", BmpBuilder(5, -4, 8).Palette(Palette(256)).Build()},
        {"no width", BmpBuilder(0, 4, 8).Palette(Palette(256)).Bits(std::string(8, '\1')).Build()},
        {"no rows", BmpBuilder(4, 0, 8).Palette(Palette(256)).Bits("x").Build()},
        {"short bit data", BmpBuilder(20, 10, 1).Palette({kWhite, kBlack}).Bits(std::string(9, '\x5A')).Build()},
        {"few colours", BmpBuilder(6, 6, 8).Palette(Palette(3)).ClrUsed(3).Bits(std::string(48, '\7')).Build()},
        {"not BM", BmpBuilder(4, 4, 8).Type("MB").Build()},
        {"size one more", BmpBuilder(4, 4, 8).FileSize(static_cast<uint32_t>(good.size()) + 1).Build()},
        {"compressed", BmpBuilder(4, 4, 8).Compression(1).Build()},
        {"header size 13", BmpBuilder(4, 4, 8, 13).Build()},
        {"bits at 14", BmpBuilder(4, 4, 8).OffBits(14).Build()},
        {"trailing bytes", BmpBuilder(4, 4, 8).Trailing("xx").Build()},
        {"file header only", good.substr(0, 14)},
        {"nothing", ""},
    };
    for (const auto& image : images) {
        SCOPED_TRACE(image.first);
        for (const std::string& args : ArgumentTable()) Exercise(image.second, args);
    }
}

// The bitmap fuzz target's corpus: every header form and depth, each with
// its own arguments. (The capi target's kept inputs run with the others'
// in RegressionTest.)
TEST(CapiMatchesClasses, FuzzCorpus) {
    const auto files = FilesIn(HostPath(std::string(TOLVARIC_SOURCE_DIR) + "/fuzz/corpus/bitmap"));
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        std::string bytes;
        ASSERT_TRUE(ReadFileBytes(path.string(), bytes));
        ExerciseCapi(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), Options());
    }
    EXPECT_GT(files.size(), 50u);
}

// Loading from a file: the same result as the class's, for the BMP Suite,
// the shipped images, a folder and a missing file.
TEST(CapiMatchesClasses, FileLoads) {
    std::vector<std::string> paths = {TestDataPath("receipt-logo-1bit.bmp"), TestDataPath("core-header-1bit.bmp"),
                                      TestDataPath("expected"), TestDataPath("no-such-file.bmp")};
    for (const char* folder : {"g", "q", "b"})
        for (const auto& path : FilesIn(BmpSuitePath(folder))) paths.push_back(path.string());
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        fuzz_detail::BitmapProbe cls;
        long classExtended = -1, extended = -1;
        const long r = cls.SetBitmap(path.c_str(), classExtended);
        capi_detail::BitmapHandle c(tolvaric_bitmap_new());
        EXPECT_EQ(tolvaric_bitmap_load_file(c.get(), path.c_str(), &extended), r);
        EXPECT_EQ(extended, classExtended);
        capi_detail::CompareHeader(Options(), cls, c.get());
        if (r == OPOS_SUCCESS) {
            std::string file;
            ASSERT_TRUE(ReadFileBytes(path, file));
            Exercise(file, EncodeBitmapArgs(24, 3, 0, 0, 0, 1));
        }
    }
}

// Different objects on different threads need no lock, and a font holder
// may be shared: each thread converts its own picture into its own bands
// while all of them set and read one holder, whose pairs never mix.
TEST(CapiThreads, ObjectsOnTheirOwnThreadsAndASharedFont) {
    capi_detail::BitmapHandle reference(tolvaric_bitmap_new());
    const std::string image = Picture(64, 40, 4, 40);
    ASSERT_EQ(tolvaric_bitmap_load_memory(reference.get(), image.data(), image.size(), nullptr), OPOS_SUCCESS);
    capi_detail::BandsHandle expected(tolvaric_bands_new());
    ASSERT_EQ(tolvaric_bitmap_raster(reference.get(), 8, -1, expected.get()), OPOS_SUCCESS);
    tolvaric_font* font = tolvaric_font_new();
    ASSERT_NE(font, nullptr);

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (long t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            capi_detail::BitmapHandle mine(tolvaric_bitmap_new());
            capi_detail::BandsHandle bands(tolvaric_bands_new());
            tolvaric_bitmap_load_memory(mine.get(), image.data(), image.size(), nullptr);
            const tolvaric_font_record record = {{t, t, t, t, t, t}};
            for (int i = 0; i < 50; ++i) {
                if (tolvaric_bitmap_raster(mine.get(), 8, -1, bands.get()) != OPOS_SUCCESS) ++mismatches;
                if (tolvaric_bands_count(bands.get()) != tolvaric_bands_count(expected.get())) ++mismatches;
                if (std::string(tolvaric_result_text(OPOS_E_ILLEGAL)).rfind("OPOS_E_ILLEGAL", 0) != 0) ++mismatches;
                tolvaric_font_set(font, &record, &record);
                tolvaric_font_record a, b;
                tolvaric_font_get(font, &a, &b);
                if (a.value[0] != b.value[5]) ++mismatches;
            }
            size_t n = 0, m = 0;
            const unsigned char* got = tolvaric_bands_at(bands.get(), 0, &n);
            const unsigned char* want = tolvaric_bands_at(expected.get(), 0, &m);
            if (n != m || std::memcmp(got, want, n) != 0) ++mismatches;
        });
    for (auto& thread : threads) thread.join();
    tolvaric_font_free(font);
    EXPECT_EQ(mismatches.load(), 0);
}

// Counts what this program allocates with operator new. The shared
// library's allocations go through it on Linux, where the executable's
// operator new takes the place of the runtime's; a Windows DLL keeps its
// own runtime's.
std::atomic<long> g_allocations{0};
std::atomic<bool> g_refuse{false};  // every allocation fails while set

}  // namespace

// The replacements pair malloc with free, which GCC mistakes for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
void* Counted(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_refuse.load(std::memory_order_relaxed)) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

// Both forms: a sanitizer's runtime keeps them apart.
void* operator new(size_t size) { return Counted(size); }
void* operator new[](size_t size) { return Counted(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

// Memory that runs out while framing is a failure of the system, not an
// illegal call.
TEST(CapiFrame, MemoryRunningOutIsAFailure) {
#if defined(_WIN32)
    GTEST_SKIP() << "the DLL's allocations do not pass through this program";
#endif
    const std::string picture = Picture(64, 8, 1, 40);
    capi_detail::BitmapHandle bitmap(tolvaric_bitmap_new());
    ASSERT_EQ(tolvaric_bitmap_load_memory(bitmap.get(), picture.data(), picture.size(), nullptr), OPOS_SUCCESS);
    tolvaric_frame_options options;
    tolvaric_frame_defaults(&options);
    long result = 0, reason = 0;
    EXPECT_GT(tolvaric_frame_job(bitmap.get(), &options, nullptr, 0, &result, &reason), 0u);
    EXPECT_EQ(result, OPOS_SUCCESS);
    g_refuse = true;
    const size_t size = tolvaric_frame_job(bitmap.get(), &options, nullptr, 0, &result, &reason);
    g_refuse = false;
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(result, OPOS_E_FAILURE);
    EXPECT_EQ(reason, TOLVARIC_FRAME_NO_MEMORY);
}

TEST(CapiBands, SameSizeAgainAllocatesNothing) {
#if defined(_WIN32)
    GTEST_SKIP() << "the DLL's allocations do not pass through this program";
#endif
    const std::string first = Picture(576, 300, 8, 40), second = Picture(576, 300, 4, 40), small = Picture(8, 8, 1, 12);
    capi_detail::BitmapHandle a(tolvaric_bitmap_new()), b(tolvaric_bitmap_new()), c(tolvaric_bitmap_new());
    capi_detail::BandsHandle out(tolvaric_bands_new());
    ASSERT_EQ(tolvaric_bitmap_load_memory(a.get(), first.data(), first.size(), nullptr), OPOS_SUCCESS);
    ASSERT_EQ(tolvaric_bitmap_load_memory(b.get(), second.data(), second.size(), nullptr), OPOS_SUCCESS);
    ASSERT_EQ(tolvaric_bitmap_load_memory(c.get(), small.data(), small.size(), nullptr), OPOS_SUCCESS);
    auto convert = [&] {
        EXPECT_EQ(tolvaric_bitmap_raster(a.get(), 24, -1, out.get()), OPOS_SUCCESS);
        EXPECT_EQ(tolvaric_bitmap_raster(b.get(), 8, 0, out.get()), OPOS_SUCCESS);
        EXPECT_EQ(tolvaric_bitmap_column(a.get(), 3, 0, 1, -1, out.get()), OPOS_SUCCESS);
        EXPECT_EQ(tolvaric_bitmap_raster(c.get(), 1, -1, out.get()), OPOS_SUCCESS);
    };
    convert();
    const long before = g_allocations.load();
    convert();
    EXPECT_EQ(g_allocations.load() - before, 0);

    // The count sees the library's allocations: a new bands object makes
    // its buffer and its table.
    capi_detail::BandsHandle fresh(tolvaric_bands_new());
    const long beforeFresh = g_allocations.load();
    EXPECT_EQ(tolvaric_bitmap_raster(a.get(), 24, -1, fresh.get()), OPOS_SUCCESS);
    EXPECT_EQ(g_allocations.load() - beforeFresh, 2);
}

}  // namespace
