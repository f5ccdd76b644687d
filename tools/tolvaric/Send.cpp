/*
 * Turns the text of `--to` into a destination, opens it and writes a job to it, ending in a report
 * that counts the bytes and words a failure. ParseDestination only reads text and touches no
 * device or network. Send reaches the system only through the platform it is given; the one from
 * SystemSendPlatform picks a TCP connection or a device by `network`. A failure travels as a
 * SendError from the opening, a write or the close, and becomes a message once, together with the
 * count reached by then.
 */
#include "Send.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

namespace tool {
namespace {

// At most five digits keep `value` at 99999 or less, so the sum cannot overflow before the range
// check. Leading zeros pass: "09100" gives 9100. `port` is written only on success, so a refused
// text leaves it as it was.
bool ParsePort(const std::string& text, unsigned& port) {
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value < 1 || value > 65535) return false;
    port = value;
    return true;
}

std::unique_ptr<Connection> OpenDestination(const Destination& to, const SendTimeouts& timeouts, SendError& error) {
    if (to.network) return ConnectTcp(to.host, to.port, timeouts, error);
    // Only what is surely a directory or a plain file is refused here; the
    // rest (devices, pipes, names the system resolves itself) is opened.
    std::error_code ec;
    // The status follows symbolic links, so a link to a plain file is refused like the file. `ec`
    // is not looked at: a path whose status cannot be read, or that does not exist, matches
    // neither type below and goes on to OpenDevice, which reports through `error`.
    const auto type = std::filesystem::status(to.path, ec).type();
    if (type == std::filesystem::file_type::directory) {
        error.failure = SendFailure::IsDirectory;
        return nullptr;
    }
    if (type == std::filesystem::file_type::regular) {
        error.failure = SendFailure::IsRegularFile;
        return nullptr;
    }
    return OpenDevice(to.path, timeouts, error);
}

// The system's words add to the broad failures only; the others would
// just say the same again.
std::string Describe(const SendError& e, const Destination& to) {
    std::string text = SendFailureText(e.failure);
    // The port tried, which tcp://HOST alone leaves unsaid.
    if (e.failure == SendFailure::Refused && to.network)
        text = "connection refused: nothing listens on port " + std::to_string(to.port);
    const bool broad = e.failure == SendFailure::DeviceError || e.failure == SendFailure::NetworkError ||
                       e.failure == SendFailure::HostNotFound;
    if (broad && !e.detail.empty()) text += " (" + e.detail + ")";
    return text;
}

}  // namespace

bool ParseDestination(const std::string& text, Destination& to, std::string& error) {
    to = Destination();
    to.text = text;
    const std::string scheme = "tcp://";
    if (text.empty()) {
        error = "--to needs a device path or tcp://HOST[:PORT]";
        return false;
    }
    if (text.compare(0, scheme.size(), scheme) != 0) {
        if (text.find("://") != std::string::npos) {
            error = "--to " + text + ": only tcp://HOST[:PORT] or a device path";
            return false;
        }
        to.path = text;
        return true;
    }
    to.network = true;
    const std::string rest = text.substr(scheme.size());
    std::string port;
    bool portGiven = false;
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos) {
            error = "--to " + text + ": '[' without ']' around the address";
            return false;
        }
        // The brackets are dropped from the host: "[::1]:9100" has `close` 4, so the host is the 3
        // characters "::1", and ":9100" is left for the port.
        to.host = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        if (!after.empty() && after[0] != ':') {
            error = "--to " + text + ": only :PORT may follow the address";
            return false;
        }
        portGiven = !after.empty();
        if (portGiven) port = after.substr(1);
    } else {
        const size_t colon = rest.find(':');
        // With two colons and no brackets, the last group could be a port or part of the address,
        // so the text is refused, not guessed at.
        if (colon != std::string::npos && rest.find(':', colon + 1) != std::string::npos) {
            error = "--to " + text + ": an IPv6 address goes in brackets, as tcp://[::1]:9100";
            return false;
        }
        to.host = rest.substr(0, colon);
        portGiven = colon != std::string::npos;
        if (portGiven) port = rest.substr(colon + 1);
    }
    if (to.host.empty() || to.host.find_first_of("/?#@ ") != std::string::npos) {
        error = "--to " + text + ": expected tcp://HOST[:PORT]";
        return false;
    }
    // `portGiven` tells "host:" from "host": the first has an empty port and is refused, the
    // second keeps the default port set by the reset of `to`.
    if (portGiven && !ParsePort(port, to.port)) {
        error = "--to " + text + ": the port must be a number from 1 to 65535";
        return false;
    }
    return true;
}

