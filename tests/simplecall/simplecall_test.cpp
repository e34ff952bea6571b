// The simple-call library over the real kernel on loopback, in one process:
// connections and sessions carry type 10101 both ways and drop other types;
// session data comes in the tick (mode 2) or at once on a kernel thread
// (mode 3); the result codes; closing and destroying inside callbacks.
#include "interfaces/iwendmarksimplecall.h"
#include "platform/libraryloader.h"
#include "tests/commkernel/commfunctesthost.h"
#include "tests/simplecall/recordingsimplecaller.h"
#include "tests/simplecall/simplecalltestsupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The kernel library used directly, as a peer that is not the simple-call
// library; destroyed with the struct.
struct RawKernel {
    // Declared before the host and the pointers, so it is destroyed after them. The destructor's
    // body, which still calls into the library, runs before any member goes.
    platform::Library library;
    CommFuncTestHost host;
    ICommFuncObjectCall* object = nullptr;
    PFN_DestroyCommFuncObject destroy = nullptr;

    // False when the library does not load, an entry point is missing, no object is created or
    // initializing does not give 0. In the last case object stays set, so the destructor still
    // uninitializes and destroys it.
    bool Start()
    {
        if (!library.Load("CorvelCommNut", TestProgramDir()))
            return false;
        auto create = reinterpret_cast<PFN_CreateCommFuncObject>(library.Symbol("CreateCommFuncObject"));
        destroy = reinterpret_cast<PFN_DestroyCommFuncObject>(library.Symbol("DestroyCommFuncObject"));
        // Nothing is created unless both entry points were found, so a non-null object always
        // comes with a destroy to release it.
        object = create && destroy ? create() : nullptr;
        return object && object->CommFuncObjectInitialize(&host, 1, 9) == 0;
    }
    ~RawKernel()
    {
        // Null when Start was not called or failed before it had an object; then there is nothing
        // to undo.
        if (object) {
            object->CommFuncObjectUninitialize();
            destroy(object);
        }
    }
};

// Holds the loaded library and the main objects a test made. Objects in m_objects are destroyed
// after the test body, also when an ASSERT left it early, so a test destroys an object itself only
// together with Forget.
class SimpleCallTest : public testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        // A fatal failure here skips the test body, while TearDown still runs and finds m_objects
        // empty.
        ASSERT_TRUE(m_library.Load(TestProgramDir())) << m_library.lib.ErrorString();
    }
    void TearDown() override
    {
        for (IWendmarkSimpleCall* o : m_objects)
            m_library.destroy(o);
        // A destroyed object's window goes at the next turn of the loop.
        Settle(20);
    }
    // The default cluster 5 and unit 1000 are shared by most objects here, so the unit type is
    // what tells them apart in the tests. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value; an object whose initializing failed is still listed and
    // destroyed.
    IWendmarkSimpleCall* Make(RecordingSimpleCaller& caller, int unitType, int clusterID = 5, int unitID = 1000)
    {
        IWendmarkSimpleCall* o = m_library.create();
        EXPECT_NE(o, nullptr);
        EXPECT_EQ(o->FuncInitialize(unitType, clusterID, unitID, &caller, 1), 0);
        m_objects.push_back(o);
        return o;
    }
    // Call it for an object the test has destroyed itself, or TearDown would destroy it a second
    // time.
    void Forget(IWendmarkSimpleCall* o) { std::erase(m_objects, o); }

    SimpleCallLibrary m_library;
    std::vector<IWendmarkSimpleCall*> m_objects;
};

const uint8_t* Bytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

// One transport to run the connection test over. The server takes address and port as its own and
// the client as its peer; each case has its own pair, so the cases do not meet on one endpoint.
struct ConnectionCase {
    const char* name;
    int type;
    const char16_t* address;
    int port;
};

class SimpleCallConnectionTest : public SimpleCallTest, public testing::WithParamInterface<ConnectionCase> {
};

