#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/sockios.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstring>

#include "../Send.h"

namespace tool {
namespace {

#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif

// The code is passed in, so callers can save errno before a cleanup call changes it. The fallback
// also tells devices from sockets: EPIPE with DeviceError stays DeviceError, while with
// NetworkError it becomes Reset.
SendError FromErrno(int code, SendFailure otherwise) {
    SendError e;
    switch (code) {
    case ENOENT: e.failure = SendFailure::NoSuchDevice; break;
    case EISDIR: e.failure = SendFailure::IsDirectory; break;
    case ENXIO: e.failure = SendFailure::NoReader; break;
    case EACCES:
    case EPERM: e.failure = SendFailure::AccessDenied; break;
    case ECONNREFUSED: e.failure = SendFailure::Refused; break;
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN: e.failure = SendFailure::Unreachable; break;
    case ETIMEDOUT: e.failure = SendFailure::ConnectTimedOut; break;
    case ECONNRESET:
    case EPIPE:
    case ECONNABORTED: e.failure = otherwise == SendFailure::DeviceError ? otherwise : SendFailure::Reset; break;
    default: e.failure = otherwise; break;
    }
    e.detail = std::strerror(code);
    return e;
}

// Closes once: a close that fails with EINTR has still closed the
// descriptor, so it is never retried.
int CloseOnce(int fd) { return ::close(fd); }

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // poll takes a negative timeout as no limit, so a deadline in the past has to become 0.
    // Fractions are cut: 0.9 ms left also gives 0.
    return left < 0 ? 0 : static_cast<int>(left);
}

// Waits for `events` until the deadline: 1 ready, 0 timed out, -1 failed.
int WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        // The time left is worked out anew on each pass, so signals do not stretch the wait. A
        // result of 1 can also mean an error or hang-up on the socket, which the caller's next
        // call on it reveals.
        const int r = ::poll(&p, 1, MsLeft(deadline));
        if (r < 0 && errno == EINTR) continue;
        return r;
    }
}

// No event tells that the printer took queued bytes, so the queue is looked
// at this often while it drains.
constexpr int kDrainLookMs = 20;

// Waits until `queued` says 0, for as long as the printer keeps taking
// bytes: the time-out runs from the last time the queue shrank. `look`
// waits up to its argument in ms for news from the peer and returns false,
// with `error`, on a failure.
template <typename Queued, typename Look>
bool Drain(int timeoutMs, Queued queued, Look look, SendError& error) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    uint64_t last = queued();
    while (last > 0) {
        const int left = MsLeft(deadline);
        if (left == 0) {
            error.failure = SendFailure::WriteTimedOut;
            return false;
        }
        if (!look(left < kDrainLookMs ? left : kDrainLookMs)) return false;
        const uint64_t now = queued();
        if (now < last) deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        last = now;
    }
    return true;
}

