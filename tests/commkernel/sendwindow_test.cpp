// The send side of session channels against a recording entity (the send
// window's acknowledgements and -749, the block resend store and its
// requests) and bounded random input over the block and stream receive paths.
#include "commkernel/buffermanageblock.h"
#include "commkernel/buffermanagestream.h"
#include "commkernel/bytestream.h"
#include "commkernel/framedefs.h"
#include "tests/commkernel/manualclock.h"
#include "commkernel/sessiondataframe.h"
#include "commkernel/streamrecvdataassistant.h"
#include "commkernel/streamsendbuffermanage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <random>
#include <thread>

using namespace commkernel;

namespace {

struct RecordingEntity : ISendDataManageComponent {
    struct Sent {
        std::vector<MemberSendItem> to;
        std::vector<uint8_t> frame;
    };
    std::vector<Sent> sent;
    std::vector<std::pair<int, std::vector<uint8_t>>> errors;
    int SendFrameToMembers(const std::vector<MemberSendItem>& members, int, uint32_t, const uint8_t* frame,
        uint32_t length, std::vector<MemberSendItem>*) override
    {
        sent.push_back(Sent { members, std::vector<uint8_t>(frame, frame + length) });
        return 0;
    }
    int OnSendBufferError(int code, const uint8_t* data, uint32_t length) override
    {
        errors.emplace_back(code, data ? std::vector<uint8_t>(data, data + length) : std::vector<uint8_t> {});
        return 0;
    }
};

uint32_t Word(const std::vector<uint8_t>& frame, int w) { return LoadBE32(frame.data() + 4 * w); }

const GlobalID kOwn { 1, 1, 100 }, kA { 1, 1, 201 }, kB { 1, 1, 202 }, kC { 1, 1, 203 };
const std::vector<MemberSendItem> kMembers { { 0, kA }, { 1, kB } };
const std::vector<MemberEntry> kDests { { kA, 0 }, { kB, 1 } };

TEST(SendWindow, SilentMemberIsReportedAfterThirtyNineSendings)
{
    ManualClock clock;
    RecordingEntity entity;
    CStreamSendBufferManage window(&clock);
    ASSERT_EQ(window.SendBufferManageInitialize(kOwn, &entity, 2, 3, 7, SessionID {}, 1, 10, -1), 0);
    const std::vector<uint8_t> text { 'h', 'i' };
    ASSERT_EQ(window.PutStreamData(2, text.data(), 2, nullptr, 0, kDests, kMembers), 2u);
    // The member-set announcement (sequence 0) and the message (sequence 1),
    // each asking for acknowledgement.
    ASSERT_EQ(entity.sent.size(), 2u);
    EXPECT_EQ(Word(entity.sent[1].frame, 6), 1u);
    EXPECT_EQ(Word(entity.sent[1].frame, 14), 1u);
    EXPECT_EQ(window.PendingFrames(), 2u);
    window.OnRecvFrameAck(kA, 0);
    window.OnRecvFrameAck(kB, 0);
    window.OnRecvFrameAck(kA, 1);
    window.OnRecvFrameAck(kC, 1); // not a destination: changes nothing
    EXPECT_EQ(window.PendingFrames(), 1u);
    for (int i = 0; i < 60; ++i) {
        clock.Advance(CStreamSendBufferManage::RESEND_AFTER_MS);
        window.RunAssistant(3);
    }
    EXPECT_EQ(window.PendingFrames(), 0u);
    // Sent 39 times in all, the repeats only to the silent member.
    ASSERT_EQ(entity.sent.size(), 2u + 38u);
    for (size_t i = 2; i < entity.sent.size(); ++i) {
        ASSERT_EQ(entity.sent[i].to.size(), 1u);
        EXPECT_EQ(entity.sent[i].to[0].id, kB);
        EXPECT_EQ(Word(entity.sent[i].frame, 5), uint32_t(i));
    }
    ASSERT_EQ(entity.errors.size(), 1u);
    EXPECT_EQ(entity.errors[0].first, CStreamSendBufferManage::ERROR_NOT_ACKNOWLEDGED);
    const auto& d = entity.errors[0].second;
    ASSERT_EQ(d.size(), 20u);
    EXPECT_EQ(LoadBE32(d.data()), 1u);
    EXPECT_EQ(LoadBE32(d.data() + 12), 202u);
    EXPECT_EQ(LoadBE32(d.data() + 16), 1u);
}

// A reliable window towards one member on a manual clock.
struct OneMemberWindow {
    ManualClock clock;
    RecordingEntity entity;
    CStreamSendBufferManage window { &clock };
    OneMemberWindow() { EXPECT_EQ(window.SendBufferManageInitialize(kOwn, &entity, 2, 3, 7, SessionID {}, 1, 10, -1), 0); }
    // A two-byte message; the first also sends the member-set announcement.
    void Put()
    {
        const std::vector<uint8_t> text { 'h', 'i' };
        EXPECT_EQ(window.PutStreamData(2, text.data(), 2, nullptr, 0, { { kA, 0 } }, { { 0, kA } }), 2u);
    }
};

TEST(SendWindow, ResendsFollowTheMeasuredRoundTrip)
{
    OneMemberWindow w;
    auto& [clock, entity, window] = w;
    EXPECT_EQ(window.ResendTimeoutMs(), CStreamSendBufferManage::RESEND_AFTER_MS);
    w.Put(); // sequence 0 the announcement, 1 the message
    clock.Advance(2);
    window.OnRecvFrameAck(kA, 0);
    // 2 ms there and back: the timeout is its floor, not the 40 ms default.
    EXPECT_EQ(window.ResendTimeoutMs(), CStreamSendBufferManage::MIN_RESEND_MS);
    clock.Advance(CStreamSendBufferManage::MIN_RESEND_MS - 3);
    window.RunAssistant(3);
    EXPECT_EQ(entity.sent.size(), 2u);
    clock.Advance(1);
    window.RunAssistant(3);
    ASSERT_EQ(entity.sent.size(), 3u);
    EXPECT_EQ(Word(entity.sent[2].frame, 14), 1u);
    EXPECT_EQ(Word(entity.sent[2].frame, 5), 2u);
    // A frame sent twice gives no sample; a slow way raises the timeout up
    // to its bound.
    window.OnRecvFrameAck(kA, 1);
    EXPECT_EQ(window.ResendTimeoutMs(), CStreamSendBufferManage::MIN_RESEND_MS);
    for (uint32_t seq = 2; seq < 12; ++seq) {
        w.Put();
        clock.Advance(100);
        window.OnRecvFrameAck(kA, int32_t(seq));
    }
    EXPECT_EQ(window.ResendTimeoutMs(), CStreamSendBufferManage::RESEND_AFTER_MS);
    EXPECT_EQ(window.PendingFrames(), 0u);
}

TEST(SendWindow, FramesShownLostByLaterAcknowledgementsGoAgainAtOnce)
{
    OneMemberWindow w;
    auto& [clock, entity, window] = w;
    for (int i = 0; i < 6; ++i)
        w.Put();
    ASSERT_EQ(entity.sent.size(), 7u); // the announcement and six messages
    clock.Advance(CStreamSendBufferManage::FAST_RESEND_MS);
    // Frame 5 arrived: 0, 1 and 2 are three or more behind it.
    window.OnRecvFrameAck(kA, 5);
    ASSERT_EQ(entity.sent.size(), 10u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Word(entity.sent[7 + i].frame, 14), i);
        EXPECT_EQ(Word(entity.sent[7 + i].frame, 5), 2u);
    }
    // Frame 6: only 3 is newly shown lost; 0 to 2 went out just now.
    window.OnRecvFrameAck(kA, 6);
    ASSERT_EQ(entity.sent.size(), 11u);
    EXPECT_EQ(Word(entity.sent[10].frame, 14), 3u);
    EXPECT_EQ(window.PendingFrames(), 5u);
}