TEST_P(SimpleCallConnectionTest, CarriesType10101BothWaysOnTheOwnerThreadAndDropsOtherTypes)
{
    const ConnectionCase c = GetParam();
    RecordingSimpleCaller serverCaller, clientCaller;
    IWendmarkSimpleCall* server = Make(serverCaller, 1);
    IWendmarkSimpleCall* client = Make(clientCaller, 2);
    int s1 = -1, s2 = -1, c1 = -1, c2 = -1;
    // The server passes 1 with its own address and no peer, the client below passes 2 with a peer
    // and no address of its own. The two keys that come back name the connection in later calls
    // such as FuncCloseConnection.
    IWendmarkSimpleCallConnectionAboutSendComponent* serverSend
        = server->FuncCreateAloneConnection(1, c.type, c.address, c.port, nullptr, 0, &serverCaller, &s1, &s2);
    ASSERT_NE(serverSend, nullptr);
    IWendmarkSimpleCallConnectionAboutSendComponent* clientSend
        = client->FuncCreateAloneConnection(2, c.type, nullptr, 0, c.address, c.port, &clientCaller, &c1, &c2);
    ASSERT_NE(clientSend, nullptr);

    ASSERT_EQ(clientSend->SendData(Bytes("hello"), 5, 0, 0, 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return serverCaller.Count("conndata") == 1; }));
    const CallEvent got = serverCaller.Events("conndata")[0];
    EXPECT_EQ(got.data, "hello");
    // An equal id means the message was handed over from within a call this thread was making,
    // here the wait, and not from a kernel thread.
    EXPECT_EQ(got.thread, std::this_thread::get_id());

    const bool udp = c.type == SIMPLECALL_UDP;
    // The answer goes to the peer slot the request came with. Over UDP the request's address and
    // port are passed too; over TCP they are zero, as the slot is enough.
    ASSERT_EQ(serverSend->SendData(Bytes("welcome"), 7, got.a, udp ? got.address : 0, udp ? got.port : 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return clientCaller.Count("conndata") == 1; }));
    EXPECT_EQ(clientCaller.Events("conndata")[0].data, "welcome");
    EXPECT_EQ(clientCaller.Events("conndata")[0].thread, std::this_thread::get_id());

    // A plain kernel peer sends another application type, then ours: only
    // ours arrives.
    RawKernel rawKernel;
    ASSERT_TRUE(rawKernel.Start()) << rawKernel.library.ErrorString();
    CommFuncTestHost& rawHost = rawKernel.host;
    ICommFuncObjectCall* raw = rawKernel.object;
    raw->CommFuncSetOwnGlobalID(3, 5, 1000);
    int r1 = -1, r2 = -1;
    // The kernel is called here with its own transport numbers, 2 in the UDP case and 8 in the TCP
    // case, not with the SIMPLECALL constants.
    IBaseCommItemFuncComponent* rawItem = raw->CommFuncCreateNewAloneConnection(
        2, udp ? 2 : 8, nullptr, 0, c.address, c.port, &rawHost, &r1, &r2);
    ASSERT_NE(rawItem, nullptr);
    EXPECT_EQ(rawItem->SendApplicationData(10102, Bytes("other"), 5, 0, 0, 0), 0);
    EXPECT_EQ(rawItem->SendApplicationData(SIMPLECALL_APPLICATION_TYPE, Bytes("mine"), 4, 0, 0, 0), 0);
    EXPECT_TRUE(WaitUntil([&] { return serverCaller.Count("conndata") == 2; }, 10000, { raw }));
    // "hello" and "mine" make two. Had "other" come through, the wait could have ended on it with
    // "mine" still under way, so the pause lets a third message show before the size is checked.
    Settle(150);
    const auto all = serverCaller.Events("conndata");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].data, "mine");

    EXPECT_EQ(client->FuncCloseConnection(c1, c2), 0);
    // The first close removed the pair of keys, so closing it again is answered like keys that
    // were never known.
    EXPECT_EQ(client->FuncCloseConnection(c1, c2), SIMPLECALL_NO_INITIALIZE);
    // The component of a closed connection is still safe to call.
    EXPECT_EQ(clientSend->SendData(Bytes("late"), 4, 0, 0, 0), SIMPLECALL_NO_CHANNEL);
}

