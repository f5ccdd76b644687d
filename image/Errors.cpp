/*
 * Turns image error codes into fixed English phrases; they are string literals, so a caller may
 * keep the pointer and must not free it.
 */
#include "tolvaric/Image.h"

namespace tolvaric {
namespace image {

const char* ErrorText(Error error) {
    switch (error) {
    case Error::None: return "no error";
    case Error::NotAPicture: return "not a picture (PNG, JPEG, GIF or BMP)";
    case Error::Corrupt: return "the picture is truncated or corrupt";
    case Error::Unsupported: return "a picture of a form that is not supported";
    case Error::TooLarge: return "the picture has more pixels than the cap allows";
    case Error::OutOfMemory: return "out of memory";
    case Error::BadOption: return "an option or argument is out of its range";
    case Error::CannotOpen: return "the file cannot be opened or read";
    // The job report's frame field holds the FrameStatus behind this.
    case Error::FrameRefused: return "the print job cannot be framed";
    }
    // Reached when no case matches, so the result is never null.
    return "unknown error";
}

}  // namespace image
}  // namespace tolvaric
