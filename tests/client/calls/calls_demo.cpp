// Shows the dial page inside the signed-in main window with its recent-calls
// menu open, a list of call-history rows (one under the mouse) and both own
// phone-number dialogs on a real display, and saves screenshots into the
// folder given as the argument. An optional second argument picks a language
// key ("oxu_ZH", "oxu_TR", "oxu_EN").
//   xvfb-run -a -s "-screen 0 1280x1024x24" <build>/tests/calls_demo /tmp/out oxu_ZH
#include "client/app/mainframe.h"
#include "tests/client/app/mainframeprobe.h"
#include "client/bridge/commmgr.h"
#include "client/calls/callrecordmenu.h"
#include "client/calls/cmodifycellphone.h"
#include "client/calls/cmodifyfixedphone.h"
#include "client/calls/dialmgr.h"
#include "client/calls/historyitemwidget.h"
#include "client/shell/application.h"
#include "client/shell/globalsettings.h"
#include "client/shell/icountrylist.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonbutton.h"
#include "platform/wintext.h"

#include <QAction>
#include <QDir>
#include <QEnterEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>

namespace {

// Lets pending layout, paint and posted events run before a picture is taken. Each of the 25
// passes ends when nothing is pending or after about 20 ms, so the wait is around half a second at
// most.
void Settle()
{
    for (int i = 0; i < 25; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Hands `ok` back, so that a save can be reported and returned in one expression.
bool Report(bool ok, const QString& path)
{
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

// The whole screen: menus are windows of their own.
bool SaveScreen(const QString& path, const QRect& area)
{
    // `area` is in screen coordinates, and window 0 stands for the whole desktop, so whatever lies
    // within the area is in the picture.
    Settle();
    return Report(QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(path),
                  path);
}

// Renders the widget itself rather than the screen, so windows lying over it do not show, and
// neither do its open menus.
bool Save(QWidget* window, const QString& path)
{
    Settle();
    return Report(window->grab().save(path), path);
}

// A negative unit fills all three parts of the id: -911 gives {-911, -911, -911}, while 7 gives
// {1, 1, 7}.
StructFriendInfo Party(const char* login, const char* nick, int unit)
{
    StructFriendInfo p;
    platform::ToWide(QString::fromUtf8(login), p.szLoginID, LOGIN_ID_LEN);
    platform::ToWide(QString::fromUtf8(nick), p.szNickName, NICKNAME_LEN);
    p.globalID = {unit < 0 ? unit : 1, unit < 0 ? unit : 1, unit};
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    // Both folders outlive the application and the main window and are deleted at the end. The
    // variables naming them are set before Application is built, so that its start-up already sees
    // them.
    QTemporaryDir config;
    QTemporaryDir program;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("OXU_PROGRAM_DIR", program.path().toLocal8Bit());
    Application app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    const QString language = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString suffix = language.isEmpty() ? QString() : QLatin1Char('_') + language;
    QDir().mkpath(out);
    InitGlobalSettingsDefaults();
    Application::loadTranslations(QStringLiteral(OXU_TEST_LANG_DIR));
    if (!language.isEmpty())
        Application::setLanguage(language);

    // Three earlier calls of the account, as the recent-calls file keeps them.
    QDir(program.path()).mkpath(QStringLiteral("alice"));
    {
        // The block matters: QSettings writes pending values at the latest in its destructor, so
        // the file is complete before the main window is made.
        QSettings ini(program.path() + QStringLiteral("/alice/recentlyrecords.ini"), QSettings::IniFormat);
        const char* const calls[][3] = {{"13800138000", "2026-12-11 09:15:02", ""},
                                        {"2025550143", "2026-12-12 18:40:51", "Office"},
                                        {"01089281234", "2026-12-13 08:03:27", "王芳"}};
        // No size is given, so endArray() records it from the last index used.
        ini.beginWriteArray(QStringLiteral("RecentlyRecords"));
        for (int i = 0; i < 3; ++i) {
            ini.setArrayIndex(i);
            ini.setValue(QStringLiteral("number"), QString::fromUtf8(calls[i][0]));
            ini.setValue(QStringLiteral("date"), QString::fromUtf8(calls[i][1]));
            ini.setValue(QStringLiteral("nickname"), QString::fromUtf8(calls[i][2]));
        }
        ini.endArray();
    }

    MainFrame frame;
    // With an empty handler, a request to quit from the window does not end the run before the
    // pictures are saved.
    frame.SetQuitHandler([] {});
    frame.show();
    Settle();
    const StructFriendInfo me = Party("alice", "Alice Wonder", 7);
    // The account data is filled in before the sign-in signal goes out, so whatever reacts to the
    // signal finds the user already there.
    CurrentUserInfo* hub = Pentagon::GetCurrentUser();
    hub->SetUserInfo(me);
    hub->SetAccount(QStringLiteral("alice"));
    hub->SetPresence(3);
    Pentagon::GetGlobalSettings()->SeedAccountSettings(QStringLiteral("alice"));
    Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("alice"), QStringLiteral("alice"));
    // The main window takes the account's language at sign-in.
    if (!language.isEmpty())
        Pentagon::GetGlobalSettings()->SetValue(GlobalSettings::AccountKey(QStringLiteral("alice"), QStringLiteral("Language")),
                                                language);
    Pentagon::GetSharedState()->SetValue(2);
    // Emits the manager's own signal instead of logging in, so no server is needed.
    emit MainFrameProbe(frame).commMgr()->signal_OnLogined(0, me);
    Settle();
    // Switched as the user does it, from the main window's language menu.
    for (QAction* action : frame.findChildren<QAction*>()) {
        // The language actions are known by their data, which holds the language key; the checks
        // for checkable and for a given language keep other actions from being triggered.
        if (!language.isEmpty() && action->isCheckable() && action->data().toString() == language)
            action->trigger();
    }
    Settle();

    DialMgr* dial = MainFrameProbe(frame).dialMgr();
    MainFrameProbe(frame).pages()->setCurrentWidget(dial);
    dial->numberEdit()->setText(QStringLiteral("2025550"));
    Settle();
    bool ok = Save(&frame, out + QStringLiteral("/dial_page%1.png").arg(suffix));
    QPushButton* recent = dial->recentCallsButton();
    // popup() returns at once, unlike exec(), so the picture can be taken while the menu is open.
    // The point is the button's lower left corner in screen coordinates.
    dial->recentCallsMenu()->popup(recent->mapToGlobal(QPoint(0, recent->height())));
    // The menu may reach outside the window, so the area is both rectangles together with 10
    // pixels around them. `ok` stands last in the condition, so the picture is still taken after
    // an earlier failure.
    ok = SaveScreen(out + QStringLiteral("/dial_recent_menu%1.png").arg(suffix),
                    frame.frameGeometry().united(dial->recentCallsMenu()->geometry()).adjusted(-10, -10, 10, 10))
        && ok;
    dial->recentCallsMenu()->hide();
    dial->rulesButton()->click();
    ok = Save(&frame, out + QStringLiteral("/dial_page_rules%1.png").arg(suffix)) && ok;

    // Call-history rows as the history tree shows them; the second one is
    // under the mouse.
    QTreeWidget tree;
    tree.setWindowTitle(QStringLiteral("Call history"));
    tree.setHeaderHidden(true);
    tree.setRootIsDecorated(false);
    tree.resize(260, 200);
    // The minutes serve twice: 25 gives a start at 09:25:07 and a duration of 00:25:30. The rows
    // with unit -911 have a phone number as login.
    const struct { int kind; const char* login; const char* nick; int unit; int minutes; } rows[] = {
        {0, "bob", "Bob", 1001, 3},  {1, "2025550143", "Office", -911, 12}, {2, "carol", "Carol", 1002, 0},
        {3, "li.wei", "李伟", 1003, 25}, {1, "13800138000", "", -911, 1},
    };
    QList<HistoryItemWidget*> widgets;
    for (const auto& r : rows) {
        RecordItem record;
        record.m_nKind = r.kind;
        record.m_participants.Add(Party(r.login, r.nick, r.unit));
        record.m_startTime = QDateTime(QDate(2026, 12, 13), QTime(9, r.minutes, 7));
        record.m_duration = QTime(0, r.minutes, 30);
        auto* item = new QTreeWidgetItem(&tree);
        // A tree does not size its rows by the widgets set on them, so the height of 32 has to
        // come from the item.
        item->setSizeHint(0, QSize(30, 32));
        widgets << new HistoryItemWidget(record);
        // The tree owns the widget from here on; `widgets` only borrows the pointers.
        tree.setItemWidget(item, 0, widgets.last());
    }
    tree.show();
    Settle();
    // The real pointer is not moved, so the second row is told directly that the mouse has entered
    // it.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(widgets[1], &enter);
    ok = Save(&tree, out + QStringLiteral("/history_rows%1.png").arg(suffix)) && ok;

    const QHash<QString, QString> countries = hub->GetCountryList()->GetCommonCountryTable();
    CModifyCellPhone cell;
    cell.setCountryList(countries);
    cell.showNumber(QStringLiteral("0044"), QStringLiteral("7700900123"));
    ok = Save(&cell, out + QStringLiteral("/modify_cellphone%1.png").arg(suffix)) && ok;
    cell.hide();
    CModifyFixedphone fixed;
    fixed.setCountryList(countries);
    // A null country code, unlike the mobile dialog above, to show the dialog with a number alone.
    fixed.showNumber(QString(), QStringLiteral("1088886666"));
    ok = Save(&fixed, out + QStringLiteral("/modify_fixedphone%1.png").arg(suffix)) && ok;
    // One failed save is enough for exit code 1, though the remaining pictures are still
    // attempted.
    return ok ? 0 : 1;
}