// Later acknowledgements send a frame sent once again at once, but one
// already sent again only after the resend timeout: a stream of
// acknowledgements never uses up a frame's sendings faster than the timer.
TEST(SendWindow, AcknowledgementsResendAFrameAgainOnlyAfterTheTimeout)
{
    OneMemberWindow w;
    auto& [clock, entity, window] = w;
    for (int i = 0; i < 6; ++i)
        w.Put(); // sequences 0 (the announcement) to 6
    clock.Advance(1);
    window.OnRecvFrameAck(kA, 6);
    const uint32_t timeout = window.ResendTimeoutMs();
    ASSERT_EQ(entity.sent.size(), 7u + 4u); // 0 to 3 again
    // Before the timeout: only frame 4, still sent once, goes again.
    clock.Advance(timeout - 2);
    w.Put();
    window.OnRecvFrameAck(kA, 7);
    ASSERT_EQ(window.ResendTimeoutMs(), timeout);
    ASSERT_EQ(entity.sent.size(), 11u + 1u + 1u);
    EXPECT_EQ(Word(entity.sent.back().frame, 14), 4u);
    EXPECT_EQ(Word(entity.sent.back().frame, 5), 2u);
    // At the timeout 0 to 3 go a third time.
    clock.Advance(2);
    w.Put();
    window.OnRecvFrameAck(kA, 8);
    ASSERT_EQ(window.ResendTimeoutMs(), timeout);
    ASSERT_EQ(entity.sent.size(), 13u + 1u + 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Word(entity.sent[14 + i].frame, 14), i);
        EXPECT_EQ(Word(entity.sent[14 + i].frame, 5), 3u);
    }
}

