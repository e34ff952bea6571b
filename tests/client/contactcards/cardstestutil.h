// Records and helpers shared by the card and window tests.
#pragma once

#include "logicrecords.h"
#include "pentagon.h"
#include "wintext.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>

inline StructFriendInfo MakeUser(int unitId, const QString& login, const QString& nick, int picture = 0)
{
    StructFriendInfo r;
    platform::ToWide(login, r.szLoginID, LOGIN_ID_LEN);
    platform::ToWide(nick, r.szNickName, NICKNAME_LEN);
    r.nPictureIndex = picture;
    r.globalID.nUnitType = 1;
    r.globalID.nClusterId = 7;
    r.globalID.nUnitID = unitId;
    return r;
}

// Signs in "alice" (unit id 1) as far as these windows care.
inline void SignInAlice()
{
    CurrentUserInfo* user = Pentagon::GetCurrentUser();
    user->SetAccount(QStringLiteral("alice"));
    user->SetUserInfo(MakeUser(1, QStringLiteral("alice"), QStringLiteral("Alice")));
}

// Runs the deferred deletes that are due.
inline void RunDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
