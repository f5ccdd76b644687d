// The module as a whole: objects on different threads do not meet, and the
// library loads and unloads without leaving anything behind.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "support/BmpBuilder.h"
#include "support/TestPaths.h"
#include "tolvaric/PtrTransBitmap.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>

#include <fstream>
#endif

namespace {

using testing_support::BmpBuilder;
using testing_support::kBlack;
using testing_support::kRed;
using testing_support::kWhite;

std::string Bytes(const CString& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }

// Loads its own image over and over, from memory and from its own file, and
// counts every read that does not give back that image.
void Hammer(const std::string& image, const std::string& path, long width, std::atomic<int>& faults) {
    for (int i = 0; i < 200; ++i) {
        CPtrTransBitmap bitmap;
        long extended = -1;
        const long result = (i % 2 == 0) ? bitmap.SetBitmap(image.data(), static_cast<long>(image.size()), extended)
                                         : bitmap.SetBitmap(path.c_str(), extended);
        if (result != OPOS_SUCCESS || extended != 0) ++faults;
        if (bitmap.GetWidth() != width) ++faults;
        const CString data = bitmap.GetBitData();
        const auto* header = reinterpret_cast<const unsigned char*>(bitmap.GetFileHeader());
        const size_t offBits = header ? header[10] | static_cast<size_t>(header[11]) << 8 : 0;
        if (Bytes(data) != image.substr(offBits)) ++faults;
        CPtrTransBitmap copy(bitmap);
        if (Bytes(copy.GetBitData()) != Bytes(data)) ++faults;
    }
}

TEST(Module, TwoBitmapsOnTwoThreadsStayApart) {
    const std::string a = BmpBuilder(37, 11, 1, 12).Palette({kBlack, kWhite}).Pixel(3, 4, 1).Build();
    const std::string b = BmpBuilder(5, 300, 8).Palette({kBlack, kWhite, kRed}).Pixel(4, 299, 2).Build();
    const std::string pathA = testing_support::TempPath("thread-a.bmp");
    const std::string pathB = testing_support::TempPath("thread-b.bmp");
    ASSERT_TRUE(testing_support::WriteFile(pathA, a));
    ASSERT_TRUE(testing_support::WriteFile(pathB, b));

    std::atomic<int> faultsA{0}, faultsB{0};
    std::thread first(Hammer, std::cref(a), std::cref(pathA), 37L, std::ref(faultsA));
    std::thread second(Hammer, std::cref(b), std::cref(pathB), 5L, std::ref(faultsB));
    first.join();
    second.join();
    EXPECT_EQ(faultsA.load(), 0);
    EXPECT_EQ(faultsB.load(), 0);
}

#if defined(_WIN32)

std::string LibraryFile() {
    char name[MAX_PATH] = {0};
    HMODULE module = GetModuleHandleA("tolvaric.dll");
    if (!module || !GetModuleFileNameA(module, name, MAX_PATH)) return "";
    return name;
}

TEST(Module, LoadingAndUnloadingLeavesNothingBehind) {
    const std::string library = LibraryFile();
    ASSERT_FALSE(library.empty());
    // A copy under another name is a second module that can really go away;
    // the one this program links stays loaded whatever we do.
    const std::string copy = testing_support::TempPath("tolvaric-unload.dll");
    ASSERT_TRUE(CopyFileA(library.c_str(), copy.c_str(), FALSE));
    HMODULE module = LoadLibraryA(copy.c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetModuleHandleA("tolvaric-unload.dll"), nullptr);
    ASSERT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleA("tolvaric-unload.dll"), nullptr) << "the module stayed mapped";
}

#else

int FindLibrary(dl_phdr_info* info, size_t, void* out) {
    const std::string name = info->dlpi_name ? info->dlpi_name : "";
    if (name.find("libtolvaric.so") == std::string::npos) return 0;
    *static_cast<std::string*>(out) = name;
    return 1;
}

bool Mapped(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(path) != std::string::npos) return true;
    }
    return false;
}

size_t ThreadCount() {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) n += entry.is_directory();
    return n;
}

TEST(Module, LoadingAndUnloadingLeavesNothingBehind) {
    std::string library;
    dl_iterate_phdr(FindLibrary, &library);
    ASSERT_FALSE(library.empty());
    // A copy is a second object that can really go away; the one this
    // program links stays loaded whatever we do.
    const std::string copy = testing_support::TempPath("libtolvaric-unload.so");
    std::filesystem::copy_file(library, copy, std::filesystem::copy_options::overwrite_existing);
    const size_t threads = ThreadCount();

    void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    EXPECT_TRUE(Mapped(copy));
    EXPECT_EQ(ThreadCount(), threads) << "loading started a thread";
    ASSERT_EQ(dlclose(handle), 0);
    // A unique symbol (a static in an inline function, say) would pin the
    // object in memory for good.
    EXPECT_FALSE(Mapped(copy)) << "the library cannot be unloaded";
    EXPECT_EQ(ThreadCount(), threads);
}

#endif

}  // namespace
