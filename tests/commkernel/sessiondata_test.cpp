// Receive-side parsers and buffers of session data, fed malformed and
// hostile input: frame bodies, block pieces, stream framing, history lists,
// and random datagrams thrown at a live server session.
#include "commkernel/buffermanageblock.h"
#include "commkernel/buffermanagestream.h"
#include "commkernel/bytestream.h"
#include "tests/commkernel/commfunctesthost.h"
#include "commkernel/dealwithdata.h"
#include "commkernel/framedefs.h"
#include "commkernel/normalclientsessionentity.h"
#include "commkernel/normalservercommiteminst.h"
#include "commkernel/sessiondataframe.h"
#include "commkernel/sessiongroupmgr.h"
#include "commkernel/streamrecvdataassistant.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <thread>

using namespace commkernel;

namespace {

// Builds frames, pieces and lists by hand, hands them to the parsers and buffers, and checks both
// the code each call returns and what comes out of the callbacks. Small helpers make the input.
// The collectors copy what they are given, so a test can compare it after the call. Most tests run
// on one thread and lean on state left by earlier calls, so the order of the calls is part of the
// test. The last two go further: one runs a server and two members over real sockets, the other
// lets a second thread wait on a lock.
struct Collector : IBufferManageCallback {
    std::vector<std::vector<uint8_t>> items;
    std::vector<int> errors;
    int OnCompleteData(const uint8_t* data, uint32_t length, int, int, const GlobalID&, int) override
    {
        items.emplace_back(data, data + length);
        return 0;
    }
    int OnError(int code, const uint8_t*, uint32_t) override
    {
        errors.push_back(code);
        return 0;
    }
};

// Lays the words out big-endian, four bytes each, so word n of a list starts at byte 4 * n; the
// offsets patched in the tests count on this.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        AppendBE32(out, w);
    return out;
}

TEST(SessionDataFrame, TruncatedOrOversizedBodiesAreRefused)
{
    // SessionID, K = 1 with one entry, L = 2 and two bytes, sender, channel, kind.
    std::vector<uint8_t> good = Words({ 1, 2, 3, 4, 1, 7, 8, 9, 0, 2 });
    good.push_back(0xAA);
    good.push_back(0xBB);
    const auto tail = Words({ 1, 1, 5, 3, 1, 1, 0, 8 });
    good.insert(good.end(), tail.begin(), tail.end());
    CSessionDataFrame f;
    ASSERT_TRUE(f.Parse(good.data(), uint32_t(good.size())));
    EXPECT_EQ(f.dests.size(), 1u);
    EXPECT_EQ(f.nExtraLength, 2u);
    EXPECT_EQ(f.sender.nUnitID, 5);
    EXPECT_EQ(f.nChannel, 3);
    SessionDataPiece piece;
    EXPECT_TRUE(f.ParseDataPiece(true, piece));
    EXPECT_EQ(piece.nStartFlag, 1);
    // The same body read as the other sort of piece does not parse, so the caller has to know
    // which sort it holds.
    EXPECT_FALSE(f.ParseDataPiece(false, piece));

    // The body is 42 + 32 = 74 bytes. Cuts of 0 to 61 bytes each lose part of what Parse itself
    // needs; the last 12 bytes belong to the piece, so the loop stops before them.
    for (size_t cut = 0; cut < good.size() - 12; ++cut)
        EXPECT_FALSE(f.Parse(good.data(), uint32_t(cut))) << cut;
    auto hugeK = good;
    // With entries of 16 bytes, 0x10000000 of them make 2^32 bytes, which is 0 in 32-bit
    // arithmetic. A length check done by multiplying in 32 bits would let this count through.
    StoreBE32(hugeK.data() + 16, 0x10000000);
    EXPECT_FALSE(f.Parse(hugeK.data(), uint32_t(hugeK.size())));
    auto hugeL = good;
    // Added to offset 40 in 32 bits, 0xFFFFFFF0 wraps round to 24, which lies inside the body. The
    // length has to be compared with the bytes that remain, not added to the offset first.
    StoreBE32(hugeL.data() + 36, 0xFFFFFFF0);
    EXPECT_FALSE(f.Parse(hugeL.data(), uint32_t(hugeL.size())));
    EXPECT_FALSE(f.Parse(nullptr, 0));
}

