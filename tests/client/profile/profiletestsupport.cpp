/*
 * Sets up a profile window that can be tested without a server. SetUp fills the shared hub with a
 * known user, then builds a window and connects it to FakeCommMgr; requests from the window end up
 * as copies in the recorder's lists, and tests emit the recorder's signals to play the answers.
 * The users.ini helpers write and read the same file the program uses, and encryption goes through
 * the hub's own cipher, so it works only after SetUp. TearDown takes down what would reach into
 * the next test: the message box, the sound recorder and the file.
 */
#include "profiletestsupport.h"

#include "client/bridge/usersfile.h"
#include "client/shell/accountfolder.h"
#include "client/shell/countrylist.h"
#include "client/shell/encryptionmgr.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/messagewindow.h"
#include "platform/wintext.h"

#include <QFile>
#include <QSettings>

const QString ProfileTest::kAccount = QStringLiteral("100301");

// Forgets the recorded requests only; the window's state and the fixture's sounds stay as they
// are.
void FakeCommMgr::Clear()
{
    profiles.clear();
    passwords.clear();
    privacyChanges.clear();
    privacyQuestions.clear();
    order.clear();
}

// The connections are made by text and checked at run time. A signature that does not match gives
// just a warning and no connection, and the requests would then be missing from the lists, so the
// spelling here must follow the declarations on both sides. All objects live in one thread, so an
// emit has run the slot by the time it returns.
void FakeCommMgr::Wire(ProfileWnd* w)
{
    connect(w, SIGNAL(signal_UpdateProfile(int,LPBYTE,DWORD,StructFriendInfo&)), this,
            SLOT(slot_UpdateProfile(int,LPBYTE,DWORD,StructFriendInfo&)));
    connect(this, SIGNAL(signal_OnModifiedMyInfo(int,int)), w, SLOT(slot_OnModifiedMyInfo(int,int)));
    connect(w, SIGNAL(signal_UpdatePasswd(int,LPCTSTR,LPCTSTR)), this, SLOT(slot_UpdatePasswd(int,LPCTSTR,LPCTSTR)));
    connect(this, SIGNAL(signal_OnModifiedPassword(int,int)), w, SLOT(slot_OnModifiedPassword(int,int)));
    connect(w, SIGNAL(signal_SetUserPrivacy(int,int,int)), this, SLOT(slot_SetUserPrivacy(int,int,int)));
    connect(this, SIGNAL(signal_OnSetPrivacy(int,int)), w, SLOT(slot_OnSetPrivacy(int,int)));
    connect(w, SIGNAL(signal_GetUserPrivacy(int,LOGICGLOBALID)), this, SLOT(slot_GetUserPrivacy(int,LOGICGLOBALID)));
    connect(this, SIGNAL(signal_OnGetPrivacy(int,int,LOGICGLOBALID,int,int)), w,
            SLOT(slot_OnGetPrivacy(int,int,LOGICGLOBALID,int,int)));
}

void FakeCommMgr::slot_UpdateProfile(int flag, LPBYTE data, DWORD size, StructFriendInfo& record)
{
    // Copies size bytes and the whole record, because data and record belong to the sender and may
    // change or vanish after the call.
    profiles.append({flag, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), record});
    order << QStringLiteral("profile");
}

void FakeCommMgr::slot_UpdatePasswd(int flag, LPCTSTR oldPassword, LPCTSTR newPassword)
{
    // Converting to QString copies the text, so the entry does not depend on the sender's buffers.
    passwords.append({flag, platform::FromWide(oldPassword), platform::FromWide(newPassword)});
    order << QStringLiteral("password");
}

void FakeCommMgr::slot_SetUserPrivacy(int flag, int visibility, int code)
{
    privacyChanges.append({flag, visibility, code});
    order << QStringLiteral("set");
}

void FakeCommMgr::slot_GetUserPrivacy(int, LOGICGLOBALID id)
{
    privacyQuestions.append(id);
    order << QStringLiteral("get");
}

// The values are fixed because tests compare against them, such as the nickname "Ada" after a
// reload.
StructFriendInfo ProfileTest::OwnRecord()
{
    StructFriendInfo me;
    platform::ToWide(kAccount, me.szLoginID);
    platform::ToWide(QStringLiteral("Ada"), me.szNickName);
    platform::ToWide(QStringLiteral("ada@example.com"), me.szEmail);
    platform::ToWide(QStringLiteral("http://ada.example"), me.szHomepage);
    platform::ToWide(QStringLiteral("(0044)2071234567"), me.szPhone);
    platform::ToWide(QStringLiteral("13912345678"), me.szCellphone);
    platform::ToWide(QStringLiteral("Hello"), me.szIntro);
    me.nAge = 36;
    me.nGender = 1;
    me.nPictureIndex = 5;
    me.globalID = OwnId();
    return me;
}

