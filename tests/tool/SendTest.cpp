// Sending: destinations as written, the pieces and pauses through a fake
// platform, and the real system side (POSIX, or Winsock under Wine) against
// a listener of the test's own on 127.0.0.1 and against device paths.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/Listener.h"
#include "support/TestPaths.h"
#include "tools/tolvaric/Send.h"

namespace {

using namespace tool;
using testing_support::FreePort;
using testing_support::Listener;

TEST(Send, Destinations) {
    struct Case {
        const char* text;
        bool ok;
        bool network;
        const char* where;  // path or host
        unsigned port;
    } cases[] = {
        {"tcp://printer", true, true, "printer", 9100},
        {"tcp://10.0.0.5:9101", true, true, "10.0.0.5", 9101},
        {"tcp://[::1]:515", true, true, "::1", 515},
        {"tcp://[fe80::1]", true, true, "fe80::1", 9100},
        {"/dev/usb/lp0", true, false, "/dev/usb/lp0", 9100},
        {"COM3", true, false, "COM3", 9100},
        {"", false, false, "", 0},
        {"tcp://", false, false, "", 0},
        {"tcp://:9100", false, false, "", 0},
        {"tcp://printer:65535", true, true, "printer", 65535},
        {"tcp://printer:0", false, false, "", 0},
        {"tcp://printer:65536", false, false, "", 0},
        {"tcp://printer:91x", false, false, "", 0},
        {"tcp://printer:", false, false, "", 0},
        {"tcp://::1", false, false, "", 0},
        {"tcp://[::1", false, false, "", 0},
        {"tcp://printer/queue", false, false, "", 0},
        {"lpd://printer", false, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Destination to;
        std::string error;
        ASSERT_EQ(ParseDestination(c.text, to, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(to.network, c.network);
        EXPECT_EQ(c.network ? to.host : to.path, c.where);
        if (c.network) {
            EXPECT_EQ(to.port, c.port);
        }
    }
}

// A connection that takes at most `most` bytes a write (or claims one more
// than it was given), fails on the write that would pass `failAt`, and
// leaves `queued` bytes unacknowledged.
struct FakeLog {
    // Everything taken so far, over all writes. Its size is what FakeConnection holds against
    // failAt, so each case that sets a limit needs a log of its own.
    std::string received;
    std::vector<std::string> events;
};

struct FakeSetup {
    size_t most = 10;
    size_t failAt = SIZE_MAX;
    SendFailure closeFails = SendFailure::None;
    bool refuse = false;
    bool overclaim = false;
    uint64_t queued = 0;
};

class FakeConnection : public Connection {
public:
    FakeConnection(FakeLog& log, const FakeSetup& setup) : log_(log), setup_(setup) {}
    ~FakeConnection() override { log_.events.push_back("drop"); }
    size_t Write(const char* data, size_t size, SendError& error) override {
        if (log_.received.size() >= setup_.failAt) {
            error.failure = SendFailure::Reset;
            return 0;
        }
        const size_t n = size < setup_.most ? size : setup_.most;
        log_.received.append(data, n);
        log_.events.push_back("write " + std::to_string(n));
        return setup_.overclaim ? size + 1 : n;
    }
    bool Close(SendError& error) override {
        log_.events.push_back("close");
        error.failure = setup_.closeFails;
        return setup_.closeFails == SendFailure::None;
    }
    uint64_t Queued() override { return setup_.queued; }

private:
    FakeLog& log_;
    FakeSetup setup_;
};

SendPlatform Fake(FakeLog& log, const FakeSetup& setup) {
    SendPlatform p;
    p.open = [&log, setup](const Destination&, SendError& error) -> std::unique_ptr<Connection> {
        if (setup.refuse) {
            error.failure = SendFailure::Refused;
            return nullptr;
        }
        return std::make_unique<FakeConnection>(log, setup);
    };
    p.pause = [&log](long ms) { log.events.push_back("pause " + std::to_string(ms)); };
    return p;
}

SendPlatform Fake(FakeLog& log, size_t most) {
    FakeSetup setup;
    setup.most = most;
    return Fake(log, setup);
}

Destination Printer() {
    Destination to;
    std::string error;
    EXPECT_TRUE(ParseDestination("tcp://printer", to, error));
    return to;
}

TEST(Send, WholePiecesWithPausesBetween) {
    const std::string job = "AAAABBBCC";
    FakeLog log;
    const SendReport r = Send(Printer(), job, {4, 7, 9}, 50, Fake(log, 3));
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.sent, 9u);
    EXPECT_EQ(log.received, job);
    EXPECT_EQ(log.events, (std::vector<std::string>{"write 3", "write 1", "pause 50", "write 3", "pause 50",
                                                    "write 2", "close", "drop"}));
}

TEST(Send, FailuresSayWhatAndHowMuch) {
    const std::string job(100, 'x');
    struct Case {
        const char* name;
        FakeSetup setup;
        std::vector<size_t> pieces;
        uint64_t sent;
        const char* says;
    };
    auto setup = [](auto change) {
        FakeSetup s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"refused", setup([](FakeSetup& s) { s.refuse = true; }), {50, 100}, 0,
         "connection refused: nothing listens on port 9100; nothing was sent"},  // tcp://printer: the port unsaid
        {"reset midway", setup([](FakeSetup& s) { s.failAt = 40; }), {50, 100}, 40,
         "the printer closed or reset the connection; 40 of 100 bytes were sent"},
        {"reset midway, some still queued", setup([](FakeSetup& s) { s.failAt = 40, s.queued = 15; }), {50, 100}, 25,
         "the printer closed or reset the connection; 25 of 100 bytes were sent (15 more were left in the system's buffers)"},
        {"reset at the end", setup([](FakeSetup& s) { s.closeFails = SendFailure::Reset; }), {50, 100}, 100,
         "the printer closed or reset the connection; after all 100 bytes were sent; the printer may not have taken them all"},
        {"queue never drains", setup([](FakeSetup& s) { s.closeFails = SendFailure::WriteTimedOut, s.queued = 30; }),
         {50, 100}, 70,
         "the printer took no data within the write time-out; 70 of 100 bytes were sent (30 more were left in the system's buffers)"},
        {"a write claims more than it was given", setup([](FakeSetup& s) { s.overclaim = true; }), {50, 100}, 0,
         "the device failed; nothing was sent"},
        {"pieces short of the job", FakeSetup(), {50, 60}, 60, "the pieces do not cover the job (a fault of the tool)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FakeLog log;
        const SendReport r = Send(Printer(), job, k.pieces, 0, Fake(log, k.setup));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.sent, k.sent);
        EXPECT_EQ(r.message, std::string("tcp://printer: ") + k.says);
        if (!k.setup.refuse) {
            EXPECT_EQ(log.events.back(), "drop");  // closed after the failure too
        }
    }
}

// The promises of the help and the README: 10 s to answer, 30 s to take data.
TEST(Send, TimeOutsAsDocumented) {
    const SendTimeouts timeouts;
    EXPECT_EQ(timeouts.connectMs, 10000);
    EXPECT_EQ(timeouts.writeMs, 30000);
}

Destination Local(unsigned port) {
    Destination to;
    std::string error;
    EXPECT_TRUE(ParseDestination("tcp://127.0.0.1:" + std::to_string(port), to, error));
    return to;
}

// The steps of 7 alone would repeat every 256 bytes; adding i / 256 shifts each block by one, so
// byte 256 is 1 where byte 0 is 0. A lost, doubled or swapped block therefore shows. The pattern
// as a whole repeats after 65536 bytes.
std::string Job(size_t size) {
    std::string job;
    for (size_t i = 0; i < size; ++i) job.push_back(static_cast<char>(i * 7 + i / 256));
    return job;
}

TEST(Send, ToAListenerOnThisMachine) {
    const std::string job = Job(300000);
    Listener listener(SIZE_MAX);
    const SendReport r = Send(Local(listener.Port()), job, {1000, 150000, job.size()}, 1,
                              SystemSendPlatform(SendTimeouts()));
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.sent, job.size());
    // Compared inside EXPECT_TRUE so that a failure does not print both 300000-byte strings.
    EXPECT_TRUE(listener.Received() == job);
}

TEST(Send, AListenerThatClosesEarly) {
    // More than the loopback buffers hold, so the reset comes while sending;
    // a smaller job meets it when closing. Wine reports a reset after the
    // last write as an orderly close, so under Wine only the first is seen.
    std::vector<size_t> sizes{size_t{64} << 20};
#if !defined(_WIN32)
    sizes.push_back(5000);
#endif
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string job = Job(size);
        Listener listener(100);
        const SendReport r = Send(Local(listener.Port()), job, {job.size()}, 0, SystemSendPlatform(SendTimeouts()));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(listener.Received().size(), 100u);
        // More may count as sent than the listener took, since the system accepts bytes into its
        // buffers before the other side reads them.
        EXPECT_GE(r.sent, 100u);
        EXPECT_NE(r.message.find("the printer closed or reset the connection"), std::string::npos) << r.message;
        EXPECT_NE(r.message.find(std::to_string(r.sent)), std::string::npos) << r.message;
    }
}

