// The gateway stand-in as a program, driven by a scripted caller on the
// simple-call library: card check, node list, probes, call, DTMF "5" and
// hang-up in the order the IP-call module uses them, as the event log shows;
// and the codes of the scenarios and card checks that end a call.
#include "darvic/gatewayprotocol.h"
#include "service/gateway/wavwriter.h"
#include "tests/gateway/scriptedcallclient.h"
#include "tests/service/rawconferencepeer.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

using namespace darvic::gateway;

namespace {

// Every address under 127 is loopback on Linux, so the tests can give the gateway and each caller
// an address of its own without setting up an interface.
const std::u16string SERVER = u"127.0.42.20";
constexpr int SERVER_PORT = GATEWAY_SERVER_PORT;
const std::u16string ACCOUNT = u"420042";
const std::u16string PASSWORD = u"card-pass";
// Cards of their own for the lockout and the per-card cap.
const std::u16string LOCK_ACCOUNT = u"420044";
// The cap test counts the open calls of its card, so it uses one that no other test here calls
// with.
const std::u16string CAP_ACCOUNT = u"420045";

QString Bin(const char* program)
{
    return QString::fromStdString(TestProgramDir()) + QLatin1Char('/') + QLatin1String(program);
}

// One gateway process, one database and one log serve a whole suite, so tests see what earlier
// ones left: log lines, recordings, locks and open calls. That is why tests note the log position
// first and hang up before they end. GatewayEndingTest inherits the suite functions but is a suite
// of its own, so it gets a fresh directory and a fresh gateway.
class GatewayTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestApp();
        s_dir = new QTemporaryDir();
        ASSERT_TRUE(s_dir->isValid());
        const QString db = s_dir->filePath(QStringLiteral("service.db"));
        // execute waits for the program to end, so each card is in the database before the gateway
        // is started on it.
        for (const std::u16string& card : { ACCOUNT, LOCK_ACCOUNT, CAP_ACCOUNT })
            ASSERT_EQ(QProcess::execute(Bin("oxu-service"),
                          { QStringLiteral("--db"), db, QStringLiteral("--add-account"), QString::fromStdU16String(card),
                              QString::fromStdU16String(PASSWORD), QStringLiteral("Card") }),
                0);
        s_gateway = new QProcess();
        // Error output goes straight to the test's own, while standard output stays readable here
        // for the line that says the gateway is ready.
        s_gateway->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The second node has the better weight but answers no probe; the
        // first answers every one and must be chosen.
        s_gateway->start(Bin("oxu-gateway"),
            { QStringLiteral("--listen"), QString::fromStdU16String(SERVER), QStringLiteral("--port"),
                QString::number(SERVER_PORT), QStringLiteral("--node"), QStringLiteral("127.0.42.20:24250:5:50"),
                QStringLiteral("--node"), QStringLiteral("127.0.42.21:24260:1:50:100"), QStringLiteral("--db"), db,
                QStringLiteral("--log"), LogPath(), QStringLiteral("--record-dir"), s_dir->filePath(QStringLiteral("rec")),
                QStringLiteral("--answer-ms"), QStringLiteral("200"), QStringLiteral("--no-answer-ms"),
                QStringLiteral("300"), QStringLiteral("--hang-up-ms"), QStringLiteral("600"),
                QStringLiteral("--max-seconds"), QStringLiteral("240") });
        ASSERT_TRUE(s_gateway->waitForStarted(10000));
        // Also ends when the process has died, so a gateway that fails to start is reported at
        // once by the next check and not after 20 seconds.
        ASSERT_TRUE(WaitUntil([] { return s_gateway->state() != QProcess::Running || s_gateway->canReadLine(); }, 20000));
        ASSERT_TRUE(s_gateway->readLine().startsWith("oxu-gateway listening"));
        ASSERT_TRUE(s_library.Load(TestProgramDir())) << s_library.lib.ErrorString();
    }
    static void TearDownTestSuite()
    {
        // Setup may have stopped at a failed assertion before the process was made, so the pointer
        // can still be null.
        if (s_gateway) {
            s_gateway->terminate();
            // A gateway that ignores the polite request for 10 seconds is killed, so that it
            // cannot keep its address and port from the next suite.
            if (!s_gateway->waitForFinished(10000))
                s_gateway->kill();
            s_gateway->waitForFinished(5000);
        }
        delete s_gateway;
        // The statics are used again by the next suite's setup, and a stale pointer would be
        // deleted twice if that setup failed early.
        s_gateway = nullptr;
        // Deleting the QTemporaryDir removes the database, log and recordings, so it waits until
        // the gateway has ended.
        delete s_dir;
        s_dir = nullptr;
    }
    static QString LogPath() { return s_dir->filePath(QStringLiteral("events.jsonl")); }

    // The log's lines from `from` on.
    static QList<QJsonObject> LogFrom(int from)
    {
        QFile f(LogPath());
        QList<QJsonObject> out;
        // A log that cannot be opened reads as empty, so a caller that polls simply tries again.
        if (!f.open(QIODevice::ReadOnly))
            return out;
        int n = 0;
        while (!f.atEnd()) {
            const QByteArray line = f.readLine();
            // Earlier lines are read and counted but not parsed. A line caught half written does
            // not parse and becomes an empty object, which matches no event name; the next poll
            // reads the file afresh.
            if (n++ >= from)
                out.append(QJsonDocument::fromJson(line).object());
        }
        return out;
    }
    // Taken before a test acts, this number is the position from which LogFrom later returns just
    // that test's lines.
    static int LogLines() { return int(LogFrom(0).size()); }

    // A call to the first node without probing, from `local` when given;
    // the call's result, INT_MIN when none came.
    static int CallResult(ScriptedCallClient& client, const std::u16string& account, const std::u16string& password,
        const std::u16string& local = {})
    {
        // Has to be set before CheckCard, which makes the first connection.
        client.localAddress = local;
        // Each step runs only if the one before it succeeded. Index 0 is the first configured
        // node, the one that answers, so leaving out the probes keeps the timed tests short.
        // INT_MIN stands for a failed step or no result in time, which no test expects as a code.
        if (!client.CheckCard(SERVER, SERVER_PORT, u"100-555 1")
            || !client.RequestCall(0, account, password, u"100-555 1", u"999")
            || !WaitUntil([&] { return client.Has(MSG_CALL_RESULT); }))
            return INT_MIN;
        return client.LastResult().result;
    }

    // A call's caller up to the call request.
    bool Dial(ScriptedCallClient& client, const std::u16string& number, const std::u16string& password = PASSWORD,
        const std::u16string& account = ACCOUNT)
    {
        if (!client.CheckCard(SERVER, SERVER_PORT, number))
            return false;
        // The choice is negative when there is no node, and that has to be caught before the cast
        // to size_t would turn it into a huge index.
        const int node = client.ProbeAndChoose();
        return node >= 0 && client.RequestCall(size_t(node), account, password, number, u"999");
    }

    static QTemporaryDir* s_dir;
    static QProcess* s_gateway;
    static SimpleCallLibrary s_library;
};

