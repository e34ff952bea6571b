// Real check servers on 127.0.0.2 and 127.0.0.3 and a real client on
// loopback, each on its own threads and sockets.
#include "commkernel/framedefs.h"
#include "tests/commkernel/udpcheck/recordingudpcheckitems.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>

using namespace commkernel;
using Server = CUDPCheckServerCommItemInst;
using Client = CUDPCheckClientCommItemInst;

namespace {

// Ports of their own, apart from the host program's defaults.
constexpr uint16_t kMainPort = 29301;
// The port on which the servers reach each other; it is also the port given for each peer.
constexpr uint16_t kLinkPort = 29302;
// Handed to the server as the first of its check ports.
constexpr uint16_t kBasePort = 29310;

// The result of 1 matches no expected value, so a check that timed out fails the comparisons in
// the tests.
struct Result {
    int32_t result = 1;
    int32_t status = 0;
    uint32_t wan = 0;
    uint16_t wanPort = 0;
};

// Starts a server on construction and stops it when the scope ends. The item stays null if it
// couldn't be created, so a test asserts on it before use.
struct RunningServer {
    RunningServer(const char* address, const char* peer, int unitId)
    {
        identity.SetGlobalID(GlobalID { 3, 0, unitId });
        identity.SetBC(Ip(address), 0xFFFFFFFFu);
        std::vector<Server::PeerAddress> peers;
        // A null peer leaves the list empty, for a server that stands alone.
        if (peer)
            peers.push_back({ peer, kLinkPort });
        item = Server::CreateNewUDPCheckServerCommItem(&identity, address, kMainPort, kLinkPort, kBasePort, 2, peers);
        if (item)
            item->StartCommItemInstanceAction();
    }
    // Stops the item while the identity it points to still exists. The members then go in reverse
    // order, the item first.
    ~RunningServer()
    {
        if (item)
            item->StopCommItemInstanceAction();
    }
    OwnIdentityBlock identity;
    std::unique_ptr<Server> item;
};

// Polls every 20 ms. The condition is tested before the deadline, so it gets at least one try, and
// the steady clock keeps changes of the system time out of it.
bool WaitFor(const std::function<bool()>& done, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Runs one whole check and blocks until its first result or the time limit. On a timeout it
// reports a failure and returns the default Result.
Result RunCheck(const char* server, int seconds)
{
    OwnIdentityBlock identity;
    identity.SetGlobalID(GlobalID { 1, 0, 42 });
    identity.SetBC(Ip("127.0.0.1"), 0xFF000000u);
    auto client = Client::CreateNewUDPCheckClientCommItem(&identity, server, kMainPort);
    EXPECT_TRUE(client);
    if (!client)
        return {};
    std::mutex lock;
    std::condition_variable cv;
    std::optional<Result> got;
    // Runs on a thread of the client, hence the lock. The client repeats its announcement, so
    // later calls leave the first result alone.
    client->SetResultCallback([&](int32_t r, int32_t s, uint32_t a, uint16_t p) {
        std::lock_guard g(lock);
        if (!got)
            got = Result { r, s, a, p };
        cv.notify_all();
    });
    client->StartCommItemInstanceAction();
    {
        std::unique_lock g(lock);
        // The predicate also covers a result that arrived before the wait began, and spurious
        // wakeups.
        cv.wait_for(g, std::chrono::seconds(seconds), [&] { return got.has_value(); });
    }
    // The callback refers to the lock, the condition variable and the result, which are destroyed
    // before the client is, so the client must be stopped here. The wait's lock is already
    // released, because a callback still running needs it.
    client->StopCommItemInstanceAction();
    EXPECT_TRUE(got.has_value()) << "no result in " << seconds << " s";
    return got.value_or(Result {});
}

TEST(UdpCheckLoopback, TwoServersGiveTheOpenInternetResult)
{
    RunningServer a("127.0.0.2", "127.0.0.3", 1);
    RunningServer b("127.0.0.3", "127.0.0.2", 2);
    ASSERT_TRUE(a.item && b.item);
    // A check needs both servers linked to each other. Started earlier it could fail as in the
    // next test.
    ASSERT_TRUE(WaitFor([&] { return a.item->ReadyPeerCount() == 1 && b.item->ReadyPeerCount() == 1; }, 10));

    // Each server is asked once, so each also takes the part of the different-IP peer.
    for (const char* server : { "127.0.0.2", "127.0.0.3" }) {
        SCOPED_TRACE(server);
        const Result r = RunCheck(server, 30);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.status, 0x10410) << std::hex << r.status;
        EXPECT_EQ(r.wan, Ip("127.0.0.1"));
        EXPECT_NE(r.wanPort, 0);
    }
}

// The server is told of a peer that was never started, so it has no second address to offer and
// the client ends at the resource step.
TEST(UdpCheckLoopback, WithoutThePeerServerTheCheckFails)
{
    RunningServer a("127.0.0.2", "127.0.0.3", 1);
    ASSERT_TRUE(a.item);
    const Result r = RunCheck("127.0.0.2", 30);
    EXPECT_EQ(r.result, Client::RESULT_NO_RESOURCE);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.wan, 0u);
}

TEST(UdpCheckLoopback, NoServerAtAll)
{
    // Nothing listens: four resource requests, then the failure (about 8 s).
    const Result r = RunCheck("127.0.0.7", 30);
    // The limit of 30 s leaves ample room above the 8 s or so that the four unanswered requests
    // take.
    EXPECT_EQ(r.result, Client::RESULT_NO_RESOURCE);
}

} // namespace

namespace {

// The session group keeps connections as comm items: it stops and deletes
// them through the base.
TEST(UdpCheckLoopback, ItemsLiveAsCommItems)
{
    OwnIdentityBlock identity;
    identity.SetBC(Ip("127.0.0.2"), 0xFFFFFFFFu);
    // Held by the base type, so the deletion below goes through the base's destructor. The zero
    // ports keep this server apart from the fixed ports above.
    std::unique_ptr<IBaseCommItemInterface> server
        = Server::CreateNewUDPCheckServerCommItem(&identity, "127.0.0.2", 0, 0, 0, 2, {});
    std::unique_ptr<IBaseCommItemInterface> client = Client::CreateNewUDPCheckClientCommItem(&identity, "127.0.0.2", 9);
    ASSERT_TRUE(server && client);
    EXPECT_EQ(server->GetCommItemKind(), COMMITEM_UDPCHECKSERVER);
    EXPECT_EQ(client->GetCommItemKind(), COMMITEM_UDPCHECKCLIENT);
    EXPECT_EQ(server->GetSocketType(), 2);
    uint16_t port = 0;
    EXPECT_EQ(client->GetLocalPort(port), 0);
    // The client has a local port as soon as it is created, before it is started.
    EXPECT_NE(port, 0);
    EXPECT_EQ(client->SetOwnerQueue(nullptr, 1, 1), 0);
    EXPECT_EQ(client->StartCommItemInstanceAction(), 0);
    EXPECT_EQ(server->StartCommItemInstanceAction(), 0);
    // Both are stopped through the base before either is deleted.
    server->StopCommItem();
    client->StopCommItem();
    server.reset();
    client.reset();
}

} // namespace
