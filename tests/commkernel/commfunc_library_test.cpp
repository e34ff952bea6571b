// The kernel library as its caller sees it: loaded by the file name the
// simple-call library uses, stand-alone UDP and TCP connections exchanging
// application data inside the timer pump, and server and client sessions on
// loopback joining, exchanging data and leaving.
#include "tests/commkernel/commfunctesthost.h"
#include "platform/libraryloader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#ifdef OXU_KERNEL_LINKED
extern "C" int CommFuncInitialize();
extern "C" int CommFuncUninitialize();
extern "C" ICommFuncObjectCall* CreateCommFuncObject();
extern "C" int DestroyCommFuncObject(ICommFuncObjectCall*);
#endif

namespace {

class KernelLibrary {
public:
    KernelLibrary()
    {
#ifdef OXU_KERNEL_LINKED
        // Built into the test (for the ThreadSanitizer run).
        loaded = true;
        init = &CommFuncInitialize;
        uninit = &CommFuncUninitialize;
        create = &CreateCommFuncObject;
        destroy = &DestroyCommFuncObject;
        return;
#endif
        const char* dir = std::getenv("OXU_TEST_PROGRAM_DIR");
        loaded = lib.Load("WendmarkCommNut.dll", dir ? dir : "");
        if (!loaded)
            return;
        init = reinterpret_cast<PFN_CommFuncInitialize>(lib.Symbol("CommFuncInitialize"));
        uninit = reinterpret_cast<PFN_CommFuncUninitialize>(lib.Symbol("CommFuncUninitialize"));
        create = reinterpret_cast<PFN_CreateCommFuncObject>(lib.Symbol("CreateCommFuncObject"));
        destroy = reinterpret_cast<PFN_DestroyCommFuncObject>(lib.Symbol("DestroyCommFuncObject"));
    }
    platform::Library lib;
    bool loaded = false;
    PFN_CommFuncInitialize init = nullptr;
    PFN_CommFuncUninitialize uninit = nullptr;
    PFN_CreateCommFuncObject create = nullptr;
    PFN_DestroyCommFuncObject destroy = nullptr;
};

KernelLibrary& Kernel()
{
    static KernelLibrary k;
    return k;
}

// One session-group object with its caller.
struct Group {
    explicit Group(int unitID, int sessions = 4, int connections = 4)
    {
        object = Kernel().create();
        object->CommFuncObjectInitialize(&host, sessions, connections);
        object->CommFuncSetOwnGlobalID(1, 1, unitID);
    }
    ~Group()
    {
        object->CommFuncObjectUninitialize();
        Kernel().destroy(object);
    }
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;
    CommFuncTestHost host;
    ICommFuncObjectCall* object = nullptr;
};

class CommFuncLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Kernel().loaded) << Kernel().lib.ErrorString();
        ASSERT_TRUE(Kernel().init && Kernel().uninit && Kernel().create && Kernel().destroy);
        ASSERT_EQ(Kernel().init(), 0);
    }
    void TearDown() override { Kernel().uninit(); }
};

TEST_F(CommFuncLibraryTest, ExportsAndPlainValues)
{
    EXPECT_EQ(Kernel().destroy(nullptr), -1);
    Group g(7);
    int t = 0, c = 0, u = 0;
    g.object->CommFuncGetOwnGlobalID(&t, &c, &u);
    EXPECT_EQ(u, 7);
    g.object->CommFuncSetParameterBC(0x0100007F, 0xFF);
    g.object->CommFuncSetParameterD(99);
    uint32_t b = 0, cc = 0;
    g.object->CommFuncGetParameterBC(&b, &cc);
    EXPECT_EQ(b, 0x0100007Fu);
    EXPECT_EQ(g.object->CommFuncGetParameterD(), 99u);
    std::vector<uint8_t> blob(513);
    EXPECT_EQ(g.object->CommFuncSetP2PAssistInfo(1, nullptr, 0, blob.data(), 513), -5);
    EXPECT_EQ(g.object->CommFuncSetP2PAssistInfo(1, nullptr, 0, blob.data(), 512), 0);
}