QTemporaryDir* GatewayTest::s_dir = nullptr;
QProcess* GatewayTest::s_gateway = nullptr;
SimpleCallLibrary GatewayTest::s_library;

// "in 7", "out 8", ...: the direction and type of each message line; a run
// of probes and their answers is one "probes".
std::string MessageOrder(const QList<QJsonObject>& lines)
{
    QStringList out;
    for (const QJsonObject& o : lines) {
        if (o.value(QStringLiteral("event")).toString() != QLatin1String("message"))
            continue;
        const int type = o.value(QStringLiteral("type")).toInt();
        const QString entry = type == MSG_PROBE || type == MSG_PROBE_ANSWER
            ? QStringLiteral("probes")
            : o.value(QStringLiteral("dir")).toString() + QLatin1Char(' ') + QString::number(type);
        // Drops any entry equal to the one before it, not just probes: types 7, 8, 47, 47, 48, 10
        // come out as "in 7, out 8, probes, in 10". Two equal messages in a row would therefore
        // show as one.
        if (out.isEmpty() || out.last() != entry)
            out.append(entry);
    }
    return out.join(QStringLiteral(", ")).toStdString();
}

// The one recording expected further down is counted in the suite's shared directory, so this test
// relies on no earlier one having recorded a call.
TEST_F(GatewayTest, ACallRunsCardCheckNodeListProbesCallDtmfAndHangUpInOrder)
{
    const int start = LogLines();
    ScriptedCallClient client(s_library);
    ASSERT_TRUE(client.CheckCard(SERVER, SERVER_PORT, u"100"));
    ASSERT_EQ(client.Nodes().items.size(), 1u);
    ASSERT_EQ(client.Nodes().items[0].nodes.size(), 2u);
    // The node that answers wins over the one with the better weight that
    // drops every probe (by either rule; a loaded machine sends fewer).
    const int node = client.ProbeAndChoose();
    EXPECT_EQ(node, 0);
    EXPECT_GT(client.ProbeAnswers(0), 0);
    EXPECT_EQ(client.ProbeAnswers(1), 0);
    ASSERT_TRUE(client.RequestCall(size_t(node), ACCOUNT, PASSWORD, u"100", u"999"));
    // Voice can be opened only once the channel message is there; the log shows it going out
    // before the result, but the test waits for both and relies on neither coming first.
    ASSERT_TRUE(WaitUntil([&] { return client.Has(MSG_CALL_RESULT) && client.Has(MSG_VOICE_CHANNEL); }));
    EXPECT_EQ(client.LastResult().result, RESULT_CONNECTED);
    ASSERT_TRUE(client.OpenVoice());
    ASSERT_TRUE(WaitUntil([&] { return client.Has(MSG_ANSWER); }));
    EXPECT_EQ(client.LastAnswer().answered, 1);
    client.SendVoice(25);
    // The node sends the voice back. Asking for 20 of the 25 packets leaves room for a few lost or
    // late ones.
    EXPECT_TRUE(WaitUntil([&] { return client.VoicePacketsBack() >= 20; }, 5000)) << client.VoicePacketsBack();
    EXPECT_EQ(client.VoiceBadPacketsBack(), 0);
    ASSERT_TRUE(client.SendDtmf(u"5"));
    ASSERT_TRUE(client.HangUp());

    // The log is written by another process, so the hang-up may not be in it yet; the call_end
    // line marks the point from which the whole call can be read.
    ASSERT_TRUE(WaitUntil([&] {
        const auto lines = LogFrom(start);
        return std::any_of(lines.begin(), lines.end(),
            [](const QJsonObject& o) { return o.value(QStringLiteral("event")).toString() == QLatin1String("call_end"); });
    }));
    const QList<QJsonObject> lines = LogFrom(start);
    // The voice channel, 46, goes out before the result, 12. The answer, 15, follows after the
    // configured 200 ms, and the caller's digits and hang-up come last.
    EXPECT_EQ(MessageOrder(lines), "in 7, out 8, probes, in 10, out 46, out 12, out 15, in 11, in 13");
    for (const QJsonObject& o : lines) {
        const int type = o.value(QStringLiteral("type")).toInt();
        EXPECT_FALSE(o.contains(QStringLiteral("password"))) << "a password reached the log";
        if (type == MSG_DTMF) {
            EXPECT_EQ(o.value(QStringLiteral("digits")).toString(), QStringLiteral("5"));
        }
        // Both messages carry a session number, and the gateway has to have matched it to the
        // running call.
        if (type == MSG_HANG_UP || type == MSG_DTMF) {
            EXPECT_TRUE(o.value(QStringLiteral("known_session")).toBool());
        }
        if (o.value(QStringLiteral("event")).toString() == QLatin1String("call_end")) {
            // The same margin as above: 20 of 25 packets. At 640 samples a packet that is at least
            // 12800 recorded samples, or 0.8 seconds at 16000 Hz.
            EXPECT_GE(o.value(QStringLiteral("voice_packets_in")).toInt(), 20);
            EXPECT_EQ(o.value(QStringLiteral("voice_bad_packets_in")).toInt(), 0);
            EXPECT_GT(o.value(QStringLiteral("voice_rms")).toDouble(), 1000.0);
            EXPECT_GE(o.value(QStringLiteral("recorded_samples")).toInt(), 20 * 640);
        }
    }
    // The recording holds the caller's 400 Hz tone, decoded.
    const QDir rec(s_dir->filePath(QStringLiteral("rec")));
    const QStringList wavs = rec.entryList({ QStringLiteral("*.wav") });
    ASSERT_EQ(wavs.size(), 1);
    std::vector<int16_t> samples;
    int rate = 0;
    ASSERT_TRUE(WavWriter::Read(rec.filePath(wavs[0]), &samples, &rate));
    EXPECT_EQ(rate, 16000);
    // Also keeps the subtraction of skip below from going under zero, since sizes are unsigned.
    ASSERT_GT(samples.size(), 8000u);
    int crossings = 0;
    const size_t skip = 1600; // the decoder's first frames settle
    for (size_t i = skip + 1; i < samples.size(); ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0) ? 1 : 0;
    // A tone crosses zero twice in each cycle. For a recording of 16000 samples, 14400 remain
    // after the skip, which is 0.9 seconds; 720 crossings then give 720 / 2 / 0.9 = 400 Hz.
    const double hz = crossings / 2.0 / (double(samples.size() - skip) / rate);
    EXPECT_NEAR(hz, 400.0, 40.0);
}

