// One remembered user of the login window, as "users.ini" keeps it.
#pragma once

#include <QString>

struct RecentUserInfo
{
    QString loginId;
    // Plain text; empty when the password is not remembered.
    QString password;
    QString nickname;
    // 1 Hide, 2 Busy, 3 Online, 4 Leave.
    int loginState = 0;
    int pictureIndex = 0;
    // Check states: 0 clear, 2 ticked.
    int isRegPwd = 0;
    int isAutoLogin = 0;
};