// The piece only points into the caller's bytes, so they must outlive its use. A braced list
// passed as bytes lives to the end of the full expression, long enough for a FillWithData call
// around it. Empty bytes become a null pointer with length 0.
SessionDataPiece Piece(int index, int count, int pieceIndex, int total, const std::vector<uint8_t>& bytes, int priority = 0)
{
    SessionDataPiece p;
    p.bBlock = true;
    p.nDataIndex = index;
    p.nPieceCount = count;
    p.nPieceIndex = pieceIndex;
    p.nBlockTotal = total;
    p.nPriority = priority;
    p.pData = bytes.empty() ? nullptr : bytes.data();
    p.nLength = uint32_t(bytes.size());
    return p;
}

TEST(BlockReceiveBuffer, PiecesThatDoNotFitTheirItemAreRefused)
{
    Collector out;
    CBufferManageBlock b;
    b.RecvBufferManageInitialize(CHECKBUFFER_STYLE_ACTIVE, 1, 0, GlobalID { 1, 1, 1 }, -1, &out, nullptr);
    // 1088 bytes is what a piece carries when it is not the last of its item: 2000 bytes make two
    // pieces, of 1088 and 912. Both vectors are named because the table below keeps pointers into
    // them.
    const std::vector<uint8_t> full(1088, 7), small(10, 1);
    struct Case {
        SessionDataPiece piece;
        const char* what;
    } cases[] = {
        { Piece(-1, 1, 0, 10, small), "negative index" },
        { Piece(0, 0, 0, 10, small), "no pieces" },
        { Piece(0, 2, 2, 2000, full), "piece beyond count" },
        { Piece(0, 2, -1, 2000, full), "negative piece" },
        { Piece(0, 3, 0, 2000, full), "count does not match total" },
        { Piece(0, 1, 0, 5, small), "longer than its item" },
        { Piece(0, 2000, 0, 2000 * 1088, full), "too many pieces" },
        { Piece(0, 1, 0, 0, {}), "empty item" },
        { Piece(0, 2, 1, 1100, full), "last piece past the end" },
    };
    // Each row breaks one rule and keeps the others where it can. 2000 pieces with a total of 2000
    // * 1088 agree with each other, so only the limit on the count refuses them; a 1100-byte item
    // has 12 bytes left for its second piece, not 1088.
    for (const auto& c : cases)
        EXPECT_EQ(b.FillWithData(c.piece), -50) << c.what;
    EXPECT_TRUE(out.items.empty());
}

TEST(BlockReceiveBuffer, ItemsAreReassembledAndDeliveredInOrder)
{
    Collector out;
    CBufferManageBlock b;
    b.RecvBufferManageInitialize(CHECKBUFFER_STYLE_ACTIVE, 1, 0, GlobalID { 1, 1, 1 }, -1, &out, nullptr);
    // The bytes repeat every 256, and 1088 is not a multiple of 256: the second piece starts with
    // 64, the first with 0. Pieces joined in the wrong order would therefore show in the
    // comparison.
    std::vector<uint8_t> item(2000);
    for (size_t i = 0; i < item.size(); ++i)
        item[i] = uint8_t(i);
    const std::vector<uint8_t> first(item.begin(), item.begin() + 1088), second(item.begin() + 1088, item.end());
    // The last piece comes first and has to be kept at its own place, byte 1088, until the other
    // one arrives.
    EXPECT_EQ(b.FillWithData(Piece(0, 2, 1, 2000, second)), 0);
    EXPECT_TRUE(out.items.empty());
    // A piece already held for an unfinished item gives -3; once the item has been delivered, a
    // late copy gives -5 instead.
    EXPECT_EQ(b.FillWithData(Piece(0, 2, 1, 2000, second)), -3);
    // In the active style the call that completes an item also delivers it, so no checkout is
    // needed before looking at the collector.
    EXPECT_EQ(b.FillWithData(Piece(0, 2, 0, 2000, first)), 0);
    ASSERT_EQ(out.items.size(), 1u);
    EXPECT_EQ(out.items[0], item);
    EXPECT_EQ(b.FillWithData(Piece(0, 2, 0, 2000, first)), -5);
    // Without a high-priority piece a missing item is skipped at once.
    EXPECT_EQ(b.FillWithData(Piece(2, 1, 0, 3, { 1, 2, 3 })), 0);
    ASSERT_EQ(out.items.size(), 2u);
    // Delivering item 2 moved the buffer past item 1, which now counts as late though it was never
    // received. Taking it would deliver items out of order.
    EXPECT_EQ(b.FillWithData(Piece(1, 1, 0, 3, { 4, 5, 6 })), -5);
}

