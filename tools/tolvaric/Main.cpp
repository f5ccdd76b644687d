// tolvaric: checks BMP images and turns them into printer bands, and runs
// the printer-service helpers from the command line.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "Args.h"
#include "Commands.h"
#include "Console.h"
#include "Failure.h"

namespace {

struct Command {
    const char* name;
    int (*run)(tool::Args&);
    const char* summary;
};

const Command kCommands[] = {
    {"info", tool::RunInfo, "load a BMP and print its header fields"},
    {"raster", tool::RunRaster, "convert a BMP into raster bands (rows of dots)"},
    {"column", tool::RunColumn, "convert a BMP into column bands (columns of dots)"},
    {"encode", tool::RunEncode, "bytes on standard input to BinaryConversion text"},
    {"decode", tool::RunDecode, "BinaryConversion text on standard input to bytes"},
    {"dots-to-map", tool::RunDotsToMap, "a length in dots to map-mode units"},
    {"map-to-dots", tool::RunMapToDots, "a length in map-mode units to dots"},
    {"list", tool::RunList, "split a comma-separated list of numbers"},
};

void ShowHelp() {
    FILE* to = stdout;
    std::fputs("usage: tolvaric COMMAND [ARGS...]\n\ncommands:\n", to);
    for (const Command& c : kCommands) std::fprintf(to, "  %-12s %s\n", c.name, c.summary);
    std::fputs("\n'tolvaric COMMAND --help' tells more about each.\n"
               "\nExit status: 0 done, 2 usage error, 3 input file missing, 4 data refused,\n"
               "5 output not written, 6 not available in this build.\n",
               to);
}

}  // namespace

int main(int argc, char** argv) {
    tool::UseBinaryStdio();
    if (argc < 2) {
        std::string names;
        for (const Command& c : kCommands) names += std::string(names.empty() ? "" : ", ") + c.name;
        std::fprintf(stderr, "usage: tolvaric COMMAND [ARGS...], COMMAND one of %s (see 'tolvaric --help')\n",
                     names.c_str());
        return tool::kExitUsage;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        ShowHelp();
        return tool::kExitOk;
    }
    const Command* command = nullptr;
    for (const Command& c : kCommands)
        if (name == c.name) command = &c;
    if (!command) {
        std::fprintf(stderr, "tolvaric: unknown command '%s' (see 'tolvaric --help')\n", name.c_str());
        return tool::kExitUsage;
    }
    tool::Args args(name, std::vector<std::string>(argv + 2, argv + argc));
    try {
        return command->run(args);
    } catch (const tool::Failure& failure) {
        if (!failure.message.empty()) std::fprintf(stderr, "tolvaric %s: %s\n", name.c_str(), failure.message.c_str());
        return failure.status;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tolvaric %s: out of memory\n", name.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tolvaric %s: %s\n", name.c_str(), e.what());
    }
    return tool::kExitInternal;
}
