/*
 * Signs users in through a real login window and checks what lands in users.ini and what a later
 * window reads back. Most tests run in the same circle: NewWindow loads the file, LogIn feeds the
 * window a successful answer, FileEntries reads the result from disk, and another NewWindow plays
 * the restart. Other tests write the file by hand first, to see how the window copes with foreign
 * or broken content. The full-disk tests also wait on SettingsHealth, which tells the user about a
 * failed write and whose retry interval bounds the wait for the late entry.
 */
#include "tests/client/bridge/signin/signintestsupport.h"

#include "client/shell/accountfolder.h"
#include "client/shell/encryptionmgr.h"
#include "client/shell/globalsettings.h"
#include "client/shell/pentagon.h"
#include "client/bridge/staticcheckbox.h"
#include "client/bridge/usersfile.h"
#include "client/shell/settingshealth.h"
#include "tests/client/chat/smalldisk.h"
#include "tests/noskip.h"

#include <QComboBox>
#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// One user as the file holds it. The password stays in its stored form, so a test can check that
// it is enciphered or empty.
struct Entry
{
    QString loginId;
    QString nickname;
    int picture;
    QString storedPassword;
};

// Reads the file apart from the window, so a check does not depend on what the window believes it
// saved. The number of entries follows "Users/size"; a missing key gives an empty text or 0 rather
// than an error.
QList<Entry> FileEntries(const QString& path, QString* recent)
{
    QSettings file(path, QSettings::IniFormat);
    *recent = file.value(QStringLiteral("RecentLogin/user_loginid")).toString();
    QList<Entry> entries;
    const int size = file.beginReadArray(QStringLiteral("Users"));
    for (int i = 0; i < size; ++i) {
        // QSettings counts array entries from 0 here but from 1 in the file: index 0 reads
        // "Users/1/user_loginid".
        file.setArrayIndex(i);
        entries.append({file.value(QStringLiteral("user_loginid")).toString(),
                        file.value(QStringLiteral("user_nickname")).toString(),
                        file.value(QStringLiteral("picture_index")).toInt(),
                        file.value(QStringLiteral("user_password")).toString()});
    }
    file.endArray();
    return entries;
}

// Cuts the entries down to their ids in file order, so one comparison checks count, order and
// identity.
QStringList LoginIds(const QList<Entry>& entries)
{
    QStringList ids;
    for (const Entry& e : entries)
        ids << e.loginId;
    return ids;
}
} // namespace

class UsersFileTest : public SignInTest
{
protected:
    // A successful login of `loginId` through the window.
    void LogIn(const QString& loginId, const QString& nickname, const QString& password, bool remember,
               int picture = 4)
    {
        // The login id goes in before the password and the box, because the window fills those two
        // according to the id. The auto-login box is left alone; a test that needs it sets it
        // before the call.
        login->accountBox()->setEditText(loginId);
        login->passwordEdit()->setText(password);
        login->rememberBox()->setChecked(remember);
        // Calls the slot directly with result 0, the successful answer, so no server is needed.
        // The window saves the user from its own fields and from this record.
        login->slot_OnLogined(0, Person(loginId, nickname, picture));
    }
};

// A start without users.ini must leave a valid empty list behind, not just a missing file: a size
// of 0 and "N/A" as the recent user.
TEST_F(UsersFileTest, FirstStartCreatesAnEmptyOwnerOnlyFile)
{
    NewWindow();
    QString recent;
    EXPECT_TRUE(FileEntries(UsersIni(), &recent).isEmpty());
    EXPECT_EQ(recent, QStringLiteral("N/A"));
    EXPECT_EQ(QSettings(UsersIni(), QSettings::IniFormat).value(QStringLiteral("Users/size")).toInt(), 0);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(UsersIni()).constData(), &st), 0);
    // The mask keeps the nine permission bits and drops the file type. 0600 lets the owner read
    // and write and gives group and others nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(login->nicknameLabel()->text(), QStringLiteral("New User"));
}

