#include "platform/File.h"

#include <windows.h>

#include <climits>

namespace tolvaric {
namespace platform {

namespace {

struct Handle {
    HANDLE h;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

}  // namespace

FileReadResult ReadWholeFile(const char* path, CString& data) {
    if (!path) return FileReadResult::CannotOpen;
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
    Handle file{CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) return FileReadResult::CannotOpen;
    // Devices (NUL, CON, COM1) open as files; they are no image to read.
    if (GetFileType(file.h) != FILE_TYPE_DISK) return FileReadResult::CannotOpen;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.h, &size)) return FileReadResult::ShortRead;
    if (size.QuadPart > INT_MAX - 1) return FileReadResult::ShortRead;
    const int length = static_cast<int>(size.QuadPart);

    CString buffer;
    char* p = buffer.GetBufferSetLength(length);
    int got = 0;
    while (got < length) {
        DWORD n = 0;
        if (!::ReadFile(file.h, p + got, static_cast<DWORD>(length - got), &n, nullptr) || n == 0) break;
        got += static_cast<int>(n);
    }
    if (got != length) return FileReadResult::ShortRead;
    data = static_cast<CString&&>(buffer);
    return FileReadResult::Ok;
}

}  // namespace platform
}  // namespace tolvaric
