// Bounded random input over the service-answer dispatcher and the stream's
// readers: whatever the bytes, nothing reads or writes out of bounds (built
// with AddressSanitizer and UBSan) and the layer stays consistent.
#include "tests/logiclayer/recordingcallback.h"
#include "tests/logiclayer/testsupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace testsupport;
using logiclayer::CByteStream;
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

// A plausible start of an answer, then random bytes: reaches past the
// header checks into the record readers.
std::vector<BYTE> RandomAnswer(std::mt19937& rng)
{
    static const uint32_t kTypes[] = {15101, 15103, 15105, 15107, 15109, 15111, 15113, 15115, 15117, 15119,
                                      15121, 15125, 15127, 15129, 15131, 15133, 15135, 15137, 15139, 15141,
                                      15143, 15145, 15147, 15149, 15151, 15153, 15155, 15157, 15159, 15161,
                                      15163, 15165, 15167, 0, 0xFFFFFFFF};
    std::uniform_int_distribution<int> pick(0, int(std::size(kTypes)) - 1);
    std::uniform_int_distribution<int> shape(0, 3);
    Wire w;
    w.u32(kTypes[pick(rng)]);
    switch (shape(rng)) {
    case 0: break; // type only, then noise
    case 1: w.i32(0); break; // accepted login answer
    case 2: // a list with a count, sometimes in several packets
        w.i32(0).i32(5).u32(std::uniform_int_distribution<uint32_t>(0, 40)(rng));
        if (shape(rng) == 0)
            w.u32(std::uniform_int_distribution<uint32_t>(0, 3)(rng)).u32(std::uniform_int_distribution<uint32_t>(0, 3)(rng));
        break;
    case 3: w.i32(0).lstr(std::string(std::uniform_int_distribution<int>(0, 400)(rng), 'n')); break;
    }
    const std::vector<BYTE> tail = RandomBytes(rng, 256);
    w.raw(tail);
    // Sometimes cut anywhere, header included.
    if (shape(rng) == 0 && !w.b.empty())
        w.b.resize(std::uniform_int_distribution<size_t>(0, w.b.size())(rng));
    return w.b;
}

TEST(AnswerDispatcherFuzz, RandomAnswersAreParsedSafely)
{
    BoundCallObject bound;
    auto& [core, cb, obj, probe] = bound;
    probe.SetP2PUnit(&core.unit); // so that watch lists and profile hand-over run too

    std::mt19937 rng(20261213);
    std::uniform_int_distribution<int> state(0, 4);
    for (int i = 0; i < 20000; ++i) {
        probe.SetState(state(rng));
        probe.SetChannel(&core.channel);
        probe.SetChannelUse(i % 3);
        const std::vector<BYTE> message = RandomAnswer(rng);
        EXPECT_EQ(obj.OnRecvServerData(message.empty() ? nullptr : message.data(), DWORD(message.size())), 0);
        ASSERT_GE(probe.ChannelUse(), 0);
        ASSERT_GE(probe.State(), 0);
        ASSERT_LE(probe.State(), 4);
    }
    EXPECT_EQ(obj.OnRecvServerData(nullptr, 100), 0);

    // Accepted answers hand over terminated texts within their fields.
    for (const CallbackEvent& e : cb.events) {
        if (e.name == "OnLogined") {
            EXPECT_LT(platform::WideLengthBounded(e.record.szIntro, INTRO_LEN), size_t(INTRO_LEN));
            EXPECT_LT(platform::WideLengthBounded(e.record.szLoginID, LOGIN_ID_LEN), size_t(LOGIN_ID_LEN));
        }
        for (const StructGroupInfo& g : e.groups)
            EXPECT_LT(platform::WideLengthBounded(g.szGroupName, GROUP_NAME_LEN), size_t(GROUP_NAME_LEN));
    }
    EXPECT_GT(cb.Count("OnLogined"), 0);
    EXPECT_GT(cb.Count("OnGetGroupList"), 0);
}

