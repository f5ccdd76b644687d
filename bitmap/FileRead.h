// Internal: what the loading operations report for the read of a file.
#ifndef TOLVARIC_BITMAP_FILEREAD_H
#define TOLVARIC_BITMAP_FILEREAD_H

#include "platform/File.h"
#include "tolvaric/ResultCodes.h"

namespace tolvaric {
namespace bmp {

// OPOS_SUCCESS when the whole file was read; `extended` is set only for a
// short read.
inline long FileReadCode(platform::FileReadResult read, long& extended) {
    switch (read) {
    case platform::FileReadResult::Ok:
        return OPOS_SUCCESS;
    case platform::FileReadResult::CannotOpen:
        return OPOS_E_NOEXIST;
    case platform::FileReadResult::ShortRead:
        break;
    }
    extended = OPOS_EPTR_BADFORMAT;
    return OPOS_E_EXTENDED;
}

}  // namespace bmp
}  // namespace tolvaric

#endif