// The last argument names each case after its name field, so a run can be filtered by the ending
// /Tcp or /Udp. Such names must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Transports, SimpleCallConnectionTest,
    testing::Values(ConnectionCase { "Tcp", SIMPLECALL_TCP, u"127.0.42.1", 24201 },
        ConnectionCase { "Udp", SIMPLECALL_UDP, u"127.0.42.2", 24202 }),
    [](const testing::TestParamInfo<ConnectionCase>& info) { return std::string(info.param.name); });

TEST_F(SimpleCallTest, SessionDataComesInTheTickInModeTwoAndAtOnceOnAKernelThreadInModeThree)
{
    RecordingSimpleCaller serverCaller, aCaller, bCaller;
    IWendmarkSimpleCall* server = Make(serverCaller, 9, 9, 9);
    IWendmarkSimpleCall* a = Make(aCaller, 111);
    IWendmarkSimpleCall* b = Make(bCaller, 222);
    const char16_t* address = u"127.0.42.3";
    const int port = 24203;
    int k1 = -1, k2 = -1;
    ASSERT_EQ(server->FuncCreatePureServerConnection(SIMPLECALL_UDP, address, port, 4, &k1, &k2), 0);
    // The session is attached to the connection named by k1 and k2, so the pure server connection
    // has to exist first.
    ASSERT_EQ(server->FuncAttachSessionToPureServerConnection(
                  k1, k2, 7, 0, 0, 0, 1000, SIMPLECALL_UDP, SIMPLECALL_DELIVER_IN_TICK, 100, &serverCaller),
        0);
    ASSERT_TRUE(WaitUntil([&] { return serverCaller.Count("prepared") == 1; }));
    // The send component is not returned by the attach call; it comes with the "prepared"
    // callback, so that event must be waited for before anything is sent.
    IWendmarkSimpleCallSessionAboutSendComponent* serverSession = serverCaller.Events("prepared")[0].session;
    ASSERT_NE(serverSession, nullptr);

    // Apart from their unit types and callers, a and b differ only in the delivery mode, so the
    // thread checks further down show the effect of the mode alone.
    ASSERT_EQ(a->FuncCreateClientSession(
                  0, 0, 0, 0, 1000, SIMPLECALL_UDP, SIMPLECALL_DELIVER_AT_ONCE_VOICE, nullptr, 0, address, port, &aCaller),
        0);
    ASSERT_EQ(b->FuncCreateClientSession(
                  0, 0, 0, 0, 1000, SIMPLECALL_UDP, SIMPLECALL_DELIVER_IN_TICK, nullptr, 0, address, port, &bCaller),
        0);
    // A session is listed once.
    EXPECT_EQ(b->FuncCreateClientSession(
                  0, 0, 0, 0, 1000, SIMPLECALL_UDP, SIMPLECALL_DELIVER_IN_TICK, nullptr, 0, address, port, &bCaller),
        SIMPLECALL_NO_UNINITIALIZE);
    ASSERT_TRUE(WaitUntil([&] { return aCaller.Count("prepared") == 1 && bCaller.Count("prepared") == 1; }));
    IWendmarkSimpleCallSessionAboutSendComponent* aSession = aCaller.Events("prepared")[0].session;
    IWendmarkSimpleCallSessionAboutSendComponent* bSession = bCaller.Events("prepared")[0].session;
    ASSERT_TRUE(aSession && bSession);
    // The delivery mode moves session data only: even for a, which takes data at once, "prepared"
    // comes on the owner thread.
    EXPECT_EQ(aCaller.Events("prepared")[0].thread, std::this_thread::get_id());
    // One event for each of the two clients. Waiting for both means the server's session knows
    // them before it addresses them by id.
    ASSERT_TRUE(WaitUntil([&] { return serverCaller.Count("member") >= 2; }));
    EXPECT_EQ(serverCaller.Events("member")[0].a, 1);
    EXPECT_EQ(serverCaller.Events("member")[0].thread, std::this_thread::get_id());

    // To the server itself, as the IP-call module sends voice and probes.
    ASSERT_EQ(aSession->SendSessionData(Bytes("probe"), 5, nullptr, 0, 5, 1), 0);
    ASSERT_TRUE(WaitUntil([&] { return serverCaller.Count("sessdata") == 1; }));
    const CallEvent atServer = serverCaller.Events("sessdata")[0];
    EXPECT_EQ(atServer.data, "probe");
    EXPECT_EQ(atServer.unitType, 111);
    EXPECT_EQ(atServer.thread, std::this_thread::get_id());

    // The server answers each member by its id.
    const CommFuncMemberEntry toA { 111, 5, 1000, -1 }, toB { 222, 5, 1000, -1 };
    ASSERT_EQ(serverSession->SendSessionData(Bytes("answer-a"), 8, &toA, 1, 5, 0), 0);
    ASSERT_EQ(serverSession->SendSessionData(Bytes("answer-b"), 8, &toB, 1, 5, 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return aCaller.Count("sessdata") == 1 && bCaller.Count("sessdata") == 1; }));
    EXPECT_EQ(aCaller.Events("sessdata")[0].data, "answer-a");
    // Here the recorder is written from another thread while this one polls it, which is what its
    // lock is for.
    EXPECT_NE(aCaller.Events("sessdata")[0].thread, std::this_thread::get_id());
    EXPECT_EQ(bCaller.Events("sessdata")[0].data, "answer-b");
    EXPECT_EQ(bCaller.Events("sessdata")[0].thread, std::this_thread::get_id());
    // 9 is the unit type the server object was made with, so members see the server under its own
    // id.
    EXPECT_EQ(bCaller.Events("sessdata")[0].unitType, 9);

    // A plain kernel member sends another application type, then ours: the
    // server's caller gets only ours.
    RawKernel rawKernel;
    ASSERT_TRUE(rawKernel.Start()) << rawKernel.library.ErrorString();
    CommFuncTestHost& rawHost = rawKernel.host;
    ICommFuncObjectCall* raw = rawKernel.object;
    raw->CommFuncSetOwnGlobalID(333, 5, 1000);
    // The raw kernel takes two steps, creating the session and then attaching a connection to it,
    // where the library's client needs one call. Both must succeed before "prepared" can be waited
    // for.
    ASSERT_EQ(raw->CommFuncCreateNewSession(0, 0, 0, 0, 1000, 100, 3, 1, 2, 0, &rawHost, 3), 0);
    ASSERT_EQ(raw->CommFuncAttachNewConnectionToSession(0, 0, 0, 0, 1000, 2, nullptr, 0, address, port), 0);
    ASSERT_TRUE(WaitUntil([&] { return rawHost.Count("prepared") == 1; }, 10000, { raw }));
    IBaseSessionEntityFuncComponent* rawSession = rawHost.Events("prepared")[0].component;
    ASSERT_NE(rawSession, nullptr);
    EXPECT_EQ(rawSession->SendSessionData(10102, Bytes("other"), 5, 0, nullptr, 0, 5, 1), 0);
    EXPECT_EQ(rawSession->SendSessionData(SIMPLECALL_APPLICATION_TYPE, Bytes("mine"), 4, 0, nullptr, 0, 5, 1), 0);
    EXPECT_TRUE(WaitUntil([&] { return serverCaller.Count("sessdata") == 2; }, 10000, { raw }));
    // The probe from a and "mine" make two; the pause gives a wrongly passed "other" time to raise
    // the count.
    Settle(150);
    ASSERT_EQ(serverCaller.Count("sessdata"), 2u);
    EXPECT_EQ(serverCaller.Events("sessdata")[1].data, "mine");
    EXPECT_EQ(serverCaller.Events("sessdata")[1].unitType, 333);

    EXPECT_EQ(a->FuncDestroySession(0, 0, 0, 0, 1000), 0);
    EXPECT_EQ(a->FuncDestroySession(0, 0, 0, 0, 1000), SIMPLECALL_NO_INITIALIZE);
    // The pointer was fetched before the session was destroyed and is used afterwards on purpose:
    // a caller that still holds it gets a result code.
    EXPECT_EQ(aSession->SendSessionData(Bytes("late"), 4, nullptr, 0, 5, 1), SIMPLECALL_NO_CHANNEL);
}