// A printer that answers but takes nothing: a listener that never accepts,
// or one that accepts and does not read. Once the buffers on the way are
// full no write gets through (64 MiB), or the bytes wait in this machine's
// queue, which never drains (2 MiB): neither is counted as sent.
TEST(Send, APrinterThatTakesNothingMeetsTheWriteTimeOut) {
    struct Case {
        const char* name;
        bool accepts;
        size_t size;
    } cases[] = {
        {"never accepts, 64 MiB", false, size_t{64} << 20},
        {"never accepts, 2 MiB", false, size_t{2} << 20},
        {"accepts, never reads, 2 MiB", true, size_t{2} << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendTimeouts timeouts;
        timeouts.writeMs = 300;
        timeouts.closeMs = 100;
        const std::string job = Job(c.size);
        unsigned port = 0;
        testing_support::Socket fd{};
        std::unique_ptr<Listener> listener;
        if (c.accepts) {
            listener = std::make_unique<Listener>(0, 2000);
            port = listener->Port();
        } else {
            fd = testing_support::BoundSocket(port);
            ::listen(fd, 1);
        }
        const SendReport r = Send(Local(port), job, {job.size()}, 0, SystemSendPlatform(timeouts));
        if (!c.accepts) testing_support::CloseSocket(fd);
#if defined(_WIN32)
        // Winsock cannot tell what the peer took: only what it handed on.
        EXPECT_FALSE(r.confirmed);
        if (r.ok) continue;
#endif
        EXPECT_FALSE(r.ok);
        EXPECT_LT(r.sent, job.size());
        EXPECT_NE(r.message.find("the printer took no data within the write time-out"), std::string::npos) << r.message;
        EXPECT_NE(r.message.find(std::to_string(r.sent) + " of " + std::to_string(job.size())), std::string::npos)
            << r.message;
    }
}

TEST(Send, NoListener) {
    const unsigned port = FreePort();
    const SendReport r = Send(Local(port), "x", {1}, 0, SystemSendPlatform(SendTimeouts()));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.sent, 0u);
    EXPECT_NE(r.message.find("connection refused"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("nothing was sent"), std::string::npos) << r.message;

    Destination nowhere;
    std::string error;
    // The name ending .invalid is reserved and does not resolve, so the lookup fails whatever
    // network the test runs on.
    ASSERT_TRUE(ParseDestination("tcp://no-such-host.invalid", nowhere, error));
    const SendReport unknown = Send(nowhere, "x", {1}, 0, SystemSendPlatform(SendTimeouts()));
    EXPECT_NE(unknown.message.find("host not found"), std::string::npos) << unknown.message;
}

TEST(Send, DevicePaths) {
    const std::string dir = testing_support::TempPath("send-devices");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    testing_support::WriteFile(dir + "/file", "old");
    struct Case {
        std::string path;
        const char* says;
    } cases[] = {
        {dir + "/missing", "no such device"},
        {dir, "is a directory"},
        {dir + "/file", "is a regular file, not a device (-o writes files)"},
    };
    for (const Case& c : cases) {
        Destination to;
        std::string error;
        ASSERT_TRUE(ParseDestination(c.path, to, error));
        const SendReport r = Send(to, "job", {3}, 0, SystemSendPlatform(SendTimeouts()));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message.find(c.path + ": " + c.says), 0u) << r.message;
        EXPECT_NE(r.message.find("nothing was sent"), std::string::npos) << r.message;
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/missing"));  // never created
    std::string kept;
    testing_support::ReadFileBytes(dir + "/file", kept);
    EXPECT_EQ(kept, "old");

#if !defined(_WIN32)
    // A pipe stands in for a printer's device: no reader, then a reader.
    const std::string fifo = dir + "/printer";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Destination to;
    std::string error;
    ASSERT_TRUE(ParseDestination(fifo, to, error));
    const SendReport alone = Send(to, "job", {3}, 0, SystemSendPlatform(SendTimeouts()));
    EXPECT_NE(alone.message.find("no program reads this pipe"), std::string::npos) << alone.message;

    const std::string job = Job(200000);
    std::string read;
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        read.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    SendReport r;
    for (int tries = 0; tries < 400; ++tries) {  // until the reader is waiting in its open
        r = Send(to, job, {100000, job.size()}, 0, SystemSendPlatform(SendTimeouts()));
        if (r.ok || r.message.find("no program reads") == std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reader.join();
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(read == job);

    // A reader that opens the pipe and reads nothing: the write time-out,
    // and what sits in the pipe is not counted as sent.
    const int stuck = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(stuck, 0);
    SendTimeouts timeouts;
    timeouts.writeMs = 300;
    for (size_t size : {size_t{1000}, size_t{2} << 20}) {
        SCOPED_TRACE(size);
        const SendReport never = Send(to, Job(size), {size}, 0, SystemSendPlatform(timeouts));
        EXPECT_FALSE(never.ok);
        EXPECT_EQ(never.sent, 0u);
        EXPECT_NE(never.message.find("the printer took no data within the write time-out; 0 of " +
                                     std::to_string(size) + " bytes were sent ("),
                  std::string::npos)
            << never.message;
    }
    ::close(stuck);
#endif
}

}  // namespace
