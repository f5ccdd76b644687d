#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../OutputTarget.h"

namespace tool {

struct OutputTarget::State {
    Way way = Way::kReplace;
    const std::string* bytes = nullptr;
    int fd = -1;
    std::string path;       // where the output goes, links resolved
    std::string temporary;  // kReplace: the finished temporary
};

namespace {

std::string Reason(int error) { return std::strerror(error); }

bool WriteAll(int fd, const std::string& bytes, int& error) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// /dev/stdout, /dev/fd/N and the like name a descriptor this process holds:
// written through it, an appending or piped standard output stays what it is.
int OwnDescriptor(const std::string& path) {
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const size_t n = std::strlen(prefix);
        if (path.compare(0, n, prefix) != 0 || path.size() == n || path.size() > n + 9) continue;
        int fd = 0;
        for (size_t i = n; i < path.size(); ++i) {
            if (path[i] < '0' || path[i] > '9') return -1;
            fd = fd * 10 + (path[i] - '0');
        }
        return fd;
    }
    return -1;
}

// The folder part of a path with its slash; empty for a name in the
// current folder.
std::string FolderPrefix(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The owner and group of `like` where this user may set them: root may,
// others only a group of their own. Where neither may be set, the file is
// this user's, as any file it writes.
bool TakeOwner(int fd, const struct stat& like) {
    struct stat made;
    if (::fstat(fd, &made) != 0) return false;
    if (made.st_uid == like.st_uid && made.st_gid == like.st_gid) return true;
    if (::fchown(fd, like.st_uid, like.st_gid) == 0) return true;
    return ::fchown(fd, static_cast<uid_t>(-1), like.st_gid) == 0;
}

// A broken pipe is a failed write, told by the exit status, not a signal
// that ends the tool without a word.
class NoPipeSignal {
public:
    NoPipeSignal() { old_ = ::signal(SIGPIPE, SIG_IGN); }
    ~NoPipeSignal() { ::signal(SIGPIPE, old_); }

private:
    void (*old_)(int);
};

}  // namespace

OutputTarget::OutputTarget() : state_(new State) {}

OutputTarget::~OutputTarget() {
    if (state_->fd >= 0) ::close(state_->fd);
    if (!state_->temporary.empty()) ::unlink(state_->temporary.c_str());
}

OutputTarget::Way OutputTarget::GetWay() const { return state_->way; }

bool OutputTarget::Stage(const std::string& path, const std::string& bytes, std::string& error) {
    State& s = *state_;
    s.bytes = &bytes;
    s.path = path;

    const int own = OwnDescriptor(path);
    if (own >= 0) {
        s.way = Way::kStream;
        s.fd = ::fcntl(own, F_DUPFD_CLOEXEC, 3);
        if (s.fd < 0) error = Reason(errno);
        return s.fd >= 0;
    }

    struct stat target;
    const bool exists = ::stat(path.c_str(), &target) == 0;
    if (!exists && errno != ENOENT) {
        error = Reason(errno);
        return false;
    }
    if (exists && S_ISDIR(target.st_mode)) {
        error = "is a directory";
        return false;
    }
    if (exists && !S_ISREG(target.st_mode)) {
        // A device or a FIFO takes the bytes as they come; replacing it
        // would leave a plain file where the device was.
        s.way = Way::kStream;
        s.fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (s.fd < 0) error = Reason(errno);
        return s.fd >= 0;
    }
    if (exists) {
        // A link to a file: the file is replaced, the link stays.
        struct stat link;
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            char* resolved = ::realpath(path.c_str(), nullptr);
            if (!resolved) {
                error = Reason(errno);
                return false;
            }
            s.path = resolved;
            std::free(resolved);
        }
    }

    const std::string folder = FolderPrefix(s.path);
    int fd = -1;  // the temporary's, until it is closed
    int why = 0;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const std::string name = folder + TemporaryName();
        // Readable by the owner alone until it is whole and has its mode.
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd >= 0) s.temporary = name;
        else if ((why = errno) != EEXIST) break;
    }
    if (fd < 0) {
        if (exists && (why == EACCES || why == EPERM || why == ENOENT || why == EROFS)) {
            // The folder takes no new file (no right, or a file system such
            // as /proc) but the file may be written: it is rewritten at
            // Commit, once every output is ready; else the file's own reason.
            s.way = Way::kInPlace;
            s.fd = ::open(s.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (s.fd >= 0) return true;
            why = errno;
        }
        // The file is there: say so, not only why nothing could be made beside it.
        error = exists ? "the file exists but cannot be written (" + Reason(why) + ")" : Reason(why);
        return false;
    }

    s.way = Way::kReplace;
    int failure = 0;
    if (!WriteAll(fd, bytes, failure)) {
        ::close(fd);
        error = Reason(failure);
        return false;
    }
    mode_t mode = NewFileMode();
    if (exists) {
        // The owner first, then the mode, which a change of owner may cut.
        TakeOwner(fd, target);
        mode = target.st_mode & 07777;
    }
    if (::fchmod(fd, mode) != 0 || (::fsync(fd) != 0 && errno != EINVAL)) failure = errno;
    // Don't retry close in case of EINTR: the descriptor is gone either way.
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) error = Reason(failure);
    return failure == 0;
}

bool OutputTarget::Commit(std::string& error) {
    State& s = *state_;
    int failure = 0;
    switch (s.way) {
    case Way::kStream: {
        NoPipeSignal quiet;
        WriteAll(s.fd, *s.bytes, failure);
        break;
    }
    case Way::kInPlace:
        // A failure half way leaves the file damaged; it comes only after
        // every other output is ready, and is told like any other.
        if (::lseek(s.fd, 0, SEEK_SET) != 0) failure = errno;
        else if (WriteAll(s.fd, *s.bytes, failure) && ::ftruncate(s.fd, static_cast<off_t>(s.bytes->size())) != 0)
            failure = errno;
        break;
    case Way::kReplace:
        if (::rename(s.temporary.c_str(), s.path.c_str()) != 0) failure = errno;
        else s.temporary.clear();
        break;
    }
    if (s.fd >= 0) {
        const int fd = s.fd;
        s.fd = -1;
        if (::close(fd) != 0 && failure == 0) failure = errno;
    }
    if (failure != 0) error = Reason(failure);
    return failure == 0;
}

}  // namespace tool
