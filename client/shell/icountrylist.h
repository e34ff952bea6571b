// The client's country, province and dialling-code tables. The operation
// order is fixed; the object is deleted as its concrete class.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class ICountryList
{
public:
    // The cities or districts of a Chinese province; one empty text for any
    // other name. The list is refilled by the next call.
    virtual QStringList& GetCityList(const QString& province) = 0;
    // The provinces for "+86"; one empty text for any other code.
    virtual QStringList& GetProvinceList(const QString& code) = 0;
    // Translated country name -> "+code" (230 entries).
    virtual QHash<QString, QString>& GetCountryTable() = 0;
    // Translated country name -> "00code" (12 common destinations).
    virtual QHash<QString, QString>& GetCommonCountryTable() = 0;
};
