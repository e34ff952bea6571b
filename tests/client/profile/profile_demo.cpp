// Shows the profile window on each of its pages, filled as after a privacy
// answer, and the head-portrait dialog, and saves a picture of each, in the
// language of the given translation file (English without one):
//   profile_demo OUTPUT_DIR [LANG.qm]
#include "client/settings/headportrait.h"
#include "client/settings/pagepersonal.h"
#include "client/settings/profilewnd.h"
#include "client/shell/countrylist.h"
#include "client/shell/pentagon.h"
#include "platform/wintext.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv)
{
    QTemporaryDir config;
    // Set before the application object and any use of QSettings, so that settings and program
    // files go to a temporary folder that is deleted at the end and not to the user's own.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("OXU_PROGRAM_DIR", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: profile_demo OUTPUT_DIR [LANG.qm]\n");
        return 2;
    }
    QTranslator translator;
    // Without a second argument the whole condition is false and the English texts stay. The
    // translator is installed before the window is built, so its texts are translated from the
    // start.
    if (argc > 2 && (!translator.load(QString::fromLocal8Bit(argv[2])) || !QApplication::installTranslator(&translator))) {
        std::fprintf(stderr, "cannot load %s\n", argv[2]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());

    // Declared before the window, so the list the hub points to is destroyed after it.
    CountryList countries;
    countries.FillCountryTables();
    CurrentUserInfo* user = Pentagon::GetCurrentUser();
    user->SetCountryList(&countries);
    user->SetAccount(QStringLiteral("100301"));
    StructFriendInfo me;
    platform::ToWide(QStringLiteral("100301"), me.szLoginID);
    platform::ToWide(QStringLiteral("Ada"), me.szNickName);
    platform::ToWide(QStringLiteral("ada@example.com"), me.szEmail);
    platform::ToWide(QStringLiteral("http://ada.example"), me.szHomepage);
    platform::ToWide(QStringLiteral("(0044)2071234567"), me.szPhone);
    platform::ToWide(QStringLiteral("13912345678"), me.szCellphone);
    platform::ToWide(QStringLiteral("Likes long walks and short calls."), me.szIntro);
    me.nAge = 36;
    me.nGender = 1;
    me.nPictureIndex = 104;
    me.globalID.nUnitType = 1;
    me.globalID.nClusterId = 1;
    me.globalID.nUnitID = 4242;
    user->SetUserInfo(me);

    ProfileWnd window;
    const char* const names[] = {"profile-personal.png", "profile-security.png", "profile-privacy.png"};
    // The page number also picks the file name, so names needs an entry for each page up to
    // kPageCount.
    for (int page = 0; page < ProfileWnd::kPageCount; ++page) {
        window.showPage(page);
        // No communication manager is connected here, so the answer is handed straight to the
        // slot. It carries the user's own id, since the window ignores answers about others, and
        // comes after showPage because an opening reloads the pages.
        window.slot_OnGetPrivacy(0, 0, me.globalID, 1, 111);
        // Runs the event loop for 300 ms so that layout and painting are done before the picture
        // is taken.
        QTest::qWait(300);
        if (!window.grab().save(out.filePath(QString::fromLatin1(names[page])))) {
            std::fprintf(stderr, "cannot write %s\n", names[page]);
            return 1;
        }
    }
    HeadPortrait* dialog = window.personalPage()->headPortrait();
    dialog->showDialog();
    QTest::qWait(300);
    if (!dialog->grab().save(out.filePath(QStringLiteral("head-portrait.png"))))
        return 1;
    return 0;
}
