// The settings window's contract, as a table: what is stored, what the user
// changes on the General and Network pages after the window loads, and
// exactly which keys Save then writes (and with which values). A fresh
// window's first load marks every control whose shown value it changes, so
// the first Save writes those keys again; values that cannot be shown are
// shown, and saved, as the defaults; nothing else in the store is touched.
#include "tests/client/settings/settingstestsupport.h"

#include "client/settings/pagegeneral.h"
#include "client/settings/pagenetwork.h"
#include "client/settings/settingstable.h"
#include "client/shell/widgets/commonbutton.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QSettings>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

using Values = QMap<QString, QString>;

// Everything a fresh window's first load marks with the seeded defaults.
Values FirstLoad(const QString& prefix, const QString& address = QStringLiteral("127.0.0.1"))
{
    return {
        {prefix + "AutoRunAtStartUp", "2"}, {prefix + "DBClickAction", "0"}, {prefix + "StartMusic", "2"},
        {prefix + "DisplayMode", "2"},      {prefix + "ServerAddress", address},
    };
}

// What the E-Box, VoIP and Hotkeys pages' first load marks for a signed-in
// user with the seeded defaults.
Values SignedInFirstLoad(const QString& prefix)
{
    return {
        {prefix + "AutoPickupIn", "2"},       {prefix + "NeedPasswdIn", "2"},
        {prefix + "AllowAutoForwardIn", "2"}, {prefix + "AllowManualForwardIn", "2"},
        {prefix + "AutoPickupOut", "2"},      {prefix + "RingDurationOut", "5"},
        {prefix + "NeedPasswdOut", "2"},      {prefix + "AllowAutoForwardOut", "2"},
        {prefix + "AutoForwardContactOut", "102"}, {prefix + "AllowManualForwardOut", "2"},
        {prefix + "VoIPServerAddress", "127.0.0.1"}, {prefix + "VoIPShowNumber", "999"},
        {prefix + "ReadMsgHotkeyType", "0"},  {prefix + "SendMsgHotkeyType", "0"},
    };
}

struct Row
{
    const char* name;
    QString account;
    bool known;             // the account has signed in on this machine
    Values stored;          // written before the window opens
    std::function<void(SettingsWnd&)> change;
    Values written;         // exactly the keys Save writes
};

class SaveTableTest : public SettingsTest
{
};