// A pipe tells what its reader has not read yet, a terminal what it has not
// put out yet; other devices take bytes into their driver and tell nothing.
class DeviceConnection : public Connection {
public:
    DeviceConnection(int fd, const SendTimeouts& timeouts) : fd_(fd), timeouts_(timeouts) {
        struct stat st;
        if (::fstat(fd, &st) == 0) {
            if (S_ISFIFO(st.st_mode)) ask_ = FIONREAD;
            else if (::isatty(fd)) ask_ = TIOCOUTQ;
        }
    }
    ~DeviceConnection() override {
        if (fd_ >= 0) CloseOnce(fd_);
    }
    size_t Write(const char* data, size_t size, SendError& error) override {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeouts_.writeMs);
        bool ready = false;  // poll said writable
        for (;;) {
            const ssize_t n = ::write(fd_, data, size);
            if (n > 0) return static_cast<size_t>(n);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // A driver without a poll of its own says writable at once:
                // a short sleep instead of a busy loop.
                if (ready) ::poll(nullptr, 0, MsLeft(deadline) < kDrainLookMs ? MsLeft(deadline) : kDrainLookMs);
                const int r = WaitFor(fd_, POLLOUT, deadline);
                ready = r > 0;
                if (r > 0) continue;
                if (r == 0) {
                    error.failure = SendFailure::WriteTimedOut;
                    return 0;
                }
            }
            const int code = n < 0 ? errno : EIO;
            error = FromErrno(code, SendFailure::DeviceError);
            if (code == EPIPE) error.failure = SendFailure::NoReader;
            return 0;
        }
    }
    bool Close(SendError& error) override {
        const auto look = [this, &error](int ms) {
            pollfd p{fd_, 0, 0};
            if (::poll(&p, 1, ms) > 0 && (p.revents & (POLLERR | POLLHUP))) {
                error.failure = SendFailure::NoReader;  // the reader went away before reading it all
                return false;
            }
            return true;
        };
        if (!Drain(timeouts_.writeMs, [this] { return Queued(); }, look, error)) return false;
        // Devices and pipes that keep no data of their own refuse fsync.
        const bool synced = ::fsync(fd_) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EROFS;
        const int syncError = errno;
        const int closed = CloseOnce(fd_);
        fd_ = -1;
        if (!synced) error = FromErrno(syncError, SendFailure::DeviceError);
        else if (closed != 0 && errno != EINTR) error = FromErrno(errno, SendFailure::DeviceError);
        else return true;
        return false;
    }
    uint64_t Queued() override {
        int n = 0;
        if (fd_ >= 0 && ask_ != 0 && ::ioctl(fd_, ask_, &n) == 0 && n >= 0) queued_ = static_cast<uint64_t>(n);
        return queued_;
    }

private:
    int fd_;
    SendTimeouts timeouts_;
    unsigned long ask_ = 0;
    uint64_t queued_ = 0;
};

class SocketConnection : public Connection {
public:
    SocketConnection(int fd, const SendTimeouts& timeouts) : fd_(fd), timeouts_(timeouts) {}
    ~SocketConnection() override {
        if (fd_ >= 0) CloseOnce(fd_);
    }
    size_t Write(const char* data, size_t size, SendError& error) override {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeouts_.writeMs);
        for (;;) {
            const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
            if (n > 0) return static_cast<size_t>(n);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                const int r = WaitFor(fd_, POLLOUT, deadline);
                if (r > 0) continue;
                if (r == 0) {
                    error.failure = SendFailure::WriteTimedOut;
                    return 0;
                }
            }
            error = FromErrno(n < 0 ? errno : EIO, SendFailure::NetworkError);
            if (error.failure == SendFailure::ConnectTimedOut) error.failure = SendFailure::WriteTimedOut;
            return 0;
        }
    }
    bool Close(SendError& error) override {
        // First every byte acknowledged by the printer, within the write
        // time-out; a printer's reply is read and dropped meanwhile.
        bool ended = false;
        const auto look = [this, &ended, &error](int ms) {
            pollfd p{fd_, static_cast<short>(ended ? 0 : POLLIN), 0};
            if (::poll(&p, 1, ms) <= 0) return true;
            if (p.revents & POLLIN) {
                char sink[512];
                const ssize_t n = ::recv(fd_, sink, sizeof sink, 0);
                if (n == 0) ended = true;
                if (n >= 0 || errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return true;
                error = FromErrno(errno, SendFailure::NetworkError);
                return false;
            }
            if (p.revents & (POLLERR | POLLHUP)) {
                int code = 0;
                socklen_t length = sizeof code;
                if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &code, &length) != 0 || code == 0) code = ECONNRESET;
                error = FromErrno(code, SendFailure::NetworkError);
                return false;
            }
            return true;
        };
        if (!Drain(timeouts_.writeMs, [this] { return Queued(); }, look, error)) return false;
        // Then half-close, and wait a little for the printer's own close: a
        // reset in that time means it did not take everything.
        bool ok = true;
        if (::shutdown(fd_, SHUT_WR) != 0 && errno != ENOTCONN) {
            error = FromErrno(errno, SendFailure::NetworkError);
            ok = false;
        }
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeouts_.closeMs);
        while (ok && WaitFor(fd_, POLLIN, deadline) > 0) {
            char sink[512];  // whatever the printer says back is not read further
            const ssize_t n = ::recv(fd_, sink, sizeof sink, 0);
            if (n == 0) break;
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n < 0) {
                error = FromErrno(errno, SendFailure::NetworkError);
                ok = false;
            }
        }
        CloseOnce(fd_);
        fd_ = -1;
        return ok;
    }
    uint64_t Queued() override {
#if defined(SIOCOUTQ)
        int n = 0;  // written and not yet acknowledged
        if (fd_ >= 0 && ::ioctl(fd_, SIOCOUTQ, &n) == 0 && n >= 0) queued_ = static_cast<uint64_t>(n);
#endif
        return queued_;
    }
    bool Confirms() const override {
#if defined(SIOCOUTQ)
        return true;
#else
        return false;
#endif
    }