// Asks the same kinds of calls of an object in two states. Before FuncInitialize they report the
// lack of a kernel; afterwards, with keys and sessions that were never created, they report
// SIMPLECALL_NO_INITIALIZE. FuncCreateAloneConnection returns a pointer, so its refusal is null in
// both states.
TEST_F(SimpleCallTest, ResultCodes)
{
    RecordingSimpleCaller caller;
    IWendmarkSimpleCall* fresh = m_library.create();
    // Listed by hand because Make would initialize it, and this half needs an object that is not.
    m_objects.push_back(fresh);
    int k1 = 0, k2 = 0;
    uint32_t address = 0;
    uint16_t port = 0;
    EXPECT_EQ(fresh->FuncCloseConnection(1, 2), SIMPLECALL_NO_KERNEL);
    EXPECT_EQ(fresh->FuncDestroySession(0, 0, 0, 0, 1), SIMPLECALL_NO_KERNEL);
    EXPECT_EQ(fresh->FuncCreatePureServerConnection(SIMPLECALL_TCP, u"127.0.42.4", 24204, 1, &k1, &k2),
        SIMPLECALL_NO_KERNEL);
    EXPECT_EQ(fresh->FuncGetConnectionPeerAddress(1, 2, 0, &address, &port), SIMPLECALL_NO_KERNEL);
    EXPECT_EQ(fresh->FuncCreateAloneConnection(2, SIMPLECALL_TCP, nullptr, 0, u"127.0.42.4", 24204, &caller, &k1, &k2),
        nullptr);

    IWendmarkSimpleCall* o = Make(caller, 1);
    // Make initialized it as 1, 5, 1000. Other ids in a second call make no difference; it is
    // refused all the same.
    EXPECT_EQ(o->FuncInitialize(1, 1, 1, &caller, 1), SIMPLECALL_ALREADY_INITIALIZED);
    EXPECT_EQ(o->FuncCloseConnection(1, 2), SIMPLECALL_NO_INITIALIZE);
    EXPECT_EQ(o->FuncDestroySession(0, 0, 0, 0, 1), SIMPLECALL_NO_INITIALIZE);
    EXPECT_EQ(o->FuncGetConnectionPeerAddress(1, 2, 0, &address, &port), SIMPLECALL_NO_INITIALIZE);
    // The literal 3 stands where the other tests pass SIMPLECALL_TCP or SIMPLECALL_UDP, and the
    // creation must be refused.
    EXPECT_EQ(o->FuncCreatePureServerConnection(3, u"127.0.42.4", 24204, 1, &k1, &k2), SIMPLECALL_NO_INITIALIZE);
    EXPECT_EQ(o->FuncAttachSessionToPureServerConnection(1, 2, 0, 0, 0, 0, 1, 3, 2, 10, &caller), SIMPLECALL_NO_INITIALIZE);
    EXPECT_EQ(o->FuncCreateClientSession(0, 0, 0, 0, 1, 3, 2, nullptr, 0, u"127.0.42.4", 24204, &caller),
        SIMPLECALL_NO_INITIALIZE);
    EXPECT_EQ(o->FuncCreateAloneConnection(2, 3, nullptr, 0, u"127.0.42.4", 24204, &caller, &k1, &k2), nullptr);
}

