// A BMP as the commands hold it: the library's bitmap, loaded from a file
// that is read once, with a message that says why when it is refused.
#ifndef TOLVARIC_TOOL_BITMAP_H
#define TOLVARIC_TOOL_BITMAP_H

#include <string>

#include <tolvaric/Diagnostics.h>
#include <tolvaric/PtrTransBitmap.h>

#include "Picture.h"

namespace tool {

// Opens up the members that the library keeps for classes built on it.
class Bitmap : public CPtrTransBitmap {
public:
    using CPtrTransBitmap::GetColorTable;
    using CPtrTransBitmap::GetRGBStructSize;
    using CPtrTransBitmap::ReadFile;

    tolvaric::diagnostics::HeldLayout Layout() const {
        return tolvaric::diagnostics::DescribeHeld(m_strInfo, m_strBitData);
    }
    bool HasPlaneColour(long colour) const { return tolvaric::diagnostics::HasPlaneColour(m_strInfo, colour); }

    // Loads `path`; a failure names the file, what is wrong and the codes:
    // kExitNoFile when it cannot be opened, kExitRefused when it is no
    // bitmap the library takes.
    void Load(const std::string& path);

    // Loads `path` as the conversions take it: a BMP that they print as it
    // stands, or else the picture prepared first, with the options given or
    // (without any) with the defaults and a note on standard error. True
    // when it was prepared. The file is read once.
    bool LoadOrPrepare(const std::string& path, const PictureSettings& picture, const std::string& command);

    // A job asked of LoadOrPrepare: a picture that needs preparing goes
    // straight to the job (tolvaric::image::PrepareJobMemory), and nothing
    // is loaded. `made` tells whether it did; a framing refusal comes back
    // in `error` and `report`, any other failure ends the tool as
    // preparing does.
    struct Job {
        const tolvaric::FrameOptions* frame = nullptr;
        tolvaric::image::JobOptions options;
        bool made = false;
        tolvaric::image::Error error = tolvaric::image::Error::None;
        tolvaric::image::JobReport report;
        CString bytes;
    };
    bool LoadOrPrepare(const std::string& path, const PictureSettings& picture, const std::string& command, Job* job);

private:
    // Why `data` (read whole when `read`) was refused by SetBitmap with
    // `result`, as Load reports it.
    [[noreturn]] void Refuse(const std::string& path, const CString& data, bool read, long result, long extended);
    void LoadPrepared(const std::vector<std::uint8_t>& bmp, const std::string& path);
};

}  // namespace tool

#endif