// Follows one user through a first save, a repeated save and a restart. The second user is added
// only at the end, so the entry counts before that prove that 1001 was not appended twice.
TEST_F(UsersFileTest, SaveAppendsOnceAndUpdatesInPlace)
{
    NewWindow();
    LogIn(QStringLiteral("1001"), QStringLiteral("Ann"), QStringLiteral("pw1"), true, 4);
    QString recent;
    QList<Entry> entries = FileEntries(UsersIni(), &recent);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(recent, QStringLiteral("1001"));
    // Signing in also makes the user's own folder, named after the login id.
    EXPECT_TRUE(QFileInfo(ProgramFolder() + QStringLiteral("/1001")).isDir());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(UsersIni()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Cipher text, never the password itself.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(entries[0].storedPassword).hasMatch());
    // The raw bytes are searched, so the plain password would be found under whatever key it had
    // been written.
    QFile raw(UsersIni());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("pw1"));

    // The same user again: no second entry; nickname and picture follow the
    // answer, the password is forgotten with the box clear.
    LogIn(QStringLiteral("1001"), QStringLiteral("Anne"), QStringLiteral("pw1"), false, 9);
    entries = FileEntries(UsersIni(), &recent);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].nickname, QStringLiteral("Anne"));
    EXPECT_EQ(entries[0].picture, 9);
    EXPECT_TRUE(entries[0].storedPassword.isEmpty());
    EXPECT_TRUE(login->passwordEdit()->text().isEmpty());

    // A non-ASCII nickname survives a restart.
    LogIn(QStringLiteral("2002"), QStringLiteral("王小明"), QStringLiteral("pw2"), true, 1);
    NewWindow();
    // The new window knows only what the file holds. Entries keep the order of their first
    // sign-in, so 2002 is at index 1, and as the recent user it is also the one shown.
    ASSERT_EQ(login->recentUsers().size(), 2);
    EXPECT_EQ(login->recentUsers().at(1).nickname, QStringLiteral("王小明"));
    EXPECT_EQ(login->accountBox()->currentText(), QStringLiteral("2002"));
    EXPECT_EQ(login->passwordEdit()->text(), QStringLiteral("pw2"));
    EXPECT_TRUE(login->rememberBox()->isChecked());
}

// A sign-in that remembers its user, on a disk with one page free or none:
// users.ini stays as it was, the user is told, and the entry lands once the
// disk has room, without another sign-in.
TEST_F(UsersFileTest, AFullDiskKeepsTheFileWholeAndTheEntryLandsLater)
{
    // One free page lets a write begin and then run out of room, while no free page stops it at
    // once. Both must leave the old file intact.
    for (const int freePages : {1, 0}) {
        SCOPED_TRACE(freePages);
        // Declared inside the loop, so each round gets its own disk and starts without a users.ini
        // from the round before.
        SmallDisk disk(ProgramFolder(), 1);
        if (!disk.problem().isEmpty())
            OXU_SKIP_OR_FAIL(disk.problem().toStdString());
        NewWindow();
        LogIn(QStringLiteral("1001"), QStringLiteral("Ann"), QStringLiteral("pw1"), true);
        QFile file(UsersIni());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // These bytes are the reference for the later comparison. The check for 1001 makes sure
        // that they hold a real entry, since two empty files would compare equal as well.
        const QByteArray before = file.readAll();
        file.close();
        ASSERT_TRUE(before.contains("1001"));

        ASSERT_TRUE(disk.fill());
        if (freePages > 0) {
            const QString filler = ProgramFolder() + "/filler";
            // Shortening the filler by 4096 bytes for each wanted page gives back exactly that
            // much room. With freePages at 1 the file loses 4096 bytes; with 0 this step is
            // skipped and the disk stays full.
            ASSERT_EQ(::truncate(QFile::encodeName(filler).constData(), QFileInfo(filler).size() - 4096 * freePages), 0);
        }
        // The count runs on across rounds and tests, so only its growth from here on says
        // anything.
        const int told = SettingsHealth::TimesTold();
        LogIn(QStringLiteral("2002"), QStringLiteral("Bob"), QStringLiteral("pw2"), true);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Compared as std::string so that a failure prints the file contents.
        EXPECT_EQ(file.readAll().toStdString(), before.toStdString()) << "users.ini was replaced by a copy not written whole";
        file.close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return SettingsHealth::TimesTold() > told; }, 5000));
        // The wait above ends at the first notice. These 200 ms more give a repeated notice time
        // to arrive, so the next check can prove that the user was told just once.
        QTest::qWait(200);
        EXPECT_EQ(SettingsHealth::TimesTold(), told + 1);

        ASSERT_TRUE(disk.empty());
        QString recent;
        // Nothing signs in again here: the window's own retry has to write the entry while
        // qWaitFor runs the event loop. Four retry intervals leave room for an attempt that just
        // missed the freed space.
        EXPECT_TRUE(QTest::qWaitFor([&] { return FileEntries(UsersIni(), &recent).size() == 2; },
                                    4 * SettingsHealth::kRetryMs));
        EXPECT_EQ(LoginIds(FileEntries(UsersIni(), &recent)), QStringList({"1001", "2002"}));
        EXPECT_EQ(recent, QStringLiteral("2002"));
        // The notice box is shared, so it is put away before the next round.
        SettingsHealth::Box()->hide();
    }
}

