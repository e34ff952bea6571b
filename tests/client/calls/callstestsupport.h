// Shared pieces of the calls tests: a fixture with its own program folder,
// working folder and country list, a signed-in account, and readers of the
// records the dial page hands on.
#pragma once

#include "interfaces/logicrecords.h"
#include "platform/wintext.h"

#include <QDir>
#include <QMouseEvent>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "client/shell/countrylist.h"

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline QString LoginOf(const StructFriendInfo& info)
{
    return platform::FromWide(info.szLoginID, LOGIN_ID_LEN);
}

inline QString NickOf(const StructFriendInfo& info)
{
    return platform::FromWide(info.szNickName, NICKNAME_LEN);
}

// The release of a mouse button over a picture button, as AbstractBtn
// reports it.
inline QMouseEvent Release(Qt::MouseButton button)
{
    return QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), button, Qt::NoButton,
                       Qt::NoModifier);
}

class CallsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Own record in the hub, account folder created, client state 2.
    void SignIn(const QString& account);
    // Client state back to signed out.
    void SignOut();
    QString AccountFile(const QString& account, const QString& name) const;
    static QString ReadText(const QString& path);

    QTemporaryDir programDir;
    QString oldWorkingDir;
    std::unique_ptr<CountryList> countries;
};
