// Builds without libpng (the Windows one among them) draw no previews.
#include "../Preview.h"

namespace tool {

bool PngAvailable() { return false; }

bool EncodePng(const DotPicture&, std::string&, std::string& error) {
    error = "this build of tolvaric has no PNG support";
    return false;
}

}  // namespace tool