TEST(BlockReceiveBuffer, ConsumerTooSlowIsReported)
{
    Collector out;
    CBufferManageBlock b;
    // In the passive style a finished item stays in the buffer until CheckoutBufferData is called,
    // which lets the test play a consumer that does not read.
    b.RecvBufferManageInitialize(CHECKBUFFER_STYLE_PASSIVE, 1, 0, GlobalID { 1, 1, 1 }, -1, &out, nullptr);
    EXPECT_EQ(b.FillWithData(Piece(0, 1, 0, 3, { 1, 2, 3 })), 0);
    // A copy of an item that is complete but not yet read has its own code, -10, apart from -3 for
    // an unfinished item and -5 for one gone by.
    EXPECT_EQ(b.FillWithData(Piece(0, 1, 0, 3, { 1, 2, 3 })), -10);
    // Item 0 is still unread when index 512 arrives, and the buffer cannot hold both. The new
    // piece is refused and the error reported once, while the waiting item is kept and comes out
    // at the checkout below.
    EXPECT_EQ(b.FillWithData(Piece(512, 1, 0, 3, { 1, 2, 3 })), -100);
    EXPECT_EQ(out.errors, std::vector<int> { ERRORCODE_RECVBUFFER_CHECKDATA_TOOSLOW });
    EXPECT_EQ(b.CheckoutBufferData(), 0);
    EXPECT_EQ(out.items.size(), 1u);
}

struct MessageCollector : IBufferManageCallback {
    std::vector<std::string> messages;
    int errors = 0;
    int OnCompleteData(const uint8_t* data, uint32_t length, int, int, const GlobalID&, int) override
    {
        messages.emplace_back(reinterpret_cast<const char*>(data), length);
        return 0;
    }
    int OnError(int, const uint8_t*, uint32_t) override
    {
        ++errors;
        return 0;
    }
};

// The counter numbers the frames and the start flag marks one that begins a message. As with
// Piece, the bytes are only pointed to and must live until the piece has been used.
SessionDataPiece StreamPiece(int counter, int start, const std::vector<uint8_t>& bytes)
{
    SessionDataPiece p;
    p.nCounter = counter;
    p.nStartFlag = start;
    p.pData = bytes.data();
    p.nLength = uint32_t(bytes.size());
    return p;
}