// The caller opens its voice but sends no packet, so whatever comes back is the node's own sound
// and not an echo.
TEST_F(GatewayTest, PromptScenarioSpeaksWithoutBeingSpokenTo)
{
    ScriptedCallClient client(s_library);
    ASSERT_TRUE(Dial(client, u"101"));
    ASSERT_TRUE(WaitUntil([&] { return client.Has(MSG_VOICE_CHANNEL); }));
    ASSERT_TRUE(client.OpenVoice());
    ASSERT_TRUE(WaitUntil([&] { return client.Has(MSG_ANSWER); }));
    // 25 packets a second once answered.
    EXPECT_TRUE(WaitUntil([&] { return client.VoicePacketsBack() >= 10; }, 5000)) << client.VoicePacketsBack();
    EXPECT_EQ(client.VoiceBadPacketsBack(), 0);
    // Hanging up and pausing lets the node end the call before the next test, because a card holds
    // two calls at most and the account is shared.
    client.HangUp();
    Settle(100);
}

// A refused call has -1 for answered, as no message 15 follows its result. An unanswered call is
// different: it connects first and then gets message 15 with 0.
struct EndingCase {
    const char* name;
    std::u16string number;
    std::u16string account;
    std::u16string password;
    int result;       // of message 12
    int answered;     // of message 15, -1 when none comes
    bool farHangUp;   // message 16 follows
};

class GatewayEndingTest : public GatewayTest, public testing::WithParamInterface<EndingCase> {
};

TEST_P(GatewayEndingTest, TheNodeSendsTheScenariosCodes)
{
    const EndingCase c = GetParam();
    ScriptedCallClient client(s_library);
    ASSERT_TRUE(Dial(client, c.number, c.password, c.account));
    ASSERT_TRUE(WaitUntil([&] { return client.Has(MSG_CALL_RESULT); }));
    EXPECT_EQ(client.LastResult().result, c.result);
    if (c.answered >= 0) {
        ASSERT_TRUE(WaitUntil([&] { return client.Has(MSG_ANSWER); }));
        EXPECT_EQ(client.LastAnswer().answered, c.answered);
    }
    if (c.farHangUp) {
        EXPECT_TRUE(WaitUntil([&] { return client.Has(MSG_FAR_HANG_UP); }));
    }
    // The gateway is started with delays of 200, 300 and 600 ms for its later messages. Waiting
    // 800 ms after a refusal is longer than each of them, so a message sent by mistake would have
    // come by the time the list is compared.
    Settle(c.result == RESULT_CONNECTED ? 100 : 800);
    if (c.result != RESULT_CONNECTED) {
        // A refused call gets its result alone.
        EXPECT_EQ(client.ReceivedTypes(), std::vector<int32_t> { MSG_CALL_RESULT });
    } else {
        EXPECT_TRUE(client.Has(MSG_VOICE_CHANNEL));
    }
    client.HangUp();
    Settle(100);
}

