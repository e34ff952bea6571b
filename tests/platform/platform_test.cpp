#include "platform/programdir.h"
#include "platform/tick.h"
#include "platform/wakeevent.h"
#include "platform/wintext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

TEST(ProgramDir, HonoursEnvironmentAndDefaultsToExecutableFolder)
{
    unsetenv("OXU_PROGRAM_DIR");
    const std::string exe = platform::ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(platform::ProgramDir(), exe.substr(0, exe.rfind('/')));

    setenv("OXU_PROGRAM_DIR", "/tmp/oxu-folder/", 1);
    EXPECT_EQ(platform::ProgramDir(), "/tmp/oxu-folder");
    unsetenv("OXU_PROGRAM_DIR");
}

TEST(Tick, IsMonotonicMilliseconds)
{
    const uint64_t a = platform::MonotonicMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint64_t b = platform::MonotonicMs();
    EXPECT_GE(b - a, 20u);
    EXPECT_EQ(uint32_t(platform::GetTickCount() - uint32_t(b)) < 10000u, true);
}

TEST(WideText, RoundTripsAndBoundsFixedFields)
{
    const QString text = QStringLiteral("中文 abc");
    char16_t field[5];
    EXPECT_EQ(platform::ToWide(text, field, 5), 4u);
    EXPECT_EQ(field[4], 0);
    EXPECT_EQ(platform::FromWide(field), text.left(4));

    char16_t full[3] = {u'a', u'b', u'c'}; // no terminator
    EXPECT_EQ(platform::FromWide(full, 3), QStringLiteral("abc"));
    EXPECT_EQ(platform::WideCopy(field, 2, u"xyz"), 1u);
    EXPECT_EQ(platform::FromWide(field), QStringLiteral("x"));
    EXPECT_TRUE(platform::FromWide(nullptr).isNull());

    // A fixed field passed as such is filled to its own size.
    char16_t sized[5];
    EXPECT_EQ(platform::ToWide(text, sized), 4u);
    EXPECT_EQ(sized[4], 0);
    EXPECT_EQ(platform::FromWide(sized, 5), text.left(4));
    char16_t roomy[16];
    EXPECT_EQ(platform::ToWide(text, roomy), size_t(text.size()));
    EXPECT_EQ(platform::FromWide(roomy, 16), text);
}

TEST(WakeEvent, RaisedUntilClearedAndNoWakeLostToARace)
{
    platform::WakeEvent e;
    ASSERT_TRUE(e.IsValid());
    EXPECT_FALSE(e.Wait(0));
    e.Clear(); // a clear event stays clear
    EXPECT_FALSE(e.Wait(0));
    e.Raise();
    e.Raise();
    EXPECT_TRUE(e.Wait(0));
    e.Clear();
    EXPECT_FALSE(e.Wait(0));

    // A raiser publishes work and raises; the watcher clears before it
    // looks at the work. Whatever the interleaving, the watcher sees all the
    // work, and the event is clear once it has seen it all and cleared.
    constexpr int kWork = 20000;
    std::atomic<int> published { 0 };
    std::thread raiser([&] {
        for (int i = 1; i <= kWork; ++i) {
            published.store(i, std::memory_order_release);
            e.Raise();
        }
    });
    int seen = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen < kWork && std::chrono::steady_clock::now() < end) {
        if (!e.Wait(1000))
            break; // a lost wake: work published and nothing raised
        e.Clear();
        seen = published.load(std::memory_order_acquire);
    }
    raiser.join();
    EXPECT_EQ(seen, kWork);
    e.Clear();
    EXPECT_FALSE(e.Wait(0)) << "readable after the last clear: a watcher would spin";
}