// A P2P session (kind 5) through the exports: ready at once like a server
// session; its pass-parameter commands are taken; without a path nothing is
// sent and the caller is told; a graceful destruction completes.
TEST_F(CommFuncLibraryTest, P2PSessionIsMadeLikeTheOtherKinds)
{
    Group g(9);
    const std::u16string local = u"127.0.0.65";
    ASSERT_EQ(g.object->CommFuncCreateNewSession(4, 5, 6, 7, 8, 30, 4, 1, 5, 0, &g.host, 2), 0);
    ASSERT_EQ(g.object->CommFuncAttachNewConnectionToSession(4, 5, 6, 7, 8, 2, local.c_str(), 0, nullptr, 0), 0);
    ASSERT_TRUE(PumpUntil({ g.object }, [&] { return g.host.Count("prepared") == 1; }));
    const HostEvent prepared = g.host.Events("prepared")[0];
    EXPECT_EQ(prepared.a, 0);
    ASSERT_NE(prepared.component, nullptr);
    // Own parameters: index, further word, conference session, server.
    const uint8_t params[34] = { 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4,
        1, 0, 0, 127, 0x4E, 0x20 };
    EXPECT_EQ(prepared.component->DealwithSessionChannelData(params, sizeof params), 0);
    const uint8_t data[] = { 'h', 'i' };
    EXPECT_LT(prepared.component->SendSessionData(10000, data, 2, 0, nullptr, 0, 1, 0), 0);
    EXPECT_EQ(g.object->CommFuncDestroySession(4, 5, 6, 7, 8, 0), 0);
    ASSERT_TRUE(PumpUntil({ g.object }, [&] { return g.host.Count("closed") == 1; }));
}

struct AloneCase {
    int socketType;
    const char* address;
};

class AloneConnectionTest : public CommFuncLibraryTest, public ::testing::WithParamInterface<AloneCase> {};

TEST_P(AloneConnectionTest, DataArrivesInsideThePumpOnTheCallersThread)
{
    const AloneCase c = GetParam();
    const bool udp = c.socketType != 8;
    const std::u16string address(c.address, c.address + std::strlen(c.address));
    Group server(1), client(2);
    int sIndex = -1, sCheck = -1, cIndex = -1, cCheck = -1;
    IBaseCommItemFuncComponent* serverItem = server.object->CommFuncCreateNewAloneConnection(1, c.socketType,
        address.c_str(), 0, nullptr, 0, &server.host, &sIndex, &sCheck);
    ASSERT_NE(serverItem, nullptr);
    EXPECT_EQ(sCheck, 1);
    uint16_t port = 0;
    ASSERT_EQ(server.object->CommFuncGetConnectionLocalPort(sIndex, sCheck, &port), 0);
    ASSERT_NE(port, 0);
    EXPECT_EQ(server.object->CommFuncGetConnectionLocalPort(sIndex, sCheck + 1, &port), -50);

    IBaseCommItemFuncComponent* clientItem = client.object->CommFuncCreateNewAloneConnection(2, c.socketType,
        address.c_str(), 0, address.c_str(), ntohs(port), &client.host, &cIndex, &cCheck);
    ASSERT_NE(clientItem, nullptr);

    const std::string hello = "hello server";
    EXPECT_EQ(clientItem->SendApplicationData(9999, reinterpret_cast<const uint8_t*>(hello.data()),
                  uint32_t(hello.size()), 0, 0, 0),
        -3);
    ASSERT_EQ(clientItem->SendApplicationData(10001, reinterpret_cast<const uint8_t*>(hello.data()),
                  uint32_t(hello.size()), 0, 0, 0),
        0);
    ASSERT_TRUE(PumpUntil({ server.object, client.object }, [&] { return server.host.Count("conndata") == 1; }));
    const HostEvent got = server.host.Events("conndata")[0];
    EXPECT_EQ(PayloadType(got.data), 10001u);
    EXPECT_EQ(PayloadText(got.data), hello);
    if (udp) {
        EXPECT_EQ(got.a, -1);
        EXPECT_EQ(got.address, inet_addr(c.address));
        EXPECT_NE(got.port, 0);
    } else {
        EXPECT_GE(got.a, 0);
        EXPECT_EQ(got.address, 0u);
        uint32_t peer = 0;
        uint16_t peerPort = 0;
        EXPECT_EQ(server.object->CommFuncGetConnectionPeerAddress(sIndex, sCheck, got.a, &peer, &peerPort), 0);
        EXPECT_EQ(peer, inet_addr(c.address));
    }

    const std::string answer = "hello client";
    ASSERT_EQ(serverItem->SendApplicationData(10002, reinterpret_cast<const uint8_t*>(answer.data()),
                  uint32_t(answer.size()), got.a, got.address, got.port),
        0);
    ASSERT_TRUE(PumpUntil({ server.object, client.object }, [&] { return client.host.Count("conndata") == 1; }));
    EXPECT_EQ(PayloadText(client.host.Events("conndata")[0].data), answer);
    EXPECT_TRUE(server.host.AllOnThread(std::this_thread::get_id()));
    EXPECT_TRUE(client.host.AllOnThread(std::this_thread::get_id()));

    // Destroyed connections are gone; a stale pair is refused.
    EXPECT_EQ(client.object->CommFuncDestroyCertainConnection(cIndex, cCheck), 0);
    EXPECT_EQ(client.object->CommFuncDestroyCertainConnection(cIndex, cCheck), -1);
    if (!udp) {
        // The server hears that its TCP peer went.
        ASSERT_TRUE(PumpUntil({ server.object }, [&] { return server.host.Count("connclosed") == 1; }));
        EXPECT_EQ(server.host.Events("connclosed")[0].c, -100);
    }
}

