/*
 * Opens a byte stream to a Windows device path or a TCP host and returns it as a Connection.
 * OpenDevice and ConnectTcp return null with a SendError filled in on failure; the object they
 * return owns its handle or socket, and the caller writes in as many calls as needed, then closes.
 * FromCode sorts system codes into SendFailure values and attaches the system's text. TCP work
 * uses non-blocking sockets, with WaitFor holding each wait to a deadline. winsock2.h has to
 * precede windows.h, which can otherwise bring in the older, clashing winsock.h.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <chrono>

#include "../Send.h"

namespace tool {
namespace {

std::string SystemText(DWORD code) {
    char* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system puts the address of its own buffer into text,
    // hence the cast of &text and the LocalFree below. FORMAT_MESSAGE_IGNORE_INSERTS leaves
    // placeholders such as %1 alone, since no arguments are passed for them.
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // A code the system has no message for still yields its number. Otherwise the loop below trims
    // the ending, so "Access is denied.\r\n" becomes "Access is denied".
    std::string out = n && text ? std::string(text, n) : "system error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.')) out.pop_back();
    return out;
}

// Winsock codes start at 10000, clear of the Win32 ones listed here, so one switch serves devices
// and sockets alike. A code not listed takes the caller's own category, otherwise.
SendError FromCode(DWORD code, SendFailure otherwise) {
    SendError e;
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: e.failure = SendFailure::NoSuchDevice; break;
    case ERROR_ACCESS_DENIED:
    case WSAEACCES: e.failure = SendFailure::AccessDenied; break;
    case ERROR_NO_DATA:
    case ERROR_BROKEN_PIPE:
    case ERROR_PIPE_NOT_CONNECTED: e.failure = SendFailure::NoReader; break;
    case WSAECONNREFUSED: e.failure = SendFailure::Refused; break;
    case WSAEHOSTUNREACH:
    case WSAENETUNREACH:
    case WSAENETDOWN: e.failure = SendFailure::Unreachable; break;
    case WSAETIMEDOUT: e.failure = SendFailure::ConnectTimedOut; break;
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAESHUTDOWN: e.failure = SendFailure::Reset; break;
    default: e.failure = otherwise; break;
    }
    e.detail = SystemText(code);
    return e;
}

class DeviceConnection : public Connection {
public:
    DeviceConnection(HANDLE file, bool timed) : file_(file), timed_(timed) {}
    ~DeviceConnection() override {
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    }
    // May take less than size: the return value is the count accepted, and the caller continues
    // from there. 0 means failure, with error set.
    size_t Write(const char* data, size_t size, SendError& error) override {
        // One call asks for at most 1 GiB, so the narrowing to DWORD cannot wrap: an uncapped 4
        // GiB would become 0.
        const DWORD ask = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        const BOOL wrote = WriteFile(file_, data, ask, &written, nullptr);
        if (wrote && written > 0) return written;
        // WriteFile reports success even when a serial port's time-out expires, so a zero count is
        // what reveals it. A partial count has already been returned above as progress.
        if (wrote && timed_) {
            error.failure = SendFailure::WriteTimedOut;  // a serial port that took nothing in the time-out
            return 0;
        }
        // A write that took nothing may leave no error code; ERROR_WRITE_FAULT then stands in, so
        // the detail does not report success.
        error = FromCode(written == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_WRITE_FAULT : GetLastError(),
                         SendFailure::DeviceError);
        return 0;
    }
    bool Close(SendError& error) override {
        // Ports and pipes that keep no data of their own refuse to flush.
        const bool flushed = FlushFileBuffers(file_) || GetLastError() == ERROR_INVALID_FUNCTION ||
                             GetLastError() == ERROR_INVALID_HANDLE;
        // Saved before CloseHandle, which can overwrite the thread's last error.
        const DWORD flushError = GetLastError();
        const bool closed = CloseHandle(file_) != 0;
        // Cleared even if closing failed, so the destructor does not close the handle again.
        file_ = INVALID_HANDLE_VALUE;
        if (!flushed) error = FromCode(flushError, SendFailure::DeviceError);
        else if (!closed) error = FromCode(GetLastError(), SendFailure::DeviceError);
        else return true;
        return false;
    }

private:
    HANDLE file_;
    bool timed_;  // writes end at the write time-out
};

using Clock = std::chrono::steady_clock;

// Waits until the socket can write (or read): 1 ready, 0 timed out, -1 failed.
int WaitFor(SOCKET s, bool write, Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A deadline already past becomes a zero wait, which makes select a plain poll.
    const long ms = left < 0 ? 0 : static_cast<long>(left);
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    // Windows reports a failed non-blocking connect in the exception set, not the write set.
    // Watching it ends the wait early; the result is still 1, so the caller must ask the socket
    // what happened.
    FD_SET(s, &failed);
    // Splits milliseconds into seconds and microseconds: 2500 gives 2 and 500000.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    const int r = select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &tv);
    if (r == SOCKET_ERROR) return -1;
    return r > 0 ? 1 : 0;
}

class SocketConnection : public Connection {
public:
    SocketConnection(SOCKET s, const SendTimeouts& timeouts) : socket_(s), timeouts_(timeouts) {}
    ~SocketConnection() override {
        if (socket_ != INVALID_SOCKET) closesocket(socket_);
    }
    size_t Write(const char* data, size_t size, SendError& error) override {
        // Fixed once per call, so repeated waits in the loop share writeMs instead of each
        // starting afresh.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeouts_.writeMs);
        const int ask = size > 0x40000000 ? 0x40000000 : static_cast<int>(size);
        for (;;) {
            const int n = send(socket_, data, ask, 0);
            if (n > 0) return static_cast<size_t>(n);
            const int code = WSAGetLastError();
            if (n == SOCKET_ERROR && code == WSAEWOULDBLOCK) {
                const int r = WaitFor(socket_, true, deadline);
                if (r > 0) continue;
                if (r == 0) {
                    error.failure = SendFailure::WriteTimedOut;
                    return 0;
                }
            }
            error = FromCode(static_cast<DWORD>(code), SendFailure::NetworkError);
            // FromCode reads WSAETIMEDOUT as a connect time-out, but this socket is already
            // connected.
            if (error.failure == SendFailure::ConnectTimedOut) error.failure = SendFailure::WriteTimedOut;
            return 0;
        }
    }
    bool Close(SendError& error) override {
        // Half-close, then wait a little for the printer's own close: a reset
        // in that time means it did not take everything.
        bool ok = true;
        if (shutdown(socket_, SD_SEND) == SOCKET_ERROR) {
            error = FromCode(static_cast<DWORD>(WSAGetLastError()), SendFailure::NetworkError);
            ok = false;
        }
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeouts_.closeMs);
        // Reaching the deadline with no reset leaves ok true: a peer that merely keeps its side
        // open does not fail the job.
        while (ok && WaitFor(socket_, false, deadline) > 0) {
            char sink[512];  // whatever the printer says back is not read further
            const int n = recv(socket_, sink, sizeof sink, 0);
            // Zero bytes is the peer's orderly close, so there is nothing more to wait for.
            if (n == 0) break;
            if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) continue;
            if (n == SOCKET_ERROR) {
                error = FromCode(static_cast<DWORD>(WSAGetLastError()), SendFailure::NetworkError);
                ok = false;
            }
        }
        closesocket(socket_);
        socket_ = INVALID_SOCKET;
        return ok;
    }
    // Winsock keeps no count of the bytes the peer has acknowledged that
    // works everywhere (nor under Wine): what was written is only handed on.
    bool Confirms() const override { return false; }

private:
    SOCKET socket_;
    SendTimeouts timeouts_;
};

SOCKET ConnectOne(const addrinfo* a, Clock::time_point deadline, SendError& error) {
    const SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (s == INVALID_SOCKET) {
        error = FromCode(static_cast<DWORD>(WSAGetLastError()), SendFailure::NetworkError);
        return INVALID_SOCKET;
    }
    // The socket stays non-blocking after connecting; the waits in SocketConnection depend on
    // that.
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    int code = 0;
    if (connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == SOCKET_ERROR) {
        code = WSAGetLastError();
        if (code == WSAEWOULDBLOCK) {
            const int r = WaitFor(s, true, deadline);
            int length = sizeof code;
            if (r == 0) {
                closesocket(s);
                error.failure = SendFailure::ConnectTimedOut;
                error.detail.clear();
                return INVALID_SOCKET;
            }
            // On readiness SO_ERROR replaces WSAEWOULDBLOCK in code with the connect's real
            // outcome, 0 if it succeeded.
            if (r < 0) code = WSAGetLastError();
            else if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &length) != 0)
                code = WSAGetLastError();
        }
    }
    if (code != 0) {
        closesocket(s);
        error = FromCode(static_cast<DWORD>(code), SendFailure::NetworkError);
        return INVALID_SOCKET;
    }
    return s;
}

}  // namespace

std::unique_ptr<Connection> OpenDevice(const std::string& path, const SendTimeouts& timeouts, SendError& error) {
    // Never created: only a device or port that is there.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = FromCode(GetLastError(), SendFailure::DeviceError);
        return nullptr;
    }
    // A serial port ends a write that takes nothing within the write
    // time-out; other devices have no such setting.
    COMMTIMEOUTS comm{};
    bool timed = false;
    // Succeeds only for a communications port, and fetches the current settings so that the read
    // time-outs are written back unchanged.
    if (GetCommTimeouts(file, &comm)) {
        // The total limit is multiplier times bytes plus constant; a zero multiplier makes it
        // writeMs whatever the size.
        comm.WriteTotalTimeoutMultiplier = 0;
        comm.WriteTotalTimeoutConstant = static_cast<DWORD>(timeouts.writeMs);
        timed = SetCommTimeouts(file, &comm) != 0;
    }
    return std::make_unique<DeviceConnection>(file, timed);
}

std::unique_ptr<Connection> ConnectTcp(const std::string& host, unsigned port, const SendTimeouts& timeouts,
                                       SendError& error) {
    // Runs once, on the first call; its outcome is kept, so a failed start is not retried.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) {
        error.failure = SendFailure::NetworkError;
        error.detail = "Winsock did not start";
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int r = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (r != 0) {
        error.failure = SendFailure::HostNotFound;
        // On Windows getaddrinfo returns Winsock error codes, which SystemText can look up.
        error.detail = SystemText(static_cast<DWORD>(r));
        return nullptr;
    }
    // Each address once, before anything is sent.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeouts.connectMs);
    SOCKET s = INVALID_SOCKET;
    // The addresses share one deadline: with connectMs 5000, a first one that fails after 3000 ms
    // leaves 2000 for the rest. error may keep an earlier address's failure when a later one
    // connects, so success is judged by the returned pointer.
    for (const addrinfo* a = found; a && s == INVALID_SOCKET; a = a->ai_next) s = ConnectOne(a, deadline, error);
    freeaddrinfo(found);
    if (s == INVALID_SOCKET) return nullptr;
    return std::make_unique<SocketConnection>(s, timeouts);
}

}  // namespace tool
