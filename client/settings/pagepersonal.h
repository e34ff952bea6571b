// The profile window's personal page. Only its country-list refresh exists
// so far: the main window calls it on every language change.
#pragma once

#include <QWidget>

class PagePersonal : public QWidget
{
    Q_OBJECT
public:
    explicit PagePersonal(QWidget* parent = nullptr);
    ~PagePersonal() override;

    // Refills the page's country lists in the current language; nothing
    // when no personal page exists.
    static void reloadInstanceCountryList();
    static PagePersonal* instance() { return s_instance; }
    int countryReloads() const { return m_countryReloads; }

private:
    static PagePersonal* s_instance;
    int m_countryReloads = 0;
};
