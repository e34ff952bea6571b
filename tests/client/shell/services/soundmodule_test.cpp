/*
 * Drives SoundModule against fake builds of the sound library, checking its answers and what the
 * library noted about the calls it got. SetUp() publishes the address of the fixture's log in the
 * environment, and UseVariant() points OXU_PROGRAM_DIR at the build to load; both have to happen
 * before Load(). Mapped() then tells from the process's memory map whether the library is really
 * loaded or gone, which the return values alone cannot show.
 */
#include "tests/client/shell/services/fakemolvane.h"
#include "client/shell/soundmodule.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Its methods do nothing; the tests need just its address, to compare with the one the library
// received at initialisation.
class RecordingCallback : public I_soundmgr_callback
{
public:
    void OnRecordedData(const void*, int) override {}
    void Reserved(int, int) override {}
};

// Is the fake library of this variant mapped into the process?
bool Mapped(const QString& variant)
{
    // Linux lists the path of each mapped file here. If the list cannot be opened the answer is
    // false, as for an unloaded library.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains((QStringLiteral(FAKE_MOLVANE_DIR "/") + variant + "/libMolvane.so").toLocal8Bit());
}

class SoundModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char address[32];
        // The library gets the address as text. 32 characters are enough for a 64-bit pointer in
        // hexadecimal with its prefix.
        std::snprintf(address, sizeof(address), "%p", static_cast<void*>(&log));
        setenv("FAKE_MOLVANE_LOG", address, 1);
        const char* old = std::getenv("OXU_PROGRAM_DIR");
        // Copied because a later setenv() may invalidate the pointer from getenv(). The flag
        // beside it keeps a variable that was unset apart from one that was set but empty, so
        // TearDown() can restore either.
        savedProgramDir = old ? QByteArray(old) : QByteArray();
        hadProgramDir = old != nullptr;
    }
    void TearDown() override
    {
        if (hadProgramDir)
            setenv("OXU_PROGRAM_DIR", savedProgramDir.constData(), 1);
        else
            unsetenv("OXU_PROGRAM_DIR");
        unsetenv("FAKE_MOLVANE_LOG");
    }
    static void UseVariant(const char* variant)
    {
        setenv("OXU_PROGRAM_DIR", (QByteArray(FAKE_MOLVANE_DIR "/") + variant).constData(), 1);
    }

    FakeMolvaneLog log;
    QByteArray savedProgramDir;
    bool hadProgramDir = false;
};

TEST_F(SoundModuleTest, AnswersWithoutASoundManager)
{
    SoundModule module;
    EXPECT_EQ(module.GetSoundMgr(), nullptr);
    EXPECT_EQ(module.GetMicCount(), 0);
    EXPECT_EQ(module.GetSpeakerCount(), 0);
    EXPECT_EQ(module.GetMicName(0), "");
    EXPECT_EQ(module.GetSpeakerName(0), "");
    EXPECT_EQ(module.GetMicVolume(), 0);
    EXPECT_EQ(module.GetSpeakerVolume(), 0);
    module.SetMicVolume(5);
    module.SetSpeakerVolume(5);
    EXPECT_EQ(module.Unload(), -1);
}

