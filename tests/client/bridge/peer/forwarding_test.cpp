// E-box forwarding between two communication managers: the e-box side opens
// the dialogue, a scripted keypad on the calling side answers each prompt,
// and a wire carries every peer message from one manager's logic layer to
// the other's callback. Waits run on a clock the test moves.
#include "tests/client/bridge/peer/forwardingpair.h"
#include "tests/client/bridge/peer/peertestsupport.h"

#include "client/shell/commonlog.h"
#include "platform/programdir.h"

#include <QDir>
#include <QFile>

namespace {

using Transcript = std::vector<std::string>;

const LOGICGLOBALID kEboxId = PeerId(21);
const LOGICGLOBALID kCallerId = PeerId(22);
// A third user the e-box side also talks to; its messages are handed in
// directly.
const LOGICGLOBALID kOtherId = PeerId(23);
const char* const kPassword = "2468";

class ForwardingTest : public BridgeTest
{
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        wire = std::make_unique<PeerWire>(&transcript);
        eboxCall = std::make_unique<WireCallObject>(wire.get(), "ebox", kEboxId);
        callerCall = std::make_unique<WireCallObject>(wire.get(), "caller", kCallerId);
        pair = std::make_unique<ForwardingPair>(eboxCall.get(), callerCall.get(), &clock, &transcript);
        ebox = &pair->ebox;
        caller = &pair->caller;
        eboxPeer = &pair->eboxPeer;
        callerPeer = &pair->callerPeer;
        wire->Attach(kEboxId, "ebox", ebox);
        wire->Attach(kCallerId, "caller", caller);
        StorePassword(QString::fromLatin1(kPassword));
        // Both clients are in the voice session set up for forwarding.
        Pentagon::GetSharedState()->SetValue(3);
        transcript.clear();
    }

    void TearDown() override
    {
        pair.reset();
        BridgeTest::TearDown();
    }

    static void SetAccountValue(const char* key, const QVariant& value) { ForwardingPair::SetAccountValue(key, value); }
    static void Configure(const ForwardSettings& s) { ForwardingPair::Configure(s); }
    static void StorePassword(const QString& plain) { ForwardingPair::StorePassword(plain); }

    CONCISEINFO Card(const LOGICGLOBALID& id) const
    {
        CONCISEINFO card;
        card.globalID = id;
        return card;
    }

    // Opens the dialogue with the caller and lets it run to its end.
    std::vector<int> Run(std::deque<std::string> answers)
    {
        pair->keypad = std::move(answers);
        ebox->slot_SendStartForwardVoiceMenu(Card(kCallerId));
        return wire->Deliver();
    }

    // A step from the other user, handed to the e-box side directly.
    int FromOther(DWORD type, const QString& text)
    {
        QByteArray payload = PeerMessageCodec::BuildForwardText(type, text);
        return ebox->OnRecvData(reinterpret_cast<LPBYTE>(payload.data()), DWORD(payload.size()), kOtherId, nullptr);
    }

    Transcript Opening() const
    {
        return {"ebox>caller 12", "caller:sound tip1.wav", "caller:Prepare(1/1/21,ebox)"};
    }

