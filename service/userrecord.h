// One stored account as the service answers with it.
#pragma once

#include <QString>

struct UserRecord
{
    qint64 id = 0; // unit id: positive, unique
    QString login;
    QString nickname;
    QString country;
    QString province;
    QString city;
    QString email;
    QString phone;
    QString cellphone;
    QString homepage;
    QString intro;
    int picture = 0;
    int age = 0;
    int gender = 0;
    int visibility = 0;
    int privacy = 0;
    int balance = 0;
    int price = -1;
    int group = 0; // the group it sits in, in a friend list
};
