// Shows the "Chat Records" window over a small generated account: two
// groups, a stranger, and a contact with 250 records on its last page with
// one record picked. With --shot FILE it saves the window and quits.
#include "client/chat/chathistorymanager.h"
#include "client/chat/chathistorycarrier.h"
#include "client/chat/chathistoryview.h"
#include "client/chat/chatcontacttreewidget.h"
#include "client/chat/controlbarwidget.h"
#include "client/shell/widgets/clearlineedit.h"
#include "tests/client/chat/history/historyfixture.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

// Fills the current user and a temporary account database with generated contacts and records,
// then opens the history window on Alice, applies the options and enters the event loop. The data
// has to be in place before the window is shown on a contact. The database object is declared
// before the window, so on return the window is destroyed first, while the models and the
// connection still exist. With a shot path, the exit code tells whether the picture was saved.
int main(int argc, char** argv)
{
    // Redirected before QApplication exists, so that settings kept under this folder are found
    // there from the start; the folder is removed when main returns.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("QT_LOGGING_RULES", "default.debug=false");
    QApplication app(argc, argv);
    // --shot FILE, --width PIXELS, --search KEYWORD
    QString shot;
    QString search;
    int width = 0;
    // Steps by one, so a value is also tried as an option: "--shot --width 700" gives shot
    // "--width" and width 700. An option in last place has no value and is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        const QString option = QString::fromLocal8Bit(argv[i]);
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (option == QLatin1String("--shot"))
            shot = value;
        else if (option == QLatin1String("--width"))
            width = value.toInt();
        else if (option == QLatin1String("--search"))
            search = value;
    }

    HistoryFixtureDb db;
    if (!db.ok()) {
        std::fprintf(stderr, "cannot open the demo database\n");
        return 1;
    }
    CurrentUserInfo* user = Pentagon::GetCurrentUser();
    StructGroupInfo work;
    work.nGroupIndex = 5;
    platform::ToWide(QStringLiteral("Colleagues"), work.szGroupName, GROUP_NAME_LEN);
    user->AddGroup(work);
    const StructFriendInfo alice = HistoryFixtureDb::makeFriend(QStringLiteral("alice"), QStringLiteral("Alice"), 501, 0, 3);
    user->AddFriend(alice);
    user->AddFriend(HistoryFixtureDb::makeFriend(QStringLiteral("bob"), QStringLiteral("Bob"), 502, 0, 7));
    user->AddFriend(HistoryFixtureDb::makeFriend(QStringLiteral("carol"), QStringLiteral("Carol"), 503, 5, 12));
    user->AddFriend(HistoryFixtureDb::makeFriend(QStringLiteral("10000"), QStringLiteral("Help Desk"), 504, 1, 20));
    db.addStranger(9, QStringLiteral("wanderer"), QStringLiteral("Wanderer"), 900);
    QStringList texts;
    // The hour stays within 1 to 12: message 11 says 12 o'clock, message 12 says 1.
    for (int i = 1; i <= 250; ++i)
        texts << QStringLiteral("Message %1: shall we meet at the station at %2 o'clock?").arg(i).arg(i % 12 + 1);
    db.addTexts(QStringLiteral("alice"), texts);
    db.addRecords(QStringLiteral("bob"), 12, QStringLiteral("note"));

    ChatHistoryManager window;
    window.showContactHistory(alice);
    window.show();
    ChatHistoryView* view = window.carrier()->view();
    // Rows count from 0, so this is the 48th one. Moving the current cell is not a mouse click, so
    // the click slot is called directly afterwards.
    view->setCurrentIndex(view->model()->index(47, 3));
    view->slot_TableClicked(view->model()->index(47, 3));
    if (width > 0)
        window.resize(width, window.height());
    if (!search.isEmpty()) {
        window.keywordEdit()->setText(search);
        window.slot_Search();
    }

    if (qEnvironmentVariableIsSet("OXU_DEMO_SIZES"))
        std::fprintf(stderr, "bar minimum %d, tree %d, bar %d\n", window.controlBar()->minimumSizeHint().width(),
                     window.contactTree()->width(), window.controlBar()->width());
    if (!shot.isEmpty()) {
        // Fires only once the event loop runs, which gives the window half a second to lay out and
        // paint. The captured locals outlive it, because main stays inside exec until then.
        QTimer::singleShot(500, &app, [&] {
            const bool saved = window.grab().save(shot, "PNG");
            std::fprintf(stderr, "%s %s\n", saved ? "saved" : "cannot save", qPrintable(shot));
            app.exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
