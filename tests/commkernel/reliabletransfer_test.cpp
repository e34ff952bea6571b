// Reliable session transfer through real sockets on loopback, with the
// socket layer's loss seam dropping, doubling and reordering datagrams:
// block data with resend, the reliable stream's send window, and a large
// message over TCP.
#include "tests/commkernel/commfunctesthost.h"
#include "commkernel/datagramlossinjector.h"
#include "commkernel/sessiongroupmgr.h"
#include "commkernel/streamsendbuffermanage.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

using namespace commkernel;

namespace {

// A server and two members in one session over the given socket type.
struct ThreeMembers {
    CommFuncTestHost serverHost, aliceHost, bobHost;
    CSessionGroupMgr server, alice, bob;
    std::vector<ICommFuncObjectCall*> all { &server, &alice, &bob };
    IBaseSessionEntityFuncComponent* serverSession = nullptr;
    uint16_t serverPort = 0;

    bool Start(int socketType, int transferType, const std::u16string& addr)
    {
        server.CommFuncObjectInitialize(&serverHost, 2, 2);
        server.CommFuncSetOwnGlobalID(1, 1, 100);
        int index = -1, check = -1;
        if (server.CommFuncCreateNewPureServerConnection(socketType, addr.c_str(), 0, 2, &index, &check) != 0)
            return false;
        uint16_t port = 0;
        server.CommFuncGetConnectionLocalPort(index, check, &port);
        serverPort = port;
        if (server.CommFuncAttachSessionToPureServerConnection(3, 1, 2, 3, 4, 10, transferType, 1, 0, &serverHost, 2,
                index, check)
            != 0)
            return false;
        int unit = 201;
        std::pair<CSessionGroupMgr*, CommFuncTestHost*> members[] = { { &alice, &aliceHost }, { &bob, &bobHost } };
        for (auto& [m, h] : members) {
            m->CommFuncObjectInitialize(h, 2, 2);
            m->CommFuncSetOwnGlobalID(1, 1, unit++);
            if (m->CommFuncCreateNewSession(3, 1, 2, 3, 4, 10, transferType, 1, 2, 0, h, 2) != 0
                || m->CommFuncAttachNewConnectionToSession(3, 1, 2, 3, 4, socketType, addr.c_str(), 0, addr.c_str(),
                       ntohs(port))
                    != 0)
                return false;
        }
        if (!PumpUntil(all, [&] { return serverHost.Count("member") == 2 && serverHost.Count("prepared") >= 1; }))
            return false;
        serverSession = serverHost.Events("prepared")[0].component;
        return serverSession != nullptr;
    }
    ~ThreeMembers()
    {
        CDatagramLossInjector::Instance().SetDropFilter(nullptr);
        CDatagramLossInjector::Instance().Configure(0, 0, 0, 1);
        for (auto* m : { &server, &alice, &bob })
            m->CommFuncObjectUninitialize();
    }
};

// After a burst of block data: pumps a little, then waits (bounded) until
// every receiver has delivered all but 50 of the `sent` items. A receiver
// waits for a missing item only until 128 complete items stand behind it,
// then gives it up as lost; a sender further ahead than that would lose items
// whenever a loaded machine answers a resend request late.
void PaceSender(ThreeMembers& s, std::initializer_list<const CommFuncTestHost*> receivers, size_t sent)
{
    PumpUntil(s.all, [] { return false; }, 20);
    PumpUntil(s.all,
        [&] {
            return std::ranges::all_of(receivers, [&](const CommFuncTestHost* h) { return h->Count("sessdata") + 50 >= sent; });
        },
        20000);
}

std::vector<uint8_t> Numbered(uint32_t n, size_t size)
{
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = uint8_t((n * 131 + i * 7) & 0xFF);
    if (size >= 4) {
        out[0] = uint8_t(n >> 24);
        out[1] = uint8_t(n >> 16);
        out[2] = uint8_t(n >> 8);
        out[3] = uint8_t(n);
    }
    return out;
}

// The received payloads, after the application type word, must be the
// numbered items 0..count-1, each exactly once and in order.
void ExpectInOrder(const CommFuncTestHost& host, uint32_t count, size_t size)
{
    const auto got = host.Events("sessdata");
    ASSERT_EQ(got.size(), count);
    for (uint32_t n = 0; n < count; ++n) {
        ASSERT_EQ(got[n].data.size(), size + 4) << "item " << n;
        ASSERT_TRUE(std::equal(got[n].data.begin() + 4, got[n].data.end(), Numbered(n, size).begin())) << "item " << n;
    }
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A program folder of its own with the kernel's log folder, for the logs a
// test reads; empty when it cannot be made.
std::string MakeLogFolder()
{
    char pattern[] = "/tmp/oxu-kernel3-XXXXXX";
    if (!mkdtemp(pattern))
        return {};
    const std::string dir = pattern;
    if (::mkdir((dir + "/debuginfo").c_str(), 0700) != 0)
        return {};
    setenv("OXU_PROGRAM_DIR", dir.c_str(), 1);
    return dir;
}

TEST(ReliableTransfer, BlockDataWithFivePercentLossArrivesWholeAndInOrder)
{
    const std::string dir = MakeLogFolder();
    ASSERT_FALSE(dir.empty());
    {
        ThreeMembers s;
        ASSERT_TRUE(s.Start(2, 3, u"127.0.0.31"));
        CDatagramLossInjector::Instance().Configure(50, 10, 20, 20261213);
        constexpr uint32_t blocks = 1000;
        constexpr size_t size = 3000;
        for (uint32_t n = 0; n < blocks; ++n) {
            const auto data = Numbered(n, size);
            ASSERT_EQ(s.serverSession->SendSessionData(10000, data.data(), uint32_t(data.size()), 2, nullptr, 0, 1, 0), 0);
            if (n % 25 == 24)
                PaceSender(s, { &s.aliceHost, &s.bobHost }, n + 1);
        }
        ASSERT_TRUE(PumpUntil(s.all,
            [&] { return s.aliceHost.Count("sessdata") >= blocks && s.bobHost.Count("sessdata") >= blocks; }, 60000))
            << s.aliceHost.Count("sessdata") << " and " << s.bobHost.Count("sessdata") << " blocks arrived; "
            << ReadFile(dir + "/debuginfo/BlockRecvError.log");
        EXPECT_GT(CDatagramLossInjector::Instance().Dropped(), 0u);
        PumpUntil(s.all, [] { return false; }, 200);
        ExpectInOrder(s.aliceHost, blocks, size);
        ExpectInOrder(s.bobHost, blocks, size);
    }
    unsetenv("OXU_PROGRAM_DIR");
    const std::string log = ReadFile(dir + "/debuginfo/BlockResendAction.log");
    EXPECT_NE(log.find("DoActionResendData--Call SendData"), std::string::npos);
}

// A member's block data relayed by the server, with every seventh frame of
// the member's first sendings lost on the way into the relay: the relay sees
// the gaps in the member's numbering and asks the member for those pieces,
// so the other member gets every item once and in order.
TEST(ReliableTransfer, RelayAsksTheSourceForPiecesItMissed)
{
    const std::string dir = MakeLogFolder();
    ASSERT_FALSE(dir.empty());
    {
        ThreeMembers s;
        ASSERT_TRUE(s.Start(2, 3, u"127.0.0.35"));
        ASSERT_TRUE(PumpUntil(s.all, [&] { return s.aliceHost.Count("prepared") >= 1; }));
        IBaseSessionEntityFuncComponent* alice = s.aliceHost.Events("prepared")[0].component;
        ASSERT_NE(alice, nullptr);
        constexpr uint32_t blocks = 300;
        constexpr size_t size = 3000; // three pieces each
        // Only the member's first sendings into the relay are lost, and none
        // of the last items': a later item of the member shows the gap.
        constexpr uint32_t lastDropped = (blocks - 20) * 3;
        const uint16_t relayPort = s.serverPort; // network order, as the kernel gives it
        CDatagramLossInjector::Instance().SetDropFilter([relayPort](const uint8_t* d, uint32_t n, const sockaddr_in& to) {
            const auto word = [d](int i) { return uint32_t(d[4 * i]) << 24 | d[4 * i + 1] << 16 | d[4 * i + 2] << 8 | d[4 * i + 3]; };
            return to.sin_port == relayPort && n >= 80 && word(4) == 3 && word(5) == 1 && word(14) % 7 == 3
                && word(14) < lastDropped;
        });
        for (uint32_t n = 0; n < blocks; ++n) {
            const auto data = Numbered(n, size);
            ASSERT_EQ(alice->SendSessionData(10000, data.data(), uint32_t(data.size()), 2, nullptr, 0, 1, 0), 0);
            if (n % 25 == 24)
                PaceSender(s, { &s.bobHost }, n + 1);
        }
        ASSERT_TRUE(PumpUntil(s.all, [&] { return s.bobHost.Count("sessdata") >= blocks; }, 60000))
            << s.bobHost.Count("sessdata") << " blocks arrived; " << ReadFile(dir + "/debuginfo/BlockRecvError.log");
        EXPECT_GE(CDatagramLossInjector::Instance().Dropped(), uint64_t(blocks * 3 / 7 - 20));
        PumpUntil(s.all, [] { return false; }, 200);
        ExpectInOrder(s.bobHost, blocks, size);
        EXPECT_EQ(s.aliceHost.Count("sessdata"), 0u);
    }
    unsetenv("OXU_PROGRAM_DIR");
    // The member sent the pieces again because the relay asked.
    const std::string log = ReadFile(dir + "/debuginfo/BlockResendAction.log");
    EXPECT_NE(log.find("DoActionResendData--Call SendData"), std::string::npos);
}

TEST(ReliableTransfer, StreamWindowWithLossDeliversEveryMessageInOrder)
{
    ThreeMembers s;
    ASSERT_TRUE(s.Start(1, 2, u"127.0.0.32"));
    CDatagramLossInjector::Instance().Configure(50, 10, 20, 7);
    constexpr uint32_t messages = 300;
    constexpr size_t size = 2500;
    for (uint32_t n = 0; n < messages; ++n) {
        const auto data = Numbered(n, size);
        ASSERT_EQ(s.serverSession->SendSessionData(10000, data.data(), uint32_t(data.size()), 0, nullptr, 0, 2, 0), 0);
    }
    ASSERT_TRUE(PumpUntil(s.all,
        [&] { return s.aliceHost.Count("sessdata") >= messages && s.bobHost.Count("sessdata") >= messages; }, 60000));
    PumpUntil(s.all, [] { return false; }, 100);
    ExpectInOrder(s.aliceHost, messages, size);
    ExpectInOrder(s.bobHost, messages, size);
    EXPECT_EQ(s.serverHost.Count("closed"), 0u);
}

// A caller that watches the wake handles and pumps when one is readable
// reads the datagrams in its pump, on its own thread: still every message
// arrives once and in order through loss, doubling and reordering.
TEST(ReliableTransfer, PumpReadingTheSocketsDeliversEveryMessageOnceAndInOrder)
{
    ThreeMembers s;
    ASSERT_TRUE(s.Start(1, 2, u"127.0.0.33"));
    std::vector<pollfd> handles;
    for (auto* m : { &s.server, &s.alice, &s.bob })
        handles.push_back(pollfd { m->WakeHandle(), POLLIN, 0 });
    CDatagramLossInjector::Instance().Configure(50, 10, 20, 11);
    constexpr uint32_t messages = 300;
    constexpr size_t size = 2500;
    const auto done = [&] {
        return s.aliceHost.Count("sessdata") >= messages && s.bobHost.Count("sessdata") >= messages;
    };
    const auto pumpWhenWoken = [&](int waitMs) {
        ::poll(handles.data(), nfds_t(handles.size()), waitMs);
        for (auto* m : s.all)
            m->CommFuncObjectTimerPump();
    };
    for (uint32_t n = 0; n < messages; ++n) {
        const auto data = Numbered(n, size);
        ASSERT_EQ(s.serverSession->SendSessionData(10000, data.data(), uint32_t(data.size()), 0, nullptr, 0, 2, 0), 0);
        if (n % 8 == 7)
            pumpWhenWoken(0);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < end)
        pumpWhenWoken(20);
    PumpUntil(s.all, [] { return false; }, 100);
    ExpectInOrder(s.aliceHost, messages, size);
    ExpectInOrder(s.bobHost, messages, size);
    EXPECT_EQ(s.serverHost.Count("closed"), 0u);
    EXPECT_GT(s.alice.PumpedDatagrams(), 0u);
    EXPECT_GT(s.bob.PumpedDatagrams(), 0u);
    EXPECT_GT(s.server.PumpedDatagrams(), 0u);
}

// A caller that pumps only when its wake handle is readable gets every
// message: what a pump reads from the sockets reaches the caller in that
// pump or wakes it again, never waits for a pump nobody asks for.
TEST(ReliableTransfer, PumpingOnlyWhenWokenDeliversEachMessage)
{
    ThreeMembers s;
    ASSERT_TRUE(s.Start(1, 2, u"127.0.0.35"));
    const auto readable = [](CSessionGroupMgr* m, int waitMs) {
        pollfd p { m->WakeHandle(), POLLIN, 0 };
        return ::poll(&p, 1, waitMs) == 1;
    };
    PumpUntil(s.all, [] { return false; }, 50);
    for (uint32_t n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        const auto data = Numbered(n, 64);
        const size_t before = s.aliceHost.Count("sessdata");
        ASSERT_EQ(s.serverSession->SendSessionData(10000, data.data(), uint32_t(data.size()), 0, nullptr, 0, 2, 0), 0);
        for (int pumps = 0; pumps < 20 && s.aliceHost.Count("sessdata") == before && readable(&s.alice, 2000); ++pumps)
            s.alice.CommFuncObjectTimerPump();
        EXPECT_EQ(s.aliceHost.Count("sessdata"), before + 1);
        PumpUntil(s.all, [] { return false; }, 30);
    }
}

// A caller that watches the wake handle but does not pump (busy elsewhere)
// is not left unacknowledged: once its pump is late the socket's worker
// reads again, so the sender's window empties, and the caller's next pumps
// deliver everything in order.
TEST(ReliableTransfer, SocketWorkerTakesOverWhileAWatchingCallerDoesNotPump)
{
    ThreeMembers s;
    ASSERT_TRUE(s.Start(1, 2, u"127.0.0.34"));
    for (auto* m : { &s.server, &s.alice, &s.bob })
        ASSERT_GE(m->WakeHandle(), 0);
    // Each pumps once while watching, then the members stop.
    for (auto* m : s.all)
        m->CommFuncObjectTimerPump();
    CDatagramLossInjector::Instance().Configure(20, 0, 0, 13);
    constexpr uint32_t messages = 200;
    constexpr size_t size = 3000;
    for (uint32_t n = 0; n < messages; ++n) {
        const auto data = Numbered(n, size);
        ASSERT_EQ(s.serverSession->SendSessionData(10000, data.data(), uint32_t(data.size()), 0, nullptr, 0, 2, 0), 0);
    }
    // Only the server is pumped: the members' frames are read by their
    // workers, which acknowledge them.
    IBaseSessionEntity* entity = s.server.SessionEntity(0);
    ASSERT_NE(entity, nullptr);
    const auto windowEmpty = [&] {
        CStreamSendBufferManage* buffer = entity->LockChannelSendBuffer(2, 1);
        if (!buffer)
            return false;
        const bool empty = buffer->PendingFrames() == 0 && buffer->QueuedRecords() == 0;
        entity->UnlockChannel(2);
        return empty;
    };
    const uint64_t aliceBefore = s.alice.PumpedDatagrams();
    ASSERT_TRUE(PumpUntil({ &s.server }, windowEmpty, 60000));
    EXPECT_EQ(s.alice.PumpedDatagrams(), aliceBefore);
    EXPECT_EQ(s.aliceHost.Count("sessdata"), 0u);
    ASSERT_TRUE(PumpUntil(s.all,
        [&] { return s.aliceHost.Count("sessdata") >= messages && s.bobHost.Count("sessdata") >= messages; }, 30000));
    ExpectInOrder(s.aliceHost, messages, size);
    ExpectInOrder(s.bobHost, messages, size);
    EXPECT_EQ(s.serverHost.Count("closed"), 0u);
}

// Both stream types: type 2 waits for acknowledgements, which the TCP
// socket gives as the UDP socket does.
TEST(ReliableTransfer, OneMegabyteOverTcpArrivesAsOnePiece)
{
    int round = 0;
    for (int transferType : { 1, 2 }) {
        SCOPED_TRACE(transferType);
        ThreeMembers s;
        ASSERT_TRUE(s.Start(8, transferType, round++ == 0 ? u"127.0.0.33" : u"127.0.0.34"));
        const auto data = Numbered(77, 1 << 20);
        ASSERT_EQ(s.serverSession->SendSessionData(10000, data.data(), uint32_t(data.size()), 0, nullptr, 0, 1, 0), 0);
        ASSERT_TRUE(PumpUntil(s.all,
            [&] { return s.aliceHost.Count("sessdata") >= 1 && s.bobHost.Count("sessdata") >= 1; }, 30000));
        // Long enough for a window without acknowledgements to give up.
        PumpUntil(s.all, [] { return false; }, transferType == 2 ? 2500 : 100);
        for (auto* h : { &s.aliceHost, &s.bobHost }) {
            const auto got = h->Events("sessdata");
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(PayloadType(got[0].data), 10000u);
            ASSERT_EQ(got[0].data.size(), data.size() + 4);
            EXPECT_TRUE(std::equal(data.begin(), data.end(), got[0].data.begin() + 4));
        }
        EXPECT_EQ(s.serverHost.Count("member"), 2u);
    }
}

} // namespace

// The seam's decision for a batch: what leaves, in which order. A datagram
// held back goes right after the next one that leaves; a released one is
// owned by the caller's keep list until sent.
TEST(LossSeamTest, BatchDecisionKeepsOrderDropsAndReleasesHeldDatagrams)
{
    struct Case {
        const char* name;
        unsigned drop, duplicate, reorder;
        bool filterSecond;
        size_t minOut, maxOut;
    };
    const Case cases[] = {
        { "filter only", 0, 0, 0, true, 7, 7 },
        { "all dropped", 1000, 0, 0, false, 0, 0 },
        { "all doubled", 0, 1000, 0, false, 16, 16 },
        { "some held back", 0, 0, 500, false, 7, 8 },
    };
    uint8_t bytes[8][4];
    const uint8_t* data[8];
    uint32_t lengths[8];
    sockaddr_in to[8] {};
    for (int i = 0; i < 8; ++i) {
        std::fill(std::begin(bytes[i]), std::end(bytes[i]), uint8_t(i));
        data[i] = bytes[i];
        lengths[i] = 4;
    }
    auto& seam = CDatagramLossInjector::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seam.Configure(c.drop, c.duplicate, c.reorder, 3);
        if (c.filterSecond)
            seam.SetDropFilter([](const uint8_t* d, uint32_t, const sockaddr_in&) { return d[0] == 1; });
        std::vector<CDatagramLossInjector::Outgoing> out;
        std::vector<std::vector<uint8_t>> keep;
        seam.Decide(5, data, lengths, to, 8, out, keep);
        EXPECT_GE(out.size(), c.minOut);
        EXPECT_LE(out.size(), c.maxOut);
        // Every datagram that leaves is whole, and none leaves before one
        // sent earlier unless it was held back (then it follows the next).
        std::vector<int> order;
        for (const auto& o : out) {
            ASSERT_EQ(o.length, 4u);
            order.push_back(o.data[0]);
        }
        if (c.filterSecond) {
            EXPECT_EQ(order, (std::vector<int> { 0, 2, 3, 4, 5, 6, 7 }));
        }
        if (c.duplicate == 1000) {
            EXPECT_EQ(order, (std::vector<int> { 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7 }));
        }
        for (size_t i = 1; i < order.size(); ++i)
            EXPECT_LE(order[i - 1], order[i] + 1) << "a datagram went more than one place early";
        if (c.reorder) {
            EXPECT_FALSE(keep.empty()) << "no datagram was held back and released";
            for (const auto& k : keep)
                EXPECT_TRUE(std::any_of(out.begin(), out.end(), [&](const auto& o) { return o.data == k.data(); }));
        }
        seam.SetDropFilter(nullptr);
        seam.Configure(0, 0, 0, 1);
        seam.Forget(5);
    }
}
