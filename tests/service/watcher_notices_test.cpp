// Notices of state to those who watch a user: friends who change their
// presence or profile as fast as they can never make what waits for a
// watcher outgrow the users she watches, never end her sign-in, and she
// ends up knowing the latest state of each.
#include "service/watchernotices.h"
#include "tests/service/rawconferencepeer.h"
#include "tests/service/servicetestsupport.h"

#include <gtest/gtest.h>

#include <QHash>

using namespace servicetest;

namespace {

struct Latest {
    QHash<int, int> presence; // user -> last presence heard
    QHash<int, int> profile;  // user -> last profile size heard
    int notices = 0;
    qint64 bytes = 0;

    void Take(const QList<QPair<uint32_t, QByteArray>>& frames)
    {
        for (const auto& f : frames) {
            if (f.first == corelink::FRAME_RELAY_STATUS)
                presence.insert(WordAt(f.second, 2), WordAt(f.second, 3));
            else if (f.first == corelink::FRAME_RELAY_PROFILE_NOTICE)
                profile.insert(WordAt(f.second, 2), WordAt(f.second, 3));
            else
                continue;
            ++notices;
            bytes += 84 + f.second.size();
        }
    }
};

// A relay connection as the notices see it: what was handed to it, and what
// of it still waits for the watcher (he reads only when told to).
struct FakeConnection {
    QList<QPair<uint32_t, QByteArray>> sent;
    qint64 waiting = 0;
    qint64 mostWaiting = 0;
    static constexpr int FRAME = 84;

    void Wire(WatcherNotices& notices, qint64* clock)
    {
        notices.allowance = 8 * 1024;
        notices.frameBytes = FRAME;
        notices.now = [clock] { return *clock; };
        notices.slotOf = [](qint64) { return 7; };
        notices.backlogOf = [this](int) { return int(waiting); };
        notices.send = [this](int, uint32_t type, const QByteArray& payload) {
            sent.append({ type, payload });
            waiting += FRAME + payload.size();
            mostWaiting = std::max(mostWaiting, waiting);
        };
    }
};

QByteArray Notice(int subject, int value) { return WireWriter().Id(1, 1, subject).Int(value).Data(); }

} // namespace

// Users change their presence and profile thousands of times while the
// watcher reads nothing: what waits for him is at most one notice of each
// kind about each of them, what was handed to his connection stays within
// the allowance, and once he reads he gets the newest state of each last.
TEST(WatcherNotices, WhatWaitsForAWatcherIsTheNewestOfEachAndWithinTheAllowance)
{
    EnsureApp();
    struct Case {
        int subjects;
        int changes;
    };
    for (const Case c : { Case { 1, 5000 }, Case { 3, 20000 }, Case { 40, 20000 } }) {
        WatcherNotices notices;
        FakeConnection connection;
        qint64 clock = 1000;
        connection.Wire(notices, &clock);
        const uint32_t kinds[2] = { corelink::FRAME_RELAY_STATUS, corelink::FRAME_RELAY_PROFILE_NOTICE };
        for (int n = 0; n < c.changes; ++n) {
            const int subject = 100 + n % c.subjects;
            notices.Post(5, subject, kinds[n / c.subjects % 2], Notice(subject, n));
            if (n % 100 == 0) {
                clock += 7;
                notices.Flush();
            }
            ASSERT_LE(notices.Waiting(5), 2 * c.subjects) << c.subjects;
        }
        EXPECT_LE(connection.mostWaiting, notices.allowance) << c.subjects;
        EXPECT_LT(connection.sent.size(), c.changes / 10) << c.subjects;
        // He reads: what waited goes, the newest of each.
        QHash<QPair<int, uint32_t>, int> newest;
        for (int n = 0; n < c.changes; ++n)
            newest.insert({ 100 + n % c.subjects, kinds[n / c.subjects % 2] }, n);
        for (int round = 0; round < 100 && notices.Waiting() > 0; ++round) {
            connection.waiting = 0;
            clock += WatcherNotices::SPACING_MS;
            notices.Flush();
        }
        EXPECT_EQ(notices.Waiting(), 0) << c.subjects;
        QHash<QPair<int, uint32_t>, int> last;
        for (const auto& f : connection.sent)
            last.insert({ WordAt(f.second, 2), f.first }, WordAt(f.second, 3));
        EXPECT_EQ(last, newest) << c.subjects;
    }
}

