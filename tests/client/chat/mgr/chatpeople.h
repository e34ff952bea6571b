// Users and ids for the chat manager's tests and benchmark.
#pragma once

#include "interfaces/logicrecords.h"
#include "platform/wintext.h"

#include <QString>

// Builds ids and friend records by value for tests; the login and nickname go through ToWide with
// their array's length constant, and the picture index is fixed at 1.
inline LOGICGLOBALID gid(int type, int cluster, int unit)
{
    LOGICGLOBALID id;
    id.nUnitType = type;
    id.nClusterId = cluster;
    id.nUnitID = unit;
    return id;
}

inline StructFriendInfo person(const QString& login, const QString& nick, LOGICGLOBALID id)
{
    StructFriendInfo f;
    platform::ToWide(login, f.szLoginID, LOGIN_ID_LEN);
    platform::ToWide(nick, f.szNickName, NICKNAME_LEN);
    f.nPictureIndex = 1;
    f.globalID = id;
    return f;
}
