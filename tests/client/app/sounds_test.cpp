// The prompt sounds the shipped client plays, heard through the audio kit's
// file backend: the chat alert and the main window's error sound come out
// of the playback device, taken from the program folder's "sound" folder
// whatever the working folder holds; so do the voice test's prompts and the
// ring of an incoming call. Every sound file the client plays is shipped and
// holds sound.
#include "tests/client/app/apptestsupport.h"

#include "client/bridge/commmgr.h"
#include "client/bridge/icommnotices.h"
#include "client/calls/sessionmgr.h"
#include "client/chat/chatmgr.h"
#include "client/shell/pentagon.h"
#include "client/shell/soundplayer.h"
#include "outside/audiokit/wavreader.h"
#include "outside/audiokit/wavwriter.h"
#include "tests/outside/audiokit/signalanalysis.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <iterator>
#include <functional>

namespace {

// A tone no shipped prompt holds: what a file of the working folder sounds like.
constexpr double kDecoyHz = 2000;

double Dominant(const audiokit::WavReader& wav)
{
    const int nyquist = wav.SampleRate() / 2;
    return audiotest::DominantFrequency(wav.Samples().data(), wav.Samples().size(), 100, nyquist - 100, 10,
                                        wav.SampleRate());
}

class ClientSoundsTest : public MainFrameTest
{
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        const char* shipped = std::getenv("OXU_TEST_PROGRAM_DIR");
        ASSERT_NE(shipped, nullptr);
        m_shipped = QString::fromLocal8Bit(shipped);
        m_oldProgramDir = qgetenv("OXU_PROGRAM_DIR");
        // The kit and the prompts are the ones the build ships, linked into a
        // program folder of the test's own: what the signed-in client writes
        // there (its account's files) stays out of the build.
        ASSERT_TRUE(m_program.isValid());
        for (const QFileInfo& entry : QDir(m_shipped).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (entry.isDir() && entry.fileName() != QLatin1String("sound"))
                continue;
            ASSERT_TRUE(QFile::link(entry.absoluteFilePath(), m_program.filePath(entry.fileName())))
                << entry.fileName().toStdString();
        }
        qputenv("OXU_PROGRAM_DIR", m_program.path().toLocal8Bit());
        m_shippedEntries = QDir(m_shipped).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        ASSERT_TRUE(m_work.isValid() && m_devices.isValid());
        ASSERT_TRUE(QDir(m_work.path()).mkpath(QStringLiteral("sound")));
        const auto decoy = audiotest::Tone(kDecoyHz, 0.4, 8000, 8000);
        for (const char* name : {"security.wav", "error.wav", "in.wav", "preService.wav", "sound_0.wav", "record-.wav",
                                 "sufService.wav"}) {
            ASSERT_TRUE(audiokit::WavWriter::Save((m_work.path() + "/sound/" + name).toStdString(), decoy.data(),
                                                  decoy.size(), 8000));
        }
        m_oldCwd = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_work.path()));
        qputenv("OXU_AUDIO_BACKEND", "file");
    }

    void TearDown() override
    {
        QDir::setCurrent(m_oldCwd);
        qputenv("OXU_PROGRAM_DIR", m_oldProgramDir);
        // Nothing was written into the build's program folder.
        EXPECT_EQ(QDir(m_shipped).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), m_shippedEntries);
        qunsetenv("OXU_AUDIO_BACKEND");
        qunsetenv("OXU_AUDIO_DEVICES");
        MainFrameTest::TearDown();
    }

    // What the playback device received while `trigger` ran, with the
    // client's own player installed as the program installs it.
    bool Hear(const QString& name, const std::function<void()>& trigger, audiokit::WavReader& heard)
    {
        if (!UseDevices(name))
            return false;
        bool done = false;
        {
            SoundPlayer player;
            frame->SetSoundPlayer(player.Player());
            trigger();
            done = WaitForPrompt(name, heard);
            frame->SetSoundPlayer([this](const QString& path) { sounds << path; });
        }
        return done;
    }

    // The kit's playback device for the next player that loads it: prompts
    // go to "<name>.wav" in the devices folder.
    bool UseDevices(const QString& name)
    {
        const QString ini = m_devices.path() + "/" + name + ".ini";
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(QStringLiteral("[playback]\nname=Speakers\nsink=%1-voice.wav\nprompt_sink=%1.wav\n").arg(name).toUtf8());
        f.close();
        qputenv("OXU_AUDIO_DEVICES", ini.toLocal8Bit());
        return true;
    }

    // Some of the prompt is heard; with `whole`, all of that file, and then
    // the prompt's device has had time to close.
    bool WaitForPrompt(const QString& name, audiokit::WavReader& heard, const audiokit::WavReader* whole = nullptr)
    {
        const std::string sink = (m_devices.path() + "/" + name + ".wav").toStdString();
        auto enough = [&] {
            if (!heard.Load(sink) || heard.Samples().size() <= 1000)
                return false;
            return !whole
                || heard.Samples().size() * whole->SampleRate()
                    >= whole->Samples().size() * heard.SampleRate() * 98 / 100;
        };
        QElapsedTimer waited;
        waited.start();
        bool done = false;
        while (!(done = enough()) && waited.elapsed() < 5000)
            QTest::qWait(50);
        if (done && whole)
            QTest::qWait(200);
        return done;
    }

    QString m_shipped;
    QByteArray m_oldProgramDir;
    QString m_oldCwd;
    QTemporaryDir m_program;
    QStringList m_shippedEntries;
    QTemporaryDir m_work;
    QTemporaryDir m_devices;
};

