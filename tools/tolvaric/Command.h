// A subcommand of the tool, as one value: its name, a one-line summary, its
// usage, its options, and what it runs. The options serve both its help and
// its reading of the command line, so the two cannot drift apart. Each
// command defines its value in commands/<Name>.cpp and is listed once in
// CommandList.h.
#ifndef TOLVARIC_TOOL_COMMAND_H
#define TOLVARIC_TOOL_COMMAND_H

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Args.h"
#include "Failure.h"

namespace tool {

// An option of a command whose arguments are read into a `Settings`.
template <class Settings>
struct Option {
    std::string names;                // as shown: "--rows", or "-o, --output"
    std::string value;                // the value's name ("N"); empty for a flag
    std::string help;                 // one line, or several separated by '\n'
    // Stores the option; `value` is empty for a flag. A usage failure for a bad value.
    std::function<void(Settings&, const Args&, const std::string& value)> apply;
    const char* alias = nullptr;       // a further spelling, not shown
};

// What the help of a command shows of one option.
struct OptionHelp {
    std::string names;
    std::string help;
};

struct Command {
    std::string name;
    std::string summary;               // for the command list
    std::string usage;                 // the line after "usage: "
    std::string about;                 // what it does, before the options
    std::vector<OptionHelp> options;
    std::string notes;                 // after the options
    std::vector<int> statuses;         // the exit statuses it ends with
    std::function<int(Args&)> run;     // reads the arguments and does the work
};

// The whole help of a command, as --help prints it.
std::string HelpText(const Command& command);

// The current argument is the option spelt `names` ("-o, --output") or its
// `alias`; a value given to an option that takes none is a usage failure.
bool OptionMatches(Args& args, const std::string& names, const char* alias, bool takesValue);

// What a command declares, over the type its arguments are read into;
// MakeCommand turns it into a Command that reads its arguments in order
// (--help and -h included) and then runs.
template <class Settings>
struct CommandPlan {
    std::string name;
    std::string summary;
    std::string usage;
    std::string about;
    std::vector<Option<Settings>> options;
    // Takes a positional argument (args.Current()); null when the command takes none.
    std::function<void(Settings&, const Args&)> positional;
    std::string notes;
    std::vector<int> statuses;
    std::function<int(Settings&, Args&)> run;
};

template <class Settings>
Command MakeCommand(CommandPlan<Settings> plan) {
    Command command;
    command.name = plan.name;
    command.summary = plan.summary;
    command.usage = plan.usage;
    command.about = plan.about;
    for (const Option<Settings>& o : plan.options)
        command.options.push_back({o.value.empty() ? o.names : o.names + " " + o.value, o.help});
    command.notes = plan.notes;
    command.statuses = plan.statuses;
    const std::string help = HelpText(command);
    command.run = [plan = std::move(plan), help](Args& args) {
        Settings settings;
        while (args.Next()) {
            if (args.IsFlag("--help") || args.IsFlag("-h")) {
                std::fputs(help.c_str(), stdout);
                return static_cast<int>(kExitOk);
            }
            if (args.IsPositional()) {
                if (!plan.positional) args.Unknown();
                plan.positional(settings, args);
                continue;
            }
            const Option<Settings>* found = nullptr;
            for (const Option<Settings>& o : plan.options)
                if (OptionMatches(args, o.names, o.alias, !o.value.empty())) found = &o;
            if (!found) args.Unknown();
            found->apply(settings, args, found->value.empty() ? std::string() : args.Value());
        }
        return plan.run(settings, args);
    };
    return command;
}

}  // namespace tool

#endif
