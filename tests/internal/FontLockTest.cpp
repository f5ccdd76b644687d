#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/Lock.h"
#include "tolvaric/PtrFont.h"

namespace {

struct OpenFont : CPtrFont {
    using CPtrFont::CPtrFont;
    CPtrLockStorage& Lock() { return m_csFont; }
    void Set(PTR_FONT first, PTR_FONT second) {  // without the lock
        m_Font1 = first;
        m_Font2 = second;
    }
};

PTR_FONT Font(long v) { return PTR_FONT{v, v, v, v, v, v}; }

// With one object's lock held, a copy or an assigned object still works on
// another thread: no two objects share a lock.
TEST(FontLockThread, HoldingOneObjectsLockNeverBlocksAnother) {
    OpenFont source(Font(1), Font(2));
    OpenFont copied(source);
    OpenFont assigned;
    assigned = source;
    {
        tolvaric::platform::LockGuard hold(source.Lock());
        auto other = std::async(std::launch::async, [&] {
            PTR_FONT a, b;
            copied.SetInfo(Font(3), Font(4));
            copied.GetInfo(&a, &b);
            assigned.SetInfo(Font(5), Font(6));
            OpenFont fresh;
            fresh.GetInfo(&a, &b);
            return a.lValue1 + b.lValue1;
        });
        ASSERT_EQ(other.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << "an object waits for another object's lock";
        EXPECT_EQ(other.get(), 2);
    }
    PTR_FONT a, b;
    source.GetInfo(&a, &b);
    EXPECT_EQ(a.lValue1, 1);
    EXPECT_EQ(b.lValue1, 2);
}

// While the lock is held, SetInfo waits for it.
TEST(FontLockThread, SetInfoWaitsForTheLock) {
    OpenFont font(Font(1), Font(2));
    std::future<void> writer;
    {
        tolvaric::platform::LockGuard hold(font.Lock());
        writer = std::async(std::launch::async, [&] { font.SetInfo(Font(3), Font(4)); });
        EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    }
    writer.get();
    PTR_FONT a, b;
    font.GetInfo(&a, &b);
    EXPECT_EQ(a.lValue1, 3);
    EXPECT_EQ(b.lValue1, 4);
}

// While the lock is held, GetInfo waits for it too, and then reads the
// pair set under the lock.
TEST(FontLockThread, GetInfoWaitsForTheLock) {
    OpenFont font(Font(1), Font(2));
    std::future<PTR_FONT> reader;
    {
        tolvaric::platform::LockGuard hold(font.Lock());
        reader = std::async(std::launch::async, [&] {
            PTR_FONT a, b;
            font.GetInfo(&a, &b);
            return PTR_FONT{a.lValue1, b.lValue1, 0, 0, 0, 0};
        });
        EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        font.Set(Font(7), Font(8));  // as SetInfo would, but under the lock already held
    }
    const PTR_FONT seen = reader.get();
    EXPECT_EQ(seen.lValue1, 7);
    EXPECT_EQ(seen.lValue2, 8);
}

}  // namespace