std::vector<uint8_t> Request(const GlobalID& source, int channel, std::vector<std::pair<int32_t, int32_t>> runs)
{
    std::vector<uint8_t> r;
    for (uint32_t w : { uint32_t(source.nUnitType), uint32_t(source.nClusterID), uint32_t(source.nUnitID),
             uint32_t(channel), uint32_t(runs.size()) })
        AppendBE32(r, w);
    for (auto [first, count] : runs) {
        AppendBE32(r, uint32_t(first));
        AppendBE32(r, uint32_t(count));
    }
    return r;
}

TEST(ResendStore, RequestsAreServedOnlyToDestinationsAndBounded)
{
    ManualClock clock;
    RecordingEntity entity;
    CStreamSendBufferManage sender(&clock);
    ASSERT_EQ(sender.SendBufferManageInitialize(kOwn, &entity, 3, 3, 7, SessionID {}, 1, 10, -1), 0);
    // Length + 4 = 2176: two full pieces. Index 0 is the announcement.
    std::vector<uint8_t> item(2172, 0x5A);
    ASSERT_EQ(sender.PutBlockData(10000, item.data(), uint32_t(item.size()), nullptr, 0, 2, kDests, kMembers), 0);
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(sender.PutBlockData(10000, item.data(), 100, nullptr, 0, 2, kDests, kMembers), 0);
    const size_t before = entity.sent.size();
    auto r = Request(kOwn, 1, { { 1, 1 } });
    EXPECT_EQ(sender.OnRecvResendRequest(r.data(), uint32_t(r.size()), kA), 0);
    ASSERT_EQ(entity.sent.size(), before + 2);
    EXPECT_EQ(entity.sent.back().to.size(), 1u);
    EXPECT_EQ(entity.sent.back().to[0].id, kA);
    EXPECT_EQ(Word(entity.sent.back().frame, 5), 2u);
    // Not a destination, another source, or counts past the request.
    EXPECT_EQ(sender.OnRecvResendRequest(r.data(), uint32_t(r.size()), kC), 0);
    auto other = Request(kA, 1, { { 1, 1 } });
    EXPECT_EQ(sender.OnRecvResendRequest(other.data(), uint32_t(other.size()), kA), -10);
    auto lying = Request(kOwn, 1, { { 1, 1 } });
    StoreBE32(lying.data() + 16, 0x10000000);
    EXPECT_EQ(sender.OnRecvResendRequest(lying.data(), uint32_t(lying.size()), kA), -3);
    EXPECT_EQ(entity.sent.size(), before + 2);
    EXPECT_EQ(sender.ResendAssistantCount(), 1u);
    // Twenty items asked for: the serving stops once more than 10 went out.
    auto many = Request(kOwn, 1, { { 2, 20 }, { -5, 3 }, { 0x7FFFFFF0, 100 } });
    EXPECT_EQ(sender.OnRecvResendRequest(many.data(), uint32_t(many.size()), kB), 0);
    EXPECT_EQ(entity.sent.size(), before + 2 + 11);
}

