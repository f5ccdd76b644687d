// Writing the tool's outputs so that no reader ever sees half a file: every
// file is written to a temporary beside it and renamed into place only when
// all of them are complete.
#ifndef TOLVARIC_TOOL_OUTPUT_H
#define TOLVARIC_TOOL_OUTPUT_H

#include <string>
#include <vector>

namespace tool {

struct PendingFile {
    std::string path;  // "-" is standard output
    std::string bytes;
};

// Writes every file, or (on a failure) none of the named ones; reports a
// failure with kExitOutput.
void WriteOutputs(const std::vector<PendingFile>& files);

std::string ReadStdin();
// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace tool

#endif
