// Notices of state to those who watch a user: friends who change their
// presence or profile as fast as they can never make what waits for a
// watcher outgrow the users she watches, never end her sign-in, and she
// ends up knowing the latest state of each.
#include "service/relayqueue.h"
#include "service/watchernotices.h"
#include "tests/service/rawconferencepeer.h"
#include "tests/service/servicetestsupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QPasswordDigestor>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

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
// of it still waits for the watcher (he reads only when told to). It keeps
// the newest state of each subject and kind, as the service would, for a
// watcher who fell behind: he is told what differs from what he was sent.
struct FakeConnection {
    QList<QPair<uint32_t, QByteArray>> sent;
    qint64 waiting = 0;
    qint64 mostWaiting = 0;
    QSet<qint64> watched;
    QHash<QPair<qint64, uint32_t>, QByteArray> state;
    QHash<QPair<qint64, uint32_t>, QByteArray> lastSent;
    int asked = 0;
    static constexpr int FRAME = 84;

    void Wire(WatcherNotices& notices, qint64* clock)
    {
        notices.allowance = 8 * 1024;
        notices.frameBytes = FRAME;
        notices.now = [clock] { return *clock; };
        notices.slotOf = [](qint64) { return 7; };
        notices.backlogOf = [this](int) { return int(waiting); };
        notices.send = [this](qint64, int, uint32_t type, const QByteArray& payload) {
            sent.append({ type, payload });
            lastSent.insert({ WordAt(payload, 2), type }, payload);
            waiting += FRAME + payload.size();
            mostWaiting = std::max(mostWaiting, waiting);
        };
        notices.watchedBy = [this](qint64) { return &watched; };
        notices.current = [this](qint64, qint64 subject, uint32_t type) {
            ++asked;
            const QByteArray now = state.value({ subject, type });
            return now == lastSent.value({ subject, type }) ? QByteArray() : now;
        };
    }
    // A change of the subject's state, posted to the watcher.
    void Post(WatcherNotices& notices, qint64 watcher, int subject, uint32_t type, const QByteArray& payload)
    {
        watched.insert(subject);
        state.insert({ subject, type }, payload);
        notices.Post(watcher, subject, type, payload);
    }
};

QByteArray Notice(int subject, int value) { return WireWriter().Id(1, 1, subject).Int(value).Data(); }

// Notices on the test's clocks (when, and the fan-outs' work; a null work
// clock stands still), each watcher on a connection of his own that always
// has room: only the fan-outs' bound holds them back.
void WireRoomy(WatcherNotices& notices, const qint64* clock, const qint64* work)
{
    notices.now = [clock] { return *clock; };
    notices.workClock = [work] { return work ? *work : qint64(0); };
    notices.slotOf = [](qint64 watcher) { return int(watcher); };
    notices.backlogOf = [](int) { return 0; };
}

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
            connection.Post(notices, 5, subject, kinds[n / c.subjects % 2], Notice(subject, n));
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
        for (int round = 0; round < 100 && (notices.Waiting() > 0 || notices.Behind() > 0); ++round) {
            connection.waiting = 0;
            clock += WatcherNotices::SPACING_MS;
            notices.Flush();
        }
        EXPECT_EQ(notices.Waiting(), 0) << c.subjects;
        EXPECT_EQ(notices.Behind(), 0) << c.subjects;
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
    notices.fanOut = [&](qint64, uint32_t) {
        told.append(state);
        return 0;
    };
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