private:
    int fd_;
    SendTimeouts timeouts_;
    uint64_t queued_ = 0;
};

// One address: a non-blocking connect within the deadline.
int ConnectOne(const addrinfo* a, Clock::time_point deadline, SendError& error) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
        error = FromErrno(errno, SendFailure::NetworkError);
        return -1;
    }
    // The mode stays on after connecting, since Write and Close rely on EAGAIN instead of
    // blocking.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int code = 0;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
        code = errno;
        // An interrupted connect carries on in the background like one in progress, so both wait
        // for the outcome and connect is not called again.
        if (code == EINPROGRESS || code == EINTR) {
            const int r = WaitFor(fd, POLLOUT, deadline);
            socklen_t length = sizeof code;
            if (r == 0) {
                CloseOnce(fd);
                error.failure = SendFailure::ConnectTimedOut;
                error.detail.clear();
                return -1;
            }
            // A socket turns writable when the connect succeeds and also when it fails, so
            // SO_ERROR decides. It overwrites code: EINPROGRESS becomes 0 once connected, or for
            // example ECONNREFUSED.
            if (r < 0) code = errno;
            else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &length) != 0) code = errno;
        }
    }
    if (code != 0) {
        CloseOnce(fd);
        error = FromErrno(code, SendFailure::NetworkError);
        return -1;
    }
    return fd;
}

}  // namespace

std::unique_ptr<Connection> OpenDevice(const std::string& path, const SendTimeouts& timeouts, SendError& error) {
    // A write to a pipe whose reader went away must fail, not end the tool.
    ::signal(SIGPIPE, SIG_IGN);
    // Never created; O_NONBLOCK so that a pipe without a reader fails at
    // once instead of waiting for one, and so that writes wait no longer
    // than the write time-out.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = FromErrno(errno, SendFailure::DeviceError);
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        CloseOnce(fd);
        error.failure = SendFailure::IsRegularFile;
        return nullptr;
    }
    return std::make_unique<DeviceConnection>(fd, timeouts);
}

std::unique_ptr<Connection> ConnectTcp(const std::string& host, unsigned port, const SendTimeouts& timeouts,
                                       SendError& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int r = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (r != 0) {
        error.failure = SendFailure::HostNotFound;
        // EAI_SYSTEM only says that the real reason is in errno.
        error.detail = r == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(r);
        return nullptr;
    }
    // Each address once, before anything is sent.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeouts.connectMs);
    int fd = -1;
    // The addresses share one deadline. With connectMs at 3000 and a first address that does not
    // answer, the second is left with a wait of 0 ms. When none connects, error describes the last
    // one tried.
    for (const addrinfo* a = found; a && fd < 0; a = a->ai_next) fd = ConnectOne(a, deadline, error);
    ::freeaddrinfo(found);
    if (fd < 0) return nullptr;
    return std::make_unique<SocketConnection>(fd, timeouts);
}

}  // namespace tool
