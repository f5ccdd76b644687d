// Internal: the rules by which a load takes or refuses an image, one check
// for each step of SetBitmap. Each gives the first rule broken, with its
// numbers, or Refusal::None.
#ifndef TOLVARIC_BITMAP_LOADRULES_H
#define TOLVARIC_BITMAP_LOADRULES_H

#include "tolvaric/Diagnostics.h"

namespace tolvaric {
namespace load {

using diagnostics::LoadVerdict;
using diagnostics::Refusal;

// The split of `length` bytes at `data` into file header, info block and bit data.
LoadVerdict CheckSplit(const char* data, long length);
// The 14-byte file header against the image's length.
LoadVerdict CheckFileHeader(const char* fileHeader, long length);
// The info header; its size has passed the split.
LoadVerdict CheckInfo(const char* info);

}  // namespace load
}  // namespace tolvaric

#endif