// The length word counts the text alone, not its own four bytes: "third" gives a word of 5 and 9
// bytes in all.
std::vector<uint8_t> Message(const std::string& text)
{
    std::vector<uint8_t> out;
    AppendBE32(out, uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

TEST(StreamReceiveBuffer, SplitMessagesAreJoinedAndGapsResynchronise)
{
    MessageCollector out;
    // Data goes from the stream through the assistant to the collector, each given a pointer to
    // the next. Declared in this order, they are destroyed in reverse, so none goes before the one
    // that points to it.
    CStreamRecvDataAssistant assistant(&out, 1, GlobalID { 1, 1, 1 });
    CBufferManageStream stream(&assistant, 1, GlobalID { 1, 1, 1 }, -1);
    const auto m1 = Message("first message");
    // A stream can only be entered at the start of a message. The refused frame does not use up
    // its counter: 0 is accepted on the next call, with the flag set.
    EXPECT_EQ(stream.FillWithData(StreamPiece(0, 0, m1)), -4);
    // The length word itself split across frames.
    EXPECT_EQ(stream.FillWithData(StreamPiece(0, 1, { m1.begin(), m1.begin() + 2 })), 0);
    EXPECT_EQ(stream.FillWithData(StreamPiece(1, 0, { m1.begin() + 2, m1.begin() + 9 })), 0);
    EXPECT_EQ(stream.FillWithData(StreamPiece(2, 0, { m1.begin() + 9, m1.end() })), 0);
    // Counter 1 has already gone by, so the frame is dropped as old; adding its bytes again would
    // corrupt the framing.
    EXPECT_EQ(stream.FillWithData(StreamPiece(1, 0, m1)), -1);
    stream.CheckoutBufferData();
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messages[0], "first message");

    // Frame 4 is lost in the middle of a message: its tail is dropped and
    // the next message arrives whole.
    const auto m2 = Message("second message"), m3 = Message("third");
    EXPECT_EQ(stream.FillWithData(StreamPiece(3, 1, { m2.begin(), m2.begin() + 6 })), 0);
    // Frame 3 brought bytes 0-5 of the 18 and frame 5 brings 10-17, so bytes 6-9 are missing.
    // Joining the two would give a message of the wrong content, and the tail has no start flag to
    // begin again from.
    EXPECT_EQ(stream.FillWithData(StreamPiece(5, 0, { m2.begin() + 10, m2.end() })), -30);
    EXPECT_EQ(stream.FillWithData(StreamPiece(6, 1, m3)), 0);
    stream.CheckoutBufferData();
    ASSERT_EQ(out.messages.size(), 2u);
    EXPECT_EQ(out.messages[1], "third");
}

// Result 0 means a whole message and anything else a failure; the two are counted apart so that a
// test can ask for exactly one of either.
struct Sink : ICallbackCheckData {
    int complete = 0, failed = 0;
    int OneCompleteDataCheckout(int result, const uint8_t*, uint32_t) override
    {
        (result == 0 ? complete : failed)++;
        return 0;
    }
};

TEST(StreamReceiveBuffer, ZeroOrHugeLengthWordsEndTheFraming)
{
    // Zero, a value near the top of the signed range, and the first length above the limit. The
    // two words after the length are only filler.
    for (uint32_t length : { 0u, 0x7FFFFFFFu, CDealwithData::MAX_MESSAGE + 1 }) {
        Sink sink;
        CDealwithData d(&sink);
        const auto bytes = Words({ length, 1, 2 });
        EXPECT_EQ(d.AddNewStreamDataToHandle(bytes.data(), uint32_t(bytes.size())), -1);
        EXPECT_EQ(sink.failed, 1);
        // Framing starts over.
        const auto next = Message("ok");
        // The same object goes on being used, so the failure must not stick: the next bytes are
        // read as a new length word.
        EXPECT_EQ(d.AddNewStreamDataToHandle(next.data(), uint32_t(next.size())), 0);
        EXPECT_EQ(sink.complete, 1);
    }
}

TEST(ReceiveHistory, ListsThatRunPastTheFrameAreRefused)
{
    CNormalClientSessionEntity entity(nullptr);
    OwnIdentityBlock identity;
    entity.InitSessionEntity(&identity, 0, 1, SessionID {}, 10, 3, 1, 0, nullptr, 1, nullptr);
    const GlobalID sender { 1, 1, 9 };
    // First history: the record takes number 5.
    auto h = Words({ 5, 10, 0 });
    EXPECT_EQ(entity.DealwithRecvHistory(0, sender, 1, h.data(), uint32_t(h.size())), 0);
    EXPECT_EQ(entity.DealwithRecvHistory(0, sender, 1, h.data(), uint32_t(h.size())), -2);
    // An entry whose holder count runs past the end.
    auto overrun = Words({ 7, 20, 1, 6, 15, 0, 0x1000000 });
    EXPECT_EQ(entity.DealwithRecvHistory(0, sender, 1, overrun.data(), uint32_t(overrun.size())), -3);
    // Entries that never reach our number.
    auto missing = Words({ 7, 20, 1, 6, 15, 0, 1, 1, 1, 1 });
    EXPECT_EQ(entity.DealwithRecvHistory(0, sender, 1, missing.data(), uint32_t(missing.size())), -100);
    // The second entry carries number 5 and closes the gap. That it is accepted also shows that
    // the two refused lists left the record at 5.
    auto found = Words({ 7, 20, 2, 6, 15, 0, 0, 5, 12, 0, 0 });
    EXPECT_EQ(entity.DealwithRecvHistory(0, sender, 1, found.data(), uint32_t(found.size())), 0);
    auto truncated = Words({ 8 });
    EXPECT_EQ(entity.DealwithRecvHistory(0, sender, 1, truncated.data(), uint32_t(truncated.size())), -3);
    // The list itself is well formed; it is the 9 in place of 1 that is refused.
    EXPECT_EQ(entity.DealwithRecvHistory(0, sender, 9, found.data(), uint32_t(found.size())), -1);
    entity.SessionEntityDestroyPrepare();
}

// Random frames with valid headers thrown at a server session: nothing
// breaks and the members go on exchanging data.
TEST(HostilePeer, RandomFramesLeaveTheSessionWorking)
{
    // The hosts are declared before the managers that are given pointers to them, so they are
    // destroyed after them.
    CommFuncTestHost serverHost, aliceHost, bobHost;
    CSessionGroupMgr server, alice, bob;
    server.CommFuncObjectInitialize(&serverHost, 2, 2);
    server.CommFuncSetOwnGlobalID(1, 1, 100);
    const std::u16string addr = u"127.0.0.22";
    int index = -1, check = -1;
    ASSERT_EQ(server.CommFuncCreateNewPureServerConnection(1, addr.c_str(), 0, 2, &index, &check), 0);
    uint16_t port = 0;
    // The port comes back in network byte order: it goes into sin_port as it is, but needs ntohs
    // when the members connect.
    server.CommFuncGetConnectionLocalPort(index, check, &port);
    ASSERT_EQ(server.CommFuncAttachSessionToPureServerConnection(3, 1, 2, 3, 4, 10, 1, 1, 0, &serverHost, 2, index,
                  check),
        0);
    int unit = 201;
    std::pair<CSessionGroupMgr*, CommFuncTestHost*> members[] = { { &alice, &aliceHost }, { &bob, &bobHost } };
    for (auto& [m, h] : members) {
        m->CommFuncObjectInitialize(h, 2, 2);
        m->CommFuncSetOwnGlobalID(1, 1, unit++);
        ASSERT_EQ(m->CommFuncCreateNewSession(3, 1, 2, 3, 4, 10, 1, 1, 2, 0, h, 2), 0);
        ASSERT_EQ(m->CommFuncAttachNewConnectionToSession(3, 1, 2, 3, 4, 1, addr.c_str(), 0, addr.c_str(), ntohs(port)), 0);
    }
    std::vector<ICommFuncObjectCall*> all { &server, &alice, &bob };
    // Both members must be in before the flood starts, since the count is compared with 2 again
    // afterwards.
    ASSERT_TRUE(PumpUntil(all, [&] { return serverHost.Count("member") == 2; }));

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr("127.0.0.22");
    to.sin_port = port;
    // A fixed seed gives the same run of frames each time with the same standard library, so a
    // failure can be repeated.
    std::mt19937 rng(20261213);
    const uint32_t types[] = { 1301, 1303, 1306, 1517, 1503, 1505, 1510, 1513, 1515, 1999 };
    for (int i = 0; i < 3000; ++i) {
        const uint32_t frameClass = std::uniform_int_distribution<int>(0, 9)(rng) < 5 ? 1u : 3u;
        std::vector<uint8_t> body(std::uniform_int_distribution<size_t>(0, 200)(rng));
        for (auto& b : body)
            b = uint8_t(rng());
        // A class 1 body begins with a type word. Purely random values would hardly ever hit a
        // listed one, so it is picked from the table.
        if (body.size() >= 4 && frameClass == 1)
            StoreBE32(body.data(), types[rng() % 10]);
        if (body.size() >= 16 && rng() % 2) {
            // Aim at the real session now and then.
            const size_t at = frameClass == 1 ? 4 : 0;
            if (body.size() >= at + 16)
                for (uint32_t w = 0; w < 4; ++w)
                    StoreBE32(body.data() + at + 4 * w, w + 1);
        }
        std::vector<uint8_t> frame(80);
        const uint32_t l = frameClass == 1 ? uint32_t(body.size()) : 66;
        // The second to fourth words must agree with each other, so all three are worked out from
        // l, wrapping in 32 bits. Further on come the session's id 1, 2, 3, 4 and, as sender, 1,
        // 1, 201, the id given to alice.
        const uint32_t words[20] = { FRAME_MAGIC, l, l + FRAME_MAGIC, l + FRAME_MAGIC - 80, frameClass, 1, 0,
            uint32_t(rng()), uint32_t(rng()), 1, 2, 3, 4, uint32_t(rng() % 12), uint32_t(i), 1, 1, 201,
            uint32_t(rng() % 4), uint32_t(body.size()) };
        for (int w = 0; w < 20; ++w)
            StoreBE32(frame.data() + 4 * w, words[w]);
        frame.insert(frame.end(), body.begin(), body.end());
        ::sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        // The condition is never true, so the pump runs for its full time, letting the session
        // work on the frames while more are still to come.
        if (i % 200 == 0)
            PumpUntil(all, [] { return false; }, 20);
    }
    ::close(fd);
    // A longer run at the end works off what is still queued, so the checks below see the session
    // after the flood.
    PumpUntil(all, [] { return false; }, 300);
    // Still exactly two member events: the flood has led to no further one being reported.
    EXPECT_EQ(serverHost.Count("member"), 2u);
    const std::string text = "still here";
    auto* session = aliceHost.Events("prepared")[0].component;
    ASSERT_EQ(session->SendSessionData(10000, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()), 0,
                  nullptr, 0, 2, 0),
        0);
    ASSERT_TRUE(PumpUntil(all, [&] { return bobHost.Count("sessdata") >= 1; }));
    EXPECT_EQ(PayloadText(bobHost.Events("sessdata").back().data), text);
    for (auto* m : { &server, &alice, &bob })
        m->CommFuncObjectUninitialize();
}

} // namespace

