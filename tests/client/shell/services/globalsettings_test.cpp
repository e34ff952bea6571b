/*
 * Checks the settings store from two sides: what GlobalSettings objects answer, and which bytes
 * reach OXU/GlobalSettings.conf under XDG_CONFIG_HOME. The fixture empties the store around each
 * test and seeds nothing, so a test that relies on defaults calls InitGlobalSettingsDefaults()
 * itself. Account values share the file with the global ones, under keys such as "alice/Language",
 * and are copied from the globals by SeedAccountSettings(). The later tests put the file itself in
 * trouble, with a full disk, a fifo in its place or broken lines, and expect the values in use to
 * survive.
 */
#include "client/shell/globalsettings.h"
#include "tests/client/chat/smalldisk.h"
#include "tests/noskip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Gives each test an empty store and an object of its own. The write observer is set for the class
// and not for one object, so ClearStore() does not undo it; a test that installs one has to take
// it away again.
class GlobalSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearStore(); }
    void TearDown() override { ClearStore(); }

    static void ClearStore()
    {
        // A plain QSettings with the same organisation and application name reaches the same file
        // without going through the class under test. sync() writes the clearing out at once, so a
        // later look at the raw file does not find old keys.
        QSettings store(QStringLiteral("OXU"), QStringLiteral("GlobalSettings"));
        store.clear();
        store.sync();
    }

    // Returns the raw bytes of the file, or an empty array if it cannot be opened. A missing file
    // and an empty one therefore look alike, and an EXPECT_FALSE on contains() also passes when
    // there is no file.
    static QByteArray FileContents()
    {
        // The path is put together by hand from the folder that main() exports before the run, so
        // the check does not depend on FilePath().
        QFile file(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/OXU/GlobalSettings.conf");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    GlobalSettings settings;
};

TEST_F(GlobalSettingsTest, SeedingAnEmptyStoreWritesEveryDefault)
{
    InitGlobalSettingsDefaults();
    const auto defaults = GlobalSettingsDefaults();
    ASSERT_EQ(defaults.size(), 39); // the client's 38 keys and the cipher key
    for (const auto& entry : defaults) {
        const QString key = QString::fromLatin1(entry.key);
        ASSERT_TRUE(settings.Contains(key)) << entry.key;
        // Compared by content, because the ini format stores text: a number written as 60 may be
        // read back as the string "60", which a strict comparison of types would reject.
        EXPECT_TRUE(GlobalSettings::SameValue(settings.GetValue(key), entry.value)) << entry.key;
    }
    EXPECT_EQ(settings.GetValue("AutoForwardContactIn").toInt(), -1);
    EXPECT_EQ(settings.GetValue("AutoForwardContactOut").toString(), "102");
    EXPECT_EQ(settings.GetValue("Language").toString(), "oxu_ZH");
    EXPECT_EQ(settings.GetValue("CustomReadMsgHotkeyKey").toInt(), 88);
    EXPECT_EQ(settings.GetValue("ForwardPasswd").toString(), "3b61b3a71860becd");
    EXPECT_EQ(settings.GetValue("CipherKey").toString(), "quivotsm");
    // The store is the native per-user file under the configuration folder.
    EXPECT_TRUE(FileContents().contains("Language=oxu_ZH"));
}

TEST_F(GlobalSettingsTest, SeedingIsIdempotentAndKeepsUserValues)
{
    settings.SetValue("Language", "oxu_EN");
    settings.SetValue("MicVol", 15);
    InitGlobalSettingsDefaults();
    // Comparing whole files catches reordered or rewritten entries as well as changed values.
    const QByteArray once = FileContents();
    InitGlobalSettingsDefaults();
    EXPECT_EQ(FileContents(), once);
    EXPECT_EQ(settings.GetValue("Language").toString(), "oxu_EN");
    EXPECT_EQ(settings.GetValue("MicVol").toInt(), 15);
    // The test did not set this key, so 60 comes from seeding. It shows that defaults are filled
    // in key by key, and that a store already holding some values is not skipped as a whole.
    EXPECT_EQ(settings.GetValue("SpeakerVol").toInt(), 60);
}

TEST_F(GlobalSettingsTest, EmptyAndAbsentKeys)
{
    // The two kinds of missing key differ: an empty name gives a valid int 0, an unknown name an
    // invalid QVariant. isValid() thus reveals an absent key but not an empty name.
    const QVariant empty = settings.GetValue(QString());
    ASSERT_TRUE(empty.isValid());
    EXPECT_EQ(empty.typeId(), QMetaType::Int);
    EXPECT_EQ(empty.toInt(), 0);
    EXPECT_FALSE(settings.GetValue("NoSuchKey").isValid());
    EXPECT_EQ(settings.GetValue("NoSuchKey", 7).toInt(), 7);
    EXPECT_FALSE(settings.Contains(QString()));
    settings.SetValue("Language", "oxu_TR");
    // QSettings::remove() with an empty string deletes all keys of the current group, here the
    // whole store. The -1 and the surviving Language show that the call is refused before it can
    // do that.
    EXPECT_EQ(settings.Remove(QString()), -1);
    EXPECT_TRUE(settings.Contains("Language"));
    EXPECT_EQ(settings.Remove("Language"), 0);
    EXPECT_FALSE(settings.Contains("Language"));
}

TEST_F(GlobalSettingsTest, ValuesAreComparedByContent)
{
    settings.SetValue("MicVol", 60);
    EXPECT_TRUE(GlobalSettings::SameValue(settings.GetValue("MicVol"), 60));
    EXPECT_TRUE(GlobalSettings::SameValue(QVariant(QStringLiteral("2")), QVariant(2)));
    EXPECT_FALSE(GlobalSettings::SameValue(QVariant(QStringLiteral("2")), QVariant(0)));
    // An invalid QVariant also converts to 0 with toInt(), so comparing converted numbers alone
    // would wrongly call an absent value equal to a stored 0.
    EXPECT_FALSE(GlobalSettings::SameValue(QVariant(), QVariant(0)));
    EXPECT_TRUE(GlobalSettings::SameValue(QVariant(), QVariant()));
}

TEST_F(GlobalSettingsTest, AccountKeysAreIndependentOfGlobalKeys)
{
    settings.SetValue("Language", "oxu_ZH");
    // AccountKey() joins its arguments with a slash, so this writes "alice/Language", which the
    // next line reads by its literal name.
    settings.SetValue(GlobalSettings::AccountKey("alice", "Language"), "oxu_EN");
    EXPECT_EQ(settings.GetValue("alice/Language").toString(), "oxu_EN");
    EXPECT_EQ(settings.GetValue("Language").toString(), "oxu_ZH");
    settings.Remove("alice/Language");
    EXPECT_EQ(settings.GetValue("Language").toString(), "oxu_ZH");
    // A group alone is no key.
    settings.SetValue("alice/MicVol", 5);
    // This matters because a key named like the account serves as its marker in GetAccountValue().
    // If "alice/MicVol" alone made "alice" appear to exist, stray values would switch the account
    // on.
    EXPECT_FALSE(settings.Contains("alice"));
    // An empty account is the global key.
    EXPECT_EQ(settings.GetValue(GlobalSettings::AccountKey(QString(), "Language")).toString(), "oxu_ZH");
}

TEST_F(GlobalSettingsTest, AccountSeedingCopiesGlobalsOnceAndNeverOverwrites)
{
    InitGlobalSettingsDefaults();
    // Differs from the default of 60, so the 30 found later under "bob/MicVol" must come from the
    // current global value and not from the table of defaults.
    settings.SetValue("MicVol", 30);
    settings.SetValue("bob/Language", "oxu_TR");
    settings.SeedAccountSettings("bob");

    EXPECT_EQ(settings.GetValue("RecentUser").toString(), "bob");
    EXPECT_EQ(settings.GetValue("bob/QuitMsg").toInt(), 0);
    EXPECT_EQ(settings.GetValue("bob/MicVol").toInt(), 30);
    EXPECT_EQ(settings.GetValue("bob/Language").toString(), "oxu_TR");
    EXPECT_EQ(settings.GetValue("bob/AutoForwardContactOut").toString(), "102");
    ASSERT_EQ(GlobalSettings::AccountSeededKeys().size(), 33);
    for (const QString& key : GlobalSettings::AccountSeededKeys())
        EXPECT_TRUE(settings.Contains("bob/" + key)) << key.toStdString();
    // Seeding must leave these keys global. RecentUser, for one, is written by
    // SeedAccountSettings() itself, as the plain key that names the account.
    for (const char* key : {"RecentUser", "ClearText", "CustomReadMsgHotkeyFlag", "CustomReadMsgHotkeyKey", "CipherKey"})
        EXPECT_FALSE(settings.Contains(QStringLiteral("bob/") + key)) << key;

    // Later logins keep the account's own choices.
    settings.SetValue("bob/MicVol", 90);
    // The account now has 90 and the global 10. Reading 90 after the second seeding rules out both
    // a fresh copy of the global and a return to the default 60.
    settings.SetValue("MicVol", 10);
    settings.SeedAccountSettings("bob");
    EXPECT_EQ(settings.GetValue("bob/MicVol").toInt(), 90);
}

TEST_F(GlobalSettingsTest, AccountValueNeedsTheAccountMarker)
{
    settings.SetValue("ServerAddress", "127.0.0.1");
    settings.SetValue("carol/ServerAddress", "127.0.0.9");
    EXPECT_EQ(settings.GetAccountValue("carol", "ServerAddress").toString(), "127.0.0.1");
    settings.SetValue("carol", "carol");
    EXPECT_EQ(settings.GetAccountValue("carol", "ServerAddress").toString(), "127.0.0.9");
    // Removing the account forgets the marker and every per-account value.
    settings.Remove("carol");
    EXPECT_FALSE(settings.Contains("carol"));
    EXPECT_FALSE(settings.Contains("carol/ServerAddress"));
    EXPECT_EQ(settings.GetAccountValue("carol", "ServerAddress").toString(), "127.0.0.1");
}

TEST_F(GlobalSettingsTest, WritesLandInTheFileAtOnceAndEveryObjectSeesThem)
{
    settings.SetValue("MicVol", 42);
    EXPECT_TRUE(FileContents().contains("MicVol=42"));
    GlobalSettings other;
    EXPECT_EQ(other.GetValue("MicVol").toInt(), 42);
    other.SetValue("MicVol", 43);
    EXPECT_EQ(settings.GetValue("MicVol").toInt(), 43);
    // The temporary QSettings dies at the end of this statement and its destructor writes pending
    // changes, so the 7 is stored before the next line reads it.
    QSettings(QStringLiteral("OXU"), QStringLiteral("GlobalSettings")).setValue("SpeakerVol", 7);
    EXPECT_EQ(settings.GetValue("SpeakerVol").toInt(), 7);
    other.Remove("SpeakerVol");
    EXPECT_FALSE(settings.Contains("SpeakerVol"));
}

TEST_F(GlobalSettingsTest, AFileChangedByAnotherProgramIsReadAgain)
{
    settings.SetValue("Language", "oxu_ZH");
    ASSERT_EQ(settings.GetValue("Language").toString(), "oxu_ZH");
    QFile file(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/OXU/GlobalSettings.conf");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The ini format keeps keys without a group under [General], so these lines stand for the
    // plain keys Language and MicVol.
    file.write("[General]\nLanguage=oxu_TR\nMicVol=11\n");
    // QFile buffers its writes; without closing first, the store could read a file that is still
    // empty.
    file.close();
    EXPECT_EQ(settings.GetValue("Language").toString(), "oxu_TR");
    EXPECT_EQ(settings.GetValue("MicVol").toInt(), 11);
}

TEST_F(GlobalSettingsTest, ABatchReachesTheFileAtItsEnd)
{
    // Batches nest. The depth goes 1, 2, then back to 1 at the first EndBatch(), so 21 can be read
    // from the object but is not yet in the file; the second EndBatch() brings it to 0 and writes
    // both values together.
    settings.BeginBatch();
    settings.SetValue("MicVol", 21);
    settings.BeginBatch();
    settings.SetValue("SpeakerVol", 22);
    settings.EndBatch();
    EXPECT_EQ(settings.GetValue("MicVol").toInt(), 21);
    EXPECT_FALSE(FileContents().contains("MicVol=21"));
    settings.EndBatch();
    EXPECT_TRUE(FileContents().contains("MicVol=21"));
    EXPECT_TRUE(FileContents().contains("SpeakerVol=22"));
    settings.EndBatch(); // an extra end changes nothing
    // Shows that the surplus EndBatch() did not upset the nesting: a single write outside a batch
    // still goes straight to the file.
    settings.SetValue("MicVol", 23);
    EXPECT_TRUE(FileContents().contains("MicVol=23"));
}

TEST_F(GlobalSettingsTest, OneObjectServesSeveralThreads)
{
    // Thread t writes t * 100 + i under its own group, so thread 2 stores 207 as "t2/k7", then
    // reads its neighbour's group. Those reads are not checked, since the neighbour may not have
    // written yet; they are there to overlap with its writes. Values are compared after all
    // threads have been joined.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            settings.BeginBatch();
            for (int i = 0; i < 25; ++i)
                settings.SetValue(QStringLiteral("t%1/k%2").arg(t).arg(i), t * 100 + i);
            settings.EndBatch();
            for (int i = 0; i < 25; ++i)
                settings.GetValue(QStringLiteral("t%1/k%2").arg((t + 1) % 4).arg(i));
        });
    for (std::thread& thread : threads)
        thread.join();
    GlobalSettings fresh;
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
            ASSERT_EQ(fresh.GetValue(QStringLiteral("t%1/k%2").arg(t).arg(i)).toInt(), t * 100 + i) << t << " " << i;
}

