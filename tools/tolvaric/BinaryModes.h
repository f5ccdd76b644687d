// The --mode option of encode and decode: the BinaryConversion modes.
#ifndef TOLVARIC_TOOL_BINARYMODES_H
#define TOLVARIC_TOOL_BINARYMODES_H

#include "Command.h"

namespace tool {

struct BinarySettings {
    long mode = -1;  // none given
};

Option<BinarySettings> BinaryModeOption();
// A usage failure when no --mode was given.
void RequireMode(const BinarySettings& settings, const Args& args);

}  // namespace tool

#endif
