// Shared pieces of the profile window tests: a signed-in user in the hub, a
// stand-in for the communication manager wired to the window as the main
// window wires the real one, a recorder of the error sound, and users.ini
// helpers.
#pragma once

#include "client/settings/profilewnd.h"
#include "interfaces/logicrecords.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Records every request the window sends, as the bridge would receive it.
class FakeCommMgr : public QObject
{
    Q_OBJECT
public:
    struct Profile
    {
        int flag = 0;
        QByteArray payload;
        StructFriendInfo record;
    };
    struct Password
    {
        int flag = 0;
        QString oldPassword;
        QString newPassword;
    };
    struct Privacy
    {
        int flag = 0;
        int visibility = 0;
        int code = 0;
    };

    QList<Profile> profiles;
    QList<Password> passwords;
    QList<Privacy> privacyChanges;
    QList<LOGICGLOBALID> privacyQuestions;
    // Every request in order of arrival: "profile", "password", "set", "get".
    QStringList order;

    void Clear();
    // The same nine connections the main window makes.
    void Wire(ProfileWnd* window);

signals:
    void signal_OnModifiedMyInfo(int, int);
    void signal_OnModifiedPassword(int, int);
    void signal_OnSetPrivacy(int, int);
    void signal_OnGetPrivacy(int, int, LOGICGLOBALID, int, int);

public slots:
    void slot_UpdateProfile(int flag, LPBYTE data, DWORD size, StructFriendInfo& record);
    void slot_UpdatePasswd(int flag, LPCTSTR oldPassword, LPCTSTR newPassword);
    void slot_SetUserPrivacy(int flag, int visibility, int code);
    void slot_GetUserPrivacy(int flag, LOGICGLOBALID id);
};

class ProfileTest : public ::testing::Test
{
protected:
    static constexpr int kOwnUnit = 4242;
    static const QString kAccount;

    void SetUp() override;
    void TearDown() override;

    static StructFriendInfo OwnRecord();
    static LOGICGLOBALID OwnId();
    // The shared message box's text while it is shown, else empty.
    static QString ShownMessage();
    static void CloseMessage();
    static QString UsersIniPath();
    // Writes users.ini with the given entries: (login id, isRegPwd, stored password).
    struct Entry
    {
        QString loginId;
        int isRegPwd = 0;
        QString password;
        QString nickname;
        int picture = 0;
    };
    static void WriteUsersIni(const QList<Entry>& entries);
    static QList<Entry> ReadUsersIni();
    static QString Encrypt(const QString& plain);
    static QString Decrypt(const QString& stored);

    std::unique_ptr<ProfileWnd> window;
    FakeCommMgr comm;
    QStringList sounds;
};
