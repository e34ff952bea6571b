// One file of the updater's download list: the server recipe's entry and
// whether its download is still to come.
#pragma once

#include <QString>

struct UpdateEntry
{
    QString Name;
    QString Version;
    QString RelativePath;
    bool pending = true;
};
