// Records and settings shared by the contact tests.
#pragma once

#include "interfaces/logicrecords.h"
#include "client/shell/pentagon.h"
#include "platform/wintext.h"

#include <QString>

// Unit type 1 and cluster 7 are the same as in IdOf(), so MakeFriend(11, ...).globalID and
// IdOf(11) name the same user. Change them in both places together.
inline StructFriendInfo MakeFriend(int unitId, const QString& login, const QString& nick, int group = 0,
                                   const QString& intro = QString())
{
    StructFriendInfo r;
    platform::ToWide(login, r.szLoginID, LOGIN_ID_LEN);
    platform::ToWide(nick, r.szNickName, NICKNAME_LEN);
    platform::ToWide(intro, r.szIntro, INTRO_LEN);
    r.nGroupIndex = group;
    r.globalID.nUnitType = 1;
    r.globalID.nClusterId = 7;
    r.globalID.nUnitID = unitId;
    return r;
}

inline StructGroupInfo MakeGroup(int index, const QString& name)
{
    StructGroupInfo g;
    g.nGroupIndex = index;
    platform::ToWide(name, g.szGroupName, GROUP_NAME_LEN);
    return g;
}

// Builds the id alone, for looking up a contact that MakeFriend() made with the same unit id.
inline LOGICGLOBALID IdOf(int unitId)
{
    LOGICGLOBALID id;
    id.nUnitType = 1;
    id.nClusterId = 7;
    id.nUnitID = unitId;
    return id;
}

// Signs in "alice" (unit id 1) as far as the contact widgets care.
inline void SignInAlice()
{
    // The account name is also the prefix SetAccountSetting() puts before its keys, so the two
    // must stay the same.
    CurrentUserInfo* user = Pentagon::GetCurrentUser();
    user->SetAccount(QStringLiteral("alice"));
    user->SetUserInfo(MakeFriend(1, QStringLiteral("alice"), QStringLiteral("Alice")));
}

inline void SetAccountSetting(const QString& key, const QVariant& value)
{
    const QString full = QStringLiteral("alice/") + key;
    // An invalid QVariant, such as QVariant(), removes the key, so a test can go back to the unset
    // state. A stored 0 or false is valid and is written.
    if (value.isValid())
        Pentagon::GetGlobalSettings()->SetValue(full, value);
    else
        Pentagon::GetGlobalSettings()->Remove(full);
}