TEST_F(SaveTableTest, LoadChangeSaveWritesExactlyTheMarkedKeys)
{
    const auto none = [](SettingsWnd&) {};
    const auto click = [](QAbstractButton* button) { button->click(); };
    const QList<Row> rows = {
        {"defaults, signed out: the first load marks every control", "", false, {}, none, FirstLoad("")},
        {"an account never signed in here writes the global keys", "bob", false, {}, none, FirstLoad("")},
        {"a known account shows and writes its own keys", "alice", true,
         {{"alice/DisplayMode", "1"}, {"alice/ServerAddress", "127.0.0.9"}, {"alice/AutoRunAtStartUp", "0"}},
         none,
         {{"alice/DBClickAction", "0"}, {"alice/StartMusic", "2"}, {"alice/DisplayMode", "1"},
          {"alice/ServerAddress", "127.0.0.9"}}},
        {"user changes on the General page", "alice", true, {},
         [&](SettingsWnd& w) {
             click(w.pageGeneral()->autoRunBox());
             click(w.pageGeneral()->startMusicBox());
             click(w.pageGeneral()->doubleClickGroup()->button(1));
             click(w.pageGeneral()->displayModeGroup()->button(0));
         },
         {{"alice/AutoRunAtStartUp", "0"}, {"alice/DBClickAction", "1"}, {"alice/StartMusic", "0"},
          {"alice/DisplayMode", "0"}, {"alice/ServerAddress", "127.0.0.1"}}},
        {"unreadable values show and save as the defaults", "", false,
         {{"AutoRunAtStartUp", "7"}, {"DBClickAction", "call"}, {"StartMusic", "1"}, {"DisplayMode", "banana"},
          {"ServerAddress", ""}},
         none, FirstLoad("")},
        {"values other than 0 still choose as before", "", false,
         {{"DBClickAction", "5"}, {"DisplayMode", "9"}, {"StartMusic", "0"}, {"AutoRunAtStartUp", "0"}}, none,
         {{"DBClickAction", "1"}, {"DisplayMode", "2"}, {"ServerAddress", "127.0.0.1"}}},
        {"a long address is shown and saved whole", "", false,
         {{"ServerAddress", "login-server-42.oxu.example.net"}}, none,
         FirstLoad("", "login-server-42.oxu.example.net")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ResetStore();
        UseAccount(row.account, row.known, 0);
        for (auto it = row.stored.cbegin(); it != row.stored.cend(); ++it)
            Store(it.key(), it.value());
        SettingsWnd window;
        window.showPage(SettingsWnd::General);
        row.change(window);
        const Values written = KeysWrittenBy([&] { window.saveButton()->click(); });
        EXPECT_EQ(written, row.written);
        EXPECT_FALSE(window.isVisible());
    }
}

TEST_F(SaveTableTest, AReloadOfUnchangedValuesMarksNothing)
{
    UseAccount(QStringLiteral("alice"), true, 2);
    Store(QStringLiteral("alice/DisplayMode"), 1);
    SettingsWnd window;
    window.showPage(SettingsWnd::General);
    // Signed in, every page loads: the E-Box page's boxes, ring duration and
    // number, the VoIP page's fields and the Hotkeys page's choices move too
    // (the forwarding contact does not: nobody chose one).
    EXPECT_EQ(MarkedFlags(), (QList<int>{0, 2, 3, 4, 6, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26}));
    ClearFlags();
    window.showPage(SettingsWnd::Network);
    EXPECT_EQ(MarkedFlags(), QList<int>());
    // A value changed behind the window marks just that one.
    Store(QStringLiteral("alice/DisplayMode"), 0);
    window.showPage(SettingsWnd::General);
    EXPECT_EQ(MarkedFlags(), QList<int>{4});
}

TEST_F(SaveTableTest, FlagsOutliveTheWindowAndEverySaveWritesThemAgain)
{
    UseAccount(QStringLiteral("alice"), true, 2);
    {
        SettingsWnd first;
        first.showPage(SettingsWnd::General);
        first.pageGeneral()->displayModeGroup()->button(1)->click();
        first.cancelButton()->click();
    }
    EXPECT_EQ(Stored(QStringLiteral("alice/DisplayMode")).toInt(), 2) << "Cancel wrote";
    SettingsWnd second;
    second.showPage(SettingsWnd::Network);
    ClearFlags();
    SettingsTable::Mark(SettingsTable::DisplayMode);
    // Shown again from the store: the flag remains, the value is the store's.
    EXPECT_EQ(KeysWrittenBy([&] { second.saveButton()->click(); }), (Values{{"alice/DisplayMode", "2"}}));
    EXPECT_EQ(KeysWrittenBy([&] { second.saveButton()->click(); }), (Values{{"alice/DisplayMode", "2"}}));
}

TEST_F(SaveTableTest, SavedDevicesAndOtherKeysAreNeverTouched)
{
    UseAccount(QStringLiteral("alice"), true, 2);
    Store(QStringLiteral("alice/MicIndex"), 1);
    Store(QStringLiteral("alice/SpeakerIndex"), 2);
    Store(QStringLiteral("alice/MicVol"), 35);
    SettingsWnd window;
    window.showPage(SettingsWnd::General);
    window.hide();
    window.showPage(SettingsWnd::Audio);
    for (int index = SettingsTable::MicIndex; index <= SettingsTable::SendMsgHotkeyType; ++index)
        SettingsTable::Mark(index);
    const Values written = KeysWrittenBy([&] { window.saveButton()->click(); });
    // The pages' values as shown; never the four the Audio page stores itself.
    Values expected = FirstLoad("alice/");
    expected.insert(SignedInFirstLoad("alice/"));
    expected.insert({{"alice/CustomReadMsgHotkey", "None"}, {"alice/CustomReadMsgHotkeyFlag", "3"},
                     {"alice/CustomReadMsgHotkeyKey", "88"}, {"alice/AutoForwardContactIn", "0"}});
    EXPECT_EQ(written, expected);
    EXPECT_EQ(Stored(QStringLiteral("alice/MicIndex")).toInt(), 1);
    EXPECT_EQ(Stored(QStringLiteral("alice/SpeakerIndex")).toInt(), 2);
    EXPECT_EQ(Stored(QStringLiteral("alice/MicVol")).toInt(), 35);
}

TEST_F(SaveTableTest, ADamagedSettingsFileLosesNoReadableValue)
{
    UseAccount(QStringLiteral("alice"), true, 2);
    Store(QStringLiteral("alice/MicIndex"), 1);
    const QString path = QSettings(QStringLiteral("OXU"), QStringLiteral("GlobalSettings")).fileName();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("\n\x01\xff a line that is no setting\n[alice]\nDisplayMode=banana\nStartMusic=0\n[broken\n");
    }
    const Values before = Snapshot();
    SettingsWnd window;
    window.showPage(SettingsWnd::General);
    EXPECT_EQ(window.pageGeneral()->displayMode(), 2);
    EXPECT_EQ(window.pageGeneral()->startMusicState(), 0);
    const Values written = KeysWrittenBy([&] { window.saveButton()->click(); });
    Values expected = {{"alice/AutoRunAtStartUp", "2"}, {"alice/DBClickAction", "0"},
                       {"alice/DisplayMode", "2"}, {"alice/ServerAddress", "127.0.0.1"}};
    expected.insert(SignedInFirstLoad("alice/"));
    EXPECT_EQ(written, expected);
    // Every other value is still there, unchanged.
    const Values after = Snapshot();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!written.contains(it.key())) {
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
    EXPECT_EQ(Stored(QStringLiteral("alice/MicIndex")).toInt(), 1);
}

