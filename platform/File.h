// Internal: reading a whole file, the one file service the library needs.
// The reading is written once, over the few calls each platform gives, so
// that tests can run it against a file of their own making (a read that
// comes short, a read that fails).
#ifndef TOLVARIC_PLATFORM_FILE_H
#define TOLVARIC_PLATFORM_FILE_H

#include <climits>
#include <cstdint>

#include "tolvaric/ByteString.h"

namespace tolvaric {
namespace platform {

enum class FileReadResult {
    Ok,          // `data` holds every byte of the file
    CannotOpen,  // no such file, no access, or not a regular file; `data` untouched
    ShortRead,   // opened, but fewer bytes came than its length; `data` untouched
};

// Opens `path` read-only through the system, takes its length, and reads
// that many bytes. A failure to allocate the buffer throws std::bad_alloc.
FileReadResult ReadWholeFile(const char* path, CString& data);
// The same for a UTF-8 path, whatever the system's code page: Windows
// opens it through the wide-character calls. A path that is not UTF-8
// cannot be opened.
FileReadResult ReadWholeFileUtf8(const char* path, CString& data);

// The reading itself. An open file of the platform type gives:
//   bool Open(const char* path)      read-only; false when it cannot be opened
//   bool IsRegularFile()             a file on a disk: no directory, device or FIFO
//   bool Size(int64_t& bytes)        its length; false when it cannot be told
//   int Read(char* into, int count)  bytes read (1 .. count), 0 at the end, -1 on an error
// and closes in its destructor.
template <class File>
FileReadResult ReadWhole(File& file, const char* path, CString& data) {
    if (!path || !file.Open(path) || !file.IsRegularFile()) return FileReadResult::CannotOpen;
    int64_t size = 0;
    // A byte string holds less than INT_MAX bytes: a longer file cannot be read whole.
    if (!file.Size(size) || size < 0 || size > INT_MAX - 1) return FileReadResult::ShortRead;
    const int length = static_cast<int>(size);

    CString buffer;
    char* p = buffer.GetBufferSetLength(length);
    int got = 0;
    while (got < length) {
        const int n = file.Read(p + got, length - got);
        if (n <= 0) break;
        got += n;
    }
    if (got != length) return FileReadResult::ShortRead;
    data = static_cast<CString&&>(buffer);
    return FileReadResult::Ok;
}

}  // namespace platform
}  // namespace tolvaric

#endif