// The program folder's disk is full when the window first makes users.ini:
// the user is told why, and a sign-in that remembers its user lands in the
// file once the disk has room.
TEST_F(UsersFileTest, AUsersFileThatCouldNotBeMadeTakesTheSignInLater)
{
    SmallDisk disk(ProgramFolder(), 1);
    if (!disk.problem().isEmpty())
        OXU_SKIP_OR_FAIL(disk.problem().toStdString());
    ASSERT_TRUE(disk.fill());
    NewWindow();
    // Confirms the starting point: with the disk full, the window came up without its file.
    ASSERT_FALSE(QFileInfo::exists(UsersIni()));
    // The notice must give the reason, so its whole text is compared with the one for ENOSPC, the
    // error for a disk without space. It may arrive a little after the window, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return SettingsHealth::Box()->Text() == SettingsHealth::NoticeText(ENOSPC); }, 5000))
        << SettingsHealth::Box()->Text().toStdString();
    // The sign-in happens while the disk is still full, so its entry has to be kept in memory
    // until a retry succeeds.
    LogIn(QStringLiteral("1001"), QStringLiteral("Ann"), QStringLiteral("pw1"), true);
    ASSERT_TRUE(disk.empty());
    QString recent;
    EXPECT_TRUE(QTest::qWaitFor([&] { return FileEntries(UsersIni(), &recent).size() == 1; },
                                4 * SettingsHealth::kRetryMs));
    EXPECT_EQ(LoginIds(FileEntries(UsersIni(), &recent)), QStringList({"1001"}));
    EXPECT_EQ(recent, QStringLiteral("1001"));
    SettingsHealth::Box()->hide();
}