TEST_F(SoundModuleTest, LoadsResolvesAndUnloads)
{
    UseVariant("full");
    RecordingCallback callback;
    SoundModule module;
    // Has to come before Load(), which hands the callback to the sound manager when it initialises
    // it.
    module.SetCallback(&callback);
    ASSERT_EQ(module.Load(), 0);
    ASSERT_NE(module.GetSoundMgr(), nullptr);
    EXPECT_TRUE(Mapped("full"));
    EXPECT_EQ(log.creates, 1);
    EXPECT_EQ(log.inits, 1);
    EXPECT_EQ(log.initCallback, &callback);
    EXPECT_EQ(log.initArg1, 1);
    EXPECT_EQ(log.initArg2, 0);

    EXPECT_EQ(module.GetMicCount(), kFakeRecordDevices);
    EXPECT_EQ(module.GetSpeakerCount(), kFakePlaybackDevices);
    EXPECT_EQ(module.GetMicName(0), "Fake Microphone");
    EXPECT_EQ(module.GetSpeakerName(0), "Fake Speaker");
    EXPECT_EQ(module.GetSpeakerName(5), "");
    const QString longName = module.GetMicName(1);
    // The fake fills the whole buffer for this device and writes no terminator, so the name must
    // be cut at the buffer's length and not read on in search of a zero.
    EXPECT_EQ(longName.size(), SOUNDMGR_DEVICE_NAME_LEN);
    EXPECT_TRUE(longName.startsWith("ABCDEFGHIJKLMNOPQRSTUVWXYZAB"));
    module.SetMicVolume(33);
    module.SetSpeakerVolume(44);
    EXPECT_EQ(module.GetMicVolume(), 33);
    EXPECT_EQ(module.GetSpeakerVolume(), 44);

    // A second Load while loaded keeps the one sound manager.
    ISoundMgr* first = module.GetSoundMgr();
    EXPECT_EQ(module.Load(), 0);
    EXPECT_EQ(module.GetSoundMgr(), first);
    EXPECT_EQ(log.inits, 1);

    EXPECT_EQ(module.Unload(), 0);
    EXPECT_EQ(module.GetSoundMgr(), nullptr);
    EXPECT_EQ(log.uninits, 1);
    EXPECT_EQ(log.destroys, 1);
    EXPECT_TRUE(log.uninitBeforeDestroy);
    // Shows as well that the second Load() took no further hold on the library, which would have
    // kept it mapped after one Unload().
    EXPECT_FALSE(Mapped("full"));
    EXPECT_EQ(module.Unload(), -1);
    EXPECT_EQ(module.GetMicCount(), 0);

    // Loading again creates and initialises a new sound manager.
    ASSERT_EQ(module.Load(), 0);
    // The log belongs to the fixture and not to the library, so its counts run on across the
    // unload: the second manager makes 2.
    EXPECT_EQ(log.creates, 2);
    EXPECT_EQ(log.inits, 2);
    EXPECT_EQ(module.GetMicName(0), "Fake Microphone");
    EXPECT_EQ(module.Unload(), 0);
    EXPECT_FALSE(Mapped("full"));
}

TEST_F(SoundModuleTest, MissingLibraryFailsCleanly)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // An existing but empty folder, so the lookup fails for want of the library and not of the
    // folder.
    setenv("OXU_PROGRAM_DIR", empty.path().toLocal8Bit().constData(), 1);
    SoundModule module;
    EXPECT_EQ(module.Load(), -1);
    EXPECT_EQ(module.GetSoundMgr(), nullptr);
    EXPECT_EQ(module.GetMicCount(), 0);
    EXPECT_EQ(module.GetMicName(0), "");
    EXPECT_EQ(module.Unload(), -1);
    // A failed Load() can be repeated and gives the same answer.
    EXPECT_EQ(module.Load(), -1);
}

TEST_F(SoundModuleTest, LibraryWithoutCreateFailsAndIsReleased)
{
    UseVariant("nocreate");
    SoundModule module;
    EXPECT_EQ(module.Load(), -1);
    EXPECT_EQ(module.GetSoundMgr(), nullptr);
    // Having failed to find the create function, Load() must let go of the library it had already
    // opened.
    EXPECT_FALSE(Mapped("nocreate"));
    EXPECT_EQ(module.Unload(), -1);
}

TEST_F(SoundModuleTest, LibraryThatCannotDestroyStaysLoaded)
{
    UseVariant("nodestroy");
    SoundModule module;
    ASSERT_EQ(module.Load(), 0);
    ISoundMgr* mgr = module.GetSoundMgr();
    ASSERT_NE(mgr, nullptr);
    // Without a way to destroy the manager, Unload() refuses before changing anything: no uninit
    // is logged, and the same object goes on answering.
    EXPECT_EQ(module.Unload(), -1);
    // The object lives in code that must stay mapped.
    EXPECT_TRUE(Mapped("nodestroy"));
    EXPECT_EQ(module.GetSoundMgr(), mgr);
    EXPECT_EQ(module.GetMicName(0), "Fake Microphone");
    EXPECT_EQ(log.uninits, 0);
}

} // namespace