const char* SendFailureText(SendFailure failure) {
    switch (failure) {
    case SendFailure::None: return "sent";
    case SendFailure::NoSuchDevice: return "no such device";
    case SendFailure::IsDirectory: return "is a directory, not a device";
    case SendFailure::IsRegularFile: return "is a regular file, not a device (-o writes files)";
    case SendFailure::NoReader: return "no program reads this pipe";
    case SendFailure::AccessDenied: return "permission denied";
    case SendFailure::DeviceError: return "the device failed";
    case SendFailure::HostNotFound: return "host not found";
    case SendFailure::Refused: return "connection refused: nothing listens on that port";
    case SendFailure::Unreachable: return "host or network unreachable";
    case SendFailure::ConnectTimedOut: return "no answer within the connect time-out";
    case SendFailure::WriteTimedOut: return "the printer took no data within the write time-out";
    case SendFailure::Reset: return "the printer closed or reset the connection";
    case SendFailure::NetworkError: return "network error";
    }
    return "unknown failure";
}

SendPlatform SystemSendPlatform(const SendTimeouts& timeouts) {
    SendPlatform p;
    // The time-outs are captured by value, because the function outlives the reference passed in.
    p.open = [timeouts](const Destination& to, SendError& error) { return OpenDestination(to, timeouts, error); };
    p.pause = [](long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    return p;
}

SendReport Send(const Destination& to, const std::string& job, const std::vector<size_t>& pieceEnds, long pauseMs,
                const SendPlatform& platform) {
    SendReport report;
    report.total = job.size();
    // `queued`: what the system still held when the failure came.
    auto fail = [&](const SendError& e, uint64_t queued) {
        // The test keeps the unsigned subtraction from wrapping when the queue is reported as
        // large as `handed` or larger. With 5000 bytes handed of 8000 and 1200 queued, `sent` is
        // 3800 and the message adds that 1200 more were left in the buffers.
        report.sent = queued < report.handed ? report.handed - queued : 0;
        const std::string total = std::to_string(report.total);
        std::string count;
        if (!report.confirmed)
            count = report.handed == 0 ? "nothing was sent"
                                       : std::to_string(report.handed) + " of " + total +
                                             " bytes were handed to the system";
        else if (report.handed == 0)
            count = "nothing was sent";
        else if (report.sent == report.total)
            count = "after all " + total + " bytes were sent; the printer may not have taken them all";
        else
            count = std::to_string(report.sent) + " of " + total + " bytes were sent" +
                    (report.handed > report.sent
                         ? " (" + std::to_string(report.handed - report.sent) + " more were left in the system's buffers)"
                         : "");
        report.message = to.text + ": " + Describe(e, to) + "; " + count;
        return report;
    };
    SendError error;
    std::unique_ptr<Connection> connection = platform.open(to, error);
    if (!connection) return fail(error, 0);
    report.confirmed = connection->Confirms();
    size_t at = 0;
    for (size_t i = 0; i < pieceEnds.size(); ++i) {
        // An end past the job is cut to its size, and one at or before `at` sends nothing and
        // takes no pause. Ends 100, 100, 250 give two pieces with one pause between them.
        const size_t end = pieceEnds[i] < job.size() ? pieceEnds[i] : job.size();
        if (i > 0 && pauseMs > 0 && at < end) platform.pause(pauseMs);
        while (at < end) {
            const size_t n = connection->Write(job.data() + at, end - at, error);
            // A write may take only part of what it is offered, and the loop offers the rest. A
            // count above the offer is treated as a failure, since adding it would move `at` past
            // the piece.
            if (n == 0 || n > end - at) {
                // Without a code of its own the failure would be worded as "sent".
                if (error.failure == SendFailure::None) error.failure = SendFailure::DeviceError;
                // The queue has to be asked before the reset below destroys the connection.
                const uint64_t queued = connection->Queued();
                connection.reset();  // closed at once: no wait for a queue that will not drain
                return fail(error, queued);
            }
            at += n;
            report.handed = at;
        }
    }
    // Written bytes count as sent only once Close succeeds; if it fails, what is still queued is
    // taken off the count.
    if (!connection->Close(error)) return fail(error, connection->Queued());
    report.sent = report.handed;
    report.ok = report.sent == report.total;
    if (!report.ok) report.message = to.text + ": the pieces do not cover the job (a fault of the tool)";
    return report;
}

}  // namespace tool
