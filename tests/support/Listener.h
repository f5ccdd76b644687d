// A stand-in for a network printer: a listener on 127.0.0.1, on a port of
// the system's choice, that takes one connection and reads up to `limit`
// bytes of it (or to its end), then closes it.
#ifndef TOLVARIC_TESTS_LISTENER_H
#define TOLVARIC_TESTS_LISTENER_H

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

namespace testing_support {

#if defined(_WIN32)
using Socket = SOCKET;
inline void CloseSocket(Socket s) { closesocket(s); }
// A listener blocked in accept wakes when its socket is closed.
inline void WakeListener(Socket s) { closesocket(s); }
using ReceiveSize = int;
inline bool StartSockets() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
#else
using Socket = int;
inline void CloseSocket(Socket s) { ::close(s); }
inline void WakeListener(Socket s) { ::shutdown(s, SHUT_RDWR); }
using ReceiveSize = size_t;
inline bool StartSockets() { return true; }
#endif

// A loopback socket bound to a port of the system's choice.
inline Socket BoundSocket(unsigned& port) {
    StartSockets();
    const Socket fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
    return fd;
}

// A port that was free a moment ago, with nothing listening on it.
inline unsigned FreePort() {
    unsigned port = 0;
    CloseSocket(BoundSocket(port));
    return port;
}

class Listener {
public:
    // `holdFirst`: reads nothing for that many milliseconds after accepting,
    // as a printer that answers but takes nothing.
    explicit Listener(size_t limit, int holdFirst = 0) {
        fd_ = BoundSocket(port_);
        ::listen(fd_, 1);
        thread_ = std::thread([this, limit, holdFirst] {
            const Socket c = ::accept(fd_, nullptr, nullptr);
            if (c == static_cast<Socket>(-1)) return;
            if (holdFirst > 0) std::this_thread::sleep_for(std::chrono::milliseconds(holdFirst));
            char buffer[4096];
            while (received_.size() < limit) {
                const size_t want = std::min(sizeof buffer, limit - received_.size());
                const auto n = ::recv(c, buffer, static_cast<ReceiveSize>(want), 0);
                if (n <= 0) break;
                received_.append(buffer, static_cast<size_t>(n));
            }
            CloseSocket(c);
        });
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    ~Listener() {
        if (thread_.joinable()) {
            WakeListener(fd_);  // nobody connected
            thread_.join();
        }
        CloseSocket(fd_);
    }
    unsigned Port() const { return port_; }
    std::string To() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
    // What it read, once the connection is over.
    const std::string& Received() {
        if (thread_.joinable()) thread_.join();
        return received_;
    }

private:
    Socket fd_;
    unsigned port_ = 0;
    std::thread thread_;
    std::string received_;
};

}  // namespace testing_support

#endif
