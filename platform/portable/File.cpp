#include "platform/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <new>

namespace tolvaric {
namespace platform {

namespace {

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);  // a close error changes nothing for a read-only file
    }
};

}  // namespace

FileReadResult ReadWholeFile(const char* path, CString& data) {
    if (!path) return FileReadResult::CannotOpen;
    // O_NONBLOCK: a FIFO must not hang the open; it is refused below, and
    // reads of a regular file ignore the flag.
    Descriptor file{::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) return FileReadResult::CannotOpen;
    struct stat info;
    // A directory opens on POSIX; it is no file to read, nor is a device.
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return FileReadResult::CannotOpen;
    if (info.st_size > INT_MAX - 1) return FileReadResult::ShortRead;
    const int length = static_cast<int>(info.st_size);

    CString buffer;
    char* p = buffer.GetBufferSetLength(length);
    int got = 0;
    while (got < length) {
        const ssize_t n = ::read(file.fd, p + got, static_cast<size_t>(length - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<int>(n);
    }
    if (got != length) return FileReadResult::ShortRead;
    data = static_cast<CString&&>(buffer);
    return FileReadResult::Ok;
}

}  // namespace platform
}  // namespace tolvaric
