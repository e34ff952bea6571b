// The IP-call module as the client uses it (loaded by name, Start and Stop,
// a recording sink and owner window, a Qt event loop) against the gateway
// stand-in over loopback: the echo call with its voice both ways and DTMF,
// the scenarios that end a call, the one-call slot across processes, and
// the node the probes choose.
#include "outside/audiokit/wavreader.h"
#include "outside/audiokit/wavwriter.h"
#include "tests/darvic/childprocess.h"
#include "tests/darvic/darvictestsupport.h"
#include "tests/outside/audiokit/signalanalysis.h"
#include "tests/simplecall/simplecalltestsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace darvictest;

namespace {

const QString ACCOUNT = QStringLiteral("430043");
const QString PASSWORD = QStringLiteral("card-pw");
const QString SERVER = QStringLiteral("127.0.43.20");
constexpr double TONE_HZ = 700;
constexpr uint32_t WM_CALL_END = platform::WM_USER_MSG + 1;

QString Bin(const char* program)
{
    return QString::fromStdString(TestProgramDir()) + QLatin1Char('/') + QLatin1String(program);
}

std::u16string CallCommand(const QString& server, const QString& number, const QString& password = PASSWORD)
{
    // The password has a '-' of its own, escaped as the client does.
    return u"-" + server.toStdU16String() + u"-" + DarvicEscapeField(ACCOUNT.toStdU16String()) + u"-"
        + DarvicEscapeField(password.toStdU16String()) + u"-999-" + number.toStdU16String();
}

// One gateway stand-in process with its event log.
class Gateway
{
public:
    bool Start(const QString& dir, const QString& address, const QStringList& nodes, const QString& db)
    {
        m_log = dir + QStringLiteral("/gateway-") + address + QStringLiteral(".jsonl");
        // The answer comes well after the voice session is ready ("calling
        // out"), also on a loaded machine and under ThreadSanitizer.
        QStringList args { QStringLiteral("--listen"), address, QStringLiteral("--db"), db, QStringLiteral("--log"), m_log,
            QStringLiteral("--record-dir"), dir + QStringLiteral("/rec-") + address, QStringLiteral("--answer-ms"),
            QStringLiteral("1500"), QStringLiteral("--no-answer-ms"), QStringLiteral("300"), QStringLiteral("--hang-up-ms"),
            QStringLiteral("600"), QStringLiteral("--max-seconds"), QStringLiteral("280") };
        for (const QString& n : nodes)
            args << QStringLiteral("--node") << n;
        if (!m_process.Start(Bin("oxu-gateway"), args))
            return false;
        return m_process.ReadLine(20000).startsWith("oxu-gateway listening");
    }
    QList<QJsonObject> Log(int from = 0) const
    {
        QFile f(m_log);
        QList<QJsonObject> out;
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (int n = 0; !f.atEnd(); ++n) {
            const QByteArray line = f.readLine();
            if (n >= from)
                out.append(QJsonDocument::fromJson(line).object());
        }
        return out;
    }
    int Lines() const { return int(Log().size()); }
    // The first line from `from` on with this event (and message type).
    QJsonObject Find(int from, const QString& event, int type = -1) const
    {
        for (const QJsonObject& o : Log(from))
            if (o.value(QStringLiteral("event")).toString() == event
                && (type < 0 || o.value(QStringLiteral("type")).toInt() == type))
                return o;
        return {};
    }
    bool WaitFor(int from, const QString& event, int type = -1, int ms = 10000) const
    {
        return WaitUntil([&] { return !Find(from, event, type).isEmpty(); }, ms);
    }

private:
    ChildProcess m_process;
    QString m_log;
};

class DarvicModuleTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestApp();
        s_dir = new QTemporaryDir();
        ASSERT_TRUE(s_dir->isValid());
        s_db = s_dir->filePath(QStringLiteral("service.db"));
        // The one-call slot is named in the runtime folder: this run's own,
        // shared with the slot holders it starts, so that no other test run
        // on the machine holds or frees it meanwhile.
        ::setenv("OXU_RUNTIME_DIR", s_dir->filePath(QStringLiteral("run")).toUtf8().constData(), 1);
        ASSERT_EQ(ChildProcess::Execute(Bin("oxu-service"),
                      { QStringLiteral("--db"), s_db, QStringLiteral("--add-account"), ACCOUNT, PASSWORD,
                          QStringLiteral("Card") }),
            0);
        s_gateway = new Gateway();
        ASSERT_TRUE(s_gateway->Start(s_dir->path(), SERVER, { QStringLiteral("127.0.43.20:24350:1") }, s_db));
        // The caller's microphone speaks a tone; its speaker is a file.
        const auto tone = audiotest::Tone(TONE_HZ, 2.0, 8000);
        ASSERT_TRUE(audiokit::WavWriter::Save(Path("tone.wav"), tone.data(), tone.size(), 16000));
        ::setenv("OXU_AUDIO_BACKEND", "file", 1);
        ::setenv("OXU_AUDIO_DENOISE", "0", 1);
    }
    static void TearDownTestSuite()
    {
        delete s_gateway;
        s_gateway = nullptr;
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string Path(const char* name) { return s_dir->filePath(QLatin1String(name)).toStdString(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_module.Load(TestProgramDir())) << m_module.lib.ErrorString();
        Speaker("out.wav");
    }
    void TearDown() override
    {
        m_module.stop();
        Settle(50);
        m_module.lib.Unload();
    }
    // Where the caller's speaker writes.
    static void Speaker(const char* file)
    {
        const std::string ini = Path("devices.ini");
        std::ofstream(ini) << "[capture]\nsource=tone.wav\nloop=1\n[playback]\nsink=" << file << "\n";
        ::setenv("OXU_AUDIO_DEVICES", ini.c_str(), 1);
    }
    int Start(const std::u16string& command, IDarvicSink* sink, DarvicOwnerWindow owner = nullptr)
    {
        return m_module.start(owner, command.c_str(), sink);
    }
    // A child process running the slot holder.
    static bool StartHolder(ChildProcess& p, const char* mode, const std::u16string& command)
    {
        return p.Start(QCoreApplication::applicationDirPath() + QStringLiteral("/darvicslotholder"),
            { QLatin1String(mode), QString::fromStdU16String(command) });
    }
    static QByteArray HolderLine(ChildProcess& p) { return p.ReadLine(20000).trimmed(); }

    DarvicModule m_module;
    // Alive until after TearDown's Stop, as a client's sink outlives its call.
    RecordingSink m_sinks[2];
    RecordingOwner m_owners[2];
    static QTemporaryDir* s_dir;
    static QString s_db;
    static Gateway* s_gateway;
};

