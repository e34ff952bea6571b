// Carries the country, province and dialling-code tables; never shown. The
// main window rebuilds the two code tables on every retranslation, because
// the country names are translated.
#pragma once

#include "client/shell/icountrylist.h"

#include <QWidget>

class CountryList : public QWidget, public ICountryList
{
    Q_OBJECT

public:
    explicit CountryList(QWidget* parent = nullptr);
    ~CountryList() override;

    QStringList& GetCityList(const QString& province) override;
    QStringList& GetProvinceList(const QString& code) override;
    QHash<QString, QString>& GetCountryTable() override;
    QHash<QString, QString>& GetCommonCountryTable() override;

    // Refills both code tables in the current language.
    void FillCountryTables();

private:
    QHash<QString, QString> m_countries;
    QHash<QString, QString> m_common;
    QStringList m_provinces;
    QStringList m_cities;
};