// The relay's store of one source: gaps before the newest item are asked for
// as runs, with the source's words; a piece that fills a gap is kept and
// closes it; the check never reaches back more than 128 items.
TEST(ResendStore, RelayAsksForTheRunsItMissed)
{
    struct Asked {
        uint32_t sinceAccepted;
        GlobalID member;
        int hint, item;
        int32_t w7, w8, w13;
        std::vector<std::pair<uint32_t, uint32_t>> runs;
    };
    struct RecordingFace : IBufferManageAssistFunction {
        std::vector<Asked> asked;
        int answer = 0;
        int SendResendRequest(uint32_t sinceAccepted, uint32_t, const GlobalID& member, int hint, int item, int32_t w7,
            int32_t w8, int32_t w13, const uint8_t* request, uint32_t length) override
        {
            Asked a { sinceAccepted, member, hint, item, w7, w8, w13, {} };
            EXPECT_EQ(GlobalID({ int32_t(LoadBE32(request)), int32_t(LoadBE32(request + 4)), int32_t(LoadBE32(request + 8)) }), kA);
            EXPECT_EQ(LoadBE32(request + 12), 4u);
            const uint32_t n = LoadBE32(request + 16);
            EXPECT_EQ(length, 20 + 8 * n);
            for (uint32_t i = 0; i < n; ++i)
                a.runs.emplace_back(LoadBE32(request + 20 + 8 * i), LoadBE32(request + 24 + 8 * i));
            asked.push_back(a);
            return answer;
        }
    } face;
    RecordingEntity entity;
    CAssistFunctionForResendRequest store;
    store.ResendAssistInitialize(4, kA, &entity);
    const ResendRequestRoute route { &face, 3, 1, 17, 18, 4 };
    const std::vector<uint8_t> frame(100, 1);
    uint32_t now = 1000;
    const auto piece = [&](int32_t index, int32_t count, int32_t v) {
        return store.PrepareDataAndCheckLost(index, count, v, frame.data(), uint32_t(frame.size()), kMembers, route, now += 5);
    };
    // The first item seen starts the check; item 2 lacks one of its two
    // pieces and 3 never came when 4 comes; 5 is missing too when 6 comes.
    EXPECT_EQ(piece(0, 1, 0), 0);
    EXPECT_EQ(piece(1, 1, 0), 0);
    EXPECT_EQ(piece(2, 2, 0), 0);
    EXPECT_TRUE(face.asked.empty());
    EXPECT_EQ(piece(4, 1, 0), 1);
    EXPECT_EQ(piece(6, 1, 0), 2);
    ASSERT_EQ(face.asked.size(), 2u);
    EXPECT_EQ(face.asked[0].runs, (std::vector<std::pair<uint32_t, uint32_t>> { { 2, 2 } }));
    EXPECT_EQ(face.asked[1].member, kA);
    EXPECT_EQ(face.asked[1].hint, 3);
    EXPECT_EQ(face.asked[1].item, 1);
    EXPECT_EQ(face.asked[1].w7, 17);
    EXPECT_EQ(face.asked[1].w8, 18);
    EXPECT_EQ(face.asked[1].w13, 4);
    EXPECT_EQ(face.asked[1].runs, (std::vector<std::pair<uint32_t, uint32_t>> { { 2, 2 }, { 5, 1 } }));
    // The pieces sent again fill the gaps and are kept: nothing more to ask.
    EXPECT_EQ(piece(2, 2, 1), 0);
    EXPECT_EQ(piece(3, 1, 0), 0);
    EXPECT_EQ(piece(5, 1, 0), 0);
    EXPECT_EQ(piece(7, 1, 0), 0);
    EXPECT_EQ(face.asked.size(), 2u);
    int sent = 0;
    EXPECT_EQ(store.DoActionResendData(2, kA, 1, sent), 0);
    EXPECT_EQ(sent, 2);
    // A jump far ahead looks back 128 items only.
    EXPECT_EQ(piece(1000, 1, 0), 1);
    EXPECT_EQ(face.asked.back().runs, (std::vector<std::pair<uint32_t, uint32_t>> { { 872, 128 } }));
    // Negative numbers from a peer take no part in the check.
    EXPECT_EQ(piece(-7, 1, 0), 0);
    EXPECT_EQ(face.asked.size(), 3u);
    // A receiver asks the relay for items it lacks too: what the relay holds
    // whole it serves, the rest it asks the source for, on the same route.
    EXPECT_EQ(store.AskSourceForMissing({ { 5, 1 }, { 990, 3 }, { 999, 2 } }, now += 5), 2);
    ASSERT_EQ(face.asked.size(), 4u);
    EXPECT_EQ(face.asked.back().runs, (std::vector<std::pair<uint32_t, uint32_t>> { { 990, 3 }, { 999, 1 } }));
    EXPECT_EQ(face.asked.back().w13, 4);
    CAssistFunctionForResendRequest source;
    source.ResendAssistInitialize(4, kOwn, &entity);
    EXPECT_EQ(source.AskSourceForMissing({ { 0, 5 } }, now), 0);
}

