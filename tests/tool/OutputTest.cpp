// Where the tool's outputs go: devices and FIFOs are written as they are and
// never replaced, files are replaced whole keeping their mode, owner and
// group (or rewritten in place where only the file may be written), names
// of any valid length work, and a failed run leaves every file as it was.
// How much they may be: worked out before converting, held to --max-output,
// and never more than the library makes of the image's data.
//
// Some of this shows only for an ordinary user, so the tool also runs from
// a folder under /tmp that any user can reach, with its library and the
// images beside it; as root those runs drop to nobody with setpriv.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ToolRunner.h"
#include "support/BmpBuilder.h"
#include "support/TestPaths.h"

namespace {

using namespace tool_test;
using testing_support::ReadFileBytes;
using testing_support::WriteFile;
namespace fs = std::filesystem;

const std::string kData = TOLVARIC_TESTDATA_DIR;

std::string Expected() {
    std::string bands;
    ReadFileBytes(kData + "/expected/receipt-logo-1bit.raster.bin", bands);
    return bands;
}

std::string Contents(const std::string& path) {
    std::string bytes;
    return ReadFileBytes(path, bytes) ? bytes : "(unreadable)";
}

// What is in a folder besides `known`: temporaries left behind, for one.
std::vector<std::string> Others(const std::string& dir, const std::set<std::string>& known) {
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(dir))
        if (!known.count(entry.path().filename().string())) others.push_back(entry.path().filename().string());
    return others;
}

class Sandbox {
public:
    static Sandbox& Get() {
        static Sandbox box;
        return box;
    }

    // As this process's user.
    Runner Self() const { return {dir_, dir_ + "/tolvaric", "env LD_LIBRARY_PATH=" + Quote(dir_) + " "}; }
    // As an ordinary user; check WhyNoUser() first.
    Runner User() const {
        Runner r = Self();
        if (::geteuid() == 0) r.prefix = "setpriv --reuid=nobody --regid=nogroup --clear-groups " + r.prefix;
        return r;
    }
    const std::string& WhyNoUser() const { return whyNoUser_; }

    // A new empty folder that the ordinary user may write.
    std::string Fresh(const std::string& name) const {
        const std::string path = dir_ + "/" + name;
        fs::create_directory(path);
        ::chmod(path.c_str(), 0777);
        return path;
    }

private:
    Sandbox() {
        char templ[] = "/tmp/tolvaric-tool-XXXXXX";
        dir_ = ::mkdtemp(templ);
        ::chmod(dir_.c_str(), 0755);
        const auto copy = [this](const std::string& from, const std::string& name, mode_t mode) {
            fs::copy_file(from, dir_ + "/" + name, fs::copy_options::overwrite_existing);
            ::chmod((dir_ + "/" + name).c_str(), mode);
        };
        copy(TOLVARIC_TOOL_PATH, "tolvaric", 0755);
        copy(TOLVARIC_LIBRARY_PATH, TOLVARIC_LIBRARY_SONAME, 0755);
        copy(kData + "/receipt-logo-1bit.bmp", "logo.bmp", 0644);
        copy(kData + "/receipt-logo-8bit.bmp", "logo8.bmp", 0644);
        if (::geteuid() == 0 && RunTool(User(), "--help").status != 0)
            whyNoUser_ = "running as root, and the tool cannot be run as nobody with setpriv";
    }
    ~Sandbox() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::string dir_;
    std::string whyNoUser_;
};

#define SKIP_WITHOUT_ORDINARY_USER()                                                           \
    do {                                                                                       \
        if (!Sandbox::Get().WhyNoUser().empty()) GTEST_SKIP() << Sandbox::Get().WhyNoUser(); \
    } while (0)