INSTANTIATE_TEST_SUITE_P(Sockets, AloneConnectionTest,
    ::testing::Values(AloneCase { 2, "127.0.0.2" }, AloneCase { 1, "127.0.0.3" }, AloneCase { 8, "127.0.0.4" }));

// A check server and a check client made through the object: the result
// comes back inside the pump. A lone server cannot complete a check, so the
// result is a failure code with the failure values.
TEST_F(CommFuncLibraryTest, UDPCheckResultArrivesThroughThePump)
{
    Group server(300), client(301);
    const std::u16string address = u"127.0.0.18";
    int sIndex = -1, sCheck = -1, cIndex = -1, cCheck = -1;
    ASSERT_EQ(server.object->CommFuncCreateNewAloneUDPCheckServerConnection(address.c_str(), 29501, 29502, 29510, 2,
                  nullptr, 0, &sIndex, &sCheck),
        0);
    uint16_t port = 0;
    EXPECT_EQ(server.object->CommFuncGetConnectionLocalPort(sIndex, sCheck, &port), 0);
    EXPECT_EQ(ntohs(port), 29501);
    ASSERT_EQ(client.object->CommFuncCreateNewAloneUDPCheckClientConnection(nullptr, 0, address.c_str(), 29501, &cIndex,
                  &cCheck),
        0);
    ASSERT_TRUE(PumpUntil({ server.object, client.object }, [&] { return client.host.Count("udpcheck") >= 1; }, 30000));
    const HostEvent r = client.host.Events("udpcheck")[0];
    if (r.a != 0) {
        EXPECT_EQ(r.b, -1);
        EXPECT_EQ(r.address, 0u);
    }
    EXPECT_TRUE(client.host.AllOnThread(std::this_thread::get_id()));
    EXPECT_EQ(client.object->CommFuncDestroyCertainConnection(cIndex, cCheck), 0);
    EXPECT_EQ(server.object->CommFuncDestroyCertainConnection(sIndex, sCheck), 0);
}

struct SessionCase {
    int socketType;
    int transferType;
    const char* address;
    const char* name;
};

class SessionLibraryTest : public CommFuncLibraryTest, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(SessionLibraryTest, MembersJoinExchangeDataAndLeave)
{
    const SessionCase c = GetParam();
    const std::u16string address(c.address, c.address + std::strlen(c.address));
    const int sid[4] = { 11, 22, 33, 44 };
    Group server(100), alice(201), bob(202);
    int index = -1, check = -1;
    ASSERT_EQ(server.object->CommFuncCreateNewPureServerConnection(c.socketType, address.c_str(), 0, 4, &index, &check), 0);
    uint16_t port = 0;
    ASSERT_EQ(server.object->CommFuncGetConnectionLocalPort(index, check, &port), 0);
    ASSERT_EQ(server.object->CommFuncAttachSessionToPureServerConnection(5, sid[0], sid[1], sid[2], sid[3], 100,
                  c.transferType, 1, 0, &server.host, 2, index, check),
        0);
    ASSERT_TRUE(PumpUntil({ server.object }, [&] { return server.host.Count("prepared") == 1; }));
    IBaseSessionEntityFuncComponent* serverSession = server.host.Events("prepared")[0].component;
    ASSERT_NE(serverSession, nullptr);

    std::vector<ICommFuncObjectCall*> all { server.object, alice.object, bob.object };
    for (Group* g : { &alice, &bob }) {
        ASSERT_EQ(g->object->CommFuncCreateNewSession(9, sid[0], sid[1], sid[2], sid[3], 100, c.transferType, 1, 2, 0,
                      &g->host, 2),
            0);
        ASSERT_EQ(g->object->CommFuncAttachNewConnectionToSession(9, sid[0], sid[1], sid[2], sid[3], c.socketType,
                      address.c_str(), 0, address.c_str(), ntohs(port)),
            0);
        ASSERT_TRUE(PumpUntil(all, [&] { return g->host.Count("prepared") == 1; }));
        EXPECT_EQ(g->host.Events("prepared")[0].a, 0);
    }
    ASSERT_TRUE(PumpUntil(all, [&] { return server.host.Count("member") == 2; }));
    for (const auto& e : server.host.Events("member"))
        EXPECT_EQ(e.a, 1);
    IBaseSessionEntityFuncComponent* aliceSession = alice.host.Events("prepared")[0].component;
    IBaseSessionEntityFuncComponent* bobSession = bob.host.Events("prepared")[0].component;
    ASSERT_TRUE(aliceSession && bobSession);