QTemporaryDir* DarvicModuleTest::s_dir = nullptr;
QString DarvicModuleTest::s_db;
Gateway* DarvicModuleTest::s_gateway = nullptr;

// The voice of the echo call, as the caller's speaker file holds it: the
// caller's own tone.
void ExpectTheToneIn(const std::string& path)
{
    audiokit::WavReader out;
    ASSERT_TRUE(out.Load(path)) << out.Error();
    const std::vector<int16_t> played = out.Samples();
    size_t first = 0;
    while (first < played.size() && std::abs(played[first]) < 500)
        ++first;
    ASSERT_LT(first + 16000, played.size()) << "the speaker stayed silent";
    const int16_t* heard = played.data() + first + 1600;
    const size_t n = std::min<size_t>(played.size() - first - 1600, 16000);
    EXPECT_NEAR(audiotest::DominantFrequency(heard, n), TONE_HZ, 30);
    EXPECT_GT(audiotest::Rms(heard, n), 1000.0);
}

TEST_F(DarvicModuleTest, EchoCallCarriesVoiceBothWaysAndDtmf)
{
    Speaker("echo-out.wav");
    const int from = s_gateway->Lines();
    RecordingSink& sink = m_sinks[0];
    ASSERT_EQ(Start(CallCommand(SERVER, QStringLiteral("100")), &sink), 0);
    ASSERT_TRUE(WaitUntil([&] { return sink.Has(110) && sink.Has(109); })) << testing::PrintToString(sink.Codes());
    // DTMF only while connected, one digit and several in one message.
    EXPECT_EQ(Start(u"-property-dtmf-5-", nullptr), 0);
    EXPECT_EQ(Start(u"-property-dtmf-123-", nullptr), 0);
    EXPECT_EQ(Start(u"-property-tone-5-", nullptr), -1);
    EXPECT_EQ(Start(u"-property-dtmf", nullptr), -1);
    Settle(2500);
    EXPECT_EQ(m_module.stop(), 1);
    EXPECT_EQ(m_module.stop(), 0);
    EXPECT_EQ(sink.Codes(), (std::vector<int> { 107, 116, 109, 110, 113 }));
    EXPECT_EQ(sink.TextOf(107), QStringLiteral("开始到中心验证付费卡信息"));
    EXPECT_EQ(sink.TextOf(113), QString());
    EXPECT_EQ(sink.NullTexts(), 0);
    EXPECT_TRUE(sink.OnOwnThread());
    EXPECT_EQ(Start(u"-property-dtmf-5-", nullptr), -1);

    ASSERT_TRUE(s_gateway->WaitFor(from, QStringLiteral("call_end")));
    std::vector<QString> digits;
    for (const QJsonObject& o : s_gateway->Log(from)) {
        const int type = o.value(QStringLiteral("type")).toInt();
        if (o.value(QStringLiteral("event")).toString() != QLatin1String("message") || (type != 11 && type != 13))
            continue;
        EXPECT_TRUE(o.value(QStringLiteral("known_session")).toBool());
        if (type == 11)
            digits.push_back(o.value(QStringLiteral("digits")).toString());
    }
    EXPECT_EQ(digits, (std::vector<QString> { QStringLiteral("5"), QStringLiteral("123") }));
    EXPECT_FALSE(s_gateway->Find(from, QStringLiteral("message"), 13).isEmpty());
    // The node heard the caller's voice...
    const QJsonObject end = s_gateway->Find(from, QStringLiteral("call_end"));
    EXPECT_EQ(end.value(QStringLiteral("why")).toString(), QStringLiteral("hang-up"));
    EXPECT_GE(end.value(QStringLiteral("voice_packets_in")).toInt(), 25);
    EXPECT_EQ(end.value(QStringLiteral("voice_bad_packets_in")).toInt(), 0);
    EXPECT_GT(end.value(QStringLiteral("voice_rms")).toDouble(), 1000.0);
    // ...and the caller's speaker played it back.
    ExpectTheToneIn(Path("echo-out.wav"));
}

