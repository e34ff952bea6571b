// The forwarding dialogue between two communication managers that each sit
// on a real client logic layer; the two layers are joined by the logic-layer
// tests' wire core, so every peer message travels wrapped in its P2P
// message, is unwrapped with the sender the core vouches for, and is
// acknowledged, as between two clients.
#include "tests/client/bridge/peer/forwardingpair.h"
#include "tests/logiclayer/wirepeers.h"

namespace {

using Transcript = std::vector<std::string>;

class WireForwardingTest : public BridgeTest
{
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        // The layers are bound to their cores already: the managers only
        // become their callbacks.
        pair = std::make_unique<ForwardingPair>(&wire.a.obj, &wire.b.obj, &clock, &transcript);
        ForwardingPair::StorePassword(QStringLiteral("2468"));
        QObject::connect(&pair->ebox, &CommMgr::signal_OnRecvVerifyIdentifyResponse,
                         [this](int, LOGICGLOBALID, LPTSTR) { ++eboxAcks; });
        Pentagon::GetSharedState()->SetValue(3);
    }

    void TearDown() override
    {
        pair.reset();
        BridgeTest::TearDown();
    }

    // Runs the event loop until the transcript ends with `last`, then a
    // little longer so that anything unexpected would show.
    void PumpUntilLast(const std::string& last)
    {
        EXPECT_TRUE(testsupport::PumpUntil([&] { return !transcript.empty() && transcript.back() == last; }))
            << "last: " << (transcript.empty() ? "" : transcript.back());
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    void OpenDialogue()
    {
        CONCISEINFO card;
        card.globalID = wire.b.id;
        pair->ebox.slot_SendStartForwardVoiceMenu(card);
    }

    wiretest::WireHub wire;
    Transcript transcript;
    FakePeerClock clock;
    int eboxAcks = 0;
    std::unique_ptr<ForwardingPair> pair;
};

TEST_F(WireForwardingTest, ManualForwardingWithPasswordDialsOnTheEboxSide)
{
    pair->keypad = {"2", "2468", "5551234"};
    OpenDialogue();
    PumpUntilLast("caller:sound tip8.wav");
    const Transcript expected = {
        "caller:sound tip1.wav",   "caller:Prepare(1/2/3001,Alice)", "caller:NeedPasswd(1,1/2/3001)",
        "caller:sound tip2.wav",   "caller:NeedNumber(1/2/3001)",    "caller:sound tip11.wav",
        "ebox:Dial(5551234)",      "caller:sound tip8.wav",
    };
    EXPECT_EQ(transcript, expected);
    // The caller's layer acknowledged each of the e-box side's messages
    // (12, 14, 15, 23).
    EXPECT_EQ(eboxAcks, 4);
}

TEST_F(WireForwardingTest, UnsolicitedNumberIsRefusedAndWrongPasswordsLockOut)
{
    pair->callerPeer.SendForwardStep(wire.a.id, PEERMSG_FORWARD_NUMBER, QStringLiteral("5551234"));
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(transcript.empty());

    pair->keypad = {"1", "x", "y", "z"};
    OpenDialogue();
    PumpUntilLast("caller:sound tip10.wav");
    const Transcript expected = {
        "caller:sound tip1.wav",  "caller:Prepare(1/2/3001,Alice)", "caller:NeedPasswd(0,1/2/3001)",
        "caller:sound tip2.wav",  "caller:NeedPasswd(0,1/2/3001)",  "caller:sound tip7.wav",
        "caller:NeedPasswd(0,1/2/3001)", "caller:sound tip7.wav",   "caller:sound tip10.wav",
    };
    EXPECT_EQ(transcript, expected);
    clock.Advance(ForwardDialogue::kLockoutDelayMs);
    EXPECT_EQ(transcript.back(), "ebox:EndForwardSession");
}

} // namespace