    // A member's data to everyone else goes through the server.
    std::string big(3000, 'x');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 26);
    const std::string texts[2] = { "voice packet", big };
    for (const auto& text : texts) {
        EXPECT_EQ(aliceSession->SendSessionData(20000, reinterpret_cast<const uint8_t*>(text.data()),
                      uint32_t(text.size()), 0, nullptr, 0, 2, 0),
            0);
    }
    EXPECT_EQ(aliceSession->SendSessionData(9999, nullptr, 0, 0, nullptr, 0, 2, 0), -3);
    ASSERT_TRUE(PumpUntil(all, [&] { return bob.host.Count("sessdata") == 2; }));
    const auto bobGot = bob.host.Events("sessdata");
    EXPECT_EQ(PayloadType(bobGot[0].data), 20000u);
    EXPECT_EQ(PayloadText(bobGot[0].data), texts[0]);
    EXPECT_EQ(PayloadText(bobGot[1].data), texts[1]);
    EXPECT_EQ(bobGot[0].unitID, 201);
    EXPECT_EQ(alice.host.Count("sessdata"), 0u);

    // The server's own data reaches every member.
    const std::string news = "from the server";
    EXPECT_EQ(serverSession->SendSessionData(20001, reinterpret_cast<const uint8_t*>(news.data()),
                  uint32_t(news.size()), 0, nullptr, 0, 3, 0),
        0);
    ASSERT_TRUE(PumpUntil(all, [&] { return alice.host.Count("sessdata") == 1 && bob.host.Count("sessdata") == 3; }));
    EXPECT_EQ(PayloadText(alice.host.Events("sessdata")[0].data), news);
    EXPECT_EQ(alice.host.Events("sessdata")[0].unitID, 100);
    EXPECT_EQ(alice.host.Events("sessdata")[0].channel, 3);

    // Data addressed to the server itself.
    EXPECT_EQ(bobSession->SendSessionData(20002, reinterpret_cast<const uint8_t*>(news.data()), uint32_t(news.size()),
                  0, nullptr, 0, 1, 1),
        0);
    ASSERT_TRUE(PumpUntil(all, [&] { return server.host.Count("sessdata") == 1; }));
    EXPECT_EQ(server.host.Events("sessdata")[0].unitID, 202);

    // Bob leaves gracefully: he is told the session closed, the server sees
    // him leave.
    EXPECT_EQ(bob.object->CommFuncDestroySession(9, sid[0], sid[1], sid[2], sid[3], 0), 0);
    ASSERT_TRUE(PumpUntil(all, [&] { return bob.host.Count("closed") == 1 && server.host.Count("member") == 3; }));
    EXPECT_EQ(bob.host.Events("closed")[0].a, 1);
    const HostEvent left = server.host.Events("member")[2];
    EXPECT_EQ(left.a, 2);
    EXPECT_EQ(left.unitID, 202);

    // Alice is destroyed at once; her connection's end tells the server on
    // TCP, a status time-out would on UDP.
    EXPECT_EQ(alice.object->CommFuncDestroySession(9, sid[0], sid[1], sid[2], sid[3], 1), 0);
    EXPECT_EQ(alice.object->CommFuncDestroySession(9, sid[0], sid[1], sid[2], sid[3], 1), -1);
    ASSERT_TRUE(PumpUntil(all, [&] { return server.host.Count("member") == 4; }));
    EXPECT_EQ(server.host.Events("member")[3].unitID, 201);

    for (Group* g : { &server, &alice, &bob })
        EXPECT_TRUE(g->host.AllOnThread(std::this_thread::get_id()));
}

INSTANTIATE_TEST_SUITE_P(Transports, SessionLibraryTest,
    ::testing::Values(SessionCase { 1, 1, "127.0.0.5", "UdpStream" }, SessionCase { 8, 1, "127.0.0.6", "TcpStream" },
        SessionCase { 2, 3, "127.0.0.7", "UdpBlock" }, SessionCase { 2, 4, "127.0.0.8", "UdpBlockNoResend" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