TEST_F(DarvicModuleTest, LentSoundManagerCarriesTheVoiceAndStaysTheLenders)
{
    platform::Library molvane;
    ASSERT_TRUE(molvane.Load("Molvane", TestProgramDir())) << molvane.ErrorString();
    auto create = reinterpret_cast<PFN_create_sound>(molvane.Symbol("create_sound"));
    auto destroy = reinterpret_cast<PFN_destroy_sound>(molvane.Symbol("destroy_sound"));
    ASSERT_TRUE(create && destroy);
    Speaker("lent-out.wav");
    ISoundMgr* lent = create();
    ASSERT_NE(lent, nullptr);
    ASSERT_EQ(lent->Init(nullptr, 1, 0), 0);
    RecordingSink& sink = m_sinks[0];
    sink.m_lent = lent;
    ASSERT_EQ(Start(CallCommand(SERVER, QStringLiteral("100")), &sink), 0);
    ASSERT_TRUE(WaitUntil([&] { return sink.Has(110) && sink.Has(109); })) << testing::PrintToString(sink.Codes());
    Settle(2000);
    EXPECT_EQ(m_module.stop(), 1);
    ExpectTheToneIn(Path("lent-out.wav"));
    // The module left the lender's object alive (stopped, uninitialised).
    EXPECT_EQ(create(), lent);
    EXPECT_EQ(destroy(), 0);
}