bool IsCharDevice(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

bool IsLink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Fault 1: the target was replaced by a plain file, and a device that
// refused the bytes still gave exit 0.
TEST(ToolOutput, DevicesFifosAndLinksToThemAreWrittenNotReplaced) {
    const Sandbox& box = Sandbox::Get();
    const std::string dir = box.Fresh("devices");

    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0666), 0);
    fs::create_symlink("fifo", dir + "/fifo-link");
    for (const char* name : {"fifo", "fifo-link"}) {
        SCOPED_TRACE(name);
        std::string received;
        std::thread reader([&] { ReadFileBytes(dir + "/fifo", received); });
        const ToolRun run = RunTool(box.Self(), "raster logo.bmp -o " + Quote(dir + "/" + name));
        // Had the tool never opened the FIFO, this ends the reader's wait.
        const int unblock = ::open((dir + "/fifo").c_str(), O_WRONLY | O_NONBLOCK);
        if (unblock >= 0) ::close(unblock);
        reader.join();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(received == Expected()) << received.size() << " bytes came through";
        struct stat st;
        ASSERT_EQ(::stat((dir + "/fifo").c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
    EXPECT_TRUE(IsLink(dir + "/fifo-link"));

    // Device nodes of our own where this user may make them (root), and
    // links to the system's: one that takes every byte, one that takes none.
    std::vector<std::string> nulls{dir + "/null-link"}, fulls{dir + "/full-link"};
    fs::create_symlink("/dev/null", nulls[0]);
    fs::create_symlink("/dev/full", fulls[0]);
    if (::mknod((dir + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) nulls.push_back(dir + "/null");
    if (::mknod((dir + "/full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) fulls.push_back(dir + "/full");
    for (const std::string& target : nulls) {
        const ToolRun run = RunTool(box.Self(), "raster logo.bmp -o " + Quote(target));
        EXPECT_EQ(run.status, 0) << target << ": " << run.err;
        EXPECT_TRUE(IsCharDevice(target)) << target;
    }
    for (const std::string& target : fulls) {
        const ToolRun run = RunTool(box.Self(), "raster logo.bmp -o " + Quote(target));
        EXPECT_EQ(run.status, 5) << target << ": " << run.err;
        EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
        EXPECT_TRUE(IsCharDevice(target)) << target;
    }
    EXPECT_TRUE(IsLink(nulls[0]) && IsLink(fulls[0]));
}

// Fault 2: an ordinary user could not write to /dev/full or /dev/stdout at
// all ("Permission denied": no temporary can be made in /dev).
TEST(ToolOutput, AnOrdinaryUserWritesDevicesAndItsOwnStandardOutput) {
    SKIP_WITHOUT_ORDINARY_USER();
    const Runner user = Sandbox::Get().User();
    const ToolRun full = RunTool(user, "raster logo.bmp -o /dev/full");
    EXPECT_EQ(full.status, 5) << full.err;
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
    const ToolRun null = RunTool(user, "raster logo.bmp -o /dev/null");
    EXPECT_EQ(null.status, 0) << null.err;
    const ToolRun out = RunTool(user, "raster logo.bmp -o /dev/stdout");
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_TRUE(out.out == Expected()) << out.out.size() << " bytes on standard output";
}

// Fault 3: a file the user may write, in a folder the user may not, was
// refused.
TEST(ToolOutput, WritableFileInAFolderThatIsNotIsWrittenInPlace) {
    SKIP_WITHOUT_ORDINARY_USER();
    const Sandbox& box = Sandbox::Get();
    const std::string dir = box.Fresh("locked");
    const std::string file = dir + "/bands.bin";
    // Longer than the bands: a rewrite must not keep the old tail.
    const std::string old = "old bands" + std::string(Expected().size() + 100, '.');
    WriteFile(file, old);
    ::chmod(file.c_str(), 0666);
    ::chmod(dir.c_str(), 0555);

    // Written only once every output is ready: a preview that cannot be
    // written leaves the file as it was.
    if (std::string(TOLVARIC_TOOL_HAS_PNG) == "1") {
        const ToolRun failed = RunTool(box.User(), "raster logo.bmp -o " + Quote(file) + " --preview no-such-dir/p.png");
        EXPECT_EQ(failed.status, 5) << failed.err;
        EXPECT_TRUE(Contents(file) == old);
    }
    const ToolRun run = RunTool(box.User(), "raster logo.bmp -o " + Quote(file));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Contents(file).size(), Expected().size());
    EXPECT_TRUE(Contents(file) == Expected());
    // A new file there cannot be made.
    const ToolRun fresh = RunTool(box.User(), "raster logo.bmp -o " + Quote(dir + "/new.bin"));
    EXPECT_EQ(fresh.status, 5) << fresh.err;
    EXPECT_NE(fresh.err.find("Permission denied"), std::string::npos) << fresh.err;
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(Others(dir, {"bands.bin"}), std::vector<std::string>{});
}

// Fault 4: with --preview naming a folder the run failed, yet the -o file
// had already been replaced.
TEST(ToolOutput, FailedRunLeavesEveryOutputAsItWas) {
    const Sandbox& box = Sandbox::Get();
    const std::string dir = box.Fresh("whole");
    const std::string out = dir + "/bands.bin", png = dir + "/bands.png";
    fs::create_directory(dir + "/folder");
    fs::create_directory(dir + "/folder.png");
    WriteFile(out, "old bands");
    WriteFile(png, "old picture");
    const bool havePng = std::string(TOLVARIC_TOOL_HAS_PNG) == "1";
    struct Case {
        const char* label;
        std::string args;
        int status;  // with PNG support; 6 without
    };
    const Case cases[] = {
        // The template fails only once the bands exist, after the image loaded.
        {"late template", "-o " + Quote(out) + " --band-prefix '{length:8}' --preview " + Quote(png), 2},
        {"preview into a missing folder", "-o " + Quote(out) + " --preview " + Quote(dir + "/no-such-dir/p.png"), 5},
        {"preview naming a folder", "-o " + Quote(out) + " --preview " + Quote(dir + "/folder.png"), 5},
        {"bands naming a folder", "-o " + Quote(dir + "/folder") + " --preview " + Quote(png), 5},
        {"bands into a missing folder", "--preview " + Quote(png) + " -o " + Quote(dir + "/no-such-dir/b"), 5},
        // A device that fails as it is written: the files are put in place
        // only after every stream has gone.
        {"bands into a full device", "-o /dev/full --preview " + Quote(png), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ToolRun run = RunTool(box.Self(), "raster logo.bmp " + c.args);
        EXPECT_EQ(run.status, havePng ? c.status : 6) << run.err;
        EXPECT_EQ(Contents(out), "old bands");
        EXPECT_EQ(Contents(png), "old picture");
        EXPECT_EQ(Others(dir, {"bands.bin", "bands.png", "folder", "folder.png"}), std::vector<std::string>{});
    }

    // A run that succeeds replaces them.
    const ToolRun ok = RunTool(box.Self(), "raster logo.bmp -o " + Quote(out) + (havePng ? " --preview " + Quote(png) : ""));
    ASSERT_EQ(ok.status, 0) << ok.err;
    EXPECT_TRUE(Contents(out) == Expected());
    if (havePng) {
        EXPECT_EQ(Contents(png).compare(1, 3, "PNG"), 0);
    }
    EXPECT_EQ(Others(dir, {"bands.bin", "bands.png", "folder", "folder.png"}), std::vector<std::string>{});
}

mode_t ModeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Fault 5: a file of mode 600 came back 644, readable by all.
TEST(ToolOutput, ReplacedFileKeepsItsModeOwnerAndGroup) {
    const Sandbox& box = Sandbox::Get();
    const std::string dir = box.Fresh("modes");
    for (mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0660}}) {
        const std::string file = dir + "/bands-" + std::to_string(mode);
        WriteFile(file, "old bands");
        ::chmod(file.c_str(), mode);
        const ToolRun run = RunTool(box.Self(), "raster logo.bmp -o " + Quote(file));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Contents(file) == Expected());
        EXPECT_EQ(ModeOf(file), mode) << std::oct << mode;
    }

    // Through a link, the file is replaced and the link stays.
    const std::string target = dir + "/target";
    WriteFile(target, "old bands");
    ::chmod(target.c_str(), 0600);
    fs::create_symlink("target", dir + "/link");
    const ToolRun linked = RunTool(box.Self(), "raster logo.bmp -o " + Quote(dir + "/link"));
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_TRUE(IsLink(dir + "/link"));
    EXPECT_TRUE(Contents(target) == Expected());
    EXPECT_EQ(ModeOf(target), 0600u);

    // A new file gets the mode the umask leaves.
    const ToolRun fresh = RunTool({box.Self().folder, box.Self().tool, "umask 027 && " + box.Self().prefix},
                              "raster logo.bmp -o " + Quote(dir + "/new"));
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_EQ(ModeOf(dir + "/new"), 0640u);

    // Root may keep another user's file theirs.
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        const group* nogroup = ::getgrnam("nogroup");
        if (!nobody || !nogroup) GTEST_SKIP() << "no user nobody or group nogroup to own a file";
        const std::string file = dir + "/theirs";
        WriteFile(file, "old bands");
        ASSERT_EQ(::chown(file.c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
        ::chmod(file.c_str(), 0640);
        const ToolRun run = RunTool(box.Self(), "raster logo.bmp -o " + Quote(file));
        EXPECT_EQ(run.status, 0) << run.err;
        struct stat st;
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, nobody->pw_uid);
        EXPECT_EQ(st.st_gid, nogroup->gr_gid);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_TRUE(Contents(file) == Expected());
    }
}

// Fault 6: a valid name of 254 bytes failed, since the temporary beside it
// added 18 to it.
TEST(ToolOutput, NamesOfTheLongestValidLengthAreWritten) {
    const Sandbox& box = Sandbox::Get();
    const std::string dir = box.Fresh("long");
    const long longest = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 20);
    const std::string name(static_cast<size_t>(longest), 'b');
    for (int round = 0; round < 2; ++round) {  // new, then replaced
        const ToolRun run = RunTool(box.Self(), "raster logo.bmp -o " + Quote(dir + "/" + name));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Contents(dir + "/" + name) == Expected());
    }
    EXPECT_EQ(Others(dir, {name}), std::vector<std::string>{});
}

// Running out of memory while scaling is the image's size refused, told as
// such, not a fault of the tool. A limit on the address space cannot be
// set under AddressSanitizer, which reserves terabytes for itself.
#if defined(__SANITIZE_ADDRESS__)
#define TOLVARIC_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVARIC_UNDER_ASAN 1
#endif
#endif

TEST(ToolOutput, OutOfMemoryWhileScalingIsARefusal) {
#ifdef TOLVARIC_UNDER_ASAN
    GTEST_SKIP() << "no address-space limit under AddressSanitizer";
#endif
    const Runner self = Sandbox::Get().Self();
    // 16000 x 16000 at 8 bits is 256 MB, within the tool's own cap.
    const ToolRun run =
        RunTool({self.folder, self.tool, "ulimit -v 150000 && " + self.prefix}, "raster logo8.bmp --stretch 16000x16000 --hex");
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_NE(run.err.find("cannot be scaled to 16000x16000: not enough memory"), std::string::npos) << run.err;
}

// The sizes worked out before converting are the sizes written: a cap of
// exactly that many bytes lets the run through, one byte less refuses it
// before anything is made.
TEST(ToolOutput, CapOnTheOutputsHoldsToTheSizesWritten) {
    const Sandbox& box = Sandbox::Get();
    const std::string dir = box.Fresh("capped");
    const std::string out = dir + "/bands", png = dir + "/bands.png";
    const bool havePng = std::string(TOLVARIC_TOOL_HAS_PNG) == "1";
    struct Case {
        const char* args;
        unsigned long long size;  // of the bands written, and the preview's dots
        bool preview;
    };
    const Case cases[] = {
        {"raster logo.bmp", 10800, false},                                    // 150 rows of 72 bytes
        {"raster logo.bmp --hex", 2 * 10800 + 7, false},                      // 7 bands, a line each
        {"raster logo.bmp --band-prefix '1F {length:16}' --band-suffix 0A", 10800 + 7 * 4, false},
        {"column logo.bmp --bytes-per-column 1 --full-last-band", 576 * 19, false},  // 19 bands of 8 rows
        {"raster logo.bmp --preview " /* png */, 10800 + 8 * 10800, true},
    };
    for (const Case& c : cases) {
        if (c.preview && !havePng) continue;
        SCOPED_TRACE(c.args);
        const std::string args = std::string(c.args) + (c.preview ? Quote(png) : "") + " -o " + Quote(out);
        WriteFile(out, "old bands");
        const ToolRun over = RunTool(box.Self(), args + " --max-output " + std::to_string(c.size - 1));
        EXPECT_EQ(over.status, 4) << over.err;
        EXPECT_NE(over.err.find("would hold " + std::to_string(c.size) + " bytes"), std::string::npos) << over.err;
        EXPECT_NE(over.err.find("more than --max-output " + std::to_string(c.size - 1)), std::string::npos);
        EXPECT_EQ(Contents(out), "old bands");
        const ToolRun within = RunTool(box.Self(), args + " --max-output " + std::to_string(c.size));
        EXPECT_EQ(within.status, 0) << within.err;
        if (!c.preview) {
            EXPECT_EQ(Contents(out).size(), c.size);
        }
    }
}

// A picture of a megabyte that claims all the library allows of it: 83 MB
// of bands, 166 MB in hex and 665 million dots of preview, past the
// default cap of 256 MiB.
TEST(ToolOutput, DefaultCapRefusesHugeOutputsOfASmallFile) {
    const Sandbox& box = Sandbox::Get();
    const std::string dir = box.Fresh("default-cap");
    std::string image = testing_support::BmpBuilder(65535, 1, 1)
                            .Palette({testing_support::kBlack, testing_support::kWhite})
                            .Bits(std::string(1000000 - 62, '\x5a'))
                            .Build();
    for (int i = 0; i < 4; ++i) image[22 + i] = static_cast<char>(10144 >> (8 * i));
    WriteFile(dir + "/claim.bmp", image);
    const ToolRun run =
        RunTool(box.Self(), "raster " + Quote(dir + "/claim.bmp") + " --hex --preview " + Quote(dir + "/p.png"));
    const int refused = std::string(TOLVARIC_TOOL_HAS_PNG) == "1" ? 4 : 6;
    EXPECT_EQ(run.status, refused) << run.err;
    if (refused == 4) {
        EXPECT_NE(run.err.find("more than --max-output 268435456"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(Others(dir, {"claim.bmp"}), std::vector<std::string>{});
}

// The kept inputs that once made gigabytes are refused by the tool before
// it converts, with the library's reason, whatever the cap.
TEST(ToolOutput, PicturesFarBeyondTheirDataAreRefusedBeforeConverting) {
    const Sandbox& box = Sandbox::Get();
    const std::string dir = box.Fresh("oversized");
    for (const char* name : {"oversized-1bit-8x2147483647", "oversized-1bit-60000x60000",
                             "oversized-core-1bit-65535x65535", "oversized-4bit-65535x65535",
                             "oversized-8bit-0x2147483647"}) {
        SCOPED_TRACE(name);
        std::string bytes;
        ASSERT_TRUE(ReadFileBytes(kData + "/regressions/bitmap/" + name, bytes));
        bytes.resize(bytes.size() - 8);  // the fuzz target's argument bytes
        const std::string image = dir + "/" + name + ".bmp";
        WriteFile(image, bytes);
        for (const char* kind : {"raster", "column"}) {
            const ToolRun run = RunTool(box.Self(), std::string(kind) + " " + Quote(image) + " -o " +
                                                        Quote(dir + "/bands") + " --max-output 4G");
            EXPECT_EQ(run.status, 4) << run.err;
            EXPECT_NE(run.err.find("bytes of bit data allow"), std::string::npos) << run.err;
        }
    }
    EXPECT_FALSE(fs::exists(dir + "/bands"));
}

}  // namespace