// A user leaves traces in three places: the entry in users.ini, a folder in the program folder and
// a group in the global settings. The test fills all three for 2002 and expects deleteUserInfo to
// clear each of them while the neighbours stay.
TEST_F(UsersFileTest, DeleteOneOfThreeKeepsTheOrderAndRemovesItsData)
{
    NewWindow();
    LogIn(QStringLiteral("1001"), QStringLiteral("Ann"), QStringLiteral("a"), true);
    LogIn(QStringLiteral("2002"), QStringLiteral("Bob"), QStringLiteral("b"), true);
    LogIn(QStringLiteral("3003"), QStringLiteral("Cid"), QStringLiteral("c"), true);
    GlobalSettings* settings = Pentagon::GetGlobalSettings();
    settings->SeedAccountSettings(QStringLiteral("2002"));
    // Besides the seeded group there is a plain value under the id itself, so both the key and the
    // keys below it have to go.
    settings->SetValue(QStringLiteral("2002"), QStringLiteral("2002"));
    // A file inside the folder makes sure that the deletion also works on a folder that is not
    // empty.
    QFile db(ProgramFolder() + QStringLiteral("/2002/msg"));
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    db.close();

    NewWindow();
    EXPECT_EQ(login->accountBox()->currentText(), QStringLiteral("3003"));
    // Index 1 is 2002, the middle entry. It is made the current one, so the window also has to
    // move on from the user it is showing.
    login->accountBox()->setCurrentIndex(1);
    ASSERT_EQ(login->accountBox()->currentText(), QStringLiteral("2002"));
    login->deleteUserInfo(QStringLiteral("2002"));

    QString recent;
    const QList<Entry> entries = FileEntries(UsersIni(), &recent);
    EXPECT_EQ(LoginIds(entries), (QStringList{QStringLiteral("1001"), QStringLiteral("3003")}));
    // The last sign-in had made 3003 the recent user. After the deletion it is 1001, the first
    // entry left, even though 3003 still exists.
    EXPECT_EQ(recent, QStringLiteral("1001"));
    // Passwords are enciphered again, not lost.
    NewWindow();
    // 3003 has moved up from the third place to the second, so its password must have moved along
    // with it.
    EXPECT_EQ(login->recentUsers().at(1).password, QStringLiteral("c"));
    EXPECT_FALSE(QFileInfo::exists(ProgramFolder() + QStringLiteral("/2002")));
    EXPECT_FALSE(settings->Contains(QStringLiteral("2002")));
    EXPECT_FALSE(settings->Contains(QStringLiteral("2002/MicVol")));
    EXPECT_EQ(login->accountBox()->count(), 2);

    // Deleting the rest leaves nothing behind.
    login->accountBox()->setCurrentIndex(0);
    // With the last user gone the file is back in its first-start state: no entries, "N/A" as
    // recent user and the new-user view.
    login->deleteUserInfo(QStringLiteral("1001"));
    login->deleteUserInfo(QStringLiteral("3003"));
    EXPECT_TRUE(FileEntries(UsersIni(), &recent).isEmpty());
    EXPECT_EQ(recent, QStringLiteral("N/A"));
    EXPECT_EQ(login->nicknameLabel()->text(), QStringLiteral("New User"));
}

