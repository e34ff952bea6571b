// The Hotkeys page with the window's Save: which keys a switch of the
// read-message hot key writes, and what the main window is told.
#include "tests/client/settings/settingstestsupport.h"

#include "client/settings/pagehotkeys.h"
#include "client/settings/settingstable.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/hotkeylineedit.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

namespace {

using Values = QMap<QString, QString>;
using Announced = QList<QPair<int, int>>;

// Open() shows the page, forgets the marks of that first load and only then starts the spy.
// Whatever Save() writes and Announcements() returns afterwards comes from the test's own steps.
// Values must be stored before Open(), since the page reads them there.
class PageHotkeysTest : public SettingsTest
{
protected:
    // A signed-in window on the Hotkeys page, its first load forgotten.
    void Open()
    {
        window = std::make_unique<SettingsWnd>();
        window->showPage(SettingsWnd::Hotkeys);
        // The first load marks what it changes, and without this Save would write those keys too,
        // breaking the exact comparisons.
        ClearFlags();
        spy = std::make_unique<QSignalSpy>(window.get(), &SettingsWnd::signal_ChangeReadMsgHotkey);
    }
    PageHotkeys* page() const { return window->pageHotkeys(); }
    Values Save()
    {
        return KeysWrittenBy([&] { window->saveButton()->click(); });
    }
    // Turns each signal into a pair of modifier flags and key code, in the order sent, so a test
    // can compare the whole history at once.
    Announced Announcements() const
    {
        Announced out;
        for (const QList<QVariant>& args : *spy)
            out << qMakePair(args.at(0).toInt(), args.at(1).toInt());
        return out;
    }
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(PageHotkeysTest, ACustomKeyIsSavedInItsFieldsAndAnnounced)
{
    UseAccount(QStringLiteral("alice"), true, 2);
    Open();
    // Button 1 is the custom key, button 0 the default. Choosing custom is what enables the edit,
    // which must happen before a key is typed into it.
    page()->readMsgGroup()->button(1)->click();
    EXPECT_TRUE(page()->hotkeyEdit()->isEnabled());
    // In the flags Alt counts 1, Ctrl 2 and Shift 4, as the other tests' keys show, so Ctrl+Shift
    // is 2 + 4 = 6.
    QTest::keyClick(page()->hotkeyEdit(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(page()->hotkeyEdit()->text(), QStringLiteral("Ctrl+Shift+R"));
    // The whole map is compared: the type, the text, the flags and the key go out together, and no
    // other key is written.
    EXPECT_EQ(Save(), (Values{{"alice/ReadMsgHotkeyType", "1"},
                              {"alice/CustomReadMsgHotkey", "Ctrl+Shift+R"},
                              {"alice/CustomReadMsgHotkeyFlag", "6"},
                              {"alice/CustomReadMsgHotkeyKey", QString::number(Qt::Key_R)}}));
    EXPECT_EQ(Announcements(), (Announced{{6, Qt::Key_R}}));
}

TEST_F(PageHotkeysTest, SwitchingBackToTheDefaultKeepsTheCustomKeyAndAnnouncesCtrlAltX)
{
    UseAccount(QStringLiteral("alice"), true, 2);
    Store(QStringLiteral("alice/ReadMsgHotkeyType"), 1);
    Store(QStringLiteral("alice/CustomReadMsgHotkey"), QStringLiteral("Alt+Shift+K"));
    // Alt+Shift is 1 + 4 = 5.
    Store(QStringLiteral("alice/CustomReadMsgHotkeyFlag"), 5);
    Store(QStringLiteral("alice/CustomReadMsgHotkeyKey"), int(Qt::Key_K));
    Open();
    EXPECT_EQ(page()->hotkeyEdit()->text(), QStringLiteral("Alt+Shift+K"));
    page()->readMsgGroup()->button(0)->click();
    EXPECT_FALSE(page()->hotkeyEdit()->isEnabled());
    // Only the type is written. The custom key's three fields stay in the store, ready for when
    // the user switches back.
    EXPECT_EQ(Save(), (Values{{"alice/ReadMsgHotkeyType", "0"}}));
    // The main window is told the default key, not the stored custom one: 3 is Ctrl+Alt (2 + 1)
    // and 88 is X.
    EXPECT_EQ(Announcements(), (Announced{{3, 88}}));
    EXPECT_EQ(Stored(QStringLiteral("alice/CustomReadMsgHotkeyFlag")).toInt(), 5);
}

TEST_F(PageHotkeysTest, ChoosingCustomWithoutAKeySavesNoneWithTheEditsKey)
{
    // The edit keeps flags and key apart from its text. A fresh one holds the default 3 and 88;
    // the second row loads an empty text with 4 and F5, and those two numbers must survive.
    const struct
    {
        const char* name;
        bool stored;    // a custom key was loaded before
        int modifiers;
        int key;
    } rows[] = {{"fresh edit", false, 3, 88}, {"loaded key", true, 4, int(Qt::Key_F5)}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ResetStore();
        UseAccount(QStringLiteral("alice"), true, 2);
        if (row.stored) {
            Store(QStringLiteral("alice/ReadMsgHotkeyType"), 1);
            Store(QStringLiteral("alice/CustomReadMsgHotkey"), QString());
            Store(QStringLiteral("alice/CustomReadMsgHotkeyFlag"), row.modifiers);
            Store(QStringLiteral("alice/CustomReadMsgHotkeyKey"), row.key);
        }
        Open();
        // Goes to the default first so that the next click is a real change. In the second row
        // custom is already selected after the load, and clicking it again would change nothing.
        page()->readMsgGroup()->button(0)->click();
        page()->readMsgGroup()->button(1)->click();
        const Values written = Save();
        // An empty key text is saved as the word "None", while flags and key still go out as the
        // edit holds them.
        EXPECT_EQ(written.value("alice/CustomReadMsgHotkey"), QStringLiteral("None"));
        EXPECT_EQ(written.value("alice/CustomReadMsgHotkeyFlag"), QString::number(row.modifiers));
        EXPECT_EQ(written.value("alice/CustomReadMsgHotkeyKey"), QString::number(row.key));
        EXPECT_EQ(Announcements(), (Announced{{row.modifiers, row.key}}));
    }
}

TEST_F(PageHotkeysTest, TheFirstLoadMarksTheStoredChoiceAndSaveAnnouncesItAgain)
{
    UseAccount(QStringLiteral("alice"), true, 2);
    Store(QStringLiteral("alice/ReadMsgHotkeyType"), 1);
    Store(QStringLiteral("alice/CustomReadMsgHotkey"), QStringLiteral("Ctrl+Q"));
    Store(QStringLiteral("alice/CustomReadMsgHotkeyFlag"), 2);
    Store(QStringLiteral("alice/CustomReadMsgHotkeyKey"), int(Qt::Key_Q));
    Store(QStringLiteral("alice/SendMsgHotkeyType"), 1);
    // Built by hand instead of with Open(), which would clear the very marks this test looks at.
    SettingsWnd w;
    w.showPage(SettingsWnd::Hotkeys);
    const QList<int> marked = MarkedFlags();
    // These are the read-message type, the custom key and the send-message type. All three differ
    // from what a new window shows, so the load marks them.
    for (int index : {24, 25, 26})
        EXPECT_TRUE(marked.contains(index)) << index;
    EXPECT_EQ(w.pageHotkeys()->sendMsgHotkeyType(), 1);
    QSignalSpy announced(&w, &SettingsWnd::signal_ChangeReadMsgHotkey);
    const Values written = KeysWrittenBy([&] { w.saveButton()->click(); });
    EXPECT_EQ(written.value("alice/SendMsgHotkeyType"), "1");
    EXPECT_EQ(written.value("alice/CustomReadMsgHotkey"), "Ctrl+Q");
    // The user changed nothing, yet the key is announced once, because the load left its type
    // marked.
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(announced.at(0).at(0).toInt(), 2);
    EXPECT_EQ(announced.at(0).at(1).toInt(), int(Qt::Key_Q));
}

TEST_F(PageHotkeysTest, SignedOutOrUnknownTypesChangeNothingOrReadAsDefault)
{
    // Signed out: the page is not loaded at all.
    UseAccount(QStringLiteral("alice"), true, 0);
    Store(QStringLiteral("alice/ReadMsgHotkeyType"), 1);
    {
        SettingsWnd w;
        w.showPage(SettingsWnd::General);
        // No button is chosen until a load picks one, and -1 stands for that; the stored 1 was
        // never read.
        EXPECT_EQ(w.pageHotkeys()->readMsgHotkeyType(), -1);
        EXPECT_FALSE(MarkedFlags().contains(24));
    }
    // A type no button stands for shows as the default.
    Pentagon::GetSharedState()->SetValue(2);
    // Both a number with no button (7) and text that is no number ("x") end up as type 0.
    Store(QStringLiteral("alice/ReadMsgHotkeyType"), 7);
    Store(QStringLiteral("alice/SendMsgHotkeyType"), QStringLiteral("x"));
    SettingsWnd w;
    w.showPage(SettingsWnd::Hotkeys);
    EXPECT_EQ(w.pageHotkeys()->readMsgHotkeyType(), 0);
    EXPECT_EQ(w.pageHotkeys()->sendMsgHotkeyType(), 0);
}

} // namespace
