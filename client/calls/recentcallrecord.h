// One recent call as the recent-calls file keeps it.
#pragma once

#include <QString>

struct RecentCallRecord
{
    QString number;
    QString date;
    QString nickname;
};
