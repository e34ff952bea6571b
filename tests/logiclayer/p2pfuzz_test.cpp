// Bounded random input over the P2P message handlers, the chat reassembly and
// the voice-session notifications: whatever a peer or the core sends, nothing
// is read or written out of bounds (built with AddressSanitizer and UBSan),
// the reassembly table stays within its limits, and what is delivered is
// either a payload as it came or a chat joined from its own pieces.
#include "logiclayer/chatreassembly.h"
#include "tests/logiclayer/recordingcallback.h"
#include "tests/logiclayer/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

using namespace testsupport;
using logiclayer::CChatReassembly;
using logiclayer::CSendalMainCallObject;
using logiclayer::SendalMainCallObjectProbe;

namespace {

std::vector<BYTE> RandomBytes(std::mt19937& rng, size_t maxLen)
{
    std::uniform_int_distribution<size_t> len(0, maxLen);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<BYTE> b(len(rng));
    for (BYTE& x : b)
        x = BYTE(byte(rng));
    return b;
}

// Hands bytes over in a heap block of exactly their size, so that any read
// past the end is caught.
struct Exact
{
    explicit Exact(const std::vector<BYTE>& b) : size(DWORD(b.size())), data(new BYTE[b.empty() ? 1 : b.size()])
    {
        std::copy(b.begin(), b.end(), data.get());
    }
    DWORD size;
    std::unique_ptr<BYTE[]> data;
};

// A chat payload of some plausible shape: header, piece (of an open tick or
// not), or whole data, with random numbers where it matters.
std::vector<BYTE> RandomChatPayload(std::mt19937& rng, const std::vector<uint32_t>& ticks)
{
    std::uniform_int_distribution<int> shape(0, 5);
    std::uniform_int_distribution<uint32_t> small(0, 5);
    const uint32_t tick = ticks.empty() || shape(rng) == 0 ? std::uniform_int_distribution<uint32_t>()(rng)
                                                           : ticks[size_t(rng() % ticks.size())];
    Wire w;
    switch (shape(rng)) {
    case 0: { // a header, mostly sound
        const uint32_t total = std::uniform_int_distribution<uint32_t>(800, 5000)(rng);
        w.u32(9999).u32(tick).u32(small(rng) == 0 ? uint32_t(rng()) : (total + 899) / 900).u32(total);
        break;
    }
    case 1:
    case 2: { // a piece that may fit an open transfer
        const uint32_t index = small(rng);
        const uint32_t length = small(rng) < 3 ? 900 : std::uniform_int_distribution<uint32_t>(0, 1000)(rng);
        w.u32(9998).u32(tick).u32(index).u32(length);
        w.raw(std::vector<BYTE>(small(rng) == 0 ? size_t(rng() % 1000) : length, BYTE(index)));
        break;
    }
    case 3: // a header's words with anything after them
        w.u32(9999).u32(tick).u32(uint32_t(rng())).u32(uint32_t(rng())).raw(RandomBytes(rng, 8));
        break;
    default:
        w.raw(RandomBytes(rng, 64));
        break;
    }
    return w.b;
}

TEST(P2PMessageFuzz, RandomPeerMessagesAreHandledSafely)
{
    BoundCallObject bound;
    auto& [core, cb, obj, probe] = bound;
    probe.SetLoggedIn(Id(1, 2, 3001), u"Alice", &core.unit);

    const LOGICGLOBALID senders[] = {Id(1, 2, 3002), Id(1, 2, 3003), Id(-1, 0, 0x7FFFFFFF)};
    std::vector<uint32_t> ticks = {1, 2, 3};
    std::mt19937 rng(1213);
    std::uniform_int_distribution<int> pick(0, 9);
    for (int i = 0; i < 30000; ++i) {
        const LOGICGLOBALID& sender = senders[size_t(rng() % std::size(senders))];
        // Mostly the sender the core vouches for; now and then somebody else.
        const LOGICGLOBALID claimed = pick(rng) == 0 ? senders[size_t(rng() % std::size(senders))] : sender;
        if (pick(rng) == 0)
            ticks.push_back(uint32_t(rng()));
        Wire w;
        switch (pick(rng)) {
        case 0: w.u32(15121).i32(int32_t(rng())).id(claimed).raw(RandomBytes(rng, 120)); break;
        case 1: w.u32(15123).i32(int32_t(rng())).id(claimed).str("Bob"); break;
        case 2: w.u32(15122).id(claimed).str("Bob").u32(uint32_t(rng() % 80)).raw(RandomBytes(rng, 80)); break;
        case 3: w.u32(uint32_t(15120 + rng() % 4)).raw(RandomBytes(rng, 200)); break;
        default: {
            const std::vector<BYTE> payload = RandomChatPayload(rng, ticks);
            // The announced length is sometimes a lie.
            const uint32_t n = pick(rng) == 0 ? uint32_t(rng()) : uint32_t(payload.size());
            w.u32(15120).id(claimed).str(pick(rng) == 0 ? std::string(150, 'n') : "Bob").u32(n).raw(payload);
            break;
        }
        }
        if (pick(rng) == 0 && !w.b.empty())
            w.b.resize(size_t(rng() % w.b.size()));
        const Exact m(w.b);
        EXPECT_EQ(obj.OnRecvP2PData(sender.nUnitType, sender.nClusterId, sender.nUnitID, int(rng()), m.data.get(),
                                    m.size), 0);
        ASSERT_LE(probe.ReassemblyEntries(), CChatReassembly::MAX_ENTRIES);
    }
    EXPECT_EQ(obj.OnRecvP2PData(1, 2, 3, 4, nullptr, 100), 0);

    for (const CallbackEvent& e : cb.events) {
        for (const std::u16string& t : e.texts)
            EXPECT_LT(t.size(), 99u);
        if (e.name == "OnRecvChatData") {
            EXPECT_LE(e.data.size(), CChatReassembly::MAX_CHAT_TOTAL);
            EXPECT_EQ(e.data.size(), size_t(e.ints[1]));
        }
    }
    EXPECT_GT(cb.Count("OnRecvChatData"), 0);
    EXPECT_GT(cb.Count("OnRecvData"), 0);
    EXPECT_GT(cb.Count("OnRecvChatDataArriveResponse"), 0);
}

// Any chat, cut as a sender cuts it and delivered in any order after its
// header, with repeats and with another sender's pieces in between, comes
// out whole and once.
TEST(ChatReassemblyFuzz, ShuffledPiecesAlwaysRebuildTheChat)
{
    std::mt19937 rng(99);
    const LOGICGLOBALID alice = Id(1, 2, 1), bob = Id(1, 2, 2);
    for (int round = 0; round < 2000; ++round) {
        CChatReassembly table;
        const std::vector<BYTE> chat = [&] {
            std::vector<BYTE> c(std::uniform_int_distribution<size_t>(900, 6000)(rng));
            for (BYTE& b : c)
                b = BYTE(rng());
            return c;
        }();
        const uint32_t tick = uint32_t(rng());
        const DWORD pieces = CChatReassembly::PieceCount(DWORD(chat.size()));
        std::vector<std::vector<BYTE>> messages;
        for (DWORD i = 0; i < pieces; ++i) {
            const DWORD n = CChatReassembly::PieceLength(DWORD(chat.size()), i);
            messages.push_back(Wire().u32(9998).u32(tick).u32(i).u32(n)
                                   .raw({chat.begin() + i * 900, chat.begin() + i * 900 + n}).b);
        }
        if (rng() % 2)
            messages.push_back(messages[size_t(rng() % messages.size())]);
        std::shuffle(messages.begin(), messages.end(), rng);

        std::vector<BYTE> joined;
        const std::vector<BYTE> header = Wire().u32(9999).u32(tick).u32(pieces).u32(uint32_t(chat.size())).b;
        ASSERT_EQ(table.Accept(alice, header.data(), DWORD(header.size()), 0, joined), CChatReassembly::Outcome::Consumed);
        ASSERT_EQ(table.Accept(bob, header.data(), DWORD(header.size()), 0, joined), CChatReassembly::Outcome::Consumed);
        int completed = 0;
        for (const std::vector<BYTE>& m : messages) {
            const Exact e(m);
            // Bob's transfer with the same tick gets the same pieces: it must
            // not take Alice's.
            const auto outcome = table.Accept(alice, e.data.get(), e.size, 1, joined);
            if (outcome == CChatReassembly::Outcome::Completed) {
                ++completed;
                ASSERT_EQ(joined, chat);
            } else {
                // A repeat after completion has no transfer left: whole data.
                ASSERT_EQ(outcome, completed ? CChatReassembly::Outcome::WholeData : CChatReassembly::Outcome::Consumed);
            }
        }
        ASSERT_EQ(completed, 1);
        ASSERT_EQ(table.Size(), 1u); // Bob's transfer, untouched
    }
}

TEST(VoiceNotificationFuzz, RandomConferenceNotificationsAreHandledSafely)
{
    BoundCallObject bound;
    auto& [core, cb, obj, probe] = bound;
    probe.SetLoggedIn(Id(1, 2, 3001), u"Alice", &core.unit);

    struct Audio : IAudioSessionCallback
    {
        int OnAudioData(const BYTE*, int n, LOGICGLOBALID) override
        {
            bytes += n;
            return 0;
        }
        int OnMemberEvent(int, LOGICGLOBALID, LPCTSTR nick) override
        {
            EXPECT_LT(platform::WideLength(nick), 99u);
            return 0;
        }
        long long bytes = 0;
    } audio;

    const LOGICSESSIONID sid {{1, 2, 3, 4}};
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> pick(0, 11);
    ICorvelLogicLayerCallback& layer = obj;
    ICorvelLogicP2PConfManageObjectCallback& conf = obj;
    ICorvelLogicP2PConfManageObject_Assist_Callback& assist = obj;
    IBaseCorvelLogicP2PConfEntityObjectCallback& entity = obj;
    for (int i = 0; i < 20000; ++i) {
        const std::vector<BYTE> blob = RandomBytes(rng, 130);
        const Exact e(blob);
        IBaseCorvelLogicP2PConfEntityObjectCallback* out = nullptr;
        switch (pick(rng)) {
        case 0: obj.CreateAudioSession(); break;
        case 1: obj.JoinAudioSession(u"127.0.0.2", 19990, sid, &audio); break;
        case 2: obj.LeaveAudioSession(); break;
        case 3: obj.DestroyAudioSession(); break;
        case 4:
            layer.OnCorvelLogicP2PConfManageObjectCreated(int(rng() % 4), int(rng() % 2) - 1,
                                                          rng() % 2 ? &core.confCreate : &core.confJoin);
            break;
        case 5: conf.OnP2PConfSessionCreated(int(rng() % 2), 0, u"127.0.0.2", 19990, sid); break;
        case 6: conf.CorvelLogicP2PConfManageOnP2PStubSessionJoined(int(rng() % 2), sid); break;
        case 7: conf.OnP2PConfSessionError(0, 0, 0, 0, 0, int(rng() % 3) - 1); break;
        case 8: assist.OnP2PConfEntityReady(int(rng() % 2), int(rng() % 2), sid, &core.entity, &out); break;
        case 9: assist.OnP2PConfParticipantEvent(int(rng() % 3), Id(1, 2, 5), 0, e.data.get(), e.size, 0); break;
        case 10: entity.OnP2PConfEntityData(e.data.get(), int(e.size), 0, 0, Id(1, 2, 5)); break;
        case 11: obj.SendAudioData(e.data.get(), int(e.size)); break;
        }
        // Voice goes out only through an entity of a joined session.
        if (probe.HasEntity()) {
            ASSERT_TRUE(probe.JoinActive());
        }
    }
    EXPECT_EQ(core.entity.oddSends.load(), 0);
    EXPECT_GT(core.entity.sends.load(), 0);
    EXPECT_GT(audio.bytes, 0);
}

} // namespace