namespace {

// The session records of a comm item: check numbers, lock counts and a
// detach that waits for the socket thread to let go.
TEST(CommItemSessionRecords, CheckNumbersLocksAndDetach)
{
    OwnIdentityBlock identity;
    CNormalServerCommItemInst item;
    item.InitCommItem(&identity, COMMITEM_NORMALSERVER, 0, 1, 0);
    const SessionID sid { { 1, 2, 3, 4 } };
    int index = -1, check = -1;
    // Each attachment gets a check number 7 higher than the last, even for the same session in the
    // same place, so a number kept from before a detach no longer fits.
    for (int expected : { 7, 14, 21 }) {
        ASSERT_EQ(item.AttachSessionEntityRecord(sid, nullptr, 0), 0);
        ASSERT_EQ(item.FindSessionEntityRecord(sid, index, check), 0);
        EXPECT_EQ(check, expected);
        EXPECT_EQ(item.DetachSessionEntityRecord(sid), 0);
    }
    EXPECT_EQ(item.FindSessionEntityRecord(sid, index, check), -1);
    EXPECT_EQ(index, -1);
    ASSERT_EQ(item.AttachSessionEntityRecord(sid, nullptr, 0), 0);
    // The one place is taken, so a second session is refused and the first stays attached.
    EXPECT_EQ(item.AttachSessionEntityRecord(SessionID { { 9, 9, 9, 9 } }, nullptr, 0), -1);
    EXPECT_EQ(item.LockCertainSessionEntityRecord(5, sid, -1), -5);
    EXPECT_EQ(item.LockCertainSessionEntityRecord(-1, SessionID {}, -1), -2);
    EXPECT_EQ(item.LockCertainSessionEntityRecord(28, sid, 3), -5);
    // Index 0 is right but 21 belongs to the attachment before this one, which now has 28. The
    // separate code -7 tells an outdated number from a record not found.
    EXPECT_EQ(item.LockCertainSessionEntityRecord(21, sid, 0), -7);
    // This lock is held on purpose through the next steps; it is what the detach has to wait for.
    ASSERT_EQ(item.LockCertainSessionEntityRecord(28, sid, 0), 0);

    std::atomic<bool> detached { false };
    std::thread detacher([&] {
        item.DetachSessionEntityRecord(sid);
        detached = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // An expectation rather than an assertion: returning here would destroy a thread that has not
    // been joined, which ends the whole program.
    EXPECT_FALSE(detached.load());
    // The unlock has to come before the join, or the detach would wait for the lock while this
    // thread waits for the detach.
    EXPECT_EQ(item.UnlockSessionEntityRecord(0), 0);
    detacher.join();
    EXPECT_TRUE(detached.load());
    // The record has gone and its lock has been given back, so one unlock too many is refused.
    EXPECT_EQ(item.UnlockSessionEntityRecord(0), -1);
    item.StopCommItem();
}

} // namespace
