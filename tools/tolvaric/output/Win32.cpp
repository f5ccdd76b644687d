#include <windows.h>

#include <string>

#include "../OutputTarget.h"

namespace tool {

struct OutputTarget::State {
    Way way = Way::kReplace;
    const std::string* bytes = nullptr;
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::string path;
    std::string temporary;  // kReplace: the finished temporary
    bool exists = false;    // kReplace: a file is there to be replaced
};

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::string Reason(DWORD error) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = n ? std::string(text, n) : "error " + std::to_string(error);
    if (text) LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                               reason.back() == '.'))
        reason.pop_back();
    return reason;
}

bool WriteAll(HANDLE handle, const std::string& bytes, DWORD& error) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(handle, p, chunk, &written, nullptr) || written == 0) {
            error = GetLastError();
            return false;
        }
        p += written;
        left -= written;
    }
    return true;
}

// The folder part of a path, its separator or drive included; empty for a
// name in the current folder.
std::string FolderPrefix(const std::string& path) {
    const size_t end = path.find_last_of("/\\:");
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

}  // namespace

OutputTarget::OutputTarget() : state_(new State) {}

OutputTarget::~OutputTarget() {
    if (state_->handle != INVALID_HANDLE_VALUE) CloseHandle(state_->handle);
    if (!state_->temporary.empty()) DeleteFileA(state_->temporary.c_str());
}

OutputTarget::Way OutputTarget::GetWay() const { return state_->way; }

bool OutputTarget::Stage(const std::string& path, const std::string& bytes, std::string& error) {
    State& s = *state_;
    s.bytes = &bytes;
    s.path = path;

    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "is a directory";
        return false;
    }
    // What the name opens: a disk file, or a device or pipe (NUL, COM1,
    // \\.\pipe\...) that takes the bytes as they come and is never replaced.
    const HANDLE probe = CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(probe);
        CloseHandle(probe);
        if (type != FILE_TYPE_DISK) {
            s.way = Way::kStream;
            s.handle = CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
            if (s.handle == INVALID_HANDLE_VALUE) error = Reason(GetLastError());
            return s.handle != INVALID_HANDLE_VALUE;
        }
        s.exists = true;
    } else {
        const DWORD why = GetLastError();
        if (why != ERROR_FILE_NOT_FOUND) {
            error = Reason(why);
            return false;
        }
    }

    const std::string folder = FolderPrefix(path);
    HANDLE temporary = INVALID_HANDLE_VALUE;
    DWORD why = 0;
    for (int attempt = 0; attempt < 100 && temporary == INVALID_HANDLE_VALUE; ++attempt) {
        const std::string name = folder + TemporaryName();
        temporary = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (temporary != INVALID_HANDLE_VALUE) s.temporary = name;
        else if ((why = GetLastError()) != ERROR_FILE_EXISTS && why != ERROR_ALREADY_EXISTS) break;
    }
    if (temporary == INVALID_HANDLE_VALUE) {
        if (s.exists && why == ERROR_ACCESS_DENIED) {
            // The folder cannot be written but the file may be: it is
            // rewritten at Commit, once every output is ready.
            s.way = Way::kInPlace;
            s.handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            if (s.handle != INVALID_HANDLE_VALUE) return true;
            why = GetLastError();
        }
        // The file is there: say so, not only why nothing could be made beside it.
        error = s.exists ? "the file exists but cannot be written (" + Reason(why) + ")" : Reason(why);
        return false;
    }

    s.way = Way::kReplace;
    DWORD failure = 0;
    if (WriteAll(temporary, bytes, failure) && !FlushFileBuffers(temporary)) failure = GetLastError();
    if (!CloseHandle(temporary) && failure == 0) failure = GetLastError();
    if (failure != 0) error = Reason(failure);
    return failure == 0;
}

bool OutputTarget::Commit(std::string& error) {
    State& s = *state_;
    DWORD failure = 0;
    bool ok = true;
    switch (s.way) {
    case Way::kStream:
        ok = WriteAll(s.handle, *s.bytes, failure);
        break;
    case Way::kInPlace:
        // A failure half way leaves the file damaged; it comes only after
        // every other output is ready, and is told like any other.
        if (SetFilePointer(s.handle, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) ok = false;
        else ok = WriteAll(s.handle, *s.bytes, failure) && SetEndOfFile(s.handle);
        if (!ok && failure == 0) failure = GetLastError();
        break;
    case Way::kReplace:
        // ReplaceFile keeps the old file's attributes and access rights;
        // a new file is simply moved into place.
        ok = (s.exists && ReplaceFileA(s.path.c_str(), s.temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                       nullptr, nullptr)) ||
             MoveFileExA(s.temporary.c_str(), s.path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (ok) s.temporary.clear();
        else failure = GetLastError();
        break;
    }
    if (s.handle != INVALID_HANDLE_VALUE) {
        const HANDLE handle = s.handle;
        s.handle = INVALID_HANDLE_VALUE;
        if (!CloseHandle(handle) && ok) {
            ok = false;
            failure = GetLastError();
        }
    }
    if (!ok) error = Reason(failure);
    return ok;
}

}  // namespace tool
