// What encode and decode share: the --mode option of the BinaryConversion
// modes, and the shape of the command.
#ifndef TOLVARIC_TOOL_BINARYMODES_H
#define TOLVARIC_TOOL_BINARYMODES_H

#include "Command.h"

namespace tool {

struct BinarySettings {
    long mode = -1;  // none given
};

// A usage failure when no --mode was given.
void RequireMode(const BinarySettings& settings, const Args& args);

// A command that takes --mode and standard input: `usage` follows the mode
// ("< DATA > TEXT").
Command BinaryCommand(const char* name, const char* summary, const char* usage, const char* about,
                      int (*run)(BinarySettings& settings, Args& args));

}  // namespace tool

#endif
