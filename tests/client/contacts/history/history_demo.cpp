// Fills a private program folder with call records, then saves pictures of
// the history page, the history window and the recent-contacts list:
//   history_demo OUTPUT_DIR   (history_page.png, history_window.png,
//                              recent_contacts.png, history_page_empty.png)
#include "client/contacts/historymanager.h"
#include "client/contacts/historymanagertreewidget.h"
#include "client/contacts/historymgr.h"
#include "client/contacts/historytreewidget.h"
#include "client/shell/pentagon.h"
#include "client/contacts/recentcontactlist.h"
#include "platform/wintext.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Builds a participant of a call. Unit type and cluster are fixed at 1, so two calls with the same
// unit id describe the same user, as for Bob below.
StructFriendInfo Person(int unitId, const QString& login, const QString& nick)
{
    StructFriendInfo p;
    platform::ToWide(login, p.szLoginID, LOGIN_ID_LEN);
    platform::ToWide(nick, p.szNickName, NICKNAME_LEN);
    p.globalID.nUnitType = 1;
    p.globalID.nClusterId = 1;
    p.globalID.nUnitID = unitId;
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    // Both folders are declared before the application and the widgets, so they are destroyed last
    // and stay on disk while anything may still write to them.
    QTemporaryDir config;
    QTemporaryDir programDir;
    // The variables are set before QApplication and the first use of the user's settings, so the
    // demo doesn't touch the real ones.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("OXU_PROGRAM_DIR", programDir.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    // Makes the account's folder first, named after the account set on the next line, since the
    // records are kept below it.
    QDir(programDir.path()).mkpath(QStringLiteral("alice"));
    Pentagon::GetCurrentUser()->SetAccount(QStringLiteral("alice"));
    Pentagon::GetCurrentUser()->SetUserInfo(Person(7, QStringLiteral("alice"), QStringLiteral("Alice")));

    // A page of an account without records: the "No records yet" label.
    HistoryMgr emptyPage;
    emptyPage.resize(250, 420);
    // This login has to come before any record is added: both pages use the same account, and a
    // later load would find the records made below.
    emptyPage.slot_OnLogined(0, StructFriendInfo());
    emptyPage.show();

    HistoryMgr page;
    page.setWindowTitle(QStringLiteral("History page"));
    page.resize(250, 420);
    QObject::connect(&page, &HistoryMgr::signal_RecentContact, [](const StructFriendInfo&) {});
    // Unit -911 marks a call to a phone number instead of a user. The names include Cyrillic,
    // Chinese and a tag, to show how the rows draw them.
    const struct { int kind; int unit; const char* login; const char* nick; int minutes; int seconds; } sessions[] = {
        {0, 1001, "bob", "Bob", 3, 12},        {1, 1002, "carol", "Carol", 0, 45},
        {2, 1003, "dmitri", "Дмитрий", 0, 0},  {1, -911, "+90 212 555 0100", "Office", 12, 5},
        {3, 1004, "li.wei", "李伟", 25, 0},    {0, 1005, "eve", "Eve <b>bold</b>", 1, 1},
        {1, 1001, "bob", "Bob", 41, 30},
    };
    QDateTime start(QDate(2026, 12, 1), QTime(9, 15, 0));
    RecentContactList recent;
    recent.resize(250, 300);
    for (const auto& s : sessions) {
        RecordItem r;
        r.m_nKind = s.kind;
        r.m_participants.Add(Person(s.unit, QString::fromUtf8(s.login), QString::fromUtf8(s.nick)));
        r.m_startTime = start;
        // The minutes must stay below 60, because QTime is invalid beyond that; a longer call
        // would need the hour argument.
        r.m_duration = QTime(0, s.minutes, s.seconds);
        page.slot_AddRecord(r);
        // Phone calls are left out of the recent contacts, as the page leaves them out of its own
        // signal.
        if (s.unit != -911)
            recent.appendRecentContact(r.m_participants.front());
        // Steps of 5 h 17 min spread the rows over two days: 09:15, 14:32, 19:49, then 01:06 on
        // the next day, up to 16:57 for the seventh.
        start = start.addSecs(5 * 3600 + 17 * 60);
    }
    // Bob's unit id is the one in his two records, so the friend entry and its status belong to
    // the same user.
    Pentagon::GetCurrentUser()->AddFriend(Person(1001, QStringLiteral("bob"), QStringLiteral("Bob")));
    Pentagon::GetCurrentUser()->SetFriendStatus(1001, 3);
    page.slot_LoadHistory();
    page.show();
    page.historyTree()->setCurrentItem(page.historyTree()->topLevelItem(1));
    recent.loadRecentContacts();
    recent.show();
    // The window is opened through the page's slot first, and only then fetched, because the page
    // owns it.
    page.slot_HistoryManager();
    HistoryManager* window = page.historyManager();
    window->historyTree()->setCurrentItem(window->historyTree()->topLevelItem(2));

    int failures = 0;
    // The delay lets the event loop lay out and paint the windows before they are grabbed. The
    // lambda refers to locals of main(), which stay alive because exec() below doesn't return
    // before app.exit().
    QTimer::singleShot(400, [&]() {
        const std::pair<QWidget*, const char*> shots[] = {
            {&page, "history_page.png"}, {window, "history_window.png"}, {&recent, "recent_contacts.png"},
            {&emptyPage, "history_page_empty.png"}};
        for (const auto& [w, name] : shots) {
            const QString path = QDir(out).filePath(QLatin1String(name));
            // A picture that can't be saved is counted and named, and the remaining ones are still
            // tried.
            if (!w->grab().save(path)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                ++failures;
            }
        }
        // exit(), not quit(): quit() first asks every window to close, and
        // framed windows only hide.
        app.exit(failures == 0 ? 0 : 1);
    });
    app.exec();
    return failures == 0 ? 0 : 1;
}
