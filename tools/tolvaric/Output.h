// Writing the tool's outputs so that a failed run changes nothing and no
// reader ever sees half a file: every output is made ready first (a file in
// a temporary beside it) and put in place only when all of them are.
// Devices and FIFOs are written as they are, never replaced; a replaced file
// keeps its mode, owner and group.
#ifndef TOLVARIC_TOOL_OUTPUT_H
#define TOLVARIC_TOOL_OUTPUT_H

#include <string>
#include <vector>

namespace tool {

struct PendingFile {
    std::string path;  // "-" is standard output
    std::string bytes;
};

// Writes every output; reports a failure with kExitOutput, and one found
// before any output was put in place leaves every file as it was.
void WriteOutputs(const std::vector<PendingFile>& files);

std::string ReadStdin();
// Reads a file, or standard input for "-", but never more than `limit`
// bytes: an endless input (a device, a pipe) is refused, not held.
enum class InputRead { kRead, kCannotRead, kTooLarge };
InputRead ReadInputUpTo(const std::string& path, unsigned long long limit, std::string& bytes);

}  // namespace tool

#endif
