// Records and helpers shared by the card and window tests.
#pragma once

#include "interfaces/logicrecords.h"
#include "client/shell/pentagon.h"
#include "platform/wintext.h"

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

// A user who filled in every field of the profile.
inline StructFriendInfo MakeCarol()
{
    StructFriendInfo r = MakeUser(77, QStringLiteral("carol"), QStringLiteral("Carol"), 210);
    platform::ToWide(QStringLiteral("China"), r.szCountry, AREA_LEN);
    platform::ToWide(QStringLiteral("Beijing"), r.szProvince, AREA_LEN);
    platform::ToWide(QStringLiteral("Haidian"), r.szCity, AREA_LEN);
    platform::ToWide(QStringLiteral("010-1234"), r.szPhone, LONG_FIELD_LEN);
    platform::ToWide(QStringLiteral("139-0000"), r.szCellphone, LONG_FIELD_LEN);
    platform::ToWide(QStringLiteral("carol@example.org"), r.szEmail, LONG_FIELD_LEN);
    platform::ToWide(QStringLiteral("http://carol.example.org"), r.szHomepage, LONG_FIELD_LEN);
    platform::ToWide(QStringLiteral("<b>not bold</b> & more"), r.szIntro, INTRO_LEN);
    r.nAge = 31;
    r.nGender = 1;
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
