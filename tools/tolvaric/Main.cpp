// tolvaric: checks BMP images and turns them into printer bands, and runs
// the printer-service helpers from the command line.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "Args.h"
#include "Command.h"
#include "Console.h"
#include "Failure.h"

namespace tool {
// CommandList.h is read twice under two meanings of this macro: here it declares the function of
// each listed command, and in Commands() it calls that function and keeps the address of the
// Command it returns. A command added to the list is thus declared, offered in the help and found
// by name, with no edit here.
#define TOLVARIC_COMMAND(Name) const Command& Name##Command();
#include "CommandList.h"
#undef TOLVARIC_COMMAND
}  // namespace tool

namespace {

std::vector<const tool::Command*> Commands() {
    return {
#define TOLVARIC_COMMAND(Name) &tool::Name##Command(),
#include "CommandList.h"
#undef TOLVARIC_COMMAND
    };
}

void ShowHelp(const std::vector<const tool::Command*>& commands) {
    std::string text = "usage: tolvaric COMMAND [ARGS...]\n\ncommands:\n";
    for (const tool::Command* c : commands) {
        std::string name = "  " + c->name;
        // Pads to 15 columns, of which the indent takes two. A longer string would be cut, so a
        // command name has 13 characters at most, and 12 to keep a space before its summary.
        name.resize(15, ' ');
        text += name + c->summary + "\n";
    }
    text += "\n'tolvaric COMMAND --help' tells more about each; 'tolvaric --version' the version.\n\n" +
            tool::ExitStatusHelp({});
    std::fputs(text.c_str(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
    tool::UseBinaryStdio();
    const std::vector<const tool::Command*> commands = Commands();
    if (argc < 2) {
        std::string names;
        for (const tool::Command* c : commands) names += (names.empty() ? "" : ", ") + c->name;
        std::fprintf(stderr, "usage: tolvaric COMMAND [ARGS...], COMMAND one of %s (see 'tolvaric --help')\n",
                     names.c_str());
        return tool::kExitUsage;
    }
    const std::string name = argv[1];
    if (name == "--version" || name == "version") {
        std::printf("tolvaric %s\n", TOLVARIC_VERSION);
        return tool::kExitOk;
    }
    if (name == "--help" || name == "-h" || name == "help") {
        ShowHelp(commands);
        return tool::kExitOk;
    }
    const tool::Command* command = nullptr;
    for (const tool::Command* c : commands)
        if (name == c->name) command = c;
    if (!command) {
        std::fprintf(stderr, "tolvaric: unknown command '%s' (see 'tolvaric --help')\n", name.c_str());
        return tool::kExitUsage;
    }
    // The argc test above makes argv + 2 a valid start; with argc 2 the list is empty.
    tool::Args args(name, std::vector<std::string>(argv + 2, argv + argc));
    try {
        return command->run(args);
    } catch (const tool::Failure& failure) {
        // A Failure without words still sets the exit status but prints nothing.
        if (!failure.message.empty()) std::fprintf(stderr, "tolvaric %s: %s\n", name.c_str(), failure.message.c_str());
        return failure.status;
    } catch (const std::bad_alloc&) {
        // This handler must stand before the next one, since bad_alloc is a std::exception. Both
        // fall through to the last return.
        std::fprintf(stderr, "tolvaric %s: out of memory\n", name.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tolvaric %s: %s\n", name.c_str(), e.what());
    }
    return tool::kExitInternal;
}
