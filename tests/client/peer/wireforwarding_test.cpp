// The forwarding dialogue between two communication managers that each sit
// on a real client logic layer; the two layers are joined by the logic-layer
// tests' wire core, so every peer message travels wrapped in its P2P
// message, is unwrapped with the sender the core vouches for, and is
// acknowledged, as between two clients.
#include "peermessagecodec.h"
#include "peermessagedispatcher.h"
#include "peerrecorders.h"
#include "wirepeers.h"

#include "encryptionmgr.h"

namespace {

using Transcript = std::vector<std::string>;

// Both ends of one call live in this fixture: wire.a is the e-box side, which owns the settings
// and the password, and wire.b is the caller. Sounds and signals of both managers go into the one
// transcript under the prefixes "ebox:" and "caller:", so a test can compare the order of events
// across the two ends. The caller's prompts are answered from the keypad queue, and messages move
// only while the event loop runs.
class WireForwardingTest : public BridgeTest
{
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        Pentagon::GetCurrentUser()->SetAccount(QStringLiteral("12345"));
        GlobalSettings* settings = Pentagon::GetGlobalSettings();
        settings->SetValue(QStringLiteral("12345/AllowAutoForwardOut"), 2);
        settings->SetValue(QStringLiteral("12345/AllowManualForwardOut"), 2);
        settings->SetValue(QStringLiteral("12345/NeedPasswdOut"), 2);
        settings->SetValue(QStringLiteral("12345/AutoForwardContactOut"), QStringLiteral("102"));
        // The password is stored encrypted under the account's key; the caller later keys the
        // plain digits 2468.
        settings->SetValue(QStringLiteral("12345/ForwardPasswd"), QString::fromLatin1(EncryptionMgr().Encrypt("2468")));

        eboxNotices = std::make_unique<SoundNotices>(&transcript, "ebox:");
        callerNotices = std::make_unique<SoundNotices>(&transcript, "caller:");
        // The layers are bound to their cores already: the managers only
        // become their callbacks.
        ebox = std::make_unique<CommMgr>(&wire.a.obj, eboxNotices.get());
        caller = std::make_unique<CommMgr>(&wire.b.obj, callerNotices.get());
        eboxPeer = std::make_unique<PeerMessageDispatcher>(ebox.get(), &clock);
        callerPeer = std::make_unique<PeerMessageDispatcher>(caller.get(), &clock);
        // Each manager and its dispatcher point at each other, so both must exist before they are
        // joined here, and TearDown has to part them again.
        ebox->SetPeerMessageLayer(eboxPeer.get());
        caller->SetPeerMessageLayer(callerPeer.get());
        RecordPeerSignals(ebox.get(), &transcript, "ebox:");
        RecordPeerSignals(caller.get(), &transcript, "caller:");
        // Slots run in the order of their connection. The recorders are connected first, so a
        // prompt is in the transcript before its answer is sent.
        QObject::connect(caller.get(), &CommMgr::signal_DoPrepareForwardOperation,
                         [this](LOGICGLOBALID peer, LPTSTR) { Answer(peer, PEERMSG_FORWARD_CHOICE); });
        // Kind 0 asks for the password of automatic forwarding and kind 1 for that of manual
        // forwarding; the reply must carry the matching message type.
        QObject::connect(caller.get(), &CommMgr::signal_DoNeedForwardPasswd, [this](int kind, LOGICGLOBALID peer) {
            Answer(peer, kind == 0 ? PEERMSG_FORWARD_AUTO_PASSWD : PEERMSG_FORWARD_MANUAL_PASSWD);
        });
        QObject::connect(caller.get(), &CommMgr::signal_DoNeedManualNumber,
                         [this](LOGICGLOBALID peer) { Answer(peer, PEERMSG_FORWARD_NUMBER); });
        QObject::connect(ebox.get(), &CommMgr::signal_OnRecvVerifyIdentifyResponse,
                         [this](int, LOGICGLOBALID, LPTSTR) { ++eboxAcks; });
        Pentagon::GetSharedState()->SetValue(3);
    }

