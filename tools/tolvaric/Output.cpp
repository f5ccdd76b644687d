#include "Output.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "Failure.h"

namespace tool {
namespace {

std::string TemporaryName(const std::string& path) {
    static std::mt19937_64 random(std::random_device{}() ^
                                  static_cast<unsigned long long>(
                                      std::chrono::steady_clock::now().time_since_epoch().count()));
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%012llx.part", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    return path + suffix;
}

std::string LastError() { return std::strerror(errno); }

bool WriteFileBytes(const std::string& path, const std::string& bytes, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = LastError();
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (!written) error = LastError();
    if (std::fclose(file) != 0 && written) {
        error = LastError();
        return false;
    }
    return written;
}

void WriteStdout(const std::string& bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
        Fail(kExitOutput, "standard output: cannot write: " + LastError());
}

}  // namespace

void WriteOutputs(const std::vector<PendingFile>& files) {
    std::vector<std::pair<std::string, std::string>> staged;  // temporary, final
    auto discard = [&staged] {
        for (const auto& s : staged) std::remove(s.first.c_str());
    };
    for (const PendingFile& f : files) {
        if (f.path == "-") continue;
        const std::string temporary = TemporaryName(f.path);
        std::string error;
        staged.emplace_back(temporary, f.path);
        if (!WriteFileBytes(temporary, f.bytes, error)) {
            discard();
            Fail(kExitOutput, f.path + ": cannot write: " + error);
        }
    }
    for (size_t i = 0; i < staged.size(); ++i) {
        std::error_code ec;
        // Replaces an existing file on every platform, unlike std::rename.
        std::filesystem::rename(staged[i].first, staged[i].second, ec);
        if (ec) {
            for (size_t j = i; j < staged.size(); ++j) std::remove(staged[j].first.c_str());
            Fail(kExitOutput, staged[i].second + ": cannot write: " + ec.message());
        }
    }
    for (const PendingFile& f : files)
        if (f.path == "-") WriteStdout(f.bytes);
}

std::string ReadStdin() {
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) bytes.append(buffer, n);
    if (std::ferror(stdin)) Fail(kExitNoFile, "standard input: cannot read: " + LastError());
    return bytes;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bytes.clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

}  // namespace tool
