// Runs the tolvaric program through the shell for the tool tests, with its
// status and what it wrote to standard output and standard error.
#ifndef TOLVARIC_TESTS_TOOLRUNNER_H
#define TOLVARIC_TESTS_TOOLRUNNER_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/TestPaths.h"

namespace tool_test {

inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct ToolRun {
    int status = -1;
    std::string out, err;
};

// How the shell starts the tool: from which folder, which program, and what
// comes before it on the command line (a user to run as, a limit).
struct Runner {
    std::string folder;
    std::string tool;
    std::string prefix;
};

// Runs the tool with `args` (already quoted where needed).
inline ToolRun RunTool(const Runner& runner, const std::string& args, const std::string& input = "") {
    using testing_support::ReadFileBytes;
    static int counter = 0;
    const std::string base = std::string(TOLVARIC_TEST_TMPDIR) + "/run" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter++);
    std::string command = "cd " + Quote(runner.folder) + " && " + runner.prefix + Quote(runner.tool) + " " + args +
                          " >" + Quote(base + ".out") + " 2>" + Quote(base + ".err");
    if (!input.empty()) {
        testing_support::WriteFile(base + ".in", input);
        command += " <" + Quote(base + ".in");
    } else {
        command += " </dev/null";
    }
    ToolRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    ReadFileBytes(base + ".out", run.out);
    ReadFileBytes(base + ".err", run.err);
    for (const char* ext : {".out", ".err", ".in"}) std::remove((base + ext).c_str());
    return run;
}

}  // namespace tool_test

#endif