// Two hundred users with a hundred watchers each change all the time, and
// three hundred more who never changed change at once: telling their
// watchers posts no more than the bound in any flush's time (the fan-out
// under way aside), so the service's thread is never taken up by it; one
// with a single watcher who changes now and then is told at the next flush,
// before all of them; and once the changes stop, every watcher is told the
// last state of each.
TEST(WatcherNotices, FanOutsShareABoundedNumberOfPostsAndOneWhoChangesSeldomGoesFirst)
{
    EnsureApp();
    constexpr int SUBJECTS = 200;
    constexpr int WAVE_FIRST = 1001;
    constexpr int WAVE = 300;
    constexpr int WATCHERS = 100;
    constexpr qint64 INNOCENT = 9999;
    constexpr qint64 HER_WATCHER = 50000;
    constexpr qint64 START = 1000;
    WatcherNotices notices;
    qint64 clock = START;
    WireRoomy(notices, &clock, nullptr);
    QHash<QPair<qint64, qint64>, int> last; // (watcher, subject) -> last state sent
    notices.send = [&](qint64 watcher, int, uint32_t, const QByteArray& payload) {
        last.insert({ watcher, WordAt(payload, 2) }, WordAt(payload, 3));
    };
    QHash<qint64, int> state;
    QHash<qint64, int> postsInWindow; // window -> posts made by fan-outs
    qint64 heardAt = -1;
    notices.watchersOf = [&](qint64 subject) { return subject == INNOCENT ? 1 : WATCHERS; };
    notices.fanOut = [&](qint64 subject, uint32_t type) {
        const qint64 window = (clock - START) / WatcherNotices::FLUSH_MS;
        if (subject == INNOCENT) {
            notices.Post(HER_WATCHER, subject, type, Notice(int(subject), state.value(subject)));
            heardAt = clock;
            ++postsInWindow[window];
            return 1;
        }
        for (qint64 watcher = 1; watcher <= WATCHERS; ++watcher)
            notices.Post(watcher, subject, type, Notice(int(subject), state.value(subject)));
        postsInWindow[window] += WATCHERS;
        return WATCHERS;
    };
    constexpr qint64 FLOOD_MS = 3000;
    constexpr qint64 STEP_MS = 10;
    qint64 changedAt = -1;
    for (int step = 0; clock < START + FLOOD_MS; ++step) {
        for (int subject = 1; subject <= SUBJECTS; ++subject) {
            state.insert(subject, step);
            notices.Changed(subject, corelink::FRAME_RELAY_STATUS);
        }
        if (clock == START + 2000) {
            for (int subject = WAVE_FIRST; subject < WAVE_FIRST + WAVE; ++subject) {
                state.insert(subject, 1);
                notices.Changed(subject, corelink::FRAME_RELAY_STATUS);
            }
            state.insert(INNOCENT, 1);
            changedAt = clock;
            notices.Changed(INNOCENT, corelink::FRAME_RELAY_STATUS);
        }
        clock += STEP_MS;
        if ((clock - START) % WatcherNotices::FLUSH_MS == 0)
            notices.Flush();
    }
    // The changes stop; the flushes go on until all are told (bounded).
    const auto allTold = [&] {
        for (auto subject = state.cbegin(); subject != state.cend(); ++subject)
            for (qint64 watcher = 1; watcher <= WATCHERS && subject.key() != INNOCENT; ++watcher)
                if (last.value({ watcher, subject.key() }, -1) != *subject)
                    return false;
        return true;
    };
    int flushes = 0;
    for (; flushes < 1000 && !allTold(); ++flushes) {
        clock += WatcherNotices::FLUSH_MS;
        notices.Flush();
    }
    EXPECT_TRUE(allTold());
    // What was waiting then is told at the bound's pace: about as many
    // flushes as it takes, not more.
    EXPECT_LE(flushes, (SUBJECTS + WAVE) * WATCHERS / WatcherNotices::POSTS_PER_FLUSH + 3);
    int most = 0;
    for (const int posts : std::as_const(postsInWindow))
        most = std::max(most, posts);
    EXPECT_LE(most, WatcherNotices::POSTS_PER_FLUSH + WATCHERS);
    EXPECT_GE(most, WatcherNotices::POSTS_PER_FLUSH / 2);
    ASSERT_GE(heardAt, 0);
    EXPECT_LE(heardAt - changedAt, WatcherNotices::FLUSH_MS);
    EXPECT_EQ(last.value({ HER_WATCHER, INNOCENT }), 1);
}

