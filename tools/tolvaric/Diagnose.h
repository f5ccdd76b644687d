// Says in words why the library refused an image. The library reports only
// OPOS_EPTR_BADFORMAT; the tool looks at the bytes again for the message.
#ifndef TOLVARIC_TOOL_DIAGNOSE_H
#define TOLVARIC_TOOL_DIAGNOSE_H

#include <string>

namespace tool {

// The first rule of loading that `image` breaks, or an empty string.
std::string WhyRefused(const std::string& image);

}  // namespace tool

#endif
