// A small reader of one subcommand's arguments: options as "--name VALUE" or
// "--name=VALUE", positional arguments, and "--" to end the options.
#ifndef TOLVARIC_TOOL_ARGS_H
#define TOLVARIC_TOOL_ARGS_H

#include <string>
#include <vector>

namespace tool {

class Args {
public:
    Args(std::string command, std::vector<std::string> args);

    // Moves to the next argument; false when there is none left.
    bool Next();
    bool IsPositional() const { return positional_; }
    const std::string& Current() const { return current_; }
    // The current argument is the option `name` (with or without "=VALUE").
    bool Is(const char* name) const;
    bool IsFlag(const char* name);  // an option that takes no value
    std::string Value();            // the value of the current option

    [[noreturn]] void Unknown() const;
    [[noreturn]] void Usage(const std::string& what) const;

    const std::string& Command() const { return command_; }

private:
    std::string command_;
    std::vector<std::string> args_;
    size_t next_ = 0;
    std::string current_;
    std::string inlineValue_;
    bool hasInline_ = false;
    bool positional_ = false;
    bool optionsEnded_ = false;
};

// Whole-string decimal numbers within [min, max]; a usage failure otherwise.
long ParseLong(const Args& args, const std::string& text, const char* what, long min, long max);
// "WxH" with both parts within [1, max].
void ParseSize(const Args& args, const std::string& text, const char* what, long max, long& width, long& height);
// A number of bytes, whole or with K, M or G (1024, 1024^2, 1024^3 bytes),
// from 1 to 2^62.
unsigned long long ParseByteCount(const Args& args, const std::string& text, const char* what);
// "RRGGBB" (an optional leading '#') as the colour value red + 256 green + 65536 blue.
long ParseColour(const Args& args, const std::string& text, const char* option = "--color");

// A value by its name, for options such as --mode.
struct Named {
    const char* name;
    long value;
};
// The value named `text`; a usage failure (listing the names) otherwise.
long ParseNamed(const Args& args, const std::string& text, const char* option, const std::vector<Named>& names);
// "a|b|c", for a usage line.
std::string NameList(const std::vector<Named>& names);

}  // namespace tool

#endif
