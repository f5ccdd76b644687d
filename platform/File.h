// Internal: reading a whole file, the one file service the library needs.
#ifndef TOLVARIC_PLATFORM_FILE_H
#define TOLVARIC_PLATFORM_FILE_H

#include "tolvaric/ByteString.h"

namespace tolvaric {
namespace platform {

enum class FileReadResult {
    Ok,          // `data` holds every byte of the file
    CannotOpen,  // no such file, no access, or not a regular file; `data` untouched
    ShortRead,   // opened, but fewer bytes came than its length; `data` untouched
};

// Opens `path` read-only, takes its length, and reads that many bytes with
// one read. A failure to allocate the buffer throws std::bad_alloc.
FileReadResult ReadWholeFile(const char* path, CString& data);

}  // namespace platform
}  // namespace tolvaric

#endif