TEST(ByteStreamFuzz, RandomReadSequencesStayInBounds)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> opPick(0, 5);
    WCHAR wide[64];
    std::string raw;
    for (int i = 0; i < 20000; ++i) {
        const std::vector<BYTE> input = RandomBytes(rng, 64);
        // A copy of exactly the input's size, so that any over-read is caught.
        std::unique_ptr<BYTE[]> exact(new BYTE[input.size() ? input.size() : 1]);
        std::copy(input.begin(), input.end(), exact.get());
        CByteStream s(exact.get(), DWORD(input.size()), true);
        for (int k = 0; k < 8; ++k) {
            const DWORD before = s.GetLength();
            bool ok = false;
            DWORD v = 0;
            LOGICGLOBALID id;
            switch (opPick(rng)) {
            case 0: ok = s.ReadDWORD(v); break;
            case 1: ok = s.ReadString(wide, 64, 40); break;
            case 2: ok = s.ReadLString(wide, 64, 40); break;
            case 3: ok = s.ReadRawString(raw); break;
            case 4: ok = s.ReadID(id); break;
            case 5: ok = s.ReadBytes(wide, 7); break;
            }
            ASSERT_LE(s.GetLength(), DWORD(input.size()));
            if (!ok) {
                ASSERT_EQ(s.GetLength(), before);
            }
        }
    }
}

// Random sequences of the client's calls and the core's notifications, in
// any order and any state: the state machine keeps its invariants.
TEST(LoginStateMachineFuzz, RandomEventSequencesKeepTheInvariants)
{
    BoundCallObject bound; // the test fires everything
    auto& [core, cb, obj, probe] = bound;
    int badSuccess = 0;
    cb.onEvent = [&](const CallbackEvent& e) {
        // A successful login is reported only in state 4, and only then.
        if (e.name == "OnLogined" && e.ints[0] == 0 && probe.State() != 4)
            ++badSuccess;
    };
    const std::vector<BYTE> loginOk = LoginAnswer(0);
    const std::vector<BYTE> loginRefused = LoginAnswer(-16);
    const std::vector<BYTE> groups = Wire().u32(15127).i32(0).i32(1).u32(1).u32(2).lstr("g").b;
    const std::vector<BYTE> balance = Wire().u32(15115).i32(0).i32(2).i32(10).i32(1).b;

    std::mt19937 rng(424242);
    std::uniform_int_distribution<int> pick(0, 13);
    for (int i = 0; i < 50000; ++i) {
        const int event = pick(rng);
        switch (event) {
        case 0: obj.Login(u"100001", u"pw", u"127.0.0.2", 18987); break;
        case 1: EXPECT_EQ(obj.Logout(), 0); break;
        case 2: obj.OnMiscellaneousProcessObjectCreated(0, &core.channel); break;
        case 3: obj.OnMiscellaneousProcessObjectCreated(-1, nullptr); break;
        case 4: obj.OnRecvServerData(loginOk.data(), DWORD(loginOk.size())); break;
        case 5: obj.OnRecvServerData(loginRefused.data(), DWORD(loginRefused.size())); break;
        case 6: obj.OnCorvelLogicNatStatusExploreResult(i % 5 == 0 ? -1 : 0); break;
        case 7: obj.OnP2PControlUnitObjectCreated(i % 5 == 0 ? -1 : 0, &core.unit); break;
        case 8: obj.OnP2PControlUnitObjectLost(-10); break;
        case 9: obj.OnLoginLost(-15); break;
        case 10: obj.GetGroupList(i); break;
        case 11: obj.CheckBalance(i); break;
        case 12: obj.OnRecvServerData(groups.data(), DWORD(groups.size())); break;
        case 13: obj.OnRecvServerData(balance.data(), DWORD(balance.size())); break;
        }
        ASSERT_GE(probe.State(), 0);
        ASSERT_LE(probe.State(), 4);
        ASSERT_GE(probe.ChannelUse(), 0);
        if (probe.HasP2PUnit()) {
            ASSERT_EQ(probe.State(), 4) << "event " << event;
        }
        if (probe.QueueSize() > 0) {
            ASSERT_TRUE(probe.State() == 4 || probe.State() == 0) << "event " << event;
            ASSERT_FALSE(probe.HasChannel());
        }
        if (event == 1) {
            ASSERT_EQ(probe.State(), 0);
            ASSERT_EQ(probe.QueueSize(), 0u);
            ASSERT_EQ(probe.ChannelUse(), 0);
            ASSERT_FALSE(probe.HasChannel());
        }
    }
    EXPECT_EQ(badSuccess, 0);
    EXPECT_GT(cb.Count("OnLogined"), 0);
}

} // namespace