// The dialled number selects the scenario, and each row names the codes it must give. The last two
// rows dial 100, which connects with a valid card, so their refusal comes from the card check
// alone.
INSTANTIATE_TEST_SUITE_P(Scenarios, GatewayEndingTest,
    testing::Values(EndingCase { "Busy", u"200", ACCOUNT, PASSWORD, RESULT_PORT_BUSY, -1, false },
        EndingCase { "Blocked", u"400", ACCOUNT, PASSWORD, RESULT_NUMBER_BLOCKED, -1, false },
        EndingCase { "FarEndHangUp", u"500", ACCOUNT, PASSWORD, RESULT_CONNECTED, 1, true },
        EndingCase { "NoAnswer", u"300", ACCOUNT, PASSWORD, RESULT_CONNECTED, 0, false },
        // An unknown card is told as a wrong password is: cards cannot be
        // told from numbers that are none.
        EndingCase { "UnknownCard", u"100", u"420043", PASSWORD, RESULT_WRONG_PASSWORD, -1, false },
        EndingCase { "WrongPassword", u"100", ACCOUNT, u"not-it", RESULT_WRONG_PASSWORD, -1, false }),
    [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

// The first caller never hangs up: the node has to drop the connection by itself after the answer.
// The inner block destroys that caller before the second call, which then shows that the node has
// not been left unusable.
TEST_F(GatewayTest, NodeCloseScenarioClosesTheConnectionAndTheNodeTakesCallsAgain)
{
    {
        ScriptedCallClient client(s_library);
        ASSERT_TRUE(Dial(client, u"600"));
        ASSERT_TRUE(WaitUntil([&] { return client.Has(MSG_ANSWER); }));
        EXPECT_TRUE(WaitUntil([&] { return client.NodeConnectionClosed(); }, 15000));
    }
    Settle(800);
    ScriptedCallClient again(s_library);
    ASSERT_TRUE(Dial(again, u"100-555 1"));
    ASSERT_TRUE(WaitUntil([&] { return again.Has(MSG_CALL_RESULT); }));
    EXPECT_EQ(again.LastResult().result, RESULT_CONNECTED);
    again.HangUp();
    Settle(100);
}

TEST_F(GatewayTest, AGatewayBoundToOneCallEndsByItselfAfterIt)
{
    const QString log = s_dir->filePath(QStringLiteral("bounded.jsonl"));
    QProcess bounded;
    bounded.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs beside the suite's gateway on an address of its own and shares just the card database.
    // No port is given, and the client finds it on SERVER_PORT, so that is the default.
    bounded.start(Bin("oxu-gateway"),
        { QStringLiteral("--listen"), QStringLiteral("127.0.42.22"), QStringLiteral("--node"),
            QStringLiteral("127.0.42.22:24270"), QStringLiteral("--db"), s_dir->filePath(QStringLiteral("service.db")),
            QStringLiteral("--log"), log, QStringLiteral("--max-calls"), QStringLiteral("1"),
            QStringLiteral("--max-seconds"), QStringLiteral("60") });
    ASSERT_TRUE(bounded.waitForStarted(10000));
    ASSERT_TRUE(WaitUntil([&] { return bounded.canReadLine(); }, 20000));
    {
        ScriptedCallClient client(s_library);
        ASSERT_TRUE(client.CheckCard(u"127.0.42.22", SERVER_PORT, u"200"));
        ASSERT_TRUE(client.RequestCall(0, ACCOUNT, PASSWORD, u"200", u"999"));
        ASSERT_TRUE(WaitUntil([&] { return client.Has(MSG_CALL_RESULT); }));
        // The call is refused as busy, yet it counts towards --max-calls: the process is expected
        // to end after it.
        EXPECT_EQ(client.LastResult().result, RESULT_PORT_BUSY);
    }
    EXPECT_TRUE(WaitUntil([&] { return bounded.state() == QProcess::NotRunning; }, 15000));
    // Reached with a running process only when the wait above failed; it is killed so that the
    // checks below have an exit code and a complete log to look at.
    if (bounded.state() != QProcess::NotRunning) {
        bounded.kill();
        bounded.waitForFinished(5000);
    }
    EXPECT_EQ(bounded.exitCode(), 0);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // trimmed removes the final line break, without which the last element of the split would be
    // empty instead of the stop event.
    const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    const QJsonObject last = QJsonDocument::fromJson(lines.last()).object();
    EXPECT_EQ(last.value(QStringLiteral("event")).toString(), QStringLiteral("stop"));
    EXPECT_EQ(last.value(QStringLiteral("why")).toString(), QStringLiteral("max-calls"));
}

TEST_F(GatewayTest, MalformedMessagesAreLoggedAndTheGatewayGoesOn)
{
    const int start = LogLines();
    ScriptedCallClient client(s_library);
    // A valid check first opens the server connection that the raw messages below are sent on.
    ASSERT_TRUE(client.CheckCard(SERVER, SERVER_PORT, u"100"));
    // A card check cut short, one claiming a huge text, and another type.
    const Bytes check = Encode(CardCheck { u"100" });
    // Ten bytes end in the middle of the third word.
    ASSERT_TRUE(client.SendRawToServer(Bytes(check.begin(), check.begin() + 10)));
    // Just the closing NUL is cut off, so the number has no end.
    ASSERT_TRUE(client.SendRawToServer(Bytes(check.begin(), check.end() - 1)));
    // Complete and well formed, but a hang-up belongs on a node's connection and not on the
    // server's.
    ASSERT_TRUE(client.SendRawToServer(Encode(HangUp { 1 })));
    ASSERT_TRUE(WaitUntil([&] {
        const auto lines = LogFrom(start);
        // Exactly three: the valid check is not logged as unexpected, and none of the bad messages
        // is passed over or logged twice.
        return std::count_if(lines.begin(), lines.end(),
                   [](const QJsonObject& o) { return o.value(QStringLiteral("event")).toString() == QLatin1String("unexpected"); })
            == 3;
    }));
    ASSERT_TRUE(client.RequestCall(0, ACCOUNT, PASSWORD, u"100", u"999"));
    ASSERT_TRUE(WaitUntil([&] { return client.Has(MSG_CALL_RESULT); }));
    client.HangUp();
    ASSERT_TRUE(WaitUntil([&] {
        const auto lines = LogFrom(start);
        return std::any_of(lines.begin(), lines.end(),
            [](const QJsonObject& o) { return o.value(QStringLiteral("event")).toString() == QLatin1String("call_end"); });
    }));
    EXPECT_EQ(s_gateway->state(), QProcess::Running);
}

TEST_F(GatewayTest, CardPasswordsLockPerCardAndAddress)
{
    // A card that exists and a number that is none are told alike.
    for (const std::u16string& card : { LOCK_ACCOUNT, std::u16string(u"420098") }) {
        SCOPED_TRACE(QString::fromStdU16String(card).toStdString());
        // Six different wrong passwords, guess-a to guess-f, each on a new client, so the count of
        // failures must outlive the connection. For the second card the first try is again told as
        // a wrong password, although its address has just locked the first card: the lock belongs
        // to card and address together.
        for (int i = 0; i < 6; ++i) {
            ScriptedCallClient client(s_library);
            ASSERT_EQ(CallResult(client, card, u"guess-" + std::u16string(1, char16_t(u'a' + i)), u"127.0.42.31"),
                RESULT_WRONG_PASSWORD);
        }
        {
            ScriptedCallClient client(s_library);
            // The seventh try has the right password and is still refused, and a number that is no
            // card gets the same answer.
            EXPECT_EQ(CallResult(client, card, PASSWORD, u"127.0.42.31"), RESULT_CARD_LOCKED);
        }
        // From another address the card still works.
        ScriptedCallClient other(s_library);
        // The lock does not reach this address, so the real card connects. The made-up number is
        // still no card and stays a wrong password.
        EXPECT_EQ(CallResult(other, card, PASSWORD, u"127.0.42.32"),
            card == LOCK_ACCOUNT ? RESULT_CONNECTED : RESULT_WRONG_PASSWORD);
        other.HangUp();
        Settle(100);
    }
}

TEST_F(GatewayTest, OneCardHoldsAtMostTwoCalls)
{
    // The clients are separate variables because each must stay alive to hold its call while the
    // next one is tried.
    ScriptedCallClient first(s_library), second(s_library), third(s_library);
    ASSERT_EQ(CallResult(first, CAP_ACCOUNT, PASSWORD), RESULT_CONNECTED);
    ASSERT_EQ(CallResult(second, CAP_ACCOUNT, PASSWORD), RESULT_CONNECTED);
    // The password is right; what refuses the third call is the number of calls already open on
    // the card.
    EXPECT_EQ(CallResult(third, CAP_ACCOUNT, PASSWORD), RESULT_NO_FREE_PORT);
    // Another card still calls; and a call that ends gives its place back.
    ScriptedCallClient otherCard(s_library);
    EXPECT_EQ(CallResult(otherCard, ACCOUNT, PASSWORD), RESULT_CONNECTED);
    ASSERT_TRUE(first.HangUp());
    // Gives the node time to end the first call, as the fourth would otherwise still find two
    // open.
    Settle(300);
    ScriptedCallClient fourth(s_library);
    EXPECT_EQ(CallResult(fourth, CAP_ACCOUNT, PASSWORD), RESULT_CONNECTED);
    // The third client is left out, since it never got a call.
    for (ScriptedCallClient* c : { &second, &otherCard, &fourth })
        c->HangUp();
    Settle(300);
}

TEST_F(GatewayTest, IdleFloodsOnANodeLeaveRoomForCallers)
{
    // Each connection of the flood is an open file in this process: 2048 for the flood and 512 to
    // spare for everything else.
    ASSERT_TRUE(servicetest::RaiseOpenFiles(2048 + 512)) << "the test needs 2560 open files";
    struct Case {
        const char* name;
        int addresses;
        int each;
    };
    // Both cases open 2048 connections, once 1 x 2048 and once 32 x 64, so a limit per address
    // alone would not pass the second.
    const Case cases[] = { { "one address", 1, 2048 }, { "many addresses", 32, 64 } };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<servicetest::RawPeer>> flood;
        for (int n = 0; n < c.addresses; ++n) {
            // Each round uses its own network, 127.0.43 and then 127.0.44, so connections left
            // from the first do not count against the second.
            const QString local = QStringLiteral("127.0.%1.%2").arg(43 + round).arg(n + 1);
            for (int i = 0; i < c.each; ++i)
                flood.push_back(std::make_unique<servicetest::RawPeer>(local, QStringLiteral("127.0.42.20"), 24250));
        }
        ScriptedCallClient caller(s_library);
        EXPECT_EQ(CallResult(caller, ACCOUNT, PASSWORD), RESULT_CONNECTED);
        caller.HangUp();
        // Destroying the peers closes their connections; the pause after it lets the gateway
        // notice before the next round.
        flood.clear();
        Settle(500);
        ++round;
    }
}

// A caller's connection is spared for its call only: while the call goes
// on, idle connections of its own address beyond their share give way
// around it; once it hung up, its connection counts with the others and,
// the idlest of them, gives way to the next newcomer.
TEST_F(GatewayTest, ACallersConnectionIsTrustedOnlyForItsCall)
{
    struct Case {
        const char* name;
        bool hangUp;
    };
    const Case cases[] = { { "the call goes on", false }, { "the call ended", true } };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString local = QStringLiteral("127.0.48.%1").arg(++round);
        ScriptedCallClient caller(s_library);
        ASSERT_EQ(CallResult(caller, ACCOUNT, PASSWORD, local.toStdU16String()), RESULT_CONNECTED);
        // Hanging up ends the call but leaves the connection open, so a close seen later comes
        // from the gateway.
        if (c.hangUp) {
            ASSERT_TRUE(caller.HangUp());
        }
        Settle(300);
        std::vector<std::unique_ptr<servicetest::RawPeer>> flood;
        // 72 newcomers from the caller's own address, enough to go over its share. They send
        // nothing and stay open until the flood is cleared.
        for (int i = 0; i < 64 + 8; ++i)
            flood.push_back(std::make_unique<servicetest::RawPeer>(local, QStringLiteral("127.0.42.20"), 24250));
        if (c.hangUp) {
            EXPECT_TRUE(WaitUntil([&] { return caller.NodeConnectionClosed(); }, 5000));
        } else {
            // Nothing can be awaited when the point is that no close happens, so this waits a
            // fixed second before looking.
            Settle(1000);
            EXPECT_FALSE(caller.NodeConnectionClosed());
            caller.HangUp();
        }
        flood.clear();
        Settle(300);
    }
}