struct NullCallback : IBufferManageCallback {
    size_t items = 0;
    int OnCompleteData(const uint8_t*, uint32_t, int, int, const GlobalID&, int) override
    {
        ++items;
        return 0;
    }
    int OnError(int, const uint8_t*, uint32_t) override { return 0; }
};

struct CountingAssist : IBufferManageAssistFunction {
    size_t requests = 0;
    int SendResendRequest(uint32_t, uint32_t, const GlobalID&, int, int, int32_t, int32_t, int32_t,
        const uint8_t* request, uint32_t length) override
    {
        // Every request is well formed: header, then whole runs.
        EXPECT_GE(length, 20u);
        EXPECT_EQ((length - 20) % 8, 0u);
        EXPECT_EQ(LoadBE32(request + 16), (length - 20) / 8);
        ++requests;
        return 0;
    }
};

// Random frame bodies through the parser and into every kind of receive
// buffer; nothing may crash, overrun or hang.
TEST(ReceiveFuzz, RandomFramesIntoBlockAndStreamBuffers)
{
    std::mt19937 rng(424242);
    NullCallback out;
    CountingAssist assist;
    ManualClock clock;
    CBufferManageBlock active(&clock), passive(&clock);
    active.RecvBufferManageInitialize(1, 1, 1, kA, -1, &out, &assist);
    passive.RecvBufferManageInitialize(2, 1, 1, kA, -1, &out, &assist);
    CStreamRecvDataAssistant messages(&out, 1, kA), reliableMessages(&out, 1, kA);
    CBufferManageStream stream(&messages, 1, kA, -1), reliable(&reliableMessages, 1, kA, -1, true);
    auto small = [&](int range) { return int32_t(std::uniform_int_distribution<int>(-2, range)(rng)); };
    for (int i = 0; i < 20000; ++i) {
        std::vector<uint8_t> body;
        // A plausible frame start most of the time, so the parser lets the
        // piece through to the buffers.
        for (uint32_t w : { 1u, 2u, 3u, 4u })
            AppendBE32(body, w);
        const uint32_t k = rng() % 8 == 0 ? rng() : rng() % 3;
        AppendBE32(body, k);
        for (uint32_t d = 0; d < std::min(k, 3u) * 4; ++d)
            AppendBE32(body, rng());
        const uint32_t l = rng() % 8 == 0 ? rng() : rng() % 5;
        AppendBE32(body, l);
        for (uint32_t d = 0; d < std::min(l, 5u); ++d)
            body.push_back(uint8_t(rng()));
        for (uint32_t w : { 1u, 1u, 201u, 1u, 1u })
            AppendBE32(body, w);
        const bool block = rng() % 2;
        if (block) {
            const int32_t count = small(4);
            for (int32_t w : { small(3), int32_t(rng() % 5000), small(300), count, small(count + 1) })
                AppendBE32(body, uint32_t(w));
        } else {
            const int32_t start = small(2);
            AppendBE32(body, uint32_t(start));
            AppendBE32(body, uint32_t(small(300)));
            if (start == 1)
                AppendBE32(body, rng() % 2 ? rng() : rng() % 5000);
        }
        const size_t extra = rng() % 1100;
        for (size_t b = 0; b < extra; ++b)
            body.push_back(uint8_t(rng() % 4 == 0 ? 0 : rng()));
        // Now and then cut the frame short.
        if (rng() % 6 == 0)
            body.resize(rng() % (body.size() + 1));
        CSessionDataFrame f;
        if (!f.Parse(body.data(), uint32_t(body.size())))
            continue;
        SessionDataPiece piece;
        if (!f.ParseDataPiece(!block, piece))
            continue;
        if (block) {
            active.FillWithData(piece);
            passive.FillWithData(piece);
            if (i % 50 == 0) {
                clock.Advance(RESEND_RETRY_MS);
                passive.CheckoutBufferData();
            }
        } else {
            stream.FillWithData(piece);
            reliable.FillWithData(piece);
            if (i % 20 == 0) {
                stream.CheckoutBufferData();
                reliable.CheckoutBufferData();
            }
        }
        if (i % 1000 == 0) {
            const int32_t previous = small(400), next = small(400);
            active.SetNextDataIndex(previous, next, int(rng() % 2));
            reliable.SetNextDataIndex(previous, next, int(rng() % 2));
        }
    }
    stream.CheckoutBufferData();
    reliable.CheckoutBufferData();
    EXPECT_GT(out.items, 0u);
    EXPECT_GT(assist.requests, 0u);
}

} // namespace