TEST_F(GlobalSettingsTest, ChangeFlagsStartClearAndStayInRange)
{
    for (int i = 0; i < GlobalSettings::ChangedFlagCount; ++i)
        ASSERT_EQ(settings.GetChangedFlag(i), 0);
    EXPECT_EQ(settings.SetChangedFlag(26, 1), 0);
    EXPECT_EQ(settings.GetChangedFlag(26), 1);
    EXPECT_EQ(settings.SetChangedFlag(26, 0), 0);
    EXPECT_EQ(settings.GetChangedFlag(26), 0);
    // Indexes run from 0 to 49. Outside that range a read answers 0, the same as for a clear flag,
    // so the -1 from SetChangedFlag() is what gives a wrong index away.
    for (int index : {-1, 50, 1000}) {
        EXPECT_EQ(settings.SetChangedFlag(index, 1), -1);
        EXPECT_EQ(settings.GetChangedFlag(index), 0);
    }
    EXPECT_EQ(GlobalSettings().GetChangedFlag(49), 0);
}

// A save on a disk with one page free, or none, leaves the file as it was
// and the change in use, and says why; once there is room the change lands
// beside every key the file held.
TEST_F(GlobalSettingsTest, AFullDiskLeavesTheFileWholeAndTheChangeInUse)
{
    const QString folder = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/OXU";
    ASSERT_TRUE(QDir().mkpath(folder));
    std::vector<std::pair<bool, int>> heard;
    GlobalSettings::SetWriteObserver([&heard](bool written, int error) { heard.emplace_back(written, error); });
    for (const int freePages : {1, 0}) {
        SCOPED_TRACE(freePages);
        SmallDisk disk(folder, 1);
        if (!disk.problem().isEmpty())
            OXU_SKIP_OR_FAIL(disk.problem().toStdString());
        InitGlobalSettingsDefaults();
        settings.SetValue("alice", "alice");
        settings.SeedAccountSettings("alice");
        const QByteArray before = FileContents();
        // FileContents() answers an empty array on failure, so these two checks keep the later
        // comparison with the saved bytes from passing on two empty results.
        ASSERT_TRUE(before.contains("Language=oxu_ZH"));
        ASSERT_TRUE(before.contains("[alice]"));

        ASSERT_TRUE(disk.fill());
        if (freePages > 0) {
            const QByteArray filler = QFile::encodeName(folder + "/filler");
            // Cutting 4096 bytes off the end of the filler gives one page back. In the pass with 0
            // free pages this is skipped and the disk stays full.
            ASSERT_EQ(::truncate(filler.constData(), QFileInfo(folder + "/filler").size() - 4096 * freePages), 0);
        }
        // Drops what the observer heard while seeding, when writes still had room, so that the
        // entries checked below belong to the two writes on the full disk.
        heard.clear();
        settings.SetValue("alice/SendMsgHotkeyType", 1);
        settings.SetValue("Language", "oxu_EN");
        EXPECT_EQ(FileContents(), before) << "the file was replaced by a copy not written whole";
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), std::make_pair(false, ENOSPC));
        EXPECT_TRUE(settings.WriteOwed());
        // What changed is in use, and every other key is still there.
        GlobalSettings other;
        // The file still holds the old bytes, so a new object can get these values only from state
        // that the objects of this process share.
        EXPECT_EQ(other.GetValue("alice/SendMsgHotkeyType").toInt(), 1);
        EXPECT_EQ(other.GetValue("Language").toString(), "oxu_EN");
        EXPECT_EQ(other.GetValue("RecentUser").toString(), "alice");
        EXPECT_EQ(other.GetValue("alice/MicVol").toInt(), 60);

        ASSERT_TRUE(disk.empty());
        // Tries the owed write again now that there is room. Success clears WriteOwed() and is
        // reported to the observer as true with error 0.
        EXPECT_TRUE(settings.Flush());
        EXPECT_FALSE(settings.WriteOwed());
        EXPECT_EQ(heard.back(), std::make_pair(true, 0));
        // Reads the file by its path with a plain QSettings, so the checks cover what was stored
        // and not what GlobalSettings holds in memory.
        QSettings file(folder + "/GlobalSettings.conf", QSettings::IniFormat);
        EXPECT_EQ(file.value("alice/SendMsgHotkeyType").toInt(), 1);
        EXPECT_EQ(file.value("Language").toString(), "oxu_EN");
        for (const auto& entry : GlobalSettingsDefaults())
            EXPECT_TRUE(file.contains(QString::fromLatin1(entry.key))) << entry.key;
        for (const QString& key : GlobalSettings::AccountSeededKeys())
            EXPECT_TRUE(file.contains("alice/" + key)) << key.toStdString();
    }
    // The observer refers to the local vector heard and would outlive it, so a write in a later
    // test would append to a destroyed object.
    GlobalSettings::SetWriteObserver({});
}

