#include "platform/File.h"

#include <windows.h>

namespace tolvaric {
namespace platform {

namespace {

class Win32File {
public:
    ~Win32File() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }

    bool Open(const char* path) {
        // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
        handle_ = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
        return handle_ != INVALID_HANDLE_VALUE;
    }

    // Devices (NUL, CON, COM1) open as files; they are no image to read.
    bool IsRegularFile() { return GetFileType(handle_) == FILE_TYPE_DISK; }

    bool Size(int64_t& bytes) {
        LARGE_INTEGER size;
        if (!GetFileSizeEx(handle_, &size)) return false;
        bytes = size.QuadPart;
        return true;
    }

    int Read(char* into, int count) {
        DWORD n = 0;
        if (!::ReadFile(handle_, into, static_cast<DWORD>(count), &n, nullptr)) return -1;
        return static_cast<int>(n);
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace

FileReadResult ReadWholeFile(const char* path, CString& data) {
    Win32File file;
    return ReadWhole(file, path, data);
}

}  // namespace platform
}  // namespace tolvaric
