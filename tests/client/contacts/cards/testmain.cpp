// One QApplication for the whole run; settings go to a private folder, and
// the hub gets the client's country list, as the main window gives it.
#include "client/shell/countrylist.h"
#include "client/shell/pentagon.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    CountryList countries;
    Pentagon::GetCurrentUser()->SetCountryList(&countries);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    Pentagon::GetCurrentUser()->SetCountryList(nullptr);
    return rc;
}
