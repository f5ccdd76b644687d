// A BMP as the commands hold it: the library's bitmap, loaded from a file
// that is read once, with a message that says why when it is refused.
#ifndef TOLVARIC_TOOL_BITMAP_H
#define TOLVARIC_TOOL_BITMAP_H

#include <string>

#include <tolvaric/Diagnostics.h>
#include <tolvaric/PtrTransBitmap.h>

namespace tool {

// Opens up the members that the library keeps for classes built on it.
class Bitmap : public CPtrTransBitmap {
public:
    using CPtrTransBitmap::GetColorTable;
    using CPtrTransBitmap::GetRGBStructSize;

    tolvaric::diagnostics::HeldLayout Layout() const {
        return tolvaric::diagnostics::DescribeHeld(m_strInfo, m_strBitData);
    }
    bool HasPlaneColour(long colour) const { return tolvaric::diagnostics::HasPlaneColour(m_strInfo, colour); }

    // Loads `path`; a failure names the file, what is wrong and the codes:
    // kExitNoFile when it cannot be opened, kExitRefused when it is no
    // bitmap the library takes.
    void Load(const std::string& path);
};

}  // namespace tool

#endif
