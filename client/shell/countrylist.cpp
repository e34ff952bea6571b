/*
 * Turns the static tables of countrydata into Qt containers for pickers of country, province and
 * city. The two code tables are filled in the constructor and again on request, while the province
 * and city lists are rebuilt at each query. The getters return references to members, so a later
 * query or refill changes what an earlier caller holds.
 */
#include "client/shell/countrylist.h"

#include "client/shell/countrydata.h"

CountryList::CountryList(QWidget* parent)
    : QWidget(parent)
{
    FillCountryTables();
}

CountryList::~CountryList() = default;

void CountryList::FillCountryTables()
{
    // Insertion order decides which code a name keeps when two names
    // translate to the same text: the later one, as in the table.
    m_countries.clear();
    for (const auto& entry : countrydata::kCountries)
        m_countries.insert(tr(entry.name), QString::fromLatin1(entry.code));
    m_common.clear();
    for (const auto& entry : countrydata::kCommonCountries)
        m_common.insert(tr(entry.name), QString::fromLatin1(entry.code));
}

QStringList& CountryList::GetProvinceList(const QString& code)
{
    m_provinces.clear();
    QString joined;
    // Only this code has provinces. For another one the empty text is split with KeepEmptyParts,
    // which gives a list holding one empty entry, not an empty list.
    if (code == QLatin1String("+86")) {
        QStringList names;
        for (const auto& entry : countrydata::kProvinces)
            names << QString::fromUtf8(entry.province);
        joined = names.join(QLatin1Char('|'));
    }
    m_provinces = joined.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    return m_provinces;
}

QStringList& CountryList::GetCityList(const QString& province)
{
    m_cities.clear();
    QString joined;
    for (const auto& entry : countrydata::kProvinces) {
        // Province names are compared untranslated and exactly, so pass an entry from
        // GetProvinceList. An unknown name gives one empty entry.
        if (province == QString::fromUtf8(entry.province)) {
            joined = QString::fromUtf8(entry.cities);
            break;
        }
    }
    m_cities = joined.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    return m_cities;
}

QHash<QString, QString>& CountryList::GetCountryTable()
{
    return m_countries;
}

QHash<QString, QString>& CountryList::GetCommonCountryTable()
{
    return m_common;
}
