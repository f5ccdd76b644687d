#include "platform/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tolvaric {
namespace platform {

namespace {

class PosixFile {
public:
    ~PosixFile() {
        if (fd_ >= 0) ::close(fd_);  // a close error changes nothing for a read-only file
    }

    bool Open(const char* path) {
        // O_NONBLOCK: a FIFO must not hang the open; it is refused below, and
        // reads of a regular file ignore the flag.
        fd_ = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        return fd_ >= 0;
    }

    // A directory opens on POSIX; it is no file to read, nor is a device.
    bool IsRegularFile() { return ::fstat(fd_, &info_) == 0 && S_ISREG(info_.st_mode); }

    bool Size(int64_t& bytes) {
        bytes = static_cast<int64_t>(info_.st_size);
        return true;
    }

    int Read(char* into, int count) {
        for (;;) {
            const ssize_t n = ::read(fd_, into, static_cast<size_t>(count));
            if (n < 0 && errno == EINTR) continue;
            return n < 0 ? -1 : static_cast<int>(n);
        }
    }

private:
    int fd_ = -1;
    struct stat info_ {};
};

}  // namespace

FileReadResult ReadWholeFile(const char* path, CString& data) {
    PosixFile file;
    return ReadWhole(file, path, data);
}

// File names are bytes here; UTF-8 is what the system shows them as.
FileReadResult ReadWholeFileUtf8(const char* path, CString& data) { return ReadWholeFile(path, data); }

}  // namespace platform
}  // namespace tolvaric