// A fifo in the settings file's place is never opened (it would hold the
// client for good), nor taken for an empty file: what was read last stays in
// use, and the next write puts the whole of it back as a regular file.
TEST_F(GlobalSettingsTest, AFifoInTheFilesPlaceIsNeverWaitedOnNorTakenForEmpty)
{
    const QString path = GlobalSettings::FilePath();
    EXPECT_EQ(path, QSettings(QStringLiteral("OXU"), QStringLiteral("GlobalSettings")).fileName());
    settings.SetValue("Language", "oxu_TR");
    settings.SetValue("alice/MicVol", 33);
    // mkfifo() fails if the name is taken, so the regular file has to go first.
    ASSERT_TRUE(QFile::remove(path));
    // Opening a fifo for reading blocks until a writer appears, and none does here. If the store
    // did open it, the test would hang instead of failing an expectation.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    GlobalSettings other;
    EXPECT_EQ(other.GetValue("Language").toString(), "oxu_TR");
    // Sets a single key, yet the new file must also hold Language and "alice/MicVol", which by now
    // exist nowhere else on disk.
    other.SetValue("MicVol", 12);
    EXPECT_TRUE(QFileInfo(path).isFile());
    QSettings file(path, QSettings::IniFormat);
    EXPECT_EQ(file.value("MicVol").toInt(), 12);
    EXPECT_EQ(file.value("Language").toString(), "oxu_TR");
    EXPECT_EQ(file.value("alice/MicVol").toInt(), 33);
}

// A file with lines that cannot be read is kept beside the one that replaces
// it, as it was.
TEST_F(GlobalSettingsTest, ADamagedFileIsKeptAsideWhenReplaced)
{
    const QString path = GlobalSettings::FilePath();
    settings.SetValue("Language", "oxu_TR");
    // Good content followed by an unclosed quote, a line with no key and a section header without
    // its bracket, so the store meets both readable and unreadable lines.
    const QByteArray damaged = FileContents() + "\n[alice]\n\"broken line\n=\n[unterminated\nMicVol=7\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
    }
    // A copy left over from before would let the open below succeed even if the store had put
    // nothing aside.
    QFile::remove(path + ".damaged");
    settings.SetValue("SpeakerVol", 9);
    QFile aside(path + ".damaged");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), damaged);
    EXPECT_EQ(settings.GetValue("Language").toString(), "oxu_TR");
    EXPECT_TRUE(FileContents().contains("SpeakerVol=9"));
    QFile::remove(path + ".damaged");
}

} // namespace