// A flood of made-up cards (a new one each time, so no lock trips) from
// one address, on many connections each with a pipeline of call requests:
// a connection has one card check at a time, the hashing runs off the
// gateway's thread and the addresses take turns, so a valid call from
// another address is answered at once while the flood runs.
TEST_F(GatewayTest, AFloodOfMadeUpCardsLeavesOthersCalling)
{
    constexpr int CONNECTIONS = 50, EACH = 20;
    std::vector<std::unique_ptr<servicetest::RawPeer>> flood;
    int card = 0;
    for (int c = 0; c < CONNECTIONS; ++c) {
        flood.push_back(
            std::make_unique<servicetest::RawPeer>(QStringLiteral("127.0.48.1"), QStringLiteral("127.0.42.20"), 24250));
        ASSERT_TRUE(flood.back()->Connected()) << c;
        for (int i = 0; i < EACH; ++i) {
            // Counts on across all connections, 700000000 to 700000999, so no card comes twice and
            // the lock for repeated failures is never reached.
            const std::u16string number = QString::number(700000000 + card++).toStdU16String();
            const Bytes m = Encode(darvic::gateway::CallRequest { number, u"guess", u"100-555 1", u"999" });
            ASSERT_TRUE(flood.back()->SendApplication(SIMPLECALL_APPLICATION_TYPE,
                QByteArray(reinterpret_cast<const char*>(m.data()), qsizetype(m.size()))));
        }
    }
    // The flood reads its answers on a thread of its own.
    std::vector<QList<QPair<uint32_t, QByteArray>>> got(flood.size());
    // Decodes everything received so far on every call. Frames of another application type, or
    // that are no call result, are passed over and not counted.
    const auto results = [&] {
        QList<int> out;
        for (const auto& frames : got)
            for (const auto& f : frames) {
                darvic::gateway::CallResult r;
                const auto* data = reinterpret_cast<const uint8_t*>(f.second.constData());
                if (f.first == SIMPLECALL_APPLICATION_TYPE && Decode(data, int32_t(f.second.size()), &r))
                    out << r.result;
            }
        return out;
    };
    // While it runs, this thread alone touches got and the flood's peers, so they need no lock;
    // the main thread calls results again only after the join. The 60-second deadline lets it end
    // even if answers stay away.
    std::thread reader([&] {
        QDeadlineTimer deadline(60000);
        while (results().size() < CONNECTIONS * EACH && !deadline.hasExpired()) {
            for (size_t i = 0; i < flood.size(); ++i)
                flood[i]->Receive(&got[i]);
            ::usleep(2000);
        }
    });

    QElapsedTimer took;
    took.start();
    ScriptedCallClient caller(s_library);
    // EXPECT and not ASSERT while the reader runs: a fatal failure would return from the test with
    // a thread not joined, and destroying such a thread ends the program.
    EXPECT_EQ(CallResult(caller, ACCOUNT, PASSWORD, u"127.0.42.34"), RESULT_CONNECTED);
    std::printf("a valid call was answered during the flood in %lld ms\n", static_cast<long long>(took.elapsed()));
    EXPECT_LT(took.elapsed(), 5000);
    caller.HangUp();

    // Every request is answered: a wrong card, or busy while its
    // connection's check runs.
    reader.join();
    const QList<int> all = results();
    EXPECT_EQ(all.size(), CONNECTIONS * EACH);
    // The counts of the two permitted codes have to add up to the total, so any other result fails
    // the test.
    EXPECT_EQ(all.count(RESULT_WRONG_PASSWORD) + all.count(RESULT_PORT_BUSY), all.size());
    Settle(300);
}