TEST_F(SaveTableTest, NothingMarkedWritesNothingAndStillCloses)
{
    SettingsWnd window;
    window.showPage(SettingsWnd::General);
    ClearFlags();
    QSignalSpy closed(&window, &SettingsWnd::signal_SettingsWidgetClose);
    EXPECT_EQ(KeysWrittenBy([&] { window.saveButton()->click(); }), Values());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(SaveTableTest, DisplayModeIsAnnouncedOnlyToASignedInClient)
{
    const struct
    {
        int state;
        bool announced;
    } rows[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        ResetStore();
        UseAccount(QStringLiteral("alice"), true, row.state);
        SettingsWnd window;
        window.showPage(SettingsWnd::General);
        window.pageGeneral()->displayModeGroup()->button(1)->click();
        QSignalSpy modes(&window, &SettingsWnd::signal_ChangeDisplayMode);
        QSignalSpy hotkeys(&window, &SettingsWnd::signal_ChangeReadMsgHotkey);
        window.saveButton()->click();
        ASSERT_EQ(modes.count(), row.announced ? 1 : 0);
        if (row.announced) {
            EXPECT_EQ(modes.at(0).at(0).toInt(), 1);
        }
        // The first load marks the read-message key too: a signed-in Save
        // announces it again, the default Ctrl+Alt+X.
        ASSERT_EQ(hotkeys.count(), row.announced ? 1 : 0);
        if (row.announced) {
            EXPECT_EQ(hotkeys.at(0).at(0).toInt(), 3);
            EXPECT_EQ(hotkeys.at(0).at(1).toInt(), 88);
        }
    }
}

TEST_F(SaveTableTest, SaveVisitsTheIndexesInItsOrder)
{
    QList<int> expected = {0, 1, 2, 3, 4};
    for (int i = 6; i <= 24; ++i)
        expected << i;
    expected << 26 << 25;
    EXPECT_EQ(SettingsTable::SaveOrder(), expected);
    EXPECT_EQ(SettingsTable::KeyName(5), QString());
    EXPECT_EQ(SettingsTable::KeyName(14), QStringLiteral("AutoForwardContactIn"));
    EXPECT_EQ(SettingsTable::KeyName(25), QStringLiteral("CustomReadMsgHotkey"));
    EXPECT_EQ(SettingsTable::KeyName(27), QString());
}

} // namespace
