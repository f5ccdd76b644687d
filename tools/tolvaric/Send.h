// Sending a job straight to a printer: a device file (a USB printer's or a
// serial port) or a network printer's raw port. The system calls live in
// send/Posix.cpp and send/Win32.cpp behind Connection; what is sent when,
// the pauses, the counting and the messages are here, the same on both,
// and tests drive them through a SendPlatform of their own.
//
// Nothing is ever sent twice: a connection is tried once, before any byte
// has gone, and a failure after that is reported with the count sent.
// "Sent" means taken by the printer: its network stack acknowledged the
// bytes, or the reader of a pipe read them. Bytes only queued in this
// machine's buffers are never counted as sent; where the system cannot tell
// (Windows), the report says "handed to the system" instead.
#ifndef TOLVARIC_TOOL_SEND_H
#define TOLVARIC_TOOL_SEND_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tool {

constexpr unsigned kDefaultPrinterPort = 9100;

struct Destination {
    std::string text;  // as given, for messages
    bool network = false;
    std::string path;  // a device
    std::string host;  // a network printer
    unsigned port = kDefaultPrinterPort;
};

// "tcp://HOST[:PORT]" (an IPv6 HOST in brackets) or a device path; false
// with `error` for a malformed one.
bool ParseDestination(const std::string& text, Destination& to, std::string& error);

// One code per way that sending fails; SendFailureText says what it means.
enum class SendFailure {
    None,
    NoSuchDevice,
    IsDirectory,
    IsRegularFile,   // --to is for devices; files are written with -o
    NoReader,        // a pipe that no program reads
    AccessDenied,
    DeviceError,
    HostNotFound,
    Refused,
    Unreachable,
    ConnectTimedOut,
    WriteTimedOut,
    Reset,           // the peer closed or reset the connection
    NetworkError,
};
const char* SendFailureText(SendFailure failure);

struct SendError {
    SendFailure failure = SendFailure::None;
    std::string detail;  // the system's own words, when they add something
};

// An open device or connection.
class Connection {
public:
    virtual ~Connection() = default;
    // Writes some of the bytes: the count written (1 or more), or 0 and `error`.
    virtual size_t Write(const char* data, size_t size, SendError& error) = 0;
    // Waits, within the write time-out, until everything written has gone
    // out, then closes. False and `error` when that is not sure (the peer
    // reset the connection, or took nothing more within the time-out).
    virtual bool Close(SendError& error) = 0;
    // Bytes written that the printer has not taken yet (still in this
    // machine's buffers), as far as the system can tell; after Close, what
    // was left when it gave up. The connection closes when destroyed.
    virtual uint64_t Queued() { return 0; }
    // False where the system cannot tell what the printer took, so that
    // "written" means only "handed to the system".
    virtual bool Confirms() const { return true; }
};

struct SendTimeouts {
    int connectMs = 10000;
    int writeMs = 30000;  // the longest a write, or the wait for the queue to drain, may go without the printer taking bytes
    int closeMs = 2000;   // how long closing waits to see the printer close its side
};

// The system side: send/Posix.cpp or send/Win32.cpp.
std::unique_ptr<Connection> OpenDevice(const std::string& path, const SendTimeouts& timeouts, SendError& error);
std::unique_ptr<Connection> ConnectTcp(const std::string& host, unsigned port, const SendTimeouts& timeouts,
                                       SendError& error);

// What Send calls; tests give their own.
struct SendPlatform {
    std::function<std::unique_ptr<Connection>(const Destination&, SendError&)> open;
    std::function<void(long ms)> pause;
};
SendPlatform SystemSendPlatform(const SendTimeouts& timeouts);

struct SendReport {
    bool ok = false;
    uint64_t sent = 0;   // bytes the printer took (the system took, when !confirmed)
    uint64_t handed = 0; // bytes the system took, sent or still queued
    uint64_t total = 0;
    bool confirmed = true;  // `sent` counts what the printer took, not only what the system took
    std::string message; // on a failure: what went wrong, with the count
};

// Sends `job` piece by piece (`pieceEnds` are the offsets where pieces end,
// increasing; the last is the job's size), each piece whole before the
// next, pausing `pauseMs` between pieces.
SendReport Send(const Destination& to, const std::string& job, const std::vector<size_t>& pieceEnds, long pauseMs,
                const SendPlatform& platform);

}  // namespace tool

#endif
