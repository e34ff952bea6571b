// The send side of session channels against a recording entity (the send
// window's acknowledgements and -749, the block resend store and its
// requests) and bounded random input over the block and stream receive paths.
#include "commkernel/buffermanageblock.h"
#include "commkernel/buffermanagestream.h"
#include "commkernel/bytestream.h"
#include "tests/commkernel/manualclock.h"
#include "commkernel/sessiondataframe.h"
#include "commkernel/streamrecvdataassistant.h"
#include "commkernel/streamsendbuffermanage.h"

#include <gtest/gtest.h>

#include <random>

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