// A user who changes as fast as he can has his watchers told once per
// spacing, and once more after his last change, of his state then.
TEST(WatcherNotices, ChangesAsFastAsTheyComeAreToldOncePerSpacingAndTheLastAlways)
{
    EnsureApp();
    WatcherNotices notices;
    FakeConnection connection;
    qint64 clock = 1000;
    connection.Wire(notices, &clock);
    int state = 0;
    QList<int> told;
    notices.fanOut = [&](qint64, uint32_t) { told.append(state); };
    constexpr int CHANGES = 20000;
    constexpr int PER_MS = 20;
    for (state = 1; state <= CHANGES; ++state) {
        notices.Changed(9, corelink::FRAME_RELAY_STATUS);
        if (state % PER_MS == 0) {
            ++clock;
            notices.Flush();
        }
    }
    --state;
    for (int round = 0; round < 10; ++round) {
        clock += WatcherNotices::SPACING_MS;
        notices.Flush();
    }
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told.first(), 1);
    EXPECT_EQ(told.last(), CHANGES);
    EXPECT_LE(told.size(), CHANGES / PER_MS / WatcherNotices::SPACING_MS + 2);
}

// Alice watches her friends Bob and Carol and reads nothing while Bob flips
// his presence 2 and 3 and sends his profile thousands of times, and Carol
// flips hers. Alice stays signed in, what she is sent meanwhile stays far
// below what was made (a newer notice replaced one still waiting), and once
// she reads she hears the last presence of each and Bob's last profile.
TEST(WatcherNotices, AWatcherWhoDoesNotReadKeepsHerSignInAndHearsTheLatestState)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.35.0.40"));
    // Carol shows herself to her friends only; Alice is her friend.
    service.seed = QByteArray(kSeed).replace(R"("friends": [)",
        R"("friends": [ {"owner": "10003", "friend": "10001"}, {"owner": "10002", "friend": "10001"},)");
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();

    ChannelClient aliceChannel;
    ASSERT_TRUE(aliceChannel.Connect(service.Address()));
    ASSERT_EQ(aliceChannel.SignIn(QStringLiteral("10001"), QStringLiteral("alpha-pass")), 0);
    ASSERT_TRUE(PumpUntil([&] { return !aliceChannel.token.isEmpty(); }));
    // Her relay connection takes in little at a time, and she reads it only
    // once the changes are over.
    RawPeer alice(QStringLiteral("127.35.40.1"), service.Address(), corelink::RELAY_PORT, 4096);
    ASSERT_TRUE(alice.Connected());
    ASSERT_TRUE(alice.SendApplication(corelink::FRAME_RELAY_REGISTER, aliceChannel.token));
    QList<QPair<uint32_t, QByteArray>> got;
    ASSERT_TRUE(PumpUntil([&] { return alice.Receive(&got) && !got.isEmpty(); }));
    ASSERT_EQ(got.first().first, corelink::FRAME_RELAY_REGISTERED);
    ASSERT_EQ(WordAt(got.first().second, 0), 0);
    got.clear();
    ASSERT_TRUE(alice.SendApplication(corelink::FRAME_RELAY_PRESENCE, WireWriter().Int(3).Data()));

    SignedInAccount bob, carol;
    ASSERT_TRUE(bob.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
    ASSERT_TRUE(carol.SignIn(service.Address(), QStringLiteral("10003"), QStringLiteral("charlie-pass")));
    for (int id : { bob.Id(), carol.Id() })
        ASSERT_TRUE(alice.SendApplication(corelink::FRAME_RELAY_WATCH, WireWriter().Id(1, 1, id).Data()));
    Latest heard;
    ASSERT_TRUE(PumpUntil([&] {
        got.clear();
        alice.Receive(&got);
        heard.Take(got);
        return heard.presence.value(bob.Id()) == 3 && heard.presence.value(carol.Id()) == 3;
    }));
    heard = Latest();

    // Until the service has taken all of a sender's frames: the refusal of
    // a message to nobody comes after them.
    const auto taken = [](SignedInAccount& who, int tag) {
        who.relay.Send(corelink::FRAME_RELAY_SEND, WireWriter().Id(1, 1, 999999).Int(tag).Bytes("x").Data());
        return PumpUntil([&] {
            for (const auto& f : who.relay.frames)
                if (f.first == corelink::FRAME_RELAY_FAILED && WordAt(f.second, 0) == tag)
                    return true;
            return false;
        }, 60000);
    };
    constexpr int FLIPS = 20000;
    constexpr int PROFILES = 5000;
    const auto profile = [](int n) { return QByteArray(100 + n % 1000, char('a' + n % 26)); };
    int made = 0;
    for (int n = 0; n < FLIPS; ++n) {
        ASSERT_TRUE(bob.relay.Send(corelink::FRAME_RELAY_PRESENCE, WireWriter().Int(2 + n % 2).Data()));
        ASSERT_TRUE(carol.relay.Send(corelink::FRAME_RELAY_PRESENCE, WireWriter().Int(3 - n % 2).Data()));
        made += 2;
        if (n % (FLIPS / PROFILES) == 0) {
            ASSERT_TRUE(bob.relay.Send(corelink::FRAME_RELAY_PROFILE, profile(n)));
            ++made;
        }
        if (n % 200 == 0) {
            // The senders' own frames keep going out.
            QCoreApplication::processEvents();
            bob.relay.frames.clear();
            carol.relay.frames.clear();
        }
    }
    // The last state of each.
    const QByteArray lastProfile = profile(777);
    ASSERT_TRUE(bob.relay.Send(corelink::FRAME_RELAY_PROFILE, lastProfile));
    ASSERT_TRUE(bob.relay.Send(corelink::FRAME_RELAY_PRESENCE, WireWriter().Int(4).Data()));
    ASSERT_TRUE(carol.relay.Send(corelink::FRAME_RELAY_PRESENCE, WireWriter().Int(2).Data()));
    ASSERT_TRUE(taken(bob, 1));
    ASSERT_TRUE(taken(carol, 2));

    // Nothing of it ended her sign-in.
    EXPECT_EQ(service.Admin(QStringLiteral("online 10001")), QStringLiteral("yes"));
    got.clear();
    ASSERT_TRUE(alice.Receive(&got)) << "the watcher's relay connection was closed";
    heard.Take(got);

    const bool latest = PumpUntil([&] {
        got.clear();
        const bool open = alice.Receive(&got);
        heard.Take(got);
        return !open
            || (heard.presence.value(bob.Id()) == 4 && heard.presence.value(carol.Id()) == 2
                && heard.profile.value(bob.Id()) == lastProfile.size());
    }, 20000);
    EXPECT_TRUE(latest) << "Bob " << heard.presence.value(bob.Id()) << " profile " << heard.profile.value(bob.Id())
                        << ", Carol " << heard.presence.value(carol.Id());
    // And nothing older comes after it.
    PumpUntil([&] {
        got.clear();
        alice.Receive(&got);
        heard.Take(got);
        return false;
    }, 500);
    EXPECT_EQ(heard.presence.value(bob.Id()), 4);
    EXPECT_EQ(heard.presence.value(carol.Id()), 2);
    EXPECT_EQ(heard.profile.value(bob.Id()), lastProfile.size());
    std::printf("%d notices made, %d (%lld bytes) reached the watcher\n", made, heard.notices,
        static_cast<long long>(heard.bytes));
    // What waited for her: what the relay allows one sender, what the
    // system buffers hold between the service and her, and the newest
    // notice of each kind about each user she watches.
    EXPECT_LT(heard.bytes, 1024 * 1024);
    EXPECT_LT(heard.notices, made / 4);
    EXPECT_EQ(service.Admin(QStringLiteral("online 10001")), QStringLiteral("yes"));
    EXPECT_EQ(service.Stop(), 0);
}
