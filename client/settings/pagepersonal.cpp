#include "client/settings/pagepersonal.h"

PagePersonal* PagePersonal::s_instance = nullptr;

PagePersonal::PagePersonal(QWidget* parent)
    : QWidget(parent)
{
    s_instance = this;
}

PagePersonal::~PagePersonal()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void PagePersonal::reloadInstanceCountryList()
{
    if (s_instance)
        ++s_instance->m_countryReloads;
}