struct Scenario {
    const char* name;
    const char* number;
    const char* password;
    std::vector<int> codes; // before Stop; -1 is the call's end
};

class DarvicScenarioTest : public DarvicModuleTest, public testing::WithParamInterface<Scenario> {
};

TEST_P(DarvicScenarioTest, ReportsItsEvents)
{
    const Scenario& s = GetParam();
    RecordingSink& sink = m_sinks[0];
    RecordingOwner& owner = m_owners[0];
    ASSERT_EQ(Start(CallCommand(SERVER, QLatin1String(s.number), QLatin1String(s.password)), &sink, owner.Window()), 0);
    ASSERT_TRUE(WaitUntil([&] { return sink.Codes().size() >= s.codes.size(); }))
        << s.name << ": " << testing::PrintToString(sink.Codes());
    Settle(300);
    EXPECT_EQ(sink.Codes(), s.codes) << s.name;
    const bool ends = std::find(s.codes.begin(), s.codes.end(), -1) != s.codes.end();
    EXPECT_EQ(owner.Has(WM_CALL_END, 0), ends) << s.name;
    // Every event reached the owner window too, with its text.
    for (int code : s.codes)
        if (code >= 0) {
            EXPECT_TRUE(owner.Has(platform::WM_USER_MSG, code)) << s.name << " " << code;
        }
    EXPECT_EQ(m_module.stop(), 1);
    EXPECT_EQ(sink.Codes().back(), 113);
    EXPECT_TRUE(sink.OnOwnThread());
    // A node that closed listens again shortly.
    Settle(800);
}

