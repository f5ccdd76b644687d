// How the tool reports a failure: one line on standard error and an exit
// status that tells the kind of failure apart.
#ifndef TOLVARIC_TOOL_FAILURE_H
#define TOLVARIC_TOOL_FAILURE_H

#include <string>
#include <vector>

namespace tool {

// The words for each status are in one table, in Failure.cpp.
enum ExitStatus {
    kExitOk = 0,
    kExitInternal = 1,     // out of memory, or a fault of the tool itself
    kExitUsage = 2,        // bad command line
    kExitNoFile = 3,       // an input is missing or cannot be read
    kExitRefused = 4,      // the input was refused (a bitmap, encoded text)
    kExitOutput = 5,       // an output cannot be written
    kExitUnavailable = 6,  // asked for something this build cannot do
};

// "Exit status: 0 done, 2 usage error, ..." for these statuses (every one
// when empty), wrapped to the width of a terminal.
std::string ExitStatusHelp(const std::vector<int>& statuses);

struct Failure {
    int status;
    std::string message;
};

[[noreturn]] inline void Fail(int status, std::string message) { throw Failure{status, std::move(message)}; }

// "OPOS_E_EXTENDED 114" (the bare number for a code the library never reports).
std::string ResultName(long result);
// "(OPOS_E_EXTENDED 114, extended 207 OPOS_EPTR_BADFORMAT: <meaning>)".
std::string DescribeOutcome(long result, long extended);

}  // namespace tool

#endif