// Made-up cards from eight threads as fast as they can, each request on a
// connection of its own that closes at once, beside a failure table a long
// flood has filled: a try costs the gateway's thread an indexed look-up,
// and a check nobody waits for any more does not run. A valid call from
// another address is answered at once meanwhile.
TEST_F(GatewayTest, MadeUpCardsFromManyThreadsLeaveAValidCallAnswered)
{
    {
        // The block ends the life of db and the query before removeDatabase, which requires that
        // nothing uses the connection any more.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("failures"));
        db.setDatabaseName(s_dir->filePath(QStringLiteral("service.db")));
        ASSERT_TRUE(db.open());
        // A single transaction for the 150000 rows; committing each row by itself would take far
        // too long.
        db.transaction();
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO login_failures (login, at, address) VALUES (?, ?, ?)")));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (int i = 0; i < 150000; ++i) {
            q.addBindValue(QString::number(800000000 + i));
            // Spread over the last second, so that the rows count as fresh failures.
            q.addBindValue(now - i % 1000);
            // Row 1234 gets 10.2.4.234. There are 62500 different addresses, so they repeat, while
            // the logins do not.
            q.addBindValue(QStringLiteral("10.2.%1.%2").arg(i / 250 % 250).arg(i % 250));
            ASSERT_TRUE(q.exec()) << i;
        }
        ASSERT_TRUE(db.commit());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("failures"));

    constexpr int THREADS = 8;
    std::atomic<bool> stop { false };
    std::atomic<int> sent { 0 };
    std::vector<std::thread> flood;
    for (int t = 0; t < THREADS; ++t) {
        // t is captured by value because the loop goes on changing it. The rest is shared by
        // reference, which holds because the threads are joined before those variables go out of
        // scope.
        flood.emplace_back([&, t] {
            QDeadlineTimer deadline(60000);
            for (int n = 0; !stop && !deadline.hasExpired(); ++n) {
                // Lives for one pass of the loop, so the connection closes right after its request
                // without waiting for an answer.
                servicetest::RawPeer peer(
                    QStringLiteral("127.0.49.%1").arg(t + 1), QStringLiteral("127.0.42.20"), 24250);
                // Each thread has ten million numbers to itself: thread 2 starts at 620000000. No
                // card is used by two threads.
                const std::u16string card = QString::number(600000000 + t * 10000000 + n).toStdU16String();
                const Bytes m = Encode(darvic::gateway::CallRequest { card, u"guess", u"100-555 1", u"999" });
                if (peer.SendApplication(SIMPLECALL_APPLICATION_TYPE,
                        QByteArray(reinterpret_cast<const char*>(m.data()), qsizetype(m.size()))))
                    ++sent;
            }
        });
    }
    // Lets the flood build up before the valid call is timed. The result is not checked: on a slow
    // machine the timing simply starts after 20 seconds.
    WaitUntil([&] { return sent >= 2000; }, 20000);
    QElapsedTimer took;
    took.start();
    ScriptedCallClient caller(s_library);
    EXPECT_EQ(CallResult(caller, ACCOUNT, PASSWORD, u"127.0.42.36"), RESULT_CONNECTED);
    // Time and count are read before the threads are stopped, so the joins do not add to them.
    const qint64 ms = took.elapsed();
    const int during = sent;
    stop = true;
    for (std::thread& t : flood)
        t.join();
    std::printf("a valid call was answered in %lld ms while %d made-up cards came\n", static_cast<long long>(ms), during);
    EXPECT_LT(ms, 5000);
    caller.HangUp();
    Settle(300);
}