INSTANTIATE_TEST_SUITE_P(Cases, DarvicScenarioTest,
    testing::Values(Scenario { "busy", "200", "card-pw", { 107, 116, 10, -1 } },
        Scenario { "blocked", "400", "card-pw", { 107, 116, 18, -1 } },
        Scenario { "wrong password", "100", "wrong", { 107, 116, 7, -1 } },
        Scenario { "no answer", "300", "card-pw", { 107, 116, 109, 111, -1 } },
        Scenario { "far-end hang-up", "500", "card-pw", { 107, 116, 109, 110, 112 } },
        Scenario { "lost connection", "600", "card-pw", { 107, 116, 109, 110, 115 } }),
    [](const testing::TestParamInfo<Scenario>& info) {
        std::string name = info.param.name;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST_F(DarvicModuleTest, BlockedCallTextIsTheTables)
{
    RecordingSink& sink = m_sinks[0];
    ASSERT_EQ(Start(CallCommand(SERVER, QStringLiteral("400")), &sink), 0);
    ASSERT_TRUE(WaitUntil([&] { return sink.CallEnds() == 1; }));
    EXPECT_EQ(sink.TextOf(18), QStringLiteral("该电话号码已经被屏蔽了！"));
}

// A sink that stops the call from inside the module's own report.
class StoppingSink : public RecordingSink
{
public:
    explicit StoppingSink(PFN_DarvicStop stop)
        : m_stop(stop)
    {
    }
    void OnCallEnd() override
    {
        RecordingSink::OnCallEnd();
        m_stopResult = m_stop();
    }
    PFN_DarvicStop m_stop;
    int m_stopResult = -99;
};

TEST_F(DarvicModuleTest, StopInsideTheModulesOwnCallbackIsSafe)
{
    StoppingSink sink(m_module.stop);
    ASSERT_EQ(Start(CallCommand(SERVER, QStringLiteral("200")), &sink), 0);
    ASSERT_TRUE(WaitUntil([&] { return sink.CallEnds() == 1; }));
    EXPECT_EQ(sink.m_stopResult, 1);
    // The deferred deletions run; the module takes the next call.
    Settle(300);
    EXPECT_EQ(sink.Codes(), (std::vector<int> { 107, 116, 10, -1, 113 }));
    RecordingSink& next = m_sinks[0];
    ASSERT_EQ(Start(CallCommand(SERVER, QStringLiteral("400")), &next), 0);
    ASSERT_TRUE(WaitUntil([&] { return next.CallEnds() == 1; }));
    EXPECT_EQ(m_module.stop(), 1);
}

TEST_F(DarvicModuleTest, BadCommandsAreRefused)
{
    RecordingSink& sink = m_sinks[0];
    EXPECT_EQ(Start(u"", &sink), -1);
    EXPECT_EQ(Start(u"nothing", &sink), -1);
    EXPECT_TRUE(sink.Codes().empty());
    // DTMF before any call.
    EXPECT_EQ(Start(u"-property-dtmf-5-", &sink), -1);
    // Too few fields: a parse error, and the slot stays held until Stop.
    EXPECT_EQ(Start(u"-127.0.43.20-acct-pw", &sink), -1);
    EXPECT_EQ(sink.Codes(), (std::vector<int> { 104 }));
    EXPECT_EQ(sink.TextOf(104), QStringLiteral("参数解析错误"));
    EXPECT_EQ(m_module.stop(), 1);
    // A number too long for the card-check message is refused, not cut.
    RecordingSink& sink2 = m_sinks[1];
    EXPECT_EQ(Start(CallCommand(SERVER, QString(60, QLatin1Char('1'))), &sink2), -1);
    EXPECT_EQ(sink2.Codes(), (std::vector<int> { 104 }));
    EXPECT_EQ(m_module.stop(), 1);
}

TEST_F(DarvicModuleTest, UnreachableGatewayFailsAtOnce)
{
    RecordingSink& sink = m_sinks[0];
    EXPECT_EQ(Start(CallCommand(QStringLiteral("127.0.43.99"), QStringLiteral("100")), &sink), -1);
    EXPECT_EQ(sink.Codes(), (std::vector<int> { 106 }));
    EXPECT_EQ(sink.TextOf(106), QStringLiteral("电话会议节点连接失败"));
    EXPECT_EQ(m_module.stop(), 1);
}

TEST_F(DarvicModuleTest, OneCallAtATimeAlsoAcrossProcesses)
{
    RecordingSink& first = m_sinks[0];
    ASSERT_EQ(Start(CallCommand(SERVER, QStringLiteral("200")), &first), 0);
    ASSERT_TRUE(WaitUntil([&] { return first.CallEnds() == 1; }));
    // The slot stays held after the gateway ended the call: a second call
    // is refused with the busy code to the owner window only.
    RecordingSink& second = m_sinks[1];
    RecordingOwner& owner = m_owners[0];
    EXPECT_EQ(Start(CallCommand(SERVER, QStringLiteral("100")), &second, owner.Window()), -1);
    ASSERT_EQ(owner.Messages().size(), 1u);
    EXPECT_EQ(owner.Messages()[0].msg, platform::WM_USER_MSG);
    EXPECT_EQ(owner.Messages()[0].code, 114);
    EXPECT_FALSE(owner.Messages()[0].hasText);
    EXPECT_TRUE(second.Codes().empty());
    {
        ChildProcess other;
        ASSERT_TRUE(StartHolder(other, "try", CallCommand(SERVER, QStringLiteral("100"))));
        EXPECT_EQ(HolderLine(other), QByteArray("busy"));
        other.WaitForFinished(10000);
    }
    EXPECT_EQ(m_module.stop(), 1);
    {
        ChildProcess other;
        ASSERT_TRUE(StartHolder(other, "try", CallCommand(QStringLiteral("127.0.43.99"), QStringLiteral("100"))));
        EXPECT_EQ(HolderLine(other), QByteArray("free"));
        other.WaitForFinished(10000);
    }
}

TEST_F(DarvicModuleTest, AKilledHolderFreesTheSlot)
{
    ChildProcess holder;
    ASSERT_TRUE(StartHolder(holder, "hold", CallCommand(QStringLiteral("127.0.43.99"), QStringLiteral("100"))));
    ASSERT_EQ(HolderLine(holder), QByteArray("held -1"));
    RecordingSink& sink = m_sinks[0];
    RecordingOwner& owner = m_owners[0];
    EXPECT_EQ(Start(CallCommand(SERVER, QStringLiteral("200")), &sink, owner.Window()), -1);
    EXPECT_TRUE(owner.Has(platform::WM_USER_MSG, 114));
    EXPECT_EQ(m_module.stop(), 0);
    holder.Kill();
    ASSERT_TRUE(holder.WaitForFinished(10000));
    RecordingOwner& owner2 = m_owners[1];
    EXPECT_EQ(Start(CallCommand(SERVER, QStringLiteral("200")), &sink, owner2.Window()), 0);
    EXPECT_FALSE(owner2.Has(platform::WM_USER_MSG, 114));
    EXPECT_EQ(m_module.stop(), 1);
}

struct ProbeCase {
    const char* name;
    int host; // the gateway's address is 127.0.43.<host>
    QStringList nodes; // PORT:WEIGHT[:VALUE[:DROP%[:DELAYMS]]] at the case's address
    int chosen;
};

class DarvicProbeTest : public DarvicModuleTest, public testing::WithParamInterface<ProbeCase> {
};

// A gateway of its own with the case's nodes; the call goes to the node the
// probes choose, as the gateway's log shows.
TEST_P(DarvicProbeTest, CallGoesToTheChosenNode)
{
    const ProbeCase& c = GetParam();
    const QString address = QStringLiteral("127.0.43.%1").arg(c.host);
    QStringList nodes;
    for (const QString& n : c.nodes)
        nodes << address + QLatin1Char(':') + n;
    Gateway gateway;
    ASSERT_TRUE(gateway.Start(s_dir->path(), address, nodes, s_db));
    RecordingSink& sink = m_sinks[0];
    ASSERT_EQ(Start(CallCommand(address, QStringLiteral("200")), &sink), 0);
    ASSERT_TRUE(WaitUntil([&] { return sink.CallEnds() == 1; }, 15000)) << testing::PrintToString(sink.Codes());
    EXPECT_EQ(sink.Codes(), (std::vector<int> { 107, 116, 10, -1 }));
    const QJsonObject call = gateway.Find(0, QStringLiteral("call"));
    const QString expected = address + QLatin1Char(':') + c.nodes[c.chosen].section(QLatin1Char(':'), 0, 0);
    EXPECT_EQ(call.value(QStringLiteral("node")).toString(), expected) << c.name;
    EXPECT_EQ(m_module.stop(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DarvicProbeTest,
    testing::Values(ProbeCase { "silent", 41, { QStringLiteral("24410:1:50:100"), QStringLiteral("24420:5:50") }, 1 },
        ProbeCase { "sparse answers", 42, { QStringLiteral("24410:1:50:90"), QStringLiteral("24420:5:50") }, 1 },
        ProbeCase { "late answers", 43, { QStringLiteral("24410:1:50:0:750"), QStringLiteral("24420:5:50") }, 1 },
        ProbeCase { "smaller weight among good ones", 44, { QStringLiteral("24410:5:50"), QStringLiteral("24420:2:50") }, 1 },
        ProbeCase { "a good value over many answers", 45, { QStringLiteral("24410:1:5"), QStringLiteral("24420:9:50:90"), QStringLiteral("24430:1:5") }, 1 },
        ProbeCase { "no good value: the first", 46, { QStringLiteral("24410:5:5"), QStringLiteral("24420:1:5") }, 0 }),
    [](const testing::TestParamInfo<ProbeCase>& info) {
        std::string name = info.param.name;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

} // namespace
