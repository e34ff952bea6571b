// The recent-calls menu and its file, and the remembered numbers behind the
// number entry's completer.
#include "tests/client/calls/callstestsupport.h"

#include "client/calls/callrecordmenu.h"
#include "client/calls/callrecordmenuitem.h"
#include "client/calls/dialmgr.h"
#include "client/shell/widgets/clearlineedit.h"

#include <QCompleter>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QStringListModel>

namespace {

class RecentCallsTest : public CallsTest
{
protected:
    // The recent calls in the menu, top to bottom, as "number|nickname|date".
    static QStringList MenuEntries(const CallRecordMenu& menu)
    {
        // Separators and the fixed actions fail the cast and are left out, so a result of five
        // entries can go with eight actions.
        QStringList out;
        for (QAction* a : menu.actions()) {
            if (auto* item = qobject_cast<CallRecordMenuItem*>(a))
                out << item->number() + QLatin1Char('|') + item->nickname() + QLatin1Char('|') + item->date();
        }
        return out;
    }
    // The array in the file, index 0 first, in the same form.
    QStringList FileEntries() const
    {
        QStringList out;
        // Reads alice's file whichever account is signed in. The file runs from oldest to newest,
        // the reverse of the menu.
        for (const RecentCallRecord& r : CallRecordMenu::ReadRecords(AccountFile("alice", "recentlyrecords.ini")))
            out << r.number + QLatin1Char('|') + r.nickname + QLatin1Char('|') + r.date;
        return out;
    }
    static void Add(CallRecordMenu& menu, const char* number, const char* date, const char* nick = "")
    {
        EXPECT_EQ(menu.addRecord(CallRecordMenuItem(QString::fromUtf8(number), QString::fromLatin1(date),
                                                    QString::fromUtf8(nick))),
                  0);
    }
};

TEST_F(RecentCallsTest, SequencesOfCallsKeepTheFiveNewestWithoutRepeats)
{
    SignIn("alice");
    CallRecordMenu menu;
    // Six calls, 101 to 106, for five places: 101 drops out at the front of the file, and 106
    // stands on top of the menu.
    for (int i = 1; i <= 6; ++i)
        Add(menu, qPrintable(QStringLiteral("10%1").arg(i)), qPrintable(QStringLiteral("2026-01-0%1 10:00:00").arg(i)));
    EXPECT_EQ(FileEntries(), (QStringList{"102||2026-01-02 10:00:00", "103||2026-01-03 10:00:00",
                                          "104||2026-01-04 10:00:00", "105||2026-01-05 10:00:00",
                                          "106||2026-01-06 10:00:00"}));
    EXPECT_EQ(MenuEntries(menu).first(), QStringLiteral("106||2026-01-06 10:00:00"));
    EXPECT_EQ(MenuEntries(menu).size(), 5);

    // The same number again moves to the top with the new date and name.
    Add(menu, "103", "2026-02-01 09:00:00", "Bob");
    EXPECT_EQ(FileEntries(), (QStringList{"102||2026-01-02 10:00:00", "104||2026-01-04 10:00:00",
                                          "105||2026-01-05 10:00:00", "106||2026-01-06 10:00:00",
                                          "103|Bob|2026-02-01 09:00:00"}));
    EXPECT_EQ(MenuEntries(menu), (QStringList{"103|Bob|2026-02-01 09:00:00", "106||2026-01-06 10:00:00",
                                              "105||2026-01-05 10:00:00", "104||2026-01-04 10:00:00",
                                              "102||2026-01-02 10:00:00"}));
    // Below the calls: a separator, "View History", "Clear Recent Calls".
    const QList<QAction*> actions = menu.actions();
    // Five calls, the separator and two fixed actions.
    ASSERT_EQ(actions.size(), 8);
    EXPECT_TRUE(actions[5]->isSeparator());
    EXPECT_EQ(actions[6]->text(), QStringLiteral("View History"));
    EXPECT_EQ(actions[7]->text(), QStringLiteral("Clear Recent Calls"));
    // The data tells the kinds apart: 1 marks a call, while the separator and the fixed actions
    // read as 0.
    for (int i = 0; i < actions.size(); ++i)
        EXPECT_EQ(actions[i]->data().toInt(), i < 5 ? 1 : 0) << i;

    // A fresh menu (the next sign-in) shows them again.
    CallRecordMenu later;
    EXPECT_EQ(later.loadRecords(), 0);
    EXPECT_EQ(MenuEntries(later), MenuEntries(menu));

    // "Clear Recent Calls" empties menu and file at once, without a question.
    menu.clearAction()->trigger();
    EXPECT_TRUE(MenuEntries(menu).isEmpty());
    EXPECT_EQ(menu.actions().size(), 3);
    EXPECT_TRUE(FileEntries().isEmpty());
    // The second menu still shows five calls until it loads again. An emptied file loads with 0,
    // unlike a missing one, which gives -1, and the old entries are replaced by none.
    EXPECT_EQ(later.loadRecords(), 0);
    EXPECT_TRUE(MenuEntries(later).isEmpty());
}

TEST_F(RecentCallsTest, MissingFileLeavesTheMenuAndEachAccountHasItsOwn)
{
    SignIn("alice");
    CallRecordMenu menu;
    Add(menu, "5550001", "2026-01-01 10:00:00", "Carol");
    // Clears the menu alone: the file stays, which is why alice's call can be loaded again further
    // down. The clear action, in contrast, empties both.
    EXPECT_EQ(menu.clearMenu(), 0);
    EXPECT_EQ(menu.actions().size(), 3);
    EXPECT_TRUE(QFile::exists(AccountFile("alice", "recentlyrecords.ini")));

    SignIn("bob");
    // Bob has no file yet, so loading reports -1 and the menu keeps its three fixed actions.
    EXPECT_EQ(menu.loadRecords(), -1);
    EXPECT_EQ(menu.actions().size(), 3);
    SignIn("alice");
    EXPECT_EQ(menu.loadRecords(), 0);
    EXPECT_EQ(MenuEntries(menu), QStringList{"5550001|Carol|2026-01-01 10:00:00"});

    // Signed out: nothing is written anywhere.
    SignOut();
    // The helper still expects 0 here: adding while signed out is no error, it just leaves alice's
    // file as it was.
    Add(menu, "5550002", "2026-01-02 10:00:00");
    EXPECT_EQ(FileEntries(), QStringList{"5550001|Carol|2026-01-01 10:00:00"});
}

TEST_F(RecentCallsTest, EntryShowsTheNameOrTheNumberAboveTheDateAsText)
{
    struct Case
    {
        const char* number;
        const char* nickname;
        const char* upper;
    };
    const Case cases[] = {
        {"5550001", "", "<font size=3>5550001</font>"},
        {"5550001", "Bob", "<font size=3>Bob</font>"},
        {"5550001", "<b>Eve</b>", "<font size=3>&lt;b&gt;Eve&lt;/b&gt;</font>"},
    };
    for (const Case& c : cases) {
        CallRecordMenu menu;
        auto* item = new CallRecordMenuItem(QString::fromLatin1(c.number), QStringLiteral("2026-01-01 10:00:00"),
                                            QString::fromLatin1(c.nickname), &menu);
        menu.addAction(item);
        // The row's widget is built on request, so the labels can be looked up by object name
        // without opening the menu.
        QWidget* widget = item->requestWidget(&menu);
        ASSERT_NE(widget, nullptr);
        auto* upper = widget->findChild<QLabel*>(QStringLiteral("upperLine"));
        auto* lower = widget->findChild<QLabel*>(QStringLiteral("lowerLine"));
        ASSERT_TRUE(upper && lower);
        EXPECT_EQ(upper->text(), QString::fromLatin1(c.upper)) << c.nickname;
        EXPECT_EQ(lower->text(), QStringLiteral("<font color=gray><font size=2>(2026-01-01 10:00:00)</font></font>"));
        EXPECT_EQ(widget->palette().color(QPalette::Window), QColor(255, 255, 255));
        // The events are sent straight to the widget, so the highlight and its removal are tested
        // without a real pointer.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(widget, &enter);
        EXPECT_EQ(widget->palette().color(QPalette::Window), QColor(197, 231, 246));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
        EXPECT_EQ(widget->palette().color(QPalette::Window), QColor(255, 255, 255));
    }
}

TEST_F(RecentCallsTest, RememberedNumbersFile)
{
    SignIn("alice");
    DialMgr page;
    const QString path = AccountFile("alice", "phonenumbers.txt");
    // Puts the text in the entry, where rememberNumber picks it up, and returns the list it
    // yields. The caller owns the model returned, hence the unique_ptr.
    auto remember = [&](const QString& text) {
        page.numberEdit()->setText(text);
        std::unique_ptr<QStringListModel> model(page.rememberNumber(path));
        return model->stringList();
    };
    // At sign-in the entry is empty: the empty text is the first entry.
    EXPECT_EQ(remember(QString()), QStringList{QString()});
    EXPECT_EQ(ReadText(path), QStringLiteral("\n"));
    EXPECT_EQ(remember("13800138000"), (QStringList{"", "13800138000"}));
    EXPECT_EQ(remember("13800138000"), (QStringList{"", "13800138000"}));
    // Non-ASCII text is written and read back as UTF-8.
    const QString wide = QStringLiteral("电话12");
    EXPECT_EQ(remember(wide), (QStringList{"", "13800138000", wide}));
    // Were the text read back in another encoding, it would not match itself and a fourth entry
    // would appear.
    EXPECT_EQ(remember(wide).size(), 3);
    EXPECT_EQ(ReadText(path), QStringLiteral("\n13800138000\n") + wide + QStringLiteral("\n"));
    // A blank at one end is read back without it, so the text is new again.
    EXPECT_EQ(remember(" 123").last(), QStringLiteral(" 123"));
    // The first call stored " 123", which this call reads back as "123". The two differ, so " 123"
    // is added after it and the file ends with both lines.
    EXPECT_EQ(remember(" 123").last(), QStringLiteral(" 123"));
    EXPECT_EQ(ReadText(path), QStringLiteral("\n13800138000\n") + wide + QStringLiteral("\n123\n 123\n"));

    // A file that cannot be written: an empty model, nothing remembered.
    const QString blocked = programDir.path() + QStringLiteral("/no/such/folder/phonenumbers.txt");
    std::unique_ptr<QStringListModel> none(page.rememberNumber(blocked));
    // The entry still holds " 123", yet the list is empty: a text that could not be stored isn't
    // offered either.
    EXPECT_TRUE(none->stringList().isEmpty());
    EXPECT_FALSE(QFile::exists(blocked));
}

} // namespace