namespace {

// An entity that the queue's thread and the test use at once; it can refuse
// the sends that carry the pacing flag, as a member whose round-trip time
// forbids them would.
struct LockedEntity : ISendDataManageComponent {
    struct Sent {
        int nPacing;
        uint32_t nElapsed;
        std::vector<uint8_t> frame;
    };
    mutable std::mutex lock;
    std::vector<Sent> sent;
    bool bRefusePaced = false;
    int SendFrameToMembers(const std::vector<MemberSendItem>&, int pacing, uint32_t elapsed, const uint8_t* frame,
        uint32_t length, std::vector<MemberSendItem>*) override
    {
        std::lock_guard g(lock);
        sent.push_back(Sent { pacing, elapsed, std::vector<uint8_t>(frame, frame + length) });
        return pacing && bRefusePaced ? -66 : 0;
    }
    int OnSendBufferError(int, const uint8_t*, uint32_t) override { return 0; }
    std::vector<Sent> Snapshot() const
    {
        std::lock_guard g(lock);
        return sent;
    }
    // Waits (bounded) until `count` frames went out.
    bool WaitFor(size_t count) const
    {
        for (int i = 0; i < 500; ++i) {
            if (Snapshot().size() >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

// A data frame to two destinations without extra data: its start flag,
// total length (0 unless it starts a message) and stream bytes.
struct StreamPart {
    uint32_t nStart = 0;
    uint32_t nTotal = 0;
    std::vector<uint8_t> bytes;
};
StreamPart ReadStreamPart(const std::vector<uint8_t>& frame)
{
    StreamPart p;
    size_t at = FRAME_HEADER_SIZE + 16;
    at += 4 + 16 * LoadBE32(frame.data() + at);
    at += 4 + LoadBE32(frame.data() + at);
    at += 20; // own GlobalID, channel, kind
    p.nStart = LoadBE32(frame.data() + at);
    at += 8; // the start flag and the send counter
    if (p.nStart) {
        p.nTotal = LoadBE32(frame.data() + at);
        at += 4;
    }
    p.bytes.assign(frame.begin() + int64_t(at), frame.end());
    return p;
}

std::vector<uint8_t> Pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(seed + i * 7);
    return v;
}

} // namespace

// Channels 2 to 8 queue their messages in records of at most 5440 data bytes
// that go out in order, each cut into frames of 1088 bytes.
TEST(StreamQueue, RecordsGoOutInOrderCutIntoFrames)
{
    LockedEntity entity;
    CStreamSendBufferManage queue;
    ASSERT_EQ(queue.SendBufferManageInitialize(kOwn, &entity, 1, 3, 7, SessionID {}, 2, 10, -1), 0);
    ASSERT_TRUE(queue.HasMessageQueue());
    const std::vector<std::vector<uint8_t>> messages { Pattern(5440, 1), Pattern(5441, 2), Pattern(2, 3) };
    for (const auto& m : messages)
        ASSERT_EQ(queue.PutStreamData(0xA0B0C0D0, m.data(), uint32_t(m.size()), nullptr, 0, kDests, kMembers),
            uint32_t(m.size()));
    // The announcement (and its two copies), then 6 + 7 + 1 data frames.
    ASSERT_TRUE(entity.WaitFor(3 + 14));
    const auto sent = entity.Snapshot();
    ASSERT_EQ(sent.size(), 3u + 14u);
    // The sender marks a record sent just after its last frame left.
    for (int i = 0; i < 200 && queue.QueuedRecords() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(queue.QueuedRecords(), 0u);
    // Frame sizes: 5 x 1088 and the message word's 4; then the second
    // message's first record the same, its second record the last byte.
    const std::vector<std::pair<uint32_t, size_t>> expected { { 1, 1088 }, { 0, 1088 }, { 0, 1088 }, { 0, 1088 },
        { 0, 1088 }, { 0, 4 }, { 1, 1088 }, { 0, 1088 }, { 0, 1088 }, { 0, 1088 }, { 0, 1088 }, { 0, 4 }, { 0, 1 },
        { 1, 6 } };
    std::vector<uint8_t> stream;
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& frame = sent[3 + i].frame;
        // Sequence numbers in order after the announcement's 0.
        EXPECT_EQ(Word(frame, 14), uint32_t(i + 1)) << i;
        const StreamPart p = ReadStreamPart(frame);
        EXPECT_EQ(p.nStart, expected[i].first) << i;
        EXPECT_EQ(p.bytes.size(), expected[i].second) << i;
        stream.insert(stream.end(), p.bytes.begin(), p.bytes.end());
    }
    EXPECT_EQ(ReadStreamPart(sent[3].frame).nTotal, 5444u);
    EXPECT_EQ(ReadStreamPart(sent[9].frame).nTotal, 5445u);
    // The stream is each message word followed by its data, unchanged.
    std::vector<uint8_t> want;
    for (const auto& m : messages) {
        for (uint8_t b : { 0xA0, 0xB0, 0xC0, 0xD0 })
            want.push_back(b);
        want.insert(want.end(), m.begin(), m.end());
    }
    EXPECT_EQ(stream, want);
}

// A full window holds the queue, not the caller: the records wait, timer 202
// runs only while they do, and each acknowledgement lets the rest go in order.
TEST(StreamQueue, FullWindowQueuesAndAcknowledgementsReleaseInOrder)
{
    LockedEntity entity;
    CStreamSendBufferManage queue;
    ASSERT_EQ(queue.SendBufferManageInitialize(kOwn, &entity, 2, 3, 7, SessionID {}, 2, 10, -1), 0);
    ASSERT_NE(queue.Assistant(TIMER_SENDWINDOW_1), nullptr);
    EXPECT_FALSE(queue.Assistant(TIMER_SENDWINDOW_1)->HasTimer(TIMER_SENDWINDOW_1));
    ASSERT_NE(queue.Assistant(TIMER_SENDWINDOW_2), nullptr);
    EXPECT_EQ(queue.Assistant(TIMER_SENDWINDOW_2)->TimerPeriod(TIMER_SENDWINDOW_2), 20u);
    EXPECT_EQ(queue.Assistant(TIMER_SENDWINDOW_3), nullptr);
    constexpr uint32_t kCount = 100;
    for (uint32_t n = 0; n < kCount; ++n) {
        uint8_t body[4];
        StoreBE32(body, n);
        ASSERT_EQ(queue.PutStreamData(2, body, 4, nullptr, 0, { { kA, 0 } }, { { 0, kA } }), 4u);
    }
    // The announcement and 63 messages fill the window.
    ASSERT_TRUE(entity.WaitFor(CStreamSendBufferManage::MAX_IN_FLIGHT));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(entity.Snapshot().size(), size_t(CStreamSendBufferManage::MAX_IN_FLIGHT));
    EXPECT_EQ(queue.QueuedRecords(), kCount + 1 - CStreamSendBufferManage::MAX_IN_FLIGHT);
    EXPECT_TRUE(queue.Assistant(TIMER_SENDWINDOW_1)->HasTimer(TIMER_SENDWINDOW_1));
    EXPECT_EQ(queue.Assistant(TIMER_SENDWINDOW_1)->TimerPeriod(TIMER_SENDWINDOW_1), 20u);
    for (uint32_t seq = 0; seq <= kCount; ++seq) {
        ASSERT_TRUE(entity.WaitFor(seq + 1)) << seq;
        queue.OnRecvFrameAck(kA, int32_t(seq));
    }
    for (int i = 0; i < 200 && queue.QueuedRecords() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(queue.QueuedRecords(), 0u);
    EXPECT_EQ(queue.PendingFrames(), 0u);
    const auto sent = entity.Snapshot();
    ASSERT_EQ(sent.size(), size_t(kCount + 1));
    for (uint32_t i = 1; i <= kCount; ++i) {
        EXPECT_EQ(Word(sent[i].frame, 14), i);
        EXPECT_EQ(Word(sent[i].frame, 5), 1u); // none sent twice
        const StreamPart p = ReadStreamPart(sent[i].frame);
        ASSERT_EQ(p.bytes.size(), 8u);
        EXPECT_EQ(LoadBE32(p.bytes.data() + 4), i - 1);
    }
    // Drained: no timer wakes the queue's thread any more.
    EXPECT_FALSE(queue.Assistant(TIMER_SENDWINDOW_1)->HasTimer(TIMER_SENDWINDOW_1));
}

// Window resends carry the pacing flag with the time since the last sending
// while the frame has gone out 1 to 32 times; one that pacing held back
// keeps its count, so the send count in word 5 never skips.
TEST(SendWindow, EarlyResendsArePacedAndHeldBackOnesKeepTheirCount)
{
    ManualClock clock;
    LockedEntity entity;
    CStreamSendBufferManage window(&clock);
    ASSERT_EQ(window.SendBufferManageInitialize(kOwn, &entity, 2, 3, 7, SessionID {}, 1, 10, -1), 0);
    const std::vector<uint8_t> text { 'h', 'i' };
    ASSERT_EQ(window.PutStreamData(2, text.data(), 2, nullptr, 0, { { kA, 0 } }, { { 0, kA } }), 2u);
    window.OnRecvFrameAck(kA, 0); // only the message (sequence 1) stays
    ASSERT_EQ(entity.Snapshot().size(), 2u);
    EXPECT_EQ(entity.Snapshot()[1].nPacing, 0); // the first sending is not paced
    const uint32_t step = CStreamSendBufferManage::RESEND_AFTER_MS;
    clock.Advance(step);
    window.RunAssistant(3);
    auto sent = entity.Snapshot();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].nPacing, 1);
    EXPECT_EQ(sent[2].nElapsed, step);
    EXPECT_EQ(Word(sent[2].frame, 5), 2u);
    // Held back twice: tried with the same count and a growing wait.
    entity.bRefusePaced = true;
    for (uint32_t i = 1; i <= 2; ++i) {
        clock.Advance(step);
        window.RunAssistant(3);
        sent = entity.Snapshot();
        ASSERT_EQ(sent.size(), 3u + i);
        EXPECT_EQ(Word(sent.back().frame, 5), 3u);
        EXPECT_EQ(sent.back().nElapsed, step * i);
    }
    entity.bRefusePaced = false;
    // Sendings 3 to 32 paced, from 33 on not; 39 in all.
    for (uint32_t count = 3; count <= CStreamSendBufferManage::MAX_SENDS; ++count) {
        clock.Advance(step);
        window.RunAssistant(3);
        sent = entity.Snapshot();
        EXPECT_EQ(Word(sent.back().frame, 5), count);
        EXPECT_EQ(sent.back().nPacing, count - 1 <= CStreamSendBufferManage::PACED_SENDS ? 1 : 0) << count;
    }
    EXPECT_EQ(sent.size(), 2u + 2u + (CStreamSendBufferManage::MAX_SENDS - 1));
}