// Gives an equal id on each call, so a test can change one field of its copy to get a different
// user.
LOGICGLOBALID ProfileTest::OwnId()
{
    LOGICGLOBALID id;
    id.nUnitType = 1;
    id.nClusterId = 1;
    id.nUnitID = kOwnUnit;
    return id;
}

void ProfileTest::SetUp()
{
    CurrentUserInfo* user = Pentagon::GetCurrentUser();
    // The hub is given the addresses of these two, so they are static and outlive the single test.
    static CountryList countries;
    static EncryptionMgr cipher(QString::fromLatin1(EncryptionMgr::DEFAULT_KEY));
    countries.FillCountryTables();
    user->SetCountryList(&countries);
    user->SetEncryptionMgr(&cipher);
    // The user is complete before the window is built, and each value is set anew because the hub
    // is shared by the whole run and an earlier test may have changed the password or the record.
    user->SetAccount(kAccount);
    user->SetPassword(QStringLiteral("123456"));
    user->SetPrivacy(0);
    user->SetUserInfo(OwnRecord());
    QFile::remove(UsersIniPath());
    // The function captures this fixture, so it must be replaced before the fixture is destroyed;
    // TearDown does that.
    ProfileWnd::SetSoundPlayer([this](const QString& path) { sounds << path; });
    window = std::make_unique<ProfileWnd>();
    comm.Wire(window.get());
}

// The message box is a shared instance that outlives the window, so it is hidden here or its text
// would still count as shown in the next test.
void ProfileTest::TearDown()
{
    CloseMessage();
    window.reset();
    ProfileWnd::SetSoundPlayer(nullptr);
    QFile::remove(UsersIniPath());
}

QString ProfileTest::ShownMessage()
{
    MessageWindow* box = MessageWindow::Instance();
    // The text of a hidden box is left over from an earlier message, so it is not reported.
    return box->isVisible() ? box->Text() : QString();
}

void ProfileTest::CloseMessage()
{
    MessageWindow::Instance()->hide();
}

QString ProfileTest::UsersIniPath()
{
    return UsersFile::DefaultPath();
}

void ProfileTest::WriteUsersIni(const QList<Entry>& entries)
{
    QSettings file(UsersIniPath(), QSettings::IniFormat);
    // Drops what an earlier call wrote, so a shorter list leaves no old entries behind.
    file.clear();
    file.setValue(QStringLiteral("RecentLogin/user_loginid"), kAccount);
    file.beginWriteArray(QStringLiteral("Users"), int(entries.size()));
    for (int i = 0; i < entries.size(); ++i) {
        // QSettings counts array entries from 1 in the file, so index 0 ends up under Users/1.
        file.setArrayIndex(i);
        file.setValue(QStringLiteral("user_loginid"), entries[i].loginId);
        file.setValue(QStringLiteral("isRegPwd"), entries[i].isRegPwd);
        file.setValue(QStringLiteral("user_password"), entries[i].password);
        file.setValue(QStringLiteral("user_nickname"), entries[i].nickname);
        file.setValue(QStringLiteral("picture_index"), entries[i].picture);
    }
    file.endArray();
    // Writes the file to disk now, so that the code under test finds the entries there.
    file.sync();
}

QList<ProfileTest::Entry> ProfileTest::ReadUsersIni()
{
    QList<Entry> entries;
    QSettings file(UsersIniPath(), QSettings::IniFormat);
    // Gives 0 when the file or the array does not exist, and the result is then an empty list; a
    // caller that uses first() must have written an entry before.
    const int n = file.beginReadArray(QStringLiteral("Users"));
    for (int i = 0; i < n; ++i) {
        file.setArrayIndex(i);
        entries.append({file.value(QStringLiteral("user_loginid")).toString(),
                        file.value(QStringLiteral("isRegPwd")).toInt(),
                        file.value(QStringLiteral("user_password")).toString(),
                        file.value(QStringLiteral("user_nickname")).toString(),
                        file.value(QStringLiteral("picture_index")).toInt()});
    }
    file.endArray();
    return entries;
}

QString ProfileTest::Encrypt(const QString& plain)
{
    // Uses the hub's cipher, the one DecryptString reads back with, so entries prepared by a test
    // can be read by the program.
    return QString::fromLatin1(Pentagon::GetCurrentUser()->GetEncryptionMgr()->Encrypt(plain.toLocal8Bit().constData()));
}

QString ProfileTest::Decrypt(const QString& stored)
{
    return Pentagon::GetCurrentUser()->GetEncryptionMgr()->DecryptString(stored);
}