    void TearDown() override
    {
        // The managers hold plain pointers to the dispatchers, and the dispatchers were built on
        // the managers. Clearing the pointers first, then destroying dispatchers before managers,
        // leaves neither side with a pointer to a dead object.
        ebox->SetPeerMessageLayer(nullptr);
        caller->SetPeerMessageLayer(nullptr);
        eboxPeer.reset();
        callerPeer.reset();
        ebox.reset();
        caller.reset();
        BridgeTest::TearDown();
    }

    // Each prompt uses up one keypad entry. With an empty keypad the prompt stays unanswered and
    // the dialogue halts there, which lets a test stop it at a chosen step.
    void Answer(const LOGICGLOBALID& peer, int type)
    {
        if (keypad.empty())
            return;
        callerPeer->SendForwardStep(peer, type, QString::fromStdString(keypad.front()));
        keypad.pop_front();
    }

    // Runs the event loop until the transcript ends with `last`, then a
    // little longer so that anything unexpected would show.
    void PumpUntilLast(const std::string& last)
    {
        // A timeout is reported but does not end the test, so the comparison that follows still
        // prints the whole transcript.
        EXPECT_TRUE(testsupport::PumpUntil([&] { return !transcript.empty() && transcript.back() == last; }))
            << "last: " << (transcript.empty() ? "" : transcript.back());
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // The e-box side opens the dialogue; the caller's global id is the only field of the card that
    // is filled in.
    void OpenDialogue()
    {
        CONCISEINFO card;
        card.globalID = wire.b.id;
        ebox->slot_SendStartForwardVoiceMenu(card);
    }

    wiretest::WireHub wire;
    Transcript transcript;
    std::deque<std::string> keypad;
    FakePeerClock clock;
    int eboxAcks = 0;
    std::unique_ptr<SoundNotices> eboxNotices, callerNotices;
    std::unique_ptr<CommMgr> ebox, caller;
    std::unique_ptr<PeerMessageDispatcher> eboxPeer, callerPeer;
};

TEST_F(WireForwardingTest, ManualForwardingWithPasswordDialsOnTheEboxSide)
{
    // Choice 2 leads to the manual password prompt, recorded as NeedPasswd(1,...), then come the
    // password and the number to dial.
    keypad = {"2", "2468", "5551234"};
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
    // No dialogue is open yet, so a number sent out of turn must cause no sound, signal or
    // dialling on either side.
    callerPeer->SendForwardStep(wire.a.id, PEERMSG_FORWARD_NUMBER, QStringLiteral("5551234"));
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(transcript.empty());

    // Choice 1 takes the automatic branch, recorded as NeedPasswd(0,...). The wrong passwords x
    // and y each bring a new prompt with tip7; z, the third, brings tip10 and no further prompt.
    keypad = {"1", "x", "y", "z"};
    OpenDialogue();
    PumpUntilLast("caller:sound tip10.wav");
    const Transcript expected = {
        "caller:sound tip1.wav",  "caller:Prepare(1/2/3001,Alice)", "caller:NeedPasswd(0,1/2/3001)",
        "caller:sound tip2.wav",  "caller:NeedPasswd(0,1/2/3001)",  "caller:sound tip7.wav",
        "caller:NeedPasswd(0,1/2/3001)", "caller:sound tip7.wav",   "caller:sound tip10.wav",
    };
    EXPECT_EQ(transcript, expected);
    // The session ends only after the lockout delay. The comparison above shows tip10 as the last
    // entry, and moving the fake clock adds the end without a real wait.
    clock.Advance(ForwardDialogue::kLockoutDelayMs);
    EXPECT_EQ(transcript.back(), "ebox:EndForwardSession");
}

} // namespace