// Made-up cards from eight threads, each request on a connection of its
// own that closes at once, from a thousand addresses, for twenty seconds:
// valid calls made one after another meanwhile are each answered within
// three seconds, every time.
TEST_F(GatewayTest, ValidCallsAreAnsweredThroughoutAMadeUpCardChurn)
{
    ASSERT_TRUE(servicetest::RaiseOpenFiles(2048 + 512)) << "the test needs 2560 open files";
    constexpr int THREADS = 8, ADDRESSES = 125, FLOOD_MS = 20000;
    std::atomic<bool> stop { false };
    std::atomic<int> sent { 0 };
    std::vector<std::thread> flood;
    for (int t = 0; t < THREADS; ++t) {
        flood.emplace_back([&, t] {
            // 50 seconds, more than the 20 of the build-up and the 20 of the timed calls together,
            // so the flood lasts through both and still ends if stop is never set.
            QDeadlineTimer deadline(FLOOD_MS + 30000);
            for (int n = 0; !stop && !deadline.hasExpired(); ++n) {
                // Eight networks of 125 addresses make the thousand. Thread 3 at n = 130 calls
                // from 127.0.63.6.
                servicetest::RawPeer peer(QStringLiteral("127.0.%1.%2").arg(60 + t).arg(n % ADDRESSES + 1),
                    QStringLiteral("127.0.42.20"), 24250);
                const std::u16string card = QString::number(500000000 + t * 10000000 + n).toStdU16String();
                const Bytes m = Encode(darvic::gateway::CallRequest { card, u"guess", u"100-555 1", u"999" });
                if (peer.SendApplication(SIMPLECALL_APPLICATION_TYPE,
                        QByteArray(reinterpret_cast<const char*>(m.data()), qsizetype(m.size()))))
                    ++sent;
            }
        });
    }
    WaitUntil([&] { return sent >= 2000; }, 20000);
    QElapsedTimer flooding;
    flooding.start();
    std::vector<qint64> waits;
    std::vector<int> results;
    while (flooding.elapsed() < FLOOD_MS && waits.size() < 200) {
        QElapsedTimer took;
        took.start();
        {
            // The block destroys each caller before the pause. Its time is taken before the
            // hang-up, so it covers the card check, the connection and the call's result.
            ScriptedCallClient caller(s_library);
            results.push_back(CallResult(caller, ACCOUNT, PASSWORD, u"127.0.42.37"));
            waits.push_back(took.elapsed());
            caller.HangUp();
        }
        // The calls all use one card, which may hold two at once, so each needs time to end or a
        // later one would be refused for that reason.
        Settle(200);
    }
    const int during = sent;
    stop = true;
    for (std::thread& t : flood)
        t.join();
    QStringList shown;
    for (qint64 w : waits)
        shown << QString::number(w);
    std::printf("%zu valid calls waited (ms): %s, while %d made-up cards came\n", waits.size(),
        qPrintable(shown.join(QLatin1Char(' '))), during);
    // Without a minimum, a loop that made no call would pass. Calls that took almost 3 seconds
    // each would still fit six times into the 20 seconds.
    ASSERT_GE(waits.size(), 5u);
    for (size_t i = 0; i < waits.size(); ++i) {
        EXPECT_EQ(results[i], RESULT_CONNECTED) << i;
        EXPECT_LT(waits[i], 3000) << i;
    }
    Settle(300);
}

