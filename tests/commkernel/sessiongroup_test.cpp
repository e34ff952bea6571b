// The session-group object from the inside: table refusals and slots, check
// numbers, uninitialise and destroy, a silent server and an unanswered
// announcement on a manual clock, member expiry, and frames forged by a
// stranger.
#include "tests/commkernel/commfunctesthost.h"
#include "commkernel/framedefs.h"
#include "commkernel/frameformat.h"
#include "tests/commkernel/manualclock.h"
#include "commkernel/normalserversessionentity.h"
#include "commkernel/sessiongroupmgr.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <set>
#include <string>
#include <thread>

using namespace commkernel;

namespace {

std::u16string U16(const char* s) { return std::u16string(s, s + std::strlen(s)); }

struct Group {
    explicit Group(int unitID, IKernelClock* clock = nullptr, int sessions = 4, int connections = 4)
        : mgr(clock)
    {
        mgr.CommFuncObjectInitialize(&host, sessions, connections);
        mgr.CommFuncSetOwnGlobalID(1, 1, unitID);
    }
    CommFuncTestHost host;
    CSessionGroupMgr mgr;
};

// Advances a manual clock a second at a time while pumping, so every queue
// thread sees each step.
bool AdvanceUntil(ManualClock& clock, const std::vector<ICommFuncObjectCall*>& objects,
    const std::function<bool()>& done, uint32_t maxMs)
{
    for (uint32_t t = 0; t < maxMs; t += 1000) {
        clock.Advance(1000);
        if (PumpUntil(objects, done, 60))
            return true;
    }
    return PumpUntil(objects, done, 500);
}

TEST(SessionGroupTables, AssistEnvironmentsFollowTheTableSize)
{
    for (auto [size, expected] : { std::pair { 9, 1 }, { 10, 5 }, { 20, 5 }, { 21, 10 } }) {
        CommFuncTestHost host;
        CSessionGroupMgr mgr;
        mgr.CommFuncObjectInitialize(&host, size, 1);
        for (int kind = 1; kind <= 4; ++kind)
            EXPECT_EQ(mgr.AssistCount(kind), size_t(expected)) << size;
        mgr.CommFuncObjectUninitialize();
    }
}

// Kind 1 runs every session's queue; the send-buffer kinds serve a session
// only where its buffers have work (kind 3 the window of transfer type 2,
// kind 4 the block probe of type 3), and kind 2 never has any, so its thread
// never starts.
TEST(SessionGroupTables, AssistThreadsRunOnlyWhereTheyHaveWork)
{
    const struct {
        int transferType;
        size_t kinds[4];  // sessions served by kinds 1 to 4
    } cases[] = {
        {1, {1, 0, 0, 0}},
        {2, {1, 0, 1, 0}},
        {3, {1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transferType);
        Group g(1, nullptr, 4, 2);
        auto& m = g.mgr;
        // Stream sessions take their receive timer from the group (mode 2).
        const int recvTimerMode = c.transferType == 3 ? 1 : 2;
        ASSERT_EQ(m.CommFuncCreateNewSession(1, 1, 2, 3, 4, 10, c.transferType, 1, 1, 0, &g.host, recvTimerMode), 0);
        ASSERT_TRUE(PumpUntil({ &m }, [&] { return m.AssistSessionCount(1) == 1; }));
        for (int kind = 1; kind <= 4; ++kind) {
            EXPECT_EQ(m.AssistSessionCount(kind), c.kinds[kind - 1]) << kind;
            EXPECT_EQ(m.AssistThreadRunning(kind), c.kinds[kind - 1] > 0) << kind;
        }
        EXPECT_EQ(m.CommFuncDestroySession(1, 1, 2, 3, 4, 1), 0);
        ASSERT_TRUE(PumpUntil({ &m }, [&] { return m.AssistSessionCount(1) == 0; }));
        m.CommFuncObjectUninitialize();
    }
}

// An assist thread with nothing due sleeps: a quiet session of any transfer
// type costs its environments a pass or two in half a second, not one every
// tick; a timer set on the entity wakes its environment at the timer's time.
TEST(SessionGroupTables, AssistThreadsSleepUntilWorkIsDue)
{
    for (int transferType : { 1, 2, 3 }) {
        SCOPED_TRACE(transferType);
        Group g(1, nullptr, 4, 2);
        auto& m = g.mgr;
        const int recvTimerMode = transferType == 3 ? 1 : 2;
        ASSERT_EQ(m.CommFuncCreateNewSession(1, 1, 2, 3, 4, 10, transferType, 1, 1, 0, &g.host, recvTimerMode), 0);
        ASSERT_TRUE(PumpUntil({ &m }, [&] { return m.AssistSessionCount(1) == 1; }));
        PumpUntil({ &m }, [] { return false; }, 100);
        uint64_t before[5] = {};
        for (int kind = 1; kind <= 4; ++kind)
            before[kind] = m.AssistPasses(kind);
        PumpUntil({ &m }, [] { return false; }, 500);
        for (int kind = 1; kind <= 4; ++kind)
            EXPECT_LE(m.AssistPasses(kind) - before[kind], 2u) << kind;

        // Timer ids above the kernel's own reach the entity's timer loop and
        // do nothing there.
        IBaseSessionEntity* entity = m.SessionEntity(0);
        ASSERT_NE(entity, nullptr);
        const uint64_t quiet = m.AssistPasses(1);
        entity->SetTimer(40, 9999, 1);
        EXPECT_TRUE(PumpUntil({ &m }, [&] { return m.AssistPasses(1) >= quiet + 4; }, 2000));
        entity->KillTimer(9999);
        EXPECT_EQ(m.CommFuncDestroySession(1, 1, 2, 3, 4, 1), 0);
        ASSERT_TRUE(PumpUntil({ &m }, [&] { return m.AssistSessionCount(1) == 0; }));
        m.CommFuncObjectUninitialize();
    }
}

TEST(SessionGroupTables, RefusedSessionsLeaveTheirSlotFree)
{
    Group g(1, nullptr, 1, 1);
    auto& m = g.mgr;
    EXPECT_EQ(m.CommFuncCreateNewSession(1, 1, 2, 3, 4, 10, 2, 1, 1, 0, &g.host, 1), -5);
    EXPECT_EQ(m.CommFuncCreateNewSession(1, 1, 2, 3, 4, 0x7FFFFFFF, 3, 1, 1, 0, &g.host, 1), -5);
    EXPECT_EQ(m.CommFuncCreateNewSession(1, 1, 2, 3, 4, 0, 3, 1, 1, 0, &g.host, 1), -5);
    EXPECT_EQ(m.CommFuncCreateNewSession(1, 1, 2, 3, 4, 10, 3, 1, 3, 0, &g.host, 1), -10);
    EXPECT_EQ(m.SessionState(0), 0);
    EXPECT_EQ(m.CommFuncCreateNewSession(1, 1, 2, 3, 4, 10, 3, 1, 1, 0, &g.host, 1), 0);
    EXPECT_EQ(m.SessionState(0), 4);
    // The same SessionID again, and a full table.
    EXPECT_EQ(m.CommFuncCreateNewSession(2, 1, 2, 3, 4, 10, 3, 1, 1, 0, &g.host, 1), -100);
    EXPECT_EQ(m.CommFuncCreateNewSession(2, 5, 6, 7, 8, 10, 3, 1, 1, 0, &g.host, 1), -100);
    ASSERT_TRUE(PumpUntil({ &m }, [&] { return g.host.Count("prepared") == 1; }));
    EXPECT_EQ(m.CommFuncDestroySession(1, 1, 2, 3, 4, 1), 0);
    EXPECT_EQ(m.SessionState(0), 0);
    EXPECT_EQ(m.CommFuncDestroySession(1, 1, 2, 3, 4, 1), -1);
}

TEST(SessionGroupTables, PureServerAttachChecksTheConnection)
{
    Group g(1, nullptr, 4, 2);
    auto& m = g.mgr;
    int index = -1, check = -1;
    const auto addr = U16("127.0.0.9");
    // One session slot on the connection.
    ASSERT_EQ(m.CommFuncCreateNewPureServerConnection(2, addr.c_str(), 0, 1, &index, &check), 0);
    EXPECT_EQ(check, 1);
    EXPECT_EQ(m.CommFuncAttachSessionToPureServerConnection(1, 1, 1, 1, 1, 10, 3, 1, 0, &g.host, 1, 5, check), -1);
    EXPECT_EQ(m.CommFuncAttachSessionToPureServerConnection(1, 1, 1, 1, 1, 10, 3, 1, 0, &g.host, 1, 1, 1), -2);
    EXPECT_EQ(m.CommFuncAttachSessionToPureServerConnection(1, 1, 1, 1, 1, 10, 3, 1, 0, &g.host, 1, index, check + 1), -3);
    EXPECT_EQ(m.CommFuncAttachSessionToPureServerConnection(1, 1, 1, 1, 1, 10, 2, 1, 0, &g.host, 1, index, check), -4);
    EXPECT_EQ(m.CommFuncAttachSessionToPureServerConnection(1, 1, 1, 1, 1, 10, 3, 1, 0, &g.host, 1, index, check), 0);
    // No session slot left on the connection: refused, and the record is free.
    EXPECT_EQ(m.CommFuncAttachSessionToPureServerConnection(2, 2, 2, 2, 2, 10, 3, 1, 0, &g.host, 1, index, check), -100);
    EXPECT_EQ(m.SessionState(1), 0);

    // Reuse of a connection record raises its check number; a close report
    // for the old one is dropped.
    EXPECT_EQ(m.CommFuncDestroySession(1, 1, 1, 1, 1, 1), 0);
    EXPECT_EQ(m.CommFuncDestroyCertainConnection(index, check), 0);
    int index2 = -1, check2 = -1;
    ASSERT_EQ(m.CommFuncCreateNewPureServerConnection(2, addr.c_str(), 0, 1, &index2, &check2), 0);
    EXPECT_EQ(index2, index);
    EXPECT_EQ(check2, 2);
    uint8_t stale[12] = { 0, 0, 0, 2, 0, 0, 0, uint8_t(index), 0, 0, 0, 1 };
    m.AddEventToMessageQueue(MSGQUEUE_COMMANDID_CONNECTIONCLOSE, stale, sizeof stale, nullptr, 0);
    m.CommFuncObjectTimerPump();
    EXPECT_EQ(g.host.Count("connclosed"), 0u);
    uint16_t port = 0;
    EXPECT_EQ(m.CommFuncGetConnectionLocalPort(index2, check2, &port), 0);
}

TEST(SessionGroupLife, UninitialiseStopsEverythingAndPumpDoesNothing)
{
    Group g(1);
    auto& m = g.mgr;
    ASSERT_EQ(m.CommFuncCreateNewSession(1, 9, 9, 9, 9, 10, 1, 1, 1, 0, &g.host, 2), 0);
    ASSERT_EQ(m.CommFuncAttachNewConnectionToSession(1, 9, 9, 9, 9, 1, U16("127.0.0.10").c_str(), 0, nullptr, 0), 0);
    EXPECT_EQ(m.CommFuncObjectUninitialize(), 0);
    m.CommFuncObjectTimerPump();
    EXPECT_EQ(g.host.Count("prepared"), 0u);
    EXPECT_EQ(m.CommFuncCreateNewSession(2, 1, 1, 1, 1, 10, 3, 1, 1, 0, &g.host, 1), -100);
    EXPECT_EQ(m.CommFuncCreateNewAloneConnection(1, 2, nullptr, 0, nullptr, 0, &g.host, nullptr, nullptr), nullptr);
}

// The ids of the process's threads. A thread that was joined may still be
// listed for a moment while the kernel reaps it, so comparisons look at ids
// and give stragglers a bounded time to go.
std::set<std::string> ThreadIds()
{
    std::set<std::string> ids;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.')
                ids.insert(e->d_name);
        ::closedir(d);
    }
    return ids;
}

std::set<std::string> ThreadsNotIn(const std::set<std::string>& before)
{
    std::set<std::string> extra;
    for (int i = 0; i < 200; ++i) {
        extra.clear();
        for (const std::string& id : ThreadIds())
            if (!before.count(id))
                extra.insert(id);
        if (extra.empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return extra;
}

TEST(SessionGroupLife, DestroyWithoutUninitialiseStopsItsThreads)
{
    const std::set<std::string> threadsBefore = ThreadIds();
    auto host = std::make_unique<CommFuncTestHost>();
    auto* m = new CSessionGroupMgr();
    m->CommFuncObjectInitialize(host.get(), 4, 4);
    ASSERT_EQ(m->CommFuncCreateNewSession(1, 1, 1, 1, 1, 10, 1, 1, 1, 0, host.get(), 2), 0);
    ASSERT_EQ(m->CommFuncAttachNewConnectionToSession(1, 1, 1, 1, 1, 8, U16("127.0.0.11").c_str(), 0, nullptr, 0), 0);
    ASSERT_NE(m->CommFuncCreateNewAloneConnection(1, 2, U16("127.0.0.11").c_str(), 0, nullptr, 0, host.get(), nullptr,
                  nullptr),
        nullptr);
    // Working assist threads too.
    ASSERT_TRUE(PumpUntil({ m }, [&] { return host->Count("prepared") == 1; }));
    size_t started = 0;
    for (const std::string& id : ThreadIds())
        started += threadsBefore.count(id) ? 0 : 1;
    EXPECT_GT(started, 5u);
    delete m;
    // Joined threads leave the list within moments; none started here may stay.
    EXPECT_TRUE(ThreadsNotIn(threadsBefore).empty());
}

struct SilentCase {
    int socketType;
    int transferType;
    const char* address;
};

class SilentServerTest : public ::testing::TestWithParam<SilentCase> {};

// The member joins, then its server vanishes without a word: the member's
// session ends with reason 3 once the connection is judged lost.
TEST_P(SilentServerTest, MemberSessionEndsWithReasonThree)
{
    const SilentCase c = GetParam();
    const auto addr = U16(c.address);
    ManualClock clock;
    auto server = std::make_unique<Group>(100);
    Group member(200, &clock);
    int index = -1, check = -1;
    ASSERT_EQ(server->mgr.CommFuncCreateNewPureServerConnection(c.socketType, addr.c_str(), 0, 2, &index, &check), 0);
    uint16_t port = 0;
    server->mgr.CommFuncGetConnectionLocalPort(index, check, &port);
    ASSERT_EQ(server->mgr.CommFuncAttachSessionToPureServerConnection(3, 1, 2, 3, 4, 10, c.transferType, 1, 0,
                  &server->host, 2, index, check),
        0);
    ASSERT_EQ(member.mgr.CommFuncCreateNewSession(3, 1, 2, 3, 4, 10, c.transferType, 1, 2, 0, &member.host, 2), 0);
    ASSERT_EQ(member.mgr.CommFuncAttachNewConnectionToSession(3, 1, 2, 3, 4, c.socketType, addr.c_str(), 0,
                  addr.c_str(), ntohs(port)),
        0);
    ASSERT_TRUE(PumpUntil({ &server->mgr, &member.mgr },
        [&] { return member.host.Count("prepared") == 1 && server->host.Count("member") == 1; }));
    ASSERT_EQ(member.host.Events("prepared")[0].a, 0);

    server->mgr.CommFuncObjectUninitialize();
    server.reset();
    ASSERT_TRUE(AdvanceUntil(clock, { &member.mgr }, [&] { return member.host.Count("closed") == 1; }, 40000));
    EXPECT_EQ(member.host.Events("closed")[0].a, 3);
    EXPECT_EQ(member.mgr.SessionState(0), 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, SilentServerTest,
    ::testing::Values(SilentCase { 1, 1, "127.0.0.12" }, SilentCase { 2, 3, "127.0.0.13" }, SilentCase { 8, 1, "127.0.0.14" }));

// A server that accepts the connection but never answers: the announcement
// is sent nine times, two seconds apart, then the caller hears -896.
TEST(SilentServer, UnansweredAnnouncementReportsMinus896)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = inet_addr("127.0.0.15");
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t len = sizeof sa;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);

    ManualClock clock;
    Group member(200, &clock);
    ASSERT_EQ(member.mgr.CommFuncCreateNewSession(3, 1, 2, 3, 4, 10, 1, 1, 2, 0, &member.host, 2), 0);
    ASSERT_EQ(member.mgr.CommFuncAttachNewConnectionToSession(3, 1, 2, 3, 4, 8, nullptr, 0, U16("127.0.0.15").c_str(),
                  ntohs(sa.sin_port)),
        0);
    ASSERT_TRUE(AdvanceUntil(clock, { &member.mgr }, [&] { return member.host.Count("prepared") == 1; }, 25000));
    EXPECT_EQ(member.host.Events("prepared")[0].a, -896);
    EXPECT_EQ(member.host.Events("prepared")[0].component, nullptr);
    EXPECT_EQ(member.mgr.SessionState(0), 0);
    ::close(listener);
}

// A ready member that sends no status report for 70 s is dropped, and the
// server's caller hears it left.
TEST(ServerMembers, SilentMemberExpires)
{
    ManualClock clock;
    Group server(100, &clock);
    Group member(200);
    const auto addr = U16("127.0.0.16");
    int index = -1, check = -1;
    ASSERT_EQ(server.mgr.CommFuncCreateNewPureServerConnection(1, addr.c_str(), 0, 2, &index, &check), 0);
    uint16_t port = 0;
    server.mgr.CommFuncGetConnectionLocalPort(index, check, &port);
    ASSERT_EQ(server.mgr.CommFuncAttachSessionToPureServerConnection(3, 1, 2, 3, 4, 10, 1, 1, 0, &server.host, 2,
                  index, check),
        0);
    ASSERT_EQ(member.mgr.CommFuncCreateNewSession(3, 1, 2, 3, 4, 10, 1, 1, 2, 0, &member.host, 2), 0);
    ASSERT_EQ(member.mgr.CommFuncAttachNewConnectionToSession(3, 1, 2, 3, 4, 1, addr.c_str(), 0, addr.c_str(),
                  ntohs(port)),
        0);
    ASSERT_TRUE(PumpUntil({ &server.mgr, &member.mgr }, [&] { return server.host.Count("member") == 1; }));
    ASSERT_TRUE(AdvanceUntil(clock, { &server.mgr }, [&] { return server.host.Count("member") == 2; }, 90000));
    EXPECT_EQ(server.host.Events("member")[1].a, 2);
    EXPECT_EQ(server.host.Events("member")[1].unitID, 200);
}

// Frames from a stranger who knows the SessionID and a member's identity:
// neither relayed data nor a leave request is accepted.
TEST(ServerMembers, StrangerCannotRelayOrEvictAMember)
{
    Group server(100), alice(201), bob(202);
    const auto addr = U16("127.0.0.17");
    int index = -1, check = -1;
    ASSERT_EQ(server.mgr.CommFuncCreateNewPureServerConnection(1, addr.c_str(), 0, 2, &index, &check), 0);
    uint16_t port = 0;
    server.mgr.CommFuncGetConnectionLocalPort(index, check, &port);
    ASSERT_EQ(server.mgr.CommFuncAttachSessionToPureServerConnection(3, 1, 2, 3, 4, 10, 1, 1, 0, &server.host, 2,
                  index, check),
        0);
    std::vector<ICommFuncObjectCall*> all { &server.mgr, &alice.mgr, &bob.mgr };
    for (Group* g : { &alice, &bob }) {
        ASSERT_EQ(g->mgr.CommFuncCreateNewSession(3, 1, 2, 3, 4, 10, 1, 1, 2, 0, &g->host, 2), 0);
        ASSERT_EQ(g->mgr.CommFuncAttachNewConnectionToSession(3, 1, 2, 3, 4, 1, addr.c_str(), 0, addr.c_str(),
                      ntohs(port)),
            0);
    }
    ASSERT_TRUE(PumpUntil(all, [&] { return server.host.Count("member") == 2; }));
    const int aliceIndex = server.host.Events("member")[0].unitID == 201 ? server.host.Events("member")[0].memberIndex
                                                                         : server.host.Events("member")[1].memberIndex;

    const int stranger = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr("127.0.0.17");
    to.sin_port = port;
    auto sendFrame = [&](const std::vector<uint8_t>& frame) {
        ::sendto(stranger, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    };
    // Class-3 stream frame posing as Alice, addressed to everyone.
    std::vector<uint8_t> body;
    auto be = [&](uint32_t v) { AppendBE32(body, v); };
    for (uint32_t w : { 1u, 2u, 3u, 4u })
        be(w);
    be(0); // no destinations
    be(0); // no extra data
    for (uint32_t w : { 1u, 1u, 201u, 2u, 1u, 1u, 0u, 12u, 8u, 10000u })
        be(w);
    be(0x41414141);
    std::vector<uint8_t> frame(80);
    const uint32_t words[20] = { FRAME_MAGIC, 66, 66 + FRAME_MAGIC, 66 + FRAME_MAGIC - 80, 3, 1, 0, uint32_t(-1),
        uint32_t(-1), 1, 2, 3, 4, 2, 0, 1, 1, 201, uint32_t(aliceIndex), uint32_t(body.size()) };
    for (int i = 0; i < 20; ++i)
        StoreBE32(frame.data() + 4 * i, words[i]);
    frame.insert(frame.end(), body.begin(), body.end());
    sendFrame(frame);
    // Leave request posing as Alice.
    std::vector<uint8_t> leave;
    for (uint32_t w : { uint32_t(PDUTYPE_LEAVESESSION_REQUEST), 0u, 1u, 1u, 2u, 3u, 4u, 1u, 1u, 201u,
             uint32_t(aliceIndex), 1u })
        AppendBE32(leave, w);
    CByteStream control(leave.size() + 80);
    WriteControlFrame(control, leave.data(), uint32_t(leave.size()));
    sendFrame(std::vector<uint8_t>(control.GetBuffer(), control.GetBuffer() + control.GetSize()));

    // Data for the server itself, posing as Alice.
    std::vector<uint8_t> toServer(frame.begin(), frame.end());
    StoreBE32(toServer.data() + 80 + 16, 1);
    toServer.insert(toServer.begin() + 80 + 20, 16, 0);
    for (int w = 0; w < 3; ++w)
        StoreBE32(toServer.data() + 100 + 4 * w, uint32_t(w == 2 ? 100 : 1));
    StoreBE32(toServer.data() + 112, uint32_t(-1));
    StoreBE32(toServer.data() + 76, uint32_t(toServer.size() - 80));
    sendFrame(toServer);
    // A status report posing as Alice from the stranger's address.
    StatusReportFields report;
    report.nMemberCheckNum = 1;
    sendFrame(BuildStatusReportFrame(to.sin_addr.s_addr, SessionID { { 1, 2, 3, 4 } }, GlobalID { 1, 1, 201 },
        aliceIndex, report));

    PumpUntil(all, [] { return false; }, 600);
    EXPECT_EQ(bob.host.Count("sessdata"), 0u);
    EXPECT_EQ(server.host.Count("sessdata"), 0u);
    EXPECT_EQ(server.host.Count("member"), 2u);
    ::close(stranger);

    // Alice still hears Bob: her address was not taken over.
    const std::string hello = "to alice";
    auto* bobSession = bob.host.Events("prepared")[0].component;
    ASSERT_EQ(bobSession->SendSessionData(10000, reinterpret_cast<const uint8_t*>(hello.data()), uint32_t(hello.size()),
                  0, nullptr, 0, 2, 0),
        0);
    ASSERT_TRUE(PumpUntil(all, [&] { return alice.host.Count("sessdata") == 1; }));

    // Alice herself still gets through.
    const std::string text = "real";
    auto* aliceSession = alice.host.Events("prepared")[0].component;
    ASSERT_EQ(aliceSession->SendSessionData(10000, reinterpret_cast<const uint8_t*>(text.data()), 4, 0, nullptr, 0, 2, 0), 0);
    ASSERT_TRUE(PumpUntil(all, [&] { return bob.host.Count("sessdata") == 1; }));
    EXPECT_EQ(PayloadText(bob.host.Events("sessdata")[0].data), text);
}

} // namespace

namespace {

// Operations that expect the creating thread log a call from elsewhere and
// carry it out.
TEST(SessionGroupLife, CallFromAnotherThreadIsLoggedAndCarriedOut)
{
    char pattern[] = "/tmp/oxu-kernel2-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    ASSERT_EQ(::mkdir((dir + "/debuginfo").c_str(), 0700), 0);
    setenv("OXU_PROGRAM_DIR", dir.c_str(), 1);
    {
        Group g(1);
        int index = -1, check = -1;
        ASSERT_EQ(g.mgr.CommFuncCreateNewPureServerConnection(2, U16("127.0.0.19").c_str(), 0, 1, &index, &check), 0);
        int result = 1;
        std::thread other([&] { result = g.mgr.CommFuncDestroyCertainConnection(index, check); });
        other.join();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(g.mgr.CommFuncDestroyCertainConnection(index, check), -1);
    }
    unsetenv("OXU_PROGRAM_DIR");
    FILE* f = std::fopen((dir + "/debuginfo/FinalError.log").c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[512] = {};
    std::string all;
    while (std::fgets(line, sizeof line, f))
        all += line;
    std::fclose(f);
    EXPECT_NE(all.find("Function CommFuncDestroyCertainConnection not be called in same thread!!!"), std::string::npos);
    EXPECT_EQ(all.find("Function CommFuncCreateNewPureServerConnection"), std::string::npos);
    std::remove((dir + "/debuginfo/FinalError.log").c_str());
    ::rmdir((dir + "/debuginfo").c_str());
    ::rmdir(dir.c_str());
}

// A stand-alone client whose server never answers its status reports is
// reported lost with reason 2 (nothing received in time) and freed.
TEST(AloneConnections, SilentPeerIsReportedWithReasonTwo)
{
    const int peer = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = inet_addr("127.0.0.20");
    ASSERT_EQ(::bind(peer, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    socklen_t len = sizeof sa;
    ::getsockname(peer, reinterpret_cast<sockaddr*>(&sa), &len);

    ManualClock clock;
    Group g(1, &clock);
    int index = -1, check = -1;
    ASSERT_NE(g.mgr.CommFuncCreateNewAloneConnection(2, 2, nullptr, 0, U16("127.0.0.20").c_str(), ntohs(sa.sin_port),
                  &g.host, &index, &check),
        nullptr);
    ASSERT_TRUE(AdvanceUntil(clock, { &g.mgr }, [&] { return g.host.Count("connclosed") == 1; }, 40000));
    const HostEvent e = g.host.Events("connclosed")[0];
    EXPECT_EQ(e.a, 2);
    EXPECT_EQ(e.b, index);
    EXPECT_EQ(e.c, check);
    uint16_t port = 0;
    EXPECT_EQ(g.mgr.CommFuncGetConnectionLocalPort(index, check, &port), -50);
    // The client's reports did reach the peer.
    uint8_t buffer[256];
    EXPECT_GT(::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT), 0);
    ::close(peer);
}

// The caller may destroy a session, or uninitialise the whole object, from
// inside a callback of that session.
class DestroyingHost : public CommFuncTestHost {
public:
    CSessionGroupMgr* mgr = nullptr;
    bool uninitialise = false;
    int OnSessionMemberEvent(int kind, int a, int b, int c, int index, int value, const int32_t* roles, int n,
        const uint8_t* extra, uint32_t length) override
    {
        CommFuncTestHost::OnSessionMemberEvent(kind, a, b, c, index, value, roles, n, extra, length);
        if (uninitialise)
            mgr->CommFuncObjectUninitialize();
        else
            EXPECT_EQ(mgr->CommFuncDestroySession(3, 1, 2, 3, 4, 1), 0);
        return 0;
    }
};

TEST(SessionGroupLife, DestroyFromInsideACallback)
{
    for (bool uninitialise : { false, true }) {
        DestroyingHost serverHost;
        CSessionGroupMgr server;
        serverHost.mgr = &server;
        serverHost.uninitialise = uninitialise;
        server.CommFuncObjectInitialize(&serverHost, 4, 4);
        Group member(200);
        const auto addr = U16("127.0.0.21");
        int index = -1, check = -1;
        ASSERT_EQ(server.CommFuncCreateNewPureServerConnection(8, addr.c_str(), 0, 2, &index, &check), 0);
        uint16_t port = 0;
        server.CommFuncGetConnectionLocalPort(index, check, &port);
        ASSERT_EQ(server.CommFuncAttachSessionToPureServerConnection(3, 1, 2, 3, 4, 10, 1, 1, 0, &serverHost, 2, index,
                      check),
            0);
        ASSERT_EQ(member.mgr.CommFuncCreateNewSession(3, 1, 2, 3, 4, 10, 1, 1, 2, 0, &member.host, 2), 0);
        ASSERT_EQ(member.mgr.CommFuncAttachNewConnectionToSession(3, 1, 2, 3, 4, 8, addr.c_str(), 0, addr.c_str(),
                      ntohs(port)),
            0);
        ASSERT_TRUE(PumpUntil({ &server, &member.mgr }, [&] { return serverHost.Count("member") == 1; }));
        EXPECT_EQ(server.SessionState(0), uninitialise ? -1 : 0);
        if (uninitialise) {
            // The connection went with the object: the member hears of it.
            ASSERT_TRUE(PumpUntil({ &member.mgr }, [&] { return member.host.Count("closed") == 1; }));
            EXPECT_EQ(member.host.Events("closed")[0].a, 3);
        }
        server.CommFuncObjectUninitialize();
    }
}

} // namespace

namespace {

// A join the server refuses reaches the member's caller as the ready report
// with the server's code, and frees the member's session slot.
TEST(JoinRefusals, ServerCodesReachTheMember)
{
    struct Case {
        const char* name;
        int maxMembers;
        bool sameSession;
        bool roleTaken;
        int expected;
    } cases[] = {
        { "unknown session", 10, false, false, -899 },
        { "no free member record", 1, true, false, -898 },
        { "role full", 10, true, true, -897 },
    };
    const auto addr = U16("127.0.0.23");
    for (const auto& c : cases) {
        Group server(100), first(201), second(202);
        int index = -1, check = -1;
        ASSERT_EQ(server.mgr.CommFuncCreateNewPureServerConnection(8, addr.c_str(), 0, 2, &index, &check), 0);
        uint16_t port = 0;
        server.mgr.CommFuncGetConnectionLocalPort(index, check, &port);
        ASSERT_EQ(server.mgr.CommFuncAttachSessionToPureServerConnection(3, 1, 2, 3, 4, c.maxMembers, 1, 1, 0,
                      &server.host, 2, index, check),
            0);
        // Role 7 has room for one holder; both members ask for it.
        EXPECT_EQ(server.mgr.CommFuncRequestSomeRoles(3, 1, 2, 3, 4, 7, 1), 0);
        EXPECT_EQ(server.mgr.CommFuncRequestSomeRoles(3, 9, 9, 9, 9, 7, 1), -100);
        const int32_t roles[] = { 7 };
        for (Group* g : { &first, &second })
            g->mgr.CommFuncSetP2PAssistInfo(0x55, c.roleTaken ? roles : nullptr, c.roleTaken ? 1 : 0,
                reinterpret_cast<const uint8_t*>("nick"), 4);
        std::vector<ICommFuncObjectCall*> all { &server.mgr, &first.mgr, &second.mgr };
        ASSERT_EQ(first.mgr.CommFuncCreateNewSession(3, 1, 2, 3, 4, 10, 1, 1, 2, 0, &first.host, 2), 0);
        ASSERT_EQ(first.mgr.CommFuncAttachNewConnectionToSession(3, 1, 2, 3, 4, 8, nullptr, 0, addr.c_str(), ntohs(port)), 0);
        ASSERT_TRUE(PumpUntil(all, [&] { return first.host.Count("prepared") == 1; })) << c.name;
        EXPECT_EQ(first.host.Events("prepared")[0].a, 0) << c.name;
        const int sid = c.sameSession ? 1 : 5;
        ASSERT_EQ(second.mgr.CommFuncCreateNewSession(3, sid, 2, 3, 4, 10, 1, 1, 2, 0, &second.host, 2), 0);
        ASSERT_EQ(second.mgr.CommFuncAttachNewConnectionToSession(3, sid, 2, 3, 4, 8, nullptr, 0, addr.c_str(),
                      ntohs(port)),
            0);
        ASSERT_TRUE(PumpUntil(all, [&] { return second.host.Count("prepared") == 1; })) << c.name;
        EXPECT_EQ(second.host.Events("prepared")[0].a, c.expected) << c.name;
        EXPECT_EQ(second.host.Events("prepared")[0].component, nullptr);
        EXPECT_EQ(second.mgr.SessionState(0), 0) << c.name;
        // The member value of the announcement reaches the server's caller.
        ASSERT_GE(server.host.Count("member"), 1u);
        const HostEvent joined = server.host.Events("member")[0];
        EXPECT_EQ(joined.b, 0x55);
        EXPECT_EQ(std::string(joined.data.begin(), joined.data.end()), "nick");
    }
}

} // namespace

namespace {

// An idle stand-alone connection keeps itself alive with status reports
// that its server answers: a minute without application data loses nothing.
TEST(AloneConnections, IdleConnectionsStayAlive)
{
    for (int socketType : { 2, 8 }) {
        ManualClock clock;
        Group server(1), client(2, &clock);
        const auto addr = U16("127.0.0.24");
        int sIndex = -1, sCheck = -1, cIndex = -1, cCheck = -1;
        auto* serverItem = server.mgr.CommFuncCreateNewAloneConnection(1, socketType, addr.c_str(), 0, nullptr, 0,
            &server.host, &sIndex, &sCheck);
        ASSERT_NE(serverItem, nullptr);
        uint16_t port = 0;
        server.mgr.CommFuncGetConnectionLocalPort(sIndex, sCheck, &port);
        auto* clientItem = client.mgr.CommFuncCreateNewAloneConnection(2, socketType, nullptr, 0, addr.c_str(),
            ntohs(port), &client.host, &cIndex, &cCheck);
        ASSERT_NE(clientItem, nullptr);
        std::vector<ICommFuncObjectCall*> all { &server.mgr, &client.mgr };
        for (int step = 0; step < 30; ++step) {
            clock.Advance(2000);
            PumpUntil(all, [] { return false; }, 40);
        }
        EXPECT_EQ(client.host.Count("connclosed"), 0u) << socketType;
        EXPECT_EQ(server.host.Count("connclosed"), 0u) << socketType;
        const std::string text = "after a quiet minute";
        ASSERT_EQ(clientItem->SendApplicationData(10000, reinterpret_cast<const uint8_t*>(text.data()),
                      uint32_t(text.size()), 0, 0, 0),
            0);
        ASSERT_TRUE(PumpUntil(all, [&] { return server.host.Count("conndata") == 1; })) << socketType;
        EXPECT_EQ(PayloadText(server.host.Events("conndata")[0].data), text);
    }
}

} // namespace
