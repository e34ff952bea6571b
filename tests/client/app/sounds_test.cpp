// The prompt sounds the shipped client plays, heard through the audio kit's
// file backend: the chat alert and the main window's error sound come out
// of the playback device, taken from the program folder's "sound" folder
// whatever the working folder holds.
#include "tests/client/app/apptestsupport.h"

#include "client/bridge/commmgr.h"
#include "client/bridge/icommnotices.h"
#include "client/chat/chatmgr.h"
#include "client/shell/soundplayer.h"
#include "outside/audiokit/wavreader.h"
#include "outside/audiokit/wavwriter.h"
#include "tests/outside/audiokit/signalanalysis.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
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
        // The kit and the prompts are the ones the build ships.
        qputenv("OXU_PROGRAM_DIR", m_shipped.toLocal8Bit());
        ASSERT_TRUE(m_work.isValid() && m_devices.isValid());
        ASSERT_TRUE(QDir(m_work.path()).mkpath(QStringLiteral("sound")));
        const auto decoy = audiotest::Tone(kDecoyHz, 0.4, 8000, 8000);
        for (const char* name : {"security.wav", "error.wav"}) {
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
        qunsetenv("OXU_AUDIO_BACKEND");
        qunsetenv("OXU_AUDIO_DEVICES");
        MainFrameTest::TearDown();
    }

    // What the playback device received while `trigger` ran, with the
    // client's own player installed as the program installs it.
    bool Hear(const QString& name, const std::function<void()>& trigger, audiokit::WavReader& heard)
    {
        const QString ini = m_devices.path() + "/" + name + ".ini";
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(QStringLiteral("[playback]\nname=Speakers\nsink=%1-voice.wav\nprompt_sink=%1.wav\n").arg(name).toUtf8());
        f.close();
        qputenv("OXU_AUDIO_DEVICES", ini.toLocal8Bit());
        const std::string sink = (m_devices.path() + "/" + name + ".wav").toStdString();
        bool done = false;
        {
            SoundPlayer player;
            frame->SetSoundPlayer(player.Player());
            trigger();
            // The prompt's device closes when the prompt has ended.
            QElapsedTimer waited;
            waited.start();
            while (!(done = heard.Load(sink) && heard.Samples().size() > 1000) && waited.elapsed() < 5000)
                QTest::qWait(50);
            frame->SetSoundPlayer([this](const QString& path) { sounds << path; });
        }
        return done;
    }

    QString m_shipped;
    QByteArray m_oldProgramDir;
    QString m_oldCwd;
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
}

} // namespace