// Made-up cards from eight threads, each request on a connection of its
// own from an address of its own (250 addresses in each of eight
// networks), each connection kept open three seconds while its card waits
// to be checked, faster than cards are checked: valid calls from addresses
// that never called before, of another network, are each answered within
// two seconds meanwhile.
TEST_F(GatewayTest, ValidCallsFromNewAddressesAreAnsweredWhileMadeUpCardsAreHeld)
{
    ASSERT_TRUE(servicetest::RaiseOpenFiles(4096)) << "the test needs 4096 open files";
    constexpr int THREADS = 8, ADDRESSES = 250, HOLD_MS = 3000, FLOOD_MS = 12000, HELD_EACH = 180, CALLS = 12;
    std::atomic<bool> stop { false };
    std::atomic<int> sent { 0 };
    std::vector<std::thread> flood;
    for (int t = 0; t < THREADS; ++t) {
        flood.emplace_back([&, t] {
            QDeadlineTimer deadline(FLOOD_MS + 30000);
            // Oldest first. Every entry gets the same holding time, so only the front has to be
            // looked at to find the expired ones.
            std::deque<std::pair<QDeadlineTimer, std::unique_ptr<servicetest::RawPeer>>> held;
            for (int n = 0; !stop && !deadline.hasExpired(); ++n) {
                // Makes room before a new connection is added, so a thread holds at most 180 and
                // the eight together 1440, well within the 4096 open files.
                while (!held.empty() && (held.front().first.hasExpired() || int(held.size()) >= HELD_EACH))
                    held.pop_front();
                auto peer = std::make_unique<servicetest::RawPeer>(
                    QStringLiteral("127.0.%1.%2").arg(70 + t).arg(n % ADDRESSES + 1), QStringLiteral("127.0.42.20"), 24250);
                const std::u16string card = QString::number(300000000 + t * 10000000 + n).toStdU16String();
                const Bytes m = Encode(darvic::gateway::CallRequest { card, u"guess", u"100-555 1", u"999" });
                if (peer->SendApplication(SIMPLECALL_APPLICATION_TYPE,
                        QByteArray(reinterpret_cast<const char*>(m.data()), qsizetype(m.size()))))
                    ++sent;
                // Takes over the connection after sending, which keeps it open past this pass of
                // the loop.
                held.emplace_back(QDeadlineTimer(HOLD_MS), std::move(peer));
                // About 500 cards a second in all.
                ::usleep(15000);
            }
        });
    }
    // The held cards fill the check queue first.
    WaitUntil([&] { return sent >= 2000; }, 20000);
    QElapsedTimer flooding;
    flooding.start();
    std::vector<qint64> waits;
    std::vector<int> results;
    for (int n = 0; n < CALLS && flooding.elapsed() < FLOOD_MS; ++n) {
        QElapsedTimer took;
        took.start();
        {
            ScriptedCallClient caller(s_library);
            results.push_back(CallResult(caller, ACCOUNT, PASSWORD, QStringLiteral("127.0.43.%1").arg(n + 1).toStdU16String()));
            waits.push_back(took.elapsed());
            caller.HangUp();
        }
        Settle(300);
    }
    const int during = sent;
    stop = true;
    for (std::thread& t : flood)
        t.join();
    QStringList shown;
    for (qint64 w : waits)
        shown << QString::number(w);
    std::printf("%zu valid calls from new addresses waited (ms): %s, while %d made-up cards came\n", waits.size(),
        qPrintable(shown.join(QLatin1Char(' '))), during);
    for (size_t i = 0; i < waits.size(); ++i) {
        EXPECT_EQ(results[i], RESULT_CONNECTED) << i;
        EXPECT_LT(waits[i], 2000) << i;
    }
    // The loop may stop on time before its 12 calls; with fewer than five the checks above would
    // prove little.
    EXPECT_GE(waits.size(), 5u);
    Settle(300);
}

TEST_F(GatewayTest, TheEventLogAndRecordingsAreTheOwnersAlone)
{
    ScriptedCallClient client(s_library);
    ASSERT_EQ(CallResult(client, ACCOUNT, PASSWORD), RESULT_CONNECTED);
    // Opening the voice and sending a few packets gives the call something to record, so that
    // there is a file to check.
    ASSERT_TRUE(client.OpenVoice());
    client.SendVoice(5);
    Settle(400);
    client.HangUp();
    Settle(300);
    // The mask keeps the permission bits and drops the file type. A path that cannot be read gives
    // -1, which equals no mode, so a file that is not there fails the check.
    const auto mode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    EXPECT_EQ(mode(LogPath()), 0600);
    const QDir rec(s_dir->filePath(QStringLiteral("rec")));
    // The directory needs the execute bit for its owner to reach the files in it, hence 0700 and
    // not 0600.
    EXPECT_EQ(mode(rec.path()), 0700);
    const QStringList wavs = rec.entryList({ QStringLiteral("*.wav") });
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(wavs.isEmpty());
    for (const QString& wav : wavs)
        EXPECT_EQ(mode(rec.filePath(wav)), 0600) << wav.toStdString();
}

} // namespace
