/*
 * Puts the tool's outputs in place and reads whole inputs into memory. WriteOutputs first stages
 * an OutputTarget for each named path, then writes standard output and commits the targets in a
 * fixed order. Errors leave as a Failure thrown by Fail, and the unwinding destroys the targets,
 * which clears away their temporaries. ReadInputUpTo instead returns an outcome, so its caller
 * words the error.
 */
#include "Output.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "Failure.h"
#include "OutputTarget.h"

namespace tool {
namespace {

std::string LastError() { return std::strerror(errno); }

void WriteStdout(const std::string& bytes) {
    // The flush is part of the test, as fwrite may leave bytes in the buffer and a full disk would
    // then show only later.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
        Fail(kExitOutput, "standard output: cannot write: " + LastError());
}

}  // namespace

std::string TemporaryName() {
    static std::mt19937_64 random(std::random_device{}() ^
                                  static_cast<unsigned long long>(
                                      std::chrono::steady_clock::now().time_since_epoch().count()));
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = ".tolvaric-";
    unsigned long long bits = random();
    // Takes eight base-36 digits, lowest first: bits of 37 would give "11000000". The whole name
    // has 18 characters.
    for (int i = 0; i < 8; ++i, bits /= 36) name += digits[bits % 36];
    return name;
}

void WriteOutputs(const std::vector<PendingFile>& files) {
    // Every output is made ready before any target is touched; a failure
    // here leaves every target as it was (the destructors remove the
    // temporaries).
    std::vector<std::unique_ptr<OutputTarget>> targets;
    // Runs parallel to targets: named[i] is the file of targets[i], as "-" is skipped for both.
    std::vector<const PendingFile*> named;
    for (const PendingFile& f : files) {
        if (f.path == "-") continue;
        auto target = std::make_unique<OutputTarget>();
        std::string error;
        if (!target->Stage(f.path, f.bytes, error)) Fail(kExitOutput, f.path + ": cannot write: " + error);
        targets.push_back(std::move(target));
        named.push_back(&f);
    }
    // Then what cannot be taken back, first: standard output and other
    // streams, then files rewritten in place, and last the renames, which
    // hardly ever fail.
    for (const PendingFile& f : files)
        if (f.path == "-") WriteStdout(f.bytes);
    // A Commit that fails here ends the run with the earlier outputs already in place.
    for (OutputTarget::Way way : {OutputTarget::Way::kStream, OutputTarget::Way::kInPlace, OutputTarget::Way::kReplace}) {
        for (size_t i = 0; i < targets.size(); ++i) {
            if (targets[i]->GetWay() != way) continue;
            std::string error;
            if (!targets[i]->Commit(error)) Fail(kExitOutput, named[i]->path + ": cannot write: " + error);
        }
    }
}

std::string ReadStdin() {
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) bytes.append(buffer, n);
    // fread returns 0 at the end and on an error alike; only ferror tells them apart.
    if (std::ferror(stdin)) Fail(kExitNoFile, "standard input: cannot read: " + LastError());
    return bytes;
}

InputRead ReadInputUpTo(const std::string& path, unsigned long long limit, std::string& bytes) {
    const bool standard = path == "-";
    FILE* file = standard ? stdin : std::fopen(path.c_str(), "rb");
    if (!file) return InputRead::kCannotRead;
    bytes.clear();
    char buffer[65536];
    size_t n;
    InputRead outcome = InputRead::kRead;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // Subtracting cannot wrap, since the bytes held never exceed the limit. With a limit of
        // 100000 and 65536 held, a block of 34465 is refused.
        if (n > limit - bytes.size()) {
            outcome = InputRead::kTooLarge;
            break;
        }
        bytes.append(buffer, n);
    }
    if (outcome == InputRead::kRead && std::ferror(file)) outcome = InputRead::kCannotRead;
    if (!standard) std::fclose(file);
    // An input over the limit leaves nothing in `bytes`, while a read error leaves what came
    // before it.
    if (outcome == InputRead::kTooLarge) bytes.clear();
    return outcome;
}

}  // namespace tool