    static Transcript Join(Transcript a, const Transcript& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    Transcript transcript;
    FakePeerClock clock;
    std::unique_ptr<PeerWire> wire;
    std::unique_ptr<WireCallObject> eboxCall, callerCall;
    std::unique_ptr<ForwardingPair> pair;
    CommMgr* ebox = nullptr;
    CommMgr* caller = nullptr;
    PeerMessageDispatcher* eboxPeer = nullptr;
    PeerMessageDispatcher* callerPeer = nullptr;
};

struct Script
{
    const char* name;
    ForwardSettings settings;
    std::deque<std::string> answers;
    Transcript after;
};

TEST_F(ForwardingTest, DialoguesRunAsScripted)
{
    const Script scripts[] = {
        {"automatic, no password",
         {2, 2, 0},
         {"1"},
         {"caller>ebox 16 \"1\"", "ebox:Dial(102)", "ebox>caller 20", "caller:sound tip3.wav"}},
        {"automatic with password",
         {2, 2, 2},
         {"1", kPassword},
         {"caller>ebox 16 \"1\"", "ebox>caller 13", "caller:NeedPasswd(0,1/1/21)", "caller>ebox 17 \"2468\"",
          "caller:sound tip2.wav", "ebox:Dial(102)", "ebox>caller 20", "caller:sound tip3.wav"}},
        {"manual with password",
         {2, 2, 2},
         {"2", kPassword, "5551234"},
         {"caller>ebox 16 \"2\"", "ebox>caller 14", "caller:NeedPasswd(1,1/1/21)", "caller>ebox 18 \"2468\"",
          "caller:sound tip2.wav", "ebox>caller 15", "caller:NeedNumber(1/1/21)", "caller>ebox 19 \"5551234\"",
          "caller:sound tip11.wav", "ebox>caller 23", "ebox:Dial(5551234)", "caller:sound tip8.wav"}},
        {"any choice but \"1\" is manual; NeedPasswdOut 1 asks no password",
         {2, 2, 1},
         {" 1", "*9#"},
         {"caller>ebox 16 \" 1\"", "ebox>caller 15", "caller:NeedNumber(1/1/21)", "caller>ebox 19 \"*9#\"",
          "caller:sound tip11.wav", "ebox>caller 23", "ebox:Dial(*9#)", "caller:sound tip8.wav"}},
        {"automatic refused: refusal, then the menu again",
         {0, 2, 0},
         {"1", "01"},
         {"caller>ebox 16 \"1\"", "ebox>caller 25", "ebox>caller 12", "caller:sound tip4.wav", "caller:sound tip1.wav",
          "caller:Prepare(1/1/21,ebox)", "caller>ebox 16 \"01\"", "ebox>caller 15", "caller:NeedNumber(1/1/21)",
          "caller:sound tip11.wav"}},
        {"manual refused",
         {2, 0, 2},
         {"2"},
         {"caller>ebox 16 \"2\"", "ebox>caller 26", "ebox>caller 12", "caller:sound tip6.wav", "caller:sound tip1.wav",
          "caller:Prepare(1/1/21,ebox)"}},
        {"a number the keypad cannot type is asked again",
         {2, 2, 0},
         {"2", "555 1234", "5551234"},
         {"caller>ebox 16 \"2\"", "ebox>caller 15", "caller:NeedNumber(1/1/21)", "caller>ebox 19 \"555 1234\"",
          "caller:sound tip11.wav", "ebox>caller 15", "caller:NeedNumber(1/1/21)", "caller>ebox 19 \"5551234\"",
          "caller:sound tip11.wav", "ebox>caller 23", "ebox:Dial(5551234)", "caller:sound tip8.wav"}},
    };
    for (const Script& script : scripts) {
        Configure(script.settings);
        transcript.clear();
        Run(script.answers);
        EXPECT_EQ(transcript, Join(Opening(), script.after)) << script.name;
        ebox->slot_EndForwardDialogues();
    }
}

TEST_F(ForwardingTest, UnsolicitedNumberIsRefused)
{
    // No dialogue at all: no answer, no dial.
    EXPECT_EQ(callerPeer->SendForwardStep(kEboxId, PEERMSG_FORWARD_NUMBER, QStringLiteral("5551234")), 0);
    EXPECT_EQ(wire->Deliver(), std::vector<int>{-1});
    EXPECT_EQ(transcript, Transcript{"caller>ebox 19 \"5551234\""});

    // A dialogue waiting for the password: the number is not the next step.
    transcript.clear();
    Run({"2"});
    EXPECT_EQ(callerPeer->SendForwardStep(kEboxId, PEERMSG_FORWARD_NUMBER, QStringLiteral("5551234")), 0);
    EXPECT_EQ(wire->Deliver(), std::vector<int>{-1});
    EXPECT_EQ(transcript.back(), "caller>ebox 19 \"5551234\"");

    // Waiting for the number, but from a user the dialogue is not with.
    callerPeer->SendForwardStep(kEboxId, PEERMSG_FORWARD_MANUAL_PASSWD, QString::fromLatin1(kPassword));
    wire->Deliver();
    EXPECT_EQ(transcript.back(), "caller:sound tip11.wav");
    EXPECT_EQ(FromOther(PEERMSG_FORWARD_NUMBER, QStringLiteral("5551234")), -1);
    EXPECT_EQ(FromOther(PEERMSG_FORWARD_AUTO_PASSWD, QString::fromLatin1(kPassword)), -1);
    EXPECT_EQ(FromOther(PEERMSG_FORWARD_CHOICE, QStringLiteral("1")), -1);

    // The caller's number is dialled once; a second one finds no dialogue.
    transcript.clear();
    callerPeer->SendForwardStep(kEboxId, PEERMSG_FORWARD_NUMBER, QStringLiteral("5551234"));
    callerPeer->SendForwardStep(kEboxId, PEERMSG_FORWARD_NUMBER, QStringLiteral("900"));
    EXPECT_EQ(wire->Deliver(), (std::vector<int>{0, -1, 0}));
    EXPECT_EQ(transcript, (Transcript{"caller>ebox 19 \"5551234\"", "caller>ebox 19 \"900\"", "ebox>caller 23",
                                      "ebox:Dial(5551234)", "caller:sound tip8.wav"}));
}

TEST_F(ForwardingTest, WrongPasswordsLockTheCallerOutAndEndTheSessionLater)
{
    Run({"1", "x", "y", "z"});
    EXPECT_EQ(transcript,
              Join(Opening(), {"caller>ebox 16 \"1\"", "ebox>caller 13", "caller:NeedPasswd(0,1/1/21)",
                               "caller>ebox 17 \"x\"", "caller:sound tip2.wav", "ebox>caller 21",
                               "caller:NeedPasswd(0,1/1/21)", "caller>ebox 17 \"y\"", "caller:sound tip7.wav",
                               "ebox>caller 21", "caller:NeedPasswd(0,1/1/21)", "caller>ebox 17 \"z\"",
                               "caller:sound tip7.wav", "ebox>caller 22", "caller:sound tip10.wav"}));
    EXPECT_EQ(eboxPeer->Forwarding().WrongAnswers(kCallerId), 3);

    // Locked: even the right password is refused while the wait runs.
    transcript.clear();
    callerPeer->SendForwardStep(kEboxId, PEERMSG_FORWARD_AUTO_PASSWD, QString::fromLatin1(kPassword));
    EXPECT_EQ(wire->Deliver(), std::vector<int>{-1});
    clock.Advance(ForwardDialogue::kLockoutDelayMs - 1);
    EXPECT_EQ(transcript.back(), "caller>ebox 17 \"2468\"");
    clock.Advance(1);
    EXPECT_EQ(transcript.back(), "ebox:EndForwardSession");
    EXPECT_EQ(eboxPeer->Forwarding().WrongAnswers(kCallerId), 0);
    EXPECT_FALSE(eboxPeer->Forwarding().IsOpen(kCallerId));

    // Manual forwarding locks at the second wrong answer.
    transcript.clear();
    Run({"2", "x", "y"});
    EXPECT_EQ(transcript,
              Join(Opening(), {"caller>ebox 16 \"2\"", "ebox>caller 14", "caller:NeedPasswd(1,1/1/21)",
                               "caller>ebox 18 \"x\"", "caller:sound tip2.wav", "ebox>caller 24",
                               "caller:NeedPasswd(1,1/1/21)", "caller>ebox 18 \"y\"", "caller:sound tip7.wav",
                               "ebox>caller 22", "caller:sound tip10.wav"}));
    // The session ended meanwhile: the wait ends nothing more, yet frees the
    // peer's count.
    ebox->slot_EndForwardDialogues();
    clock.Advance(ForwardDialogue::kLockoutDelayMs);
    EXPECT_EQ(transcript.back(), "caller:sound tip10.wav");
    EXPECT_EQ(eboxPeer->Forwarding().WrongAnswers(kCallerId), 0);
}

TEST_F(ForwardingTest, OnlyWrongAnswersCountAndEachPeerHasItsOwnCount)
{
    // A right answer clears the count, so earlier answers never count
    // against a later dialogue.
    Run({"1", "x", kPassword});
    EXPECT_EQ(transcript.back(), "caller:sound tip3.wav");
    EXPECT_EQ(eboxPeer->Forwarding().WrongAnswers(kCallerId), 0);
    transcript.clear();
    Run({"2", "x"});
    EXPECT_EQ(transcript.back(), "caller:sound tip7.wav"); // answer 24, not a lock-out
    EXPECT_EQ(eboxPeer->Forwarding().WrongAnswers(kCallerId), 1);

    // Another user's wrong answers are its own.
    eboxPeer->slot_OpenForwardDialogue(kOtherId);
    EXPECT_EQ(FromOther(PEERMSG_FORWARD_CHOICE, QStringLiteral("1")), 0);
    EXPECT_EQ(FromOther(PEERMSG_FORWARD_AUTO_PASSWD, QStringLiteral("a")), 0);
    EXPECT_EQ(FromOther(PEERMSG_FORWARD_AUTO_PASSWD, QStringLiteral("b")), 0);
    EXPECT_EQ(eboxPeer->Forwarding().WrongAnswers(kOtherId), 2);
    EXPECT_EQ(eboxPeer->Forwarding().WrongAnswers(kCallerId), 1);
    transcript.clear();
    callerPeer->SendForwardStep(kEboxId, PEERMSG_FORWARD_MANUAL_PASSWD, QString::fromLatin1(kPassword));
    wire->Deliver();
    EXPECT_EQ(transcript, (Transcript{"caller>ebox 18 \"2468\"", "ebox>caller 15", "caller:NeedNumber(1/1/21)",
                                      "caller:sound tip11.wav"}));
    EXPECT_EQ(FromOther(PEERMSG_FORWARD_AUTO_PASSWD, QStringLiteral("c")), 0);
    EXPECT_EQ(transcript.back(), "ebox>1/1/23 22");
}

TEST_F(ForwardingTest, SettingsHoldAtTheDialAndAStaleDialogueEnds)
{
    Configure({2, 2, 0});
    Run({"2"});
    EXPECT_EQ(transcript.back(), "caller:sound tip11.wav");
    // The owner forbids manual forwarding while the number is awaited.
    Configure({2, 0, 0});
    transcript.clear();
    callerPeer->SendForwardStep(kEboxId, PEERMSG_FORWARD_NUMBER, QStringLiteral("5551234"));
    wire->Deliver();
    EXPECT_EQ(transcript, (Transcript{"caller>ebox 19 \"5551234\"", "ebox>caller 26", "ebox>caller 12",
                                      "caller:sound tip6.wav", "caller:sound tip1.wav", "caller:Prepare(1/1/21,ebox)"}));

    // A dialogue left alone too long is over.
    clock.Advance(ForwardDialogue::kIdleTimeoutMs + 1);
    callerPeer->SendForwardStep(kEboxId, PEERMSG_FORWARD_CHOICE, QStringLiteral("1"));
    EXPECT_EQ(wire->Deliver(), std::vector<int>{-1});

    // Signing out ends every dialogue.
    Configure({2, 2, 0});
    eboxPeer->slot_OpenForwardDialogue(kCallerId);
    ebox->slot_DoLogout();
    EXPECT_FALSE(eboxPeer->Forwarding().IsOpen(kCallerId));
}

TEST_F(ForwardingTest, StoredPasswordRules)
{
    // The installation's default password, seeded into the account, still
    // opens forwarding as it always did.
    const QString defaultCipher = Pentagon::GetGlobalSettings()->GetValue(QStringLiteral("ForwardPasswd")).toString();
    ASSERT_FALSE(defaultCipher.isEmpty());
    const QString defaultPlain = EncryptionMgr().DecryptString(defaultCipher);
    SetAccountValue("ForwardPasswd", defaultCipher);
    ASSERT_FALSE(defaultPlain.isEmpty());
    Run({"1", defaultPlain.toStdString()});
    EXPECT_EQ(transcript.back(), "caller:sound tip3.wav") << defaultPlain.toStdString();

    // The comparison is exact; a right answer clears the wrong one.
    StorePassword(QStringLiteral("Ab12"));
    transcript.clear();
    Run({"2", "ab12", "Ab12"});
    EXPECT_EQ(transcript.back(), "caller:sound tip11.wav");
    EXPECT_EQ(eboxPeer->Forwarding().WrongAnswers(kCallerId), 0);

    // With no stored password nothing matches, not even an empty answer.
    ebox->slot_EndForwardDialogues();
    Pentagon::GetGlobalSettings()->Remove(QStringLiteral("12345/ForwardPasswd"));
    transcript.clear();
    Run({"1", "", kPassword});
    EXPECT_EQ(eboxPeer->Forwarding().WrongAnswers(kCallerId), 2);
    EXPECT_EQ(transcript.back(), "caller:sound tip7.wav");
}

TEST_F(ForwardingTest, PasswordsNeverReachTheLog)
{
    // The log is written only when its folder exists beside the program.
    const QString logDir = QString::fromStdString(platform::ExecutablePath()).section(QLatin1Char('/'), 0, -2)
                           + QStringLiteral("/debuginfo");
    const bool created = !QDir(logDir).exists();
    ASSERT_TRUE(QDir().mkpath(logDir));
    const QString logFile = logDir + QStringLiteral("/CommonLog.log");
    QFile::remove(logFile);
    StorePassword(QStringLiteral("73519"));
    Run({"1", "86420", "73519"});
    callerPeer->SendForwardStep(kEboxId, PEERMSG_FORWARD_MANUAL_PASSWD, QStringLiteral("97531"));
    wire->Deliver();
    QFile log(logFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    log.close();
    if (created)
        QDir(logDir).removeRecursively();
    EXPECT_TRUE(text.contains("msg type = 17"));
    EXPECT_TRUE(text.contains("Peer message 18 from (1, 1, 22) dropped"));
    for (const char* secret : {"86420", "73519", "97531"})
        EXPECT_FALSE(text.contains(secret)) << secret;
}

} // namespace
