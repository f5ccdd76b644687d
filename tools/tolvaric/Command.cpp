/*
 * Lays out the help of a command and matches the current argument against an option's spellings.
 * MakeCommand calls HelpText once, when the command is built, and OptionMatches for its options as
 * each one is read from the command line.
 */
#include "Command.h"

namespace tool {

std::string HelpText(const Command& command) {
    std::string text = "usage: " + command.usage + "\n";
    if (!command.about.empty()) text += "\n" + command.about;
    if (!command.options.empty()) {
        text += "\n";
        // Names in a column of 22, the help beside them; further lines of a
        // help start under its first.
        constexpr size_t kColumn = 22;
        for (const OptionHelp& o : command.options) {
            std::string line = "  " + o.names;
            // "-o, --output OUT" has 16 characters and gets 6 spaces; names of 22 or more get two,
            // so the help never touches them.
            line += o.names.size() < kColumn ? std::string(kColumn - o.names.size(), ' ') : std::string("  ");
            size_t start = 0;
            for (;;) {
                const size_t end = o.help.find('\n', start);
                line += o.help.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
                if (end == std::string::npos) break;
                start = end + 1;
                // The 24 spaces are the two before the names and the column itself.
                line += std::string(kColumn + 2, ' ');
            }
            text += line;
        }
    }
    if (!command.notes.empty()) text += "\n" + command.notes;
    return text + "\n" + ExitStatusHelp(command.statuses);
}

bool OptionMatches(Args& args, const std::string& names, const char* alias, bool takesValue) {
    std::vector<std::string> spellings;
    if (alias) spellings.push_back(alias);
    // Cuts the names at each ", ", so "-o, --output" gives "-o" and "--output"; the last name ends
    // the loop.
    for (size_t start = 0;;) {
        const size_t comma = names.find(", ", start);
        spellings.push_back(names.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 2;
    }
    for (const std::string& name : spellings)
        if (takesValue ? args.Is(name.c_str()) : args.IsFlag(name.c_str())) return true;
    return false;
}

}  // namespace tool