// The page follows the login id as it is typed: a remembered user's picture,
// name and password, else "New User" without the other user's password; the
// "New User" text follows a language switch.
TEST_F(UsersFileTest, TypingALoginIdRefreshesThePictureAndName)
{
    NewWindow();
    LogIn(QStringLiteral("1001"), QStringLiteral("Ann"), QStringLiteral("pw1"), true, 4);
    // A user remembered at sign-in is shown when the page comes back.
    EXPECT_EQ(login->nicknameLabel()->text(), QStringLiteral("Ann"));
    LogIn(QStringLiteral("2002"), QStringLiteral("Bob"), QStringLiteral("pw2"), true, 7);
    EXPECT_EQ(login->nicknameLabel()->text(), QStringLiteral("Bob"));
    NewWindow();
    QLineEdit* id = login->accountBox()->lineEdit();
    ASSERT_EQ(id->text(), QStringLiteral("2002"));
    // Kept to prove later that Bob's picture returns, without naming the file here.
    const QString bobPicture = login->avatarPicture();
    // One edit of the login id and what the page must show after it. The steps build on each
    // other, so their order matters.
    struct Step
    {
        int erase;        // characters taken off the end first
        const char* type; // then typed
        const char* nickname;
        const char* password;
    };
    // The text runs "2002", "200", "2002", "1001", "1009", "55". In the fourth step, for example,
    // one character comes off "1001" and a 9 is typed, which gives "1009", an id nobody has.
    const Step steps[] = {
        {1, "", "New User", ""},     // "200"
        {0, "2", "Bob", "pw2"},      // "2002" again
        {4, "1001", "Ann", "pw1"},   // another remembered user
        {1, "9", "New User", ""},    // "1009"
        {4, "55", "New User", ""},   // "55"
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.type);
        id->setFocus();
        // Puts the cursor at the end with nothing selected, so each Backspace takes exactly one
        // character.
        id->end(false);
        for (int i = 0; i < step.erase; ++i)
            QTest::keyClick(id, Qt::Key_Backspace);
        // Real key presses make the line edit emit textEdited, which a plain setText does not.
        QTest::keyClicks(id, QString::fromLatin1(step.type));
        EXPECT_EQ(login->nicknameLabel()->text(), QString::fromUtf8(step.nickname));
        EXPECT_EQ(login->passwordEdit()->text(), QString::fromLatin1(step.password));
        // An unknown id must not keep anything of the user shown before: the picture falls back to
        // number 0 and the remember box is cleared.
        if (QByteArray(step.nickname) == "New User") {
            EXPECT_EQ(login->avatarPicture(), QStringLiteral(":/MainFrame/Resources/avatar/128x128/default_128x128_0.png"));
            EXPECT_FALSE(login->rememberBox()->isChecked());
        }
    }
    // Picking the entry that is still current brings its user back.
    const int bob = login->accountBox()->findText(QStringLiteral("2002"));
    // Makes Bob's entry current first, so that the text typed over it below leaves the index where
    // it is.
    login->accountBox()->setCurrentIndex(bob);
    id->setText(QStringLiteral("77"));
    // setText changes the text without emitting textEdited, so the signal is sent by hand to stand
    // for typing.
    emit id->textEdited(QStringLiteral("77"));
    EXPECT_EQ(login->nicknameLabel()->text(), QStringLiteral("New User"));
    // The index does not change when the current entry is picked again, so currentIndexChanged
    // stays silent. QComboBox still emits activated for such a pick, and the window has to react
    // to that.
    emit login->accountBox()->activated(bob);
    EXPECT_EQ(login->nicknameLabel()->text(), QStringLiteral("Bob"));
    EXPECT_EQ(login->avatarPicture(), bobPicture);

    // "New User" shown beside remembered users follows the language.
    id->setText(QStringLiteral("77"));
    emit id->textEdited(QStringLiteral("77"));
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QStringLiteral(OXU_TEST_LANG_DIR "/oxu_ZH.qm")));
    QCoreApplication::installTranslator(&chinese);
    QEvent change(QEvent::LanguageChange);
    // Sent straight to the window, so the label is updated before the next check without running
    // the event loop.
    QCoreApplication::sendEvent(login.get(), &change);
    EXPECT_EQ(login->nicknameLabel()->text(), QStringLiteral("新用户"));
    // Takes the translator out again, so the second event brings back the untranslated text and
    // later tests are not affected.
    QCoreApplication::removeTranslator(&chinese);
    QCoreApplication::sendEvent(login.get(), &change);
    EXPECT_EQ(login->nicknameLabel()->text(), QStringLiteral("New User"));
}