// What a fan-out costs besides the notices it posts counts too: users whose
// many watchers may not see them (each looked at, and a look-up in the
// store) take their turns at the same bound, as do fan-outs slower than
// their count says, by the time they take.
TEST(WatcherNotices, FanOutsThatPostNothingOrTakeLongAreBoundedToo)
{
    EnsureApp();
    struct Case {
        const char* what;
        int lookedAt;  // watchers looked at by each fan-out, none posted to
        qint64 workNs; // the thread's time each fan-out takes
        int mostPerFlush;
    };
    constexpr int LOOKED_AT = 1000;
    const Case cases[] = {
        { "watchers who may not see them", LOOKED_AT, 0,
            WatcherNotices::POSTS_PER_FLUSH * WatcherNotices::NOTICE_UNITS / (LOOKED_AT + WatcherNotices::LOOKUP_UNITS)
                + 1 },
        { "slow fan-outs", 1, 3000000, WatcherNotices::FAN_OUT_MS / 3 + 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WatcherNotices notices;
        qint64 clock = 1000;
        qint64 work = 0;
        WireRoomy(notices, &clock, &work);
        QHash<qint64, int> fanOuts; // time -> fan-outs then
        QSet<qint64> told;
        notices.fanOut = [&](qint64 subject, uint32_t) {
            ++fanOuts[clock];
            told.insert(subject);
            work += c.workNs;
            return c.lookedAt + WatcherNotices::LOOKUP_UNITS;
        };
        constexpr int SUBJECTS = 500;
        for (int flush = 0; flush < 400 && told.size() < SUBJECTS; ++flush) {
            for (int subject = 1; subject <= SUBJECTS && flush < 20; ++subject)
                notices.Changed(subject, corelink::FRAME_RELAY_STATUS);
            clock += WatcherNotices::FLUSH_MS;
            notices.Flush();
        }
        int most = 0;
        for (const int n : std::as_const(fanOuts))
            most = std::max(most, n);
        EXPECT_LE(most, c.mostPerFlush);
        EXPECT_GE(most, c.mostPerFlush - 1);
        EXPECT_EQ(told.size(), SUBJECTS);
    }
}

// Thousands of users with two watchers each change all the time, more than
// the bound lets out: a user with three hundred watchers, who costs more
// than any of them, is still told within a bounded wait while they go on,
// not only once they stop.
TEST(WatcherNotices, AFanOutThatCostsMoreIsNeverHeldBackForEverByCheaperOnes)
{
    EnsureApp();
    constexpr int CHEAP = 2000;
    constexpr qint64 VICTIM = 9999;
    constexpr int HER_WATCHERS = 300;
    WatcherNotices notices;
    qint64 clock = 1000;
    qint64 work = 0;
    WireRoomy(notices, &clock, &work);
    notices.watchersOf = [](qint64 subject) { return subject == VICTIM ? HER_WATCHERS : 2; };
    qint64 heardAt = -1;
    notices.fanOut = [&](qint64 subject, uint32_t type) {
        if (subject == VICTIM) {
            for (qint64 watcher = 1; watcher <= HER_WATCHERS; ++watcher)
                notices.Post(watcher, subject, type, Notice(int(subject), 1));
            heardAt = clock;
            return HER_WATCHERS;
        }
        work += 50000; // each takes a twentieth of a millisecond
        notices.Post(100000 + subject, subject, type, Notice(int(subject), 1));
        notices.Post(200000 + subject, subject, type, Notice(int(subject), 1));
        return 2;
    };
    constexpr qint64 CHANGED_AT = 3000;
    constexpr qint64 FLOOD_ENDS = 9000;
    for (int step = 0; clock < FLOOD_ENDS && heardAt < 0; ++step) {
        for (int subject = 1; subject <= CHEAP; ++subject)
            notices.Changed(subject, corelink::FRAME_RELAY_STATUS);
        if (clock == CHANGED_AT)
            notices.Changed(VICTIM, corelink::FRAME_RELAY_STATUS);
        clock += WatcherNotices::FLUSH_MS;
        notices.Flush();
    }
    ASSERT_GE(heardAt, 0) << "not told while the others changed";
    // At most the time half the bound takes to tell all that came before
    // her (a flush's time lets out FAN_OUT_MS of those fan-outs), twice
    // over for slack.
    constexpr qint64 perFlush = qint64(WatcherNotices::FAN_OUT_MS) * 1000000 / 50000 / 2;
    EXPECT_LE(heardAt - CHANGED_AT, 2 * (CHEAP / perFlush + 1) * WatcherNotices::FLUSH_MS);
}

// A hundred watchers whose connections take nothing, each watching ten
// thousand users who all change: what is held for them is bounded for the
// whole service, not per watcher; they fall behind and nothing is held for
// them at all; and a flush costs what it sends and the watchers it looks
// at, not what waits.
TEST(WatcherNotices, WhatWatchersWhoTakeNothingHoldIsBoundedForTheServiceAndAFlushCostsWhatItSends)
{
    EnsureApp();
    WatcherNotices notices;
    FakeConnection connection;
    qint64 clock = 1000;
    connection.Wire(notices, &clock);
    connection.waiting = notices.allowance;
    constexpr int WATCHERS = 100;
    constexpr int SUBJECTS = 10000;
    QElapsedTimer timer;
    qint64 slowestFlushUs = 0;
    const auto flush = [&] {
        timer.restart();
        notices.Flush();
        slowestFlushUs = std::max(slowestFlushUs, timer.nsecsElapsed() / 1000);
    };
    for (int round = 0; round < 3; ++round) {
        for (int s = 0; s < SUBJECTS; ++s) {
            for (int w = 1; w <= WATCHERS; ++w)
                connection.Post(notices, w, 100 + s, corelink::FRAME_RELAY_STATUS, Notice(100 + s, round));
            if (s % 1000 == 0) {
                clock += 20;
                flush();
            }
            ASSERT_LE(notices.Waiting(), WatcherNotices::MAX_HELD);
        }
    }
    EXPECT_TRUE(connection.sent.isEmpty());
    for (int i = 0; i < 40; ++i) {
        clock += WatcherNotices::FLUSH_MS;
        flush();
    }
    // Every one of them is behind: nothing is held, and nothing is asked
    // of the owner while their connections take nothing.
    EXPECT_EQ(notices.Behind(), WATCHERS);
    EXPECT_EQ(notices.Waiting(), 0);
    EXPECT_EQ(connection.asked, 0);
    std::printf("slowest flush: %lld us\n", static_cast<long long>(slowestFlushUs));
    EXPECT_LT(slowestFlushUs, 20000);
    // Changes while they are behind hold nothing more.
    for (int w = 1; w <= WATCHERS; ++w)
        connection.Post(notices, w, 100, corelink::FRAME_RELAY_STATUS, Notice(100, 7));
    EXPECT_EQ(notices.Waiting(), 0);
}

// A watcher who fell behind and then reads is told the newest state of
// what changed meanwhile, and nothing of what did not: what he was sent
// before stays as it was.
TEST(WatcherNotices, AWatcherWhoFellBehindIsToldTheNewestOfWhatChangedOnly)
{
    EnsureApp();
    WatcherNotices notices;
    FakeConnection connection;
    qint64 clock = 1000;
    connection.Wire(notices, &clock);
    constexpr int SUBJECTS = 50;
    constexpr int CHANGING = 10;
    const uint32_t kinds[2] = { corelink::FRAME_RELAY_STATUS, corelink::FRAME_RELAY_PROFILE_NOTICE };
    // He reads: he has everybody's state.
    for (int s = 0; s < SUBJECTS; ++s) {
        for (const uint32_t kind : kinds)
            connection.Post(notices, 5, 100 + s, kind, Notice(100 + s, 0));
        connection.waiting = 0;
        clock += WatcherNotices::FLUSH_MS;
        notices.Flush();
    }
    ASSERT_EQ(connection.lastSent, connection.state);
    // Then he stops reading while a few change, long enough to fall behind,
    // and they change on.
    connection.waiting = notices.allowance;
    for (int n = 1; n <= 400; ++n) {
        const int s = n % CHANGING;
        connection.Post(notices, 5, 100 + s, kinds[n / CHANGING % 2], Notice(100 + s, n));
        clock += 10;
        notices.Flush();
    }
    EXPECT_TRUE(notices.IsBehind(5));
    EXPECT_EQ(notices.Waiting(), 0);
    // He reads again.
    const qsizetype before = connection.sent.size();
    connection.asked = 0;
    for (int round = 0; round < 10; ++round) {
        connection.waiting = 0;
        clock += WatcherNotices::LOOK_MS;
        notices.Flush();
    }
    EXPECT_FALSE(notices.IsBehind(5));
    EXPECT_EQ(connection.lastSent, connection.state);
    EXPECT_LE(connection.sent.size() - before, 2 * CHANGING);
    EXPECT_LE(connection.asked, 2 * CHANGING);
}

// The notices' own default allowance is what the service gives them: the
// relay's pipe.
TEST(WatcherNotices, TheAllowanceIsTheRelaysPipe)
{
    EnsureApp();
    EXPECT_EQ(WatcherNotices().allowance, RelayQueue::Limits().pipe);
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

namespace {

// The service process's CPU time so far, in milliseconds (-1 unknown).
qint64 ProcessCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Past the command's name (in parentheses, which may hold spaces).
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const long tick = ::sysconf(_SC_CLK_TCK);
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / (tick > 0 ? tick : 100);
}

// An account signed in by hand over plain sockets: thousands fit in one
// test process. Its relay connection takes in little and is read only when
// asked.
struct RawAccount {
    std::unique_ptr<RawPeer> channel;
    std::unique_ptr<RawPeer> relay;
    int id = 0;
    QList<QPair<uint32_t, QByteArray>> frames;

    // Waits for a frame of the type on the connection; its payload, or
    // empty after `ms`.
    static QByteArray Await(RawPeer& peer, FrameList& frames, uint32_t type, int ms = 10000)
    {
        return TakeFirst(frames, type, ms, [&] { peer.Receive(&frames); });
    }
    bool SignIn(const QString& local, const QString& service, const QString& login, const QString& password, int id_)
    {
        id = id_;
        channel = std::make_unique<RawPeer>(local, service, corelink::SERVICE_PORT);
        if (!channel->Connected()
            || !channel->SendApplication(corelink::FRAME_LOGIC_MESSAGE,
                WireWriter().U32(15100).Str(login, 161).Str(password, 161).Data()))
            return false;
        const QByteArray token = Await(*channel, frames, corelink::FRAME_SESSION_TOKEN);
        if (token.isEmpty())
            return false;
        relay = std::make_unique<RawPeer>(local, service, corelink::RELAY_PORT, 4096);
        if (!relay->Connected() || !relay->SendApplication(corelink::FRAME_RELAY_REGISTER, token))
            return false;
        frames.clear();
        return WordAt(Await(*relay, frames, corelink::FRAME_RELAY_REGISTERED), 0) == 0
            && relay->SendApplication(corelink::FRAME_RELAY_PRESENCE, WireWriter().Int(3).Data());
    }
};

} // namespace

// Accounts of one owner that watch each other, change their presence and
// profile, and never read what their relay connections are sent: what the
// service holds for them stays near its idle memory, its event thread goes
// idle once the changes stop, and a bystander signs in at once meanwhile.
TEST(WatcherNotices, WatchersWhoNeverReadCostTheServiceLittleAndNothingOnceTheChangesStop)
{
    EnsureApp();
    ASSERT_TRUE(RaiseOpenFiles(4096)) << "the test needs 4096 open files";
    constexpr int K = 500;
    constexpr int FIRST_ID = 300000;
    RunningService service(QStringLiteral("127.36.0.1"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    ASSERT_EQ(service.Stop(), 0);
    {
        // K accounts straight into the stopped service's store, with a
        // one-round proof so that signing them in costs the test no time.
        const QByteArray salt("watcher-salt");
        const QByteArray hash = QPasswordDigestor::deriveKeyPbkdf2(
            QCryptographicHash::Sha256, QByteArrayLiteral("watch-pass"), salt, 1, 32);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("watchers"));
        db.setDatabaseName(service.Database());
        ASSERT_TRUE(db.open());
        QSqlQuery add(db);
        add.prepare(QStringLiteral("INSERT INTO accounts (id, login, salt, hash, iterations, nickname) WITH RECURSIVE"
                                   " n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                                   " SELECT %2 + i, CAST(%2 + i AS TEXT), ?, ?, 1, 'W' || i FROM n")
                        .arg(K - 1)
                        .arg(FIRST_ID));
        add.addBindValue(salt);
        add.addBindValue(hash);
        EXPECT_TRUE(add.exec()) << add.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("watchers"));
    ASSERT_TRUE(service.Start(false)) << service.Output().toStdString();
    const qint64 pid = service.ProcessId();

    std::vector<RawAccount> accounts(K);
    for (int i = 0; i < K; ++i) {
        const QString local = QStringLiteral("127.36.%1.%2").arg(1 + i / 32).arg(2 + i % 32);
        ASSERT_TRUE(accounts[i].SignIn(local, service.Address(), QString::number(FIRST_ID + i),
            QStringLiteral("watch-pass"), FIRST_ID + i))
            << i;
    }
    // Signed in and shown, watching nobody yet.
    PumpUntil([] { return false; }, 500);
    const long idleKb = service.RssKb();
    // Each watches all the others, and reads nothing from now on.
    for (int i = 0; i < K; ++i) {
        for (int j = 0; j < K; ++j) {
            if (j == i)
                continue;
            ASSERT_TRUE(accounts[i].relay->SendApplication(
                corelink::FRAME_RELAY_WATCH, WireWriter().Id(1, 1, FIRST_ID + j).Data()));
        }
    }
    // Until the service has taken what each sent: a last watch (of a
    // seeded account) counted for every one of them.
    const auto allTaken = [&](int mark, long* mostKb, int ms) {
        for (int i = 0; i < K; ++i)
            accounts[i].relay->SendApplication(corelink::FRAME_RELAY_WATCH, WireWriter().Id(1, 1, mark).Data());
        QElapsedTimer waited;
        waited.start();
        for (int i = 0; i < K; ++i) {
            const QString want = QString::number(K - 1 + mark);
            if (!PumpUntil(
                    [&] {
                        *mostKb = std::max(*mostKb, service.RssKb());
                        return service.Admin(QStringLiteral("watches %1").arg(FIRST_ID + i)) == want;
                    },
                    int(std::max<qint64>(1, ms - waited.elapsed()))))
                return false;
        }
        return true;
    };
    long mostKb = 0;
    QElapsedTimer phase;
    phase.start();
    // The seeded accounts are 1 to 5: watching account 1, then 2, counts.
    ASSERT_TRUE(allTaken(1, &mostKb, 120000));
    const long watchingKb = service.RssKb();
    std::printf("watches taken in %lld ms, %ld KB\n", static_cast<long long>(phase.restart()), watchingKb);
    // They change their presence and profile, a round every 100 ms.
    constexpr int ROUNDS = 20;
    for (int round = 0; round < ROUNDS; ++round) {
        for (int i = 0; i < K; ++i) {
            accounts[i].relay->SendApplication(corelink::FRAME_RELAY_PRESENCE, WireWriter().Int(2 + round % 2).Data());
            accounts[i].relay->SendApplication(corelink::FRAME_RELAY_PROFILE, QByteArray(100 + round, 'p'));
        }
        PumpUntil([] { return false; }, 100);
        mostKb = std::max(mostKb, service.RssKb());
    }
    // An account that never reads may hold its own last frames: once its
    // small receive buffer is over full, its system drops what the service
    // sends it, the acknowledgements of its frames among them, and resends
    // what it sent after ever longer waits; the frames come in once it
    // reads again. What is measured here does not wait on them.
    const bool changesTaken = allTaken(2, &mostKb, 30000);
    std::vector<bool> took(K, true);
    for (int i = 0; i < K && !changesTaken; ++i)
        took[i] = service.Admin(QStringLiteral("watches %1").arg(FIRST_ID + i)) == QString::number(K + 1);
    std::printf("changes %s in %lld ms (%d of %d)\n", changesTaken ? "taken" : "not all taken",
                static_cast<long long>(phase.restart()), int(std::count(took.begin(), took.end(), true)), K);
    // The last changes' notices have gone out, or wait.
    PumpUntil([] { return false; }, 1000);
    mostKb = std::max(mostKb, service.RssKb());
    const qint64 cpuBefore = ProcessCpuMs(pid);
    QElapsedTimer clock;
    clock.start();
    PumpUntil([] { return false; }, 2000);
    const qint64 busyPerMille = (ProcessCpuMs(pid) - cpuBefore) * 1000 / std::max<qint64>(1, clock.elapsed());
    mostKb = std::max(mostKb, service.RssKb());

    // A bystander signs in meanwhile.
    clock.restart();
    ChannelClient bystander;
    ASSERT_TRUE(bystander.Connect(service.Address()));
    ASSERT_EQ(bystander.SignIn(QStringLiteral("10001"), QStringLiteral("alpha-pass")), 0);
    const qint64 signInMs = clock.elapsed();
    const QStringList held = service.Admin(QStringLiteral("waiting %1").arg(FIRST_ID)).split(u' ');
    std::printf("K=%d: idle %ld KB, %ld KB with the watches, at most %ld KB; %lld/1000 of a core after the changes; "
                "bystander's sign-in %lld ms; held for one watcher: %s\n",
        K, idleKb, watchingKb, mostKb, static_cast<long long>(busyPerMille), static_cast<long long>(signInMs),
        qPrintable(held.value(1)));
    // The watch tables are the watches' own; what the changes add to them
    // stays small.
    EXPECT_LT(mostKb - watchingKb, 8 * 1024);
    EXPECT_LT(busyPerMille, 100);
    EXPECT_LT(signInMs, 500);
    EXPECT_EQ(service.Admin(QStringLiteral("online %1").arg(FIRST_ID)), QStringLiteral("yes"));

    // A few of them read at last: each hears the last presence and profile
    // of every other one.
    constexpr int READERS = 10;
    const int lastPresence = 2 + (ROUNDS - 1) % 2;
    const int lastProfile = 100 + ROUNDS - 1;
    std::vector<Latest> heard(READERS);
    const auto caughtUp = [&](int r) {
        for (int j = 0; j < K; ++j) {
            if (j != r && took[j]
                && (heard[r].presence.value(FIRST_ID + j) != lastPresence
                    || heard[r].profile.value(FIRST_ID + j) != lastProfile))
                return false;
        }
        return true;
    };
    const bool all = PumpUntil(
        [&] {
            bool done = true;
            for (int r = 0; r < READERS; ++r) {
                QList<QPair<uint32_t, QByteArray>> got;
                accounts[r].relay->Receive(&got);
                heard[r].Take(got);
                done = done && caughtUp(r);
            }
            return done;
        },
        60000);
    for (int r = 0; r < READERS; ++r) {
        int stale = 0;
        for (int j = 0; j < K; ++j)
            stale += j != r && took[j]
                && (heard[r].presence.value(FIRST_ID + j) != lastPresence
                    || heard[r].profile.value(FIRST_ID + j) != lastProfile);
        EXPECT_EQ(stale, 0) << "reader " << r << " of " << heard[r].notices << " notices";
    }
    EXPECT_TRUE(all);
    EXPECT_EQ(service.Stop(), 0);
}