// Copies of the library beside no kernel, and beside a kernel without its
// last entry point.
TEST_F(SimpleCallTest, InitializeReportsAMissingKernelAndAMissingEntryPoint)
{
    struct Case {
        const char* folder;
        int expected;
    };
    for (const Case& c : { Case { SIMPLECALL_NOKERNEL_DIR, SIMPLECALL_NO_KERNEL },
             Case { SIMPLECALL_STUBKERNEL_DIR, SIMPLECALL_NO_DESTROY } }) {
        // A new copy for each folder, gone at the end of its pass, so the object made from it has
        // to be destroyed within the pass.
        SimpleCallLibrary copy;
        ASSERT_TRUE(copy.Load(c.folder)) << copy.lib.ErrorString();
        // The fixture has already loaded the library from the program folder. Were this the same
        // file, the test would run against the kernel there and not against the folder of the
        // case.
        ASSERT_NE(copy.lib.Path(), m_library.lib.Path());
        RecordingSimpleCaller caller;
        IWendmarkSimpleCall* o = copy.create();
        EXPECT_EQ(o->FuncInitialize(1, 1, 1, &caller, 1), c.expected) << c.folder;
        int k1 = 0, k2 = 0;
        // A failed initialize leaves the object without a kernel, even in the second case, where a
        // kernel was found and only its last entry point was missing.
        EXPECT_EQ(o->FuncCreatePureServerConnection(SIMPLECALL_TCP, u"127.0.42.4", 24204, 1, &k1, &k2),
            SIMPLECALL_NO_KERNEL);
        // Destroyed through the copy that created it and kept out of m_objects, since TearDown
        // would hand it to the fixture's library. Destroying works after a failed initialize, and
        // null is accepted with 0.
        EXPECT_EQ(copy.destroy(o), 0);
        EXPECT_EQ(copy.destroy(nullptr), 0);
    }
}

