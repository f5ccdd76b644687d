// A BMP as the commands hold it: the library's bitmap, with the members
// the library keeps for classes built on it opened up.
#ifndef TOLVARIC_TOOL_BITMAP_H
#define TOLVARIC_TOOL_BITMAP_H

#include <tolvaric/Diagnostics.h>
#include <tolvaric/PtrTransBitmap.h>

namespace tool {

class Bitmap : public CPtrTransBitmap {
public:
    using CPtrTransBitmap::GetColorTable;
    using CPtrTransBitmap::GetRGBStructSize;
    using CPtrTransBitmap::ReadFile;

    tolvaric::diagnostics::HeldLayout Layout() const {
        return tolvaric::diagnostics::DescribeHeld(m_strInfo, m_strBitData);
    }
    bool HasPlaneColour(long colour) const { return tolvaric::diagnostics::HasPlaneColour(m_strInfo, colour); }
};

}  // namespace tool

#endif