// Login ids become folder names, so an id such as ".." could lead a deletion out of the user's
// folder. Such ids must be dropped when the file is loaded and refused again when something is
// deleted.
TEST_F(UsersFileTest, LoginIdsThatAreNoAccountNameReachNoPath)
{
    // A hand-edited file naming folders outside the program folder.
    QDir().mkpath(ProgramFolder() + QStringLiteral("/keep"));
    QFile keep(ProgramFolder() + QStringLiteral("/keep/file"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    {
        // The inner block ends the life of this QSettings, which writes the file out before the
        // window loads it.
        QSettings file(UsersIni(), QSettings::IniFormat);
        file.setValue(QStringLiteral("RecentLogin/user_loginid"), QStringLiteral(".."));
        file.beginWriteArray(QStringLiteral("Users"));
        // A parent folder, an absolute path, an empty id and a path that leads back to the program
        // folder, then one ordinary id. Only 5005 may survive loading, even though ".." is also
        // named as the recent user.
        const QStringList ids = {QStringLiteral(".."), QStringLiteral("/tmp"), QString(), QStringLiteral("keep/.."),
                                 QStringLiteral("5005")};
        for (int i = 0; i < ids.size(); ++i) {
            file.setArrayIndex(i);
            file.setValue(QStringLiteral("user_loginid"), ids[i]);
            file.setValue(QStringLiteral("isAutoLogin"), 2);
        }
        file.endArray();
    }
    NewWindow();
    ASSERT_EQ(login->recentUsers().size(), 1);
    EXPECT_EQ(login->recentUsers().at(0).loginId, QStringLiteral("5005"));
    // Deleting ".." removes nothing outside its own (absent) folder.
    login->deleteUserInfo(QStringLiteral(".."));
    // Calls the removal directly, past the check on login ids. "keep/.." is the program folder by
    // another spelling, so both calls aim at the same place and both must leave it alone.
    LoginMgr::removeUserFolder(ProgramFolder() + QStringLiteral("/keep/.."));
    LoginMgr::removeUserFolder(ProgramFolder());
    EXPECT_TRUE(QFileInfo::exists(ProgramFolder() + QStringLiteral("/keep/file")));
    EXPECT_TRUE(QFileInfo::exists(UsersIni()));
}

// Auto-login is stored per user but acts only for the recent one. 2002 is saved with it and 3003
// without, so changing the recent user alone decides whether the start signs in.
TEST_F(UsersFileTest, AutoLoginOnlyForTheRecentUser)
{
    NewWindow();
    LogIn(QStringLiteral("1001"), QStringLiteral("Ann"), QStringLiteral("a"), true);
    login->autoLoginBox()->setChecked(true);
    LogIn(QStringLiteral("2002"), QStringLiteral("Bob"), QStringLiteral("b"), true);
    login->autoLoginBox()->setChecked(false);
    LogIn(QStringLiteral("3003"), QStringLiteral("Cid"), QStringLiteral("c"), true);

    // Recent is 3003, which has no auto-login: nothing at start.
    login = std::make_unique<LoginMgr>();
    // The window is built here instead of by NewWindow because loadUserList itself emits
    // signal_Login; the spy has to be attached before that call or it would miss the signal.
    QSignalSpy none(login.get(), SIGNAL(signal_Login(QString,QString,int)));
    login->loadUserList();
    EXPECT_EQ(none.count(), 0);

    // Only the recent user changes. The temporary QSettings is destroyed at the end of the
    // statement and so writes the file before the next window reads it.
    QSettings(UsersIni(), QSettings::IniFormat).setValue(QStringLiteral("RecentLogin/user_loginid"), QStringLiteral("2002"));
    login = std::make_unique<LoginMgr>();
    QSignalSpy logins(login.get(), SIGNAL(signal_Login(QString,QString,int)));
    login->loadUserList();
    ASSERT_EQ(logins.count(), 1);
    EXPECT_EQ(logins.at(0).at(0).toString(), QStringLiteral("2002"));
    // The signal carries the deciphered password, ready for signing in.
    EXPECT_EQ(logins.at(0).at(1).toString(), QStringLiteral("b"));
}

// A nickname of ten characters is shown whole, while one of eleven is cut to its first ten and
// "..." is added. The stored login state is applied when its user is picked, provided it is a
// valid one.
TEST_F(UsersFileTest, NicknameCutAndStoredStates)
{
    NewWindow();
    login->stateMenu();
    LogIn(QStringLiteral("1001"), QStringLiteral("abcdefghij"), QStringLiteral("a"), true);
    LogIn(QStringLiteral("2002"), QStringLiteral("abcdefghijk"), QStringLiteral("b"), true);
    {
        QSettings file(UsersIni(), QSettings::IniFormat);
        // Writing one key per entry leaves the other keys of both users as they are. The explicit
        // size keeps the list at two.
        file.beginWriteArray(QStringLiteral("Users"), 2);
        file.setArrayIndex(0);
        file.setValue(QStringLiteral("login_state"), 2);
        file.setArrayIndex(1);
        file.setValue(QStringLiteral("login_state"), 5);
        file.endArray();
    }
    NewWindow();
    login->accountBox()->setCurrentIndex(0);
    EXPECT_EQ(login->nicknameLabel()->text(), QStringLiteral("abcdefghij"));
    EXPECT_EQ(login->currentState(), 2);
    // The 4 is the default picture number of LogIn, carried through the file into the picture's
    // name.
    EXPECT_EQ(login->avatarPicture(), QStringLiteral(":/MainFrame/Resources/avatar/128x128/default_128x128_4.png"));
    // State 5 is no state: the current one stays.
    login->accountBox()->setCurrentIndex(1);
    EXPECT_EQ(login->nicknameLabel()->text(), QStringLiteral("abcdefghij..."));
    EXPECT_EQ(login->currentState(), 2);
}

// Passwords of every character come back unchanged, through the file too;
// values written the old way still read.
TEST_F(UsersFileTest, PasswordRoundTripIncludingDollar)
{
    EncryptionMgr cipher;
    UsersFile file(UsersIni(), &cipher);
    // The set covers '$' alone, inside, at the end and nine times over, text that looks like the
    // percent escape of '$', a control character, letters outside ASCII and a password of exactly
    // eight characters.
    const QStringList passwords = {QStringLiteral("a$b"),     QStringLiteral("$"),        QStringLiteral("abc$"),
                                   QStringLiteral("$$$$$$$$$"), QStringLiteral("%24"),   QStringLiteral("\x01x"),
                                   QStringLiteral("pä$ß"),    QStringLiteral("plain12"), QStringLiteral("12345678")};
    for (const QString& password : passwords) {
        const QString stored = file.EncodePassword(password);
        // The stored form is one or more whole groups of 16 lower-case hex digits, which is 8
        // bytes a group.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9a-f]{16})+$")).match(stored).hasMatch())
            << password.toStdString();
        EXPECT_EQ(file.DecodePassword(stored), password) << password.toStdString();
    }
    // Old values: the password enciphered as it stands.
    EXPECT_EQ(file.DecodePassword(QString::fromLatin1(cipher.Encrypt("old9pass"))), QStringLiteral("old9pass"));
    // A password without '$' is stored as before, so other readers agree.
    EXPECT_EQ(cipher.DecryptString(file.EncodePassword(QStringLiteral("plain12"))), QStringLiteral("plain12"));
    // "zz" is not hex, and unreadable input gives an empty password, not garbage.
    EXPECT_TRUE(file.DecodePassword(QStringLiteral("zz")).isEmpty());

    NewWindow();
    login->slot_OnLogined(0, Person(QStringLiteral("1001"), QStringLiteral("Ann")));
    // Set after the first sign-in has created the entry, so the second one has to put the password
    // into an existing entry.
    login->passwordEdit()->setText(QStringLiteral("$a$b$"));
    login->rememberBox()->setChecked(true);
    login->slot_OnLogined(0, Person(QStringLiteral("1001"), QStringLiteral("Ann")));
    NewWindow();
    EXPECT_EQ(login->passwordEdit()->text(), QStringLiteral("$a$b$"));
}

// Damaged files: the window always comes up, with the users the file really
// holds, and the next sign-in is recorded right after the last of them.
TEST_F(UsersFileTest, DamagedFilesNeverStopTheWindow)
{
    // Holds no size of its own. The cases insert one by replacing the "[Users]" line, so the same
    // two entries are read under different claims about their number.
    const QByteArray twoUsers = "[RecentLogin]\nuser_loginid=2002\n[Users]\n1\\user_loginid=1001\n"
                                "1\\user_nickname=Ann\n2\\user_loginid=2002\n2\\user_nickname=Bob\n";
    // One damaged file and the outcome expected from it, both right after loading and after one
    // more sign-in.
    struct Case
    {
        const char* name;
        QByteArray content;
        QStringList loaded;  // login ids in the window afterwards
        QString shown;       // the login id shown first, empty for the new-user view
        int sizeAfterSignIn; // "Users/size" once 3003 has signed in
    };
    QByteArray junk(5 * 1024 * 1024, 'x');
    // "[Users]\n" is 8 bytes long and replaces 8 bytes, so the file stays at exactly 5 MiB while
    // starting like a real one.
    junk.replace(0, 8, "[Users]\n");
    // The new entry follows the last one accepted: entries 1 and 2 give 3, and a last entry at
    // 90000 gives 90001. With size=1 the second entry does not count, so the new user takes number
    // 2, and the recent 2002 is unknown, which gives the new-user view. Where nothing was accepted
    // the new user becomes number 1. The garbage needs its length of 10 spelled out because it
    // begins with a zero byte.
    const QList<Case> cases = {
        {"huge size", QByteArray(twoUsers).replace("[Users]\n", "[Users]\nsize=2147483647\n"),
         {"1001", "2002"}, "2002", 3},
        {"huge size, entries far apart",
         QByteArray(twoUsers).replace("[Users]\n", "[Users]\nsize=2147483647\n").replace("2\\user", "90000\\user"),
         {"1001", "2002"}, "2002", 90001},
        {"entry number beyond any real list",
         "[RecentLogin]\nuser_loginid=1001\n[Users]\nsize=2147483647\n2147483647\\user_loginid=1001\n", {}, "", 1},
        {"negative size", QByteArray(twoUsers).replace("[Users]\n", "[Users]\nsize=-5\n"), {}, "", 1},
        {"size not a number", QByteArray(twoUsers).replace("[Users]\n", "[Users]\nsize=lots\n"), {}, "", 1},
        {"size smaller than the entries", QByteArray(twoUsers).replace("[Users]\n", "[Users]\nsize=1\n"),
         {"1001"}, "", 2},
        {"binary garbage", QByteArray("\x00\xff\x01[\\\n=\x7f\xfe", 10).repeated(1000), {}, "", 1},
        {"empty file", QByteArray(), {}, "", 1},
        {"oversized file", junk, {}, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(UsersIni());
        // A copy left over from an earlier round could otherwise pass for one made in this round.
        QFile::remove(UsersIni() + QStringLiteral(".damaged"));
        {
            QFile file(UsersIni());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(c.content), c.content.size());
        }
        NewWindow();
        QStringList ids;
        for (const RecentUserInfo& user : login->recentUsers())
            ids << user.loginId;
        EXPECT_EQ(ids, c.loaded);
        EXPECT_EQ(login->accountBox()->count(), c.loaded.size());
        if (c.shown.isEmpty()) {
            EXPECT_EQ(login->nicknameLabel()->text(), QStringLiteral("New User"));
        } else {
            EXPECT_EQ(login->accountBox()->currentText(), c.shown);
        }
        // Only the 5 MiB case is above this 4 MiB limit.
        if (c.content.size() > 4 * 1024 * 1024) {
            // Set aside whole, not parsed and not lost.
            EXPECT_EQ(QFileInfo(UsersIni() + QStringLiteral(".damaged")).size(), c.content.size());
        }

        LogIn(QStringLiteral("3003"), QStringLiteral("Cid"), QStringLiteral("c"), true);
        QSettings file(UsersIni(), QSettings::IniFormat);
        EXPECT_EQ(file.value(QStringLiteral("Users/size")).toInt(), c.sizeAfterSignIn);
        // Entries are numbered from 1 in the file, so the size is also the number of the last
        // entry: a size of 3 means "Users/3/user_loginid".
        EXPECT_EQ(file.value(QStringLiteral("Users/%1/user_loginid").arg(c.sizeAfterSignIn)).toString(),
                  QStringLiteral("3003"));
        EXPECT_EQ(file.value(QStringLiteral("RecentLogin/user_loginid")).toString(), QStringLiteral("3003"));
    }
}
