// The profile update as it travels to the service: nine texts, each a 32-bit
// big-endian length and that many UTF-8 bytes (no terminator), then age,
// gender and picture index as 32-bit big-endian integers. Each text's UTF-8
// form must stay below its limit (51 for nickname, country, province and
// city; 99 for e-mail, homepage, phone and cellphone; 303 for the
// introduction), so the whole never exceeds 951 bytes.
#pragma once

#include <QByteArray>
#include <QString>

struct ProfilePayload
{
    static constexpr int SHORT_LIMIT = 51;
    static constexpr int LONG_LIMIT = 99;
    static constexpr int INTRO_LIMIT = 303;
    static constexpr int MAX_BYTES = 4 * (4 + SHORT_LIMIT) + 4 * (4 + LONG_LIMIT) + (4 + INTRO_LIMIT) + 12;

    QString nickname;
    QString country;
    QString province;
    QString city;
    QString email;
    QString homepage;
    QString phone;
    QString cellphone;
    QString introduction;
    int age = 0;
    int gender = 0;
    int picture = 0;

    // The packed bytes; empty when a text does not fit its limit (nothing
    // is cut, the caller refuses the update).
    QByteArray Pack() const;
};
