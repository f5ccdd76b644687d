// How the tool reports a failure: one line on standard error and an exit
// status that tells the kind of failure apart.
#ifndef TOLVARIC_TOOL_FAILURE_H
#define TOLVARIC_TOOL_FAILURE_H

#include <string>

namespace tool {

enum ExitStatus {
    kExitOk = 0,
    kExitInternal = 1,     // out of memory, or a fault of the tool itself
    kExitUsage = 2,        // bad command line
    kExitNoFile = 3,       // an input file is missing or cannot be opened
    kExitRefused = 4,      // the data was refused (bitmap, encoded text)
    kExitOutput = 5,       // an output cannot be written
    kExitUnavailable = 6,  // asked for something this build cannot do
};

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
