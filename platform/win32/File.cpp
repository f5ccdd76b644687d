#include "platform/File.h"

#include <windows.h>

#include <vector>

namespace tolvaric {
namespace platform {

namespace {

class Win32File {
public:
    // `utf8`: the path is UTF-8 and opens through the wide-character call,
    // whatever the system's code page; otherwise it is in that code page.
    explicit Win32File(bool utf8) : utf8_(utf8) {}
    ~Win32File() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }

    bool Open(const char* path) {
        // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
        if (!utf8_) {
            handle_ = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
            return handle_ != INVALID_HANDLE_VALUE;
        }
        // A path that is not UTF-8 names no file.
        const int chars = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
        if (chars <= 0) return false;
        std::vector<wchar_t> wide(static_cast<size_t>(chars));
        if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), chars) != chars) return false;
        handle_ = CreateFileW(wide.data(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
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
    bool utf8_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace

FileReadResult ReadWholeFile(const char* path, CString& data) {
    Win32File file(false);
    return ReadWhole(file, path, data);
}

FileReadResult ReadWholeFileUtf8(const char* path, CString& data) {
    Win32File file(true);
    return ReadWhole(file, path, data);
}

}  // namespace platform
}  // namespace tolvaric