TEST_F(ClientSoundsTest, ChatAlertAndErrorSoundComeFromTheProgramFolder)
{
    const StructFriendInfo lina = Person(99, QStringLiteral("lina88"), QStringLiteral("Lina"), 3);
    int number = 0;
    auto message = [&] {
        QByteArray text = QByteArrayLiteral("Arial&9&50&0&#000000&hello");
        text.append('\0');
        CLogicGlobalIDArray ids;
        probe().chatMgr()->slot_RecvChatData(++number, reinterpret_cast<LPBYTE>(text.data()), DWORD(text.size()),
                                             lina, 4242, ids);
    };
    // The first message opens a hidden window; the next one alerts.
    message();
    const struct {
        const char* name;
        const char* file;
        std::function<void()> trigger;
    } cases[] = {
        {"chat alert", "security.wav", message},
        {"quit question", "error.wav", [&] { probe().quitAction()->trigger(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        audiokit::WavReader shipped;
        ASSERT_TRUE(shipped.Load((m_shipped + "/sound/" + c.file).toStdString())) << shipped.Error();
        audiokit::WavReader heard;
        ASSERT_TRUE(Hear(QString::fromLatin1(c.file), c.trigger, heard)) << heard.Error();
        const double heardHz = Dominant(heard);
        EXPECT_NEAR(heardHz, Dominant(shipped), 20);
        EXPECT_GT(std::abs(heardHz - kDecoyHz), 200);
        EXPECT_GT(audiotest::Rms(heard.Samples()), 500);
    }
}

// The sign-in sound and the forwarding tips go through the communication
// manager's notices: the player the program installs reaches them too.
TEST_F(ClientSoundsTest, TheCommunicationManagersSoundsUseTheInstalledPlayer)
{
    sounds.clear();
    const QString tip = m_shipped + QStringLiteral("/sound/tip1.wav");
    probe().commMgr()->GetNotices()->PlaySound(tip);
    EXPECT_EQ(sounds, QStringList{tip});

    // Each of those files is in the program folder and sounds, and no two
    // of the tips are the same sound.
    QSet<QByteArray> distinct;
    for (const char* file : {"Logined.wav", "tip1.wav", "tip2.wav", "tip3.wav", "tip4.wav", "tip6.wav", "tip7.wav",
                             "tip8.wav", "tip10.wav", "tip11.wav"}) {
        SCOPED_TRACE(file);
        audiokit::WavReader shipped;
        ASSERT_TRUE(shipped.Load((m_shipped + "/sound/" + file).toStdString())) << shipped.Error();
        EXPECT_GT(audiotest::Rms(shipped.Samples()), 500);
        const auto& samples = shipped.Samples();
        distinct.insert(QByteArray(reinterpret_cast<const char*>(samples.data()), int(samples.size() * 2)));
    }
    EXPECT_EQ(distinct.size(), 10);
}

// The voice test plays its prompts through the session manager's own
// player, each from the program folder: the steps are moved on by hand here
// and each prompt is heard whole before the next.
TEST_F(ClientSoundsTest, TheVoiceTestPlaysItsPromptsFromTheProgramFolder)
{
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    SessionMgr* mgr = probe().sessionMgr();
    mgr->setVoiceTestDelays(QList<int>(6, 600000));
    ASSERT_TRUE(UseDevices(QStringLiteral("voicetest")));
    StructFriendInfo centre = Person(-100, QStringLiteral("service"), QStringLiteral("Voice test"), 1);
    centre.globalID = {-100, -100, -100};
    const char* const steps[] = {"in.wav", "preService.wav", "sound_0.wav", "sound_0.wav", "record-.wav",
                                 "sufService.wav"};
    QList<double> tones;
    for (const char* file : steps) {
        SCOPED_TRACE(file);
        audiokit::WavReader shipped;
        ASSERT_TRUE(shipped.Load((m_shipped + "/sound/" + file).toStdString())) << shipped.Error();
        QFile::remove(m_devices.path() + QStringLiteral("/voicetest.wav"));
        if (file == steps[0])
            mgr->slot_ServiceCenterStartSession(centre);
        else
            mgr->slot_recording();
        audiokit::WavReader heard;
        ASSERT_TRUE(WaitForPrompt(QStringLiteral("voicetest"), heard, &shipped)) << heard.Error();
        const double heardHz = Dominant(heard);
        EXPECT_NEAR(heardHz, Dominant(shipped), 20);
        EXPECT_GT(std::abs(heardHz - kDecoyHz), 200);
        EXPECT_GT(audiotest::Rms(heard.Samples()), 500);
        tones << heardHz;
    }
    // The four prompts of their own sound different from each other.
    for (int i : {0, 1, 4, 5}) {
        for (int j : {0, 1, 4, 5}) {
            if (i < j) {
                EXPECT_GT(std::abs(tones.value(i) - tones.value(j)), 60)
                    << tones.value(i) << " Hz, " << tones.value(j) << " Hz";
            }
        }
    }
    // The last step ends the test.
    mgr->slot_recording();
    EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageIdle);
}

// An incoming call rings with the program folder's ring, over and over
// until the call is taken or declined.
TEST_F(ClientSoundsTest, AnIncomingCallRingsFromTheProgramFolder)
{
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    SessionMgr* mgr = probe().sessionMgr();
    ASSERT_TRUE(UseDevices(QStringLiteral("ringin")));
    audiokit::WavReader shipped;
    ASSERT_TRUE(shipped.Load((m_shipped + "/sound/ringin.wav").toStdString())) << shipped.Error();
    CParticipantsArray members;
    for (const StructFriendInfo& person : {Person(99, QStringLiteral("lina88"), QStringLiteral("Lina"), 3),
                                           Person(7, QStringLiteral("alice"), QStringLiteral("Alice"), 1)}) {
        CONCISEINFO member;
        platform::WideCopy(member.szLoginID, LOGIN_ID_LEN, person.szLoginID);
        platform::WideCopy(member.szNickName, NICKNAME_LEN, person.szNickName);
        member.globalID = person.globalID;
        member.nInitiator = person.globalID.nUnitID == 99 ? 1 : 0;
        members.Add(member);
    }
    Pentagon::GetSharedState()->SetValue(3);
    WCHAR address[] = u"127.0.0.1";
    mgr->slot_OnGetIncomingCall(address, 19990, LOGICSESSIONID(), members);
    audiokit::WavReader heard;
    ASSERT_TRUE(WaitForPrompt(QStringLiteral("ringin"), heard, &shipped)) << heard.Error();
    const double heardHz = Dominant(heard);
    EXPECT_NEAR(heardHz, Dominant(shipped), 20);
    EXPECT_GT(audiotest::Rms(heard.Samples()), 500);
    mgr->CloseSession(ISessionMgr::CloseSilently);
}

// Every sound file that the client and its libraries play, by the name they
// play it under: each is in the built program folder's "sound" folder,
// holds sound, and no two are the same sound. The two rings differ from each
// other in pitch as well.
TEST(ShippedSounds, EverySoundPlayedIsInTheProgramFolderAndSounds)
{
    const char* shipped = std::getenv("OXU_TEST_PROGRAM_DIR");
    ASSERT_NE(shipped, nullptr);
    const char* const played[] = {
        // dial page, session window and in-call keypads
        "sound_0.wav", "sound_1.wav", "sound_2.wav", "sound_3.wav", "sound_4.wav", "sound_5.wav", "sound_6.wav",
        "sound_7.wav", "sound_8.wav", "sound_9.wav", "sound_star.wav", "sound_pound.wav",
        // refusals, the chat and contact alerts, the sign-in chime
        "error.wav", "security.wav", "Logined.wav",
        // the session manager's rings and the voice test's prompts
        "ringin.wav", "ringout.wav", "in.wav", "preService.wav", "record-.wav", "sufService.wav",
        // the forwarding dialogue's tips
        "tip1.wav", "tip2.wav", "tip3.wav", "tip4.wav", "tip6.wav", "tip7.wav", "tip8.wav", "tip10.wav", "tip11.wav",
    };
    QSet<QByteArray> distinct;
    QHash<QString, double> pitch;
    for (const char* file : played) {
        SCOPED_TRACE(file);
        const QString path = QString::fromLocal8Bit(shipped) + QStringLiteral("/sound/") + QLatin1String(file);
        audiokit::WavReader wav;
        ASSERT_TRUE(wav.Load(path.toStdString())) << wav.Error();
        const auto& samples = wav.Samples();
        ASSERT_GT(samples.size(), size_t(wav.SampleRate() / 10));
        EXPECT_GT(audiotest::Rms(samples), 500);
        distinct.insert(QByteArray(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * 2)));
        pitch.insert(QLatin1String(file), Dominant(wav));
    }
    EXPECT_EQ(distinct.size(), qsizetype(std::size(played)));
    EXPECT_GT(std::abs(pitch.value(QStringLiteral("ringin.wav")) - pitch.value(QStringLiteral("ringout.wav"))), 200);
}

} // namespace