// Three rounds with the same shape: arm a one-shot action, send several messages in a row, wait
// for the first, let the rest have time to arrive, then check that exactly one was recorded. They
// cover a closed connection, a destroyed session and a destroyed main object.
TEST_F(SimpleCallTest, ClosingOrDestroyingInsideOwnDataCallbackIsSafe)
{
    RecordingSimpleCaller serverCaller, clientCaller, sessionServerCaller, memberCaller, senderCaller;
    // A connection closed inside its own data callback: what was queued
    // behind the first message reaches nobody.
    IWendmarkSimpleCall* server = Make(serverCaller, 1);
    IWendmarkSimpleCall* client = Make(clientCaller, 2);
    int s1 = -1, s2 = -1, c1 = -1, c2 = -1;
    ASSERT_NE(server->FuncCreateAloneConnection(1, SIMPLECALL_UDP, u"127.0.42.5", 24205, nullptr, 0, &serverCaller, &s1, &s2),
        nullptr);
    IWendmarkSimpleCallConnectionAboutSendComponent* clientSend = client->FuncCreateAloneConnection(
        2, SIMPLECALL_UDP, nullptr, 0, u"127.0.42.5", 24205, &clientCaller, &c1, &c2);
    ASSERT_NE(clientSend, nullptr);
    // Starts at 1 so that the 0 expected later proves both that the action ran and that the close
    // succeeded.
    int closeResult = 1;
    // Set before the first send, so the very first message triggers it.
    serverCaller.onData = [&] { closeResult = server->FuncCloseConnection(s1, s2); };
    for (const char* m : { "one", "two", "three" })
        ASSERT_EQ(clientSend->SendData(Bytes(m), 3, 0, 0, 0), 0);
    // Waits for at least one, not exactly one: if more came through, the wait still ends and the
    // count below reports it.
    ASSERT_TRUE(WaitUntil([&] { return serverCaller.Count("conndata") >= 1; }));
    // "two" and "three" may still be under way or queued; without this pause the count could be 1
    // merely because they had not come yet.
    Settle(200);
    EXPECT_EQ(closeResult, 0);
    EXPECT_EQ(serverCaller.Count("conndata"), 1u);

    // A session destroyed inside its own data callback (in the tick), and a
    // main object destroyed inside its own.
    IWendmarkSimpleCall* hub = Make(sessionServerCaller, 9, 9, 9);
    int k1 = -1, k2 = -1;
    ASSERT_EQ(hub->FuncCreatePureServerConnection(SIMPLECALL_UDP, u"127.0.42.6", 24206, 4, &k1, &k2), 0);
    ASSERT_EQ(hub->FuncAttachSessionToPureServerConnection(
                  k1, k2, 1, 0, 0, 0, 1000, SIMPLECALL_UDP, SIMPLECALL_DELIVER_IN_TICK, 100, &sessionServerCaller),
        0);
    IWendmarkSimpleCall* member = Make(memberCaller, 300);
    IWendmarkSimpleCall* sender = Make(senderCaller, 400);
    for (auto [o, caller] : { std::pair { member, &memberCaller }, std::pair { sender, &senderCaller } })
        ASSERT_EQ(o->FuncCreateClientSession(
                      0, 0, 0, 0, 1000, SIMPLECALL_UDP, SIMPLECALL_DELIVER_IN_TICK, nullptr, 0, u"127.0.42.6", 24206, caller),
            0);
    ASSERT_TRUE(WaitUntil([&] { return memberCaller.Count("prepared") == 1 && senderCaller.Count("prepared") == 1; }));
    // The hub has to have seen both members before any of them sends, or a message could be missed
    // for want of a receiver and the counts would prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return sessionServerCaller.Count("member") >= 2; }));
    IWendmarkSimpleCallSessionAboutSendComponent* send = senderCaller.Events("prepared")[0].session;
    int destroyResult = 1;
    // The five numbers must be the ones the session was created with, as they are what names it.
    memberCaller.onData = [&] { destroyResult = member->FuncDestroySession(0, 0, 0, 0, 1000); };
    for (const char* m : { "1st", "2nd", "3rd" })
        ASSERT_EQ(send->SendSessionData(Bytes(m), 3, nullptr, 0, 2, 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return memberCaller.Count("sessdata") >= 1; }));
    Settle(200);
    EXPECT_EQ(destroyResult, 0);
    EXPECT_EQ(memberCaller.Count("sessdata"), 1u);

    // No wait above asks for this event by itself; at(0) throws if it is absent, where plain
    // indexing would be undefined.
    IWendmarkSimpleCallSessionAboutSendComponent* hubSession = sessionServerCaller.Events("prepared").at(0).session;
    // The object goes while its own tick is still calling back. The caller is a local of the test
    // and outlives it, so the event recorded before the action remains readable, and Forget keeps
    // TearDown from destroying the object again.
    senderCaller.onData = [&] {
        m_library.destroy(sender);
        Forget(sender);
    };
    // The sender's id as Make set it: unit type 400 with the default cluster 5 and unit 1000.
    const CommFuncMemberEntry toSender { 400, 5, 1000, -1 };
    for (const char* m : { "a", "b" })
        ASSERT_EQ(hubSession->SendSessionData(Bytes(m), 1, &toSender, 1, 2, 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return senderCaller.Count("sessdata") >= 1; }));
    Settle(200);
    // Only "a" may be there: "b" was behind it when the object went. The count also shows that the
    // three messages this member sent earlier did not come back to it.
    EXPECT_EQ(senderCaller.Count("sessdata"), 1u);
}

} // namespace
