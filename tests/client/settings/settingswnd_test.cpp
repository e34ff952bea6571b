// The settings window: entries shown by sign-in state, page numbers and
// descriptions, closing, the auto-start entry, the navigation list and the
// group box that lets presses through.
#include "tests/client/settings/settingstestsupport.h"

#include "client/settings/customgroupbox.h"
#include "client/settings/navigationtreewidget.h"
#include "client/settings/pagegeneral.h"
#include "client/settings/pagenetwork.h"
#include "client/settings/settingstable.h"
#include "client/shell/application.h"
#include "client/shell/globalsettings.h"
#include "client/shell/pentagon.h"
#include "client/shell/settingshealth.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/messagewindow.h"
#include "platform/autostart.h"
#include "tests/client/chat/smalldisk.h"
#include "tests/noskip.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidgetItem>

#include <cerrno>

namespace {

class SettingsWndTest : public SettingsTest
{
protected:
    // Labels of the top-level rows that are not hidden, in tree order, so a comparison also
    // catches entries that change places.
    QStringList VisibleEntries(const SettingsWnd& w) const
    {
        QStringList shown;
        for (int row = 0; row < w.navigationTree()->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = w.navigationTree()->topLevelItem(row);
            if (!item->isHidden())
                shown << item->text(0);
        }
        return shown;
    }

    static QWidget* ShownPage(const SettingsWnd& w)
    {
        return w.findChild<QStackedWidget*>()->currentWidget();
    }
};

// The sign-in entries appear from state 2 on: states 1 and 2 are the two sides of the limit. One
// window serves all four rows, so showPage has to look at the state again on each call and not
// just when the window is built. E-Box is missing from each list because its entry stays hidden
// even when signed in.
TEST_F(SettingsWndTest, EntriesFollowTheSignInState)
{
    const struct
    {
        int state;
        QStringList entries;
    } rows[] = {
        {0, {"General", "Network"}},
        {1, {"General", "Network"}},
        {2, {"General", "Network", "Audio", "VoIP", "Hotkeys"}},
        {3, {"General", "Network", "Audio", "VoIP", "Hotkeys"}},
    };
    Application::setLanguage(QStringLiteral("oxu_EN"));
    SettingsWnd w;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        // The account is left unknown, so no keys are seeded for it and the entries can depend on
        // the state alone.
        UseAccount(QStringLiteral("alice"), false, row.state);
        w.showPage(SettingsWnd::Network);
        EXPECT_EQ(VisibleEntries(w), row.entries);
        EXPECT_EQ(w.signedInPagesShown(), row.state >= 2);
        EXPECT_TRUE(w.isVisible());
    }
    EXPECT_EQ(w.size(), QSize(650, 550));
    EXPECT_TRUE(w.isModal());
}

// The rows run in order on one window, and the later ones rely on what the earlier ones left.
// Hotkeys expects the VoIP text only because VoIP was shown just before it, and 9 and -1 expect
// row 4 because Hotkeys was the last valid page. Moving a row changes what its neighbours must
// expect.
TEST_F(SettingsWndTest, PageNumbersSelectTheirEntryPageAndDescription)
{
    Application::setLanguage(QStringLiteral("oxu_EN"));
    UseAccount(QStringLiteral("alice"), true, 2);
    SettingsWnd w;
    const struct
    {
        int page;
        int row;
        const char* description;
    } rows[] = {
        {SettingsWnd::General, 0, "General Settings : Set up all the basics you need to use OXU"},
        {SettingsWnd::Network, 1, "Network Settings : Set up network settings"},
        {SettingsWnd::Audio, 2, "Audio Settings : Set up sound on your computer"},
        // The E-Box entry is never shown, but its page can be.
        {SettingsWnd::EBox, 5, "EBox Settings : Set up E-Box Settings"},
        {SettingsWnd::VoIP, 3, "VoIP Settings : Set up VoIP Settings"},
        // No description of its own: the previous one stays.
        {SettingsWnd::Hotkeys, 4, "VoIP Settings : Set up VoIP Settings"},
        // Unknown numbers leave the current page.
        {9, 4, "VoIP Settings : Set up VoIP Settings"},
        {-1, 4, "VoIP Settings : Set up VoIP Settings"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.page);
        w.showPage(row.page);
        QTreeWidgetItem* current = w.navigationTree()->currentItem();
        // The tree row and the stack index are compared with the same number, so the entries and
        // the pages have to be kept in the same order. The page constant is a separate number,
        // which is why the table lists both.
        EXPECT_EQ(w.navigationTree()->indexOfTopLevelItem(current), row.row);
        EXPECT_EQ(w.findChild<QStackedWidget*>()->currentIndex(), row.row);
        EXPECT_EQ(w.descriptionText(), QString::fromLatin1(row.description));
    }
    EXPECT_TRUE(w.entry(SettingsWnd::EBox)->isHidden());
    EXPECT_EQ(w.currentPage(), int(SettingsWnd::Hotkeys));
    w.showPage(SettingsWnd::EBox);
    EXPECT_EQ(w.currentPage(), int(SettingsWnd::EBox));
    w.showPage(SettingsWnd::Network);
    EXPECT_EQ(ShownPage(w), w.pageNetwork());
}

// Cancel, Save, logout and a plain close must each end in one close signal. A button that reports
// by itself and then closes a window that reports again would give a count of 2.
TEST_F(SettingsWndTest, EveryWayOfClosingHidesAndReportsOnce)
{
    const struct
    {
        const char* name;
        std::function<void(SettingsWnd&)> close;
    } rows[] = {
        {"Cancel", [](SettingsWnd& w) { w.cancelButton()->click(); }},
        {"Save", [](SettingsWnd& w) { w.saveButton()->click(); }},
        {"logout", [](SettingsWnd& w) { w.slot_Logout(); }},
        {"close", [](SettingsWnd& w) { w.close(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SettingsWnd w;
        w.showPage(SettingsWnd::General);
        // The spy starts after the page is shown, so only signals from the closing step are
        // counted.
        QSignalSpy closed(&w, &SettingsWnd::signal_SettingsWidgetClose);
        row.close(w);
        EXPECT_EQ(closed.count(), 1);
        EXPECT_FALSE(w.isVisible());
    }
}

// The steps build on each other through the store and the entry file, with a fresh window in each
// so that the box is loaded from what the previous Save left. The stored value goes from the
// seeded on to 2, then to 0, and stays 0 until the last step checks the box again.
TEST_F(SettingsWndTest, AutoStartEntryFollowsTheBoxOnSave)
{
    const QString entry = platform::AutoStart::EntryPath();
    EXPECT_TRUE(entry.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/")) << entry.toStdString();
    EXPECT_FALSE(QFileInfo::exists(entry));

    // The seeded setting is on: the first load checks the box and marks it,
    // so an immediate Save writes the entry.
    {
        SettingsWnd w;
        w.showPage(SettingsWnd::General);
        w.saveButton()->click();
    }
    ASSERT_TRUE(QFileInfo::exists(entry));
    EXPECT_EQ(platform::AutoStart::Program(), SettingsWnd::ClientProgram());
    // 2 and 0 are the numeric values of Qt::Checked and Qt::Unchecked.
    EXPECT_EQ(Stored(QStringLiteral("AutoRunAtStartUp")).toInt(), 2);

    // Unchecked and saved: the entry goes.
    {
        SettingsWnd w;
        w.showPage(SettingsWnd::General);
        w.pageGeneral()->autoRunBox()->click();
        w.saveButton()->click();
    }
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_EQ(Stored(QStringLiteral("AutoRunAtStartUp")).toInt(), 0);

    // A Save that did not mark the box leaves the entry as it is, present or
    // not.
    for (bool present : {false, true}) {
        if (present) {
            ASSERT_TRUE(platform::AutoStart::Enable(QStringLiteral("/opt/elsewhere/Oxu")));
        }
        SettingsWnd w;
        w.showPage(SettingsWnd::General);
        // Loading the page may mark the box, so the flags are cleared after showPage and before
        // Save. The stored value is 0 by now, so in the second pass the entry and the setting
        // disagree, and a Save that ignored the flag would remove the entry.
        SettingsTest::ClearFlags();
        w.saveButton()->click();
        EXPECT_EQ(QFileInfo::exists(entry), present);
    }
    // Existence alone would not show a rewrite; the foreign path proves the file was left as it
    // was.
    EXPECT_EQ(platform::AutoStart::Program(), QStringLiteral("/opt/elsewhere/Oxu"));

    // Checked again: the entry comes back, pointing at this program.
    {
        SettingsWnd w;
        w.showPage(SettingsWnd::General);
        // The click only toggles, so the box has to be unchecked here for it to ask for the entry.
        ASSERT_EQ(w.pageGeneral()->autoRunState(), 0);
        w.pageGeneral()->autoRunBox()->click();
        w.saveButton()->click();
    }
    EXPECT_EQ(platform::AutoStart::Program(), SettingsWnd::ClientProgram());
}

// Options, General, two boxes changed, Save, on a disk with one page free or
// none: the settings file and the autostart entry stay as they were, the user
// is told once in the language in use, what changed is in use, and both
// files land once the disk has room again.
TEST_F(SettingsWndTest, SaveOnAFullDiskKeepsTheFilesWholeAndTellsOnce)
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString file = config + "/OXU/GlobalSettings.conf";
    const QString entry = platform::AutoStart::EntryPath();
    const QString elsewhere = QStringLiteral("/opt/elsewhere/Oxu");
    // A file that cannot be opened gives a text of its own, so a missing file does not compare
    // equal to an empty one.
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("(none)");
    };
    Application::setLanguage(QStringLiteral("oxu_EN"));
    for (const int freePages : {1, 0}) {
        SCOPED_TRACE(freePages);
        SmallDisk disk(config, 1);
        if (!disk.problem().isEmpty())
            OXU_SKIP_OR_FAIL(disk.problem().toStdString());
        // The reset comes after the disk is set up, so the baseline is written with the disk in
        // place. Both settings start at 0 and the entry names another program, which makes each
        // later change recognisable: the values turn into 2 and the entry names this client.
        ResetStore();
        Store(QStringLiteral("AutoRunAtStartUp"), 0);
        Store(QStringLiteral("StartMusic"), 0);
        ASSERT_TRUE(platform::AutoStart::Enable(elsewhere));
        const std::string settingsBefore = bytes(file);
        const std::string entryBefore = bytes(entry);
        ASSERT_NE(settingsBefore.find("StartMusic=0"), std::string::npos);

        ASSERT_TRUE(disk.fill());
        if (freePages > 0) {
            const QString filler = config + "/filler";
            // Cutting the filler by 4096 bytes gives back one page in the first pass. In the
            // second pass nothing is cut and the disk stays full.
            ASSERT_EQ(::truncate(QFile::encodeName(filler).constData(), QFileInfo(filler).size() - 4096 * freePages), 0);
        }
        // The count carries over from one pass to the next, so only the difference from this value
        // means anything.
        const int toldBefore = SettingsHealth::TimesTold();
        // Only the first round changes the boxes. The second saves with nothing clicked while the
        // disk is still full, and must not lead to a second notice.
        for (int save = 0; save < 2; ++save) {
            SettingsWnd w;
            w.showPage(SettingsWnd::General);
            if (save == 0) {
                w.pageGeneral()->autoRunBox()->click();
                w.pageGeneral()->startMusicBox()->click();
            }
            w.saveButton()->click();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(bytes(file), settingsBefore) << "the settings file was replaced by a copy not written whole";
        // The small entry may still fit in the one page; whole either way.
        const std::string entryNow = bytes(entry);
        // With no page free, only the old bytes will do. With one page free a new entry is
        // accepted too, if it names this client, is longer than the old entry without its
        // 18-character path, and ends with the autostart line. That line is 31 characters with its
        // newline, so finding it last at size minus 31 means nothing was cut off at the end.
        EXPECT_TRUE(entryNow == entryBefore
                    || (freePages > 0 && platform::AutoStart::Program() == SettingsWnd::ClientProgram()
                        && entryNow.size() > entryBefore.size() - elsewhere.size()
                        && entryNow.rfind("X-GNOME-Autostart-enabled=true\n") == entryNow.size() - 31))
            << "the autostart entry was replaced by a copy not written whole: " << entryNow;
        // Told from the event loop, once for both saves.
        EXPECT_TRUE(QTest::qWaitFor([&] { return SettingsHealth::TimesTold() > toldBefore; }, 5000));
        // The wait above ends at the first notice. These further 200 ms give a second one time to
        // turn up before the exact count is compared.
        QTest::qWait(200);
        EXPECT_EQ(SettingsHealth::TimesTold(), toldBefore + 1);
        EXPECT_EQ(SettingsHealth::Box()->Text(), SettingsHealth::NoticeText(ENOSPC));
        EXPECT_TRUE(SettingsHealth::Box()->Text().startsWith("The settings cannot be saved: the disk that holds them is full"))
            << SettingsHealth::Box()->Text().toStdString();
        EXPECT_EQ(Stored(QStringLiteral("StartMusic")).toInt(), 2) << "the change is in use";

        // Room again: both land without another Save.
        ASSERT_TRUE(disk.empty());
        // No window is open now, so the entry can only change through a retry; four retry
        // intervals leave room for a slow one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return platform::AutoStart::Program() == SettingsWnd::ClientProgram(); },
                                    4 * SettingsHealth::kRetryMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Pentagon::GetGlobalSettings()->WriteOwed(); }, 4 * SettingsHealth::kRetryMs));
        QSettings written(file, QSettings::IniFormat);
        EXPECT_EQ(written.value("StartMusic").toInt(), 2);
        EXPECT_EQ(written.value("AutoRunAtStartUp").toInt(), 2);
        // The window ran in oxu_EN, but the stored key keeps its seeded value: switching the
        // application's language does not write it.
        EXPECT_EQ(written.value("Language").toString(), "oxu_ZH") << "a key the save did not touch";
        SettingsHealth::Box()->hide();
    }
    // The notice is in the language in use.
    const QString english = SettingsHealth::NoticeText(ENOSPC);
    Application::setLanguage(QStringLiteral("oxu_ZH"));
    EXPECT_NE(SettingsHealth::NoticeText(ENOSPC), english);
    Application::setLanguage(QStringLiteral("oxu_EN"));
}

TEST_F(SettingsWndTest, NetworkPageShowsTheKeyTheSignInReads)
{
    const struct
    {
        const char* name;
        const char* account;
        bool known;
        int state;
        const char* shown;
    } rows[] = {
        {"never signed in here, before sign-in", "bob", false, 0, "127.0.0.5"},
        {"known account, before sign-in", "alice", true, 0, "127.0.0.6"},
        {"known account, signed in", "alice", true, 2, "127.0.0.6"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from an empty store, so alice's keys from one row cannot answer for the
        // next.
        ResetStore();
        UseAccount(QString::fromLatin1(row.account), row.known, row.state);
        Store(QStringLiteral("ServerAddress"), QStringLiteral("127.0.0.5"));
        if (row.known)
            Store(QStringLiteral("alice/ServerAddress"), QStringLiteral("127.0.0.6"));
        SettingsWnd w;
        w.showPage(SettingsWnd::Network);
        EXPECT_EQ(w.pageNetwork()->serverAddress(), QString::fromLatin1(row.shown));
        EXPECT_FALSE(w.pageNetwork()->serverAddressEdit()->isEnabled());
        // The account lookup must give the same address as the page, or the user would be shown
        // one server while that lookup returns another.
        EXPECT_EQ(Pentagon::GetGlobalSettings()
                      ->GetAccountValue(QString::fromLatin1(row.account), QStringLiteral("ServerAddress"))
                      .toString(),
                  QString::fromLatin1(row.shown));
    }
}

TEST_F(SettingsWndTest, NavigationListTakesNoKeysAndHiddenEntriesStayReachable)
{
    SettingsWnd w;
    w.showPage(SettingsWnd::General);
    NavigationTreeWidget* tree = w.navigationTree();
    EXPECT_EQ(tree->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(tree->isHeaderHidden());
    EXPECT_EQ(tree->indentation(), 0);
    EXPECT_FALSE(tree->rootIsDecorated());
    EXPECT_EQ(tree->textElideMode(), Qt::ElideRight);
    EXPECT_EQ(tree->palette().color(QPalette::Highlight), QColor(197, 231, 246));

    QSignalSpy changed(tree, &QTreeWidget::currentItemChanged);
    // A click picks the Network entry, and leaves the keyboard where it was.
    w.activateWindow();
    // The rectangle is in viewport coordinates, which is why the click goes to the viewport and
    // not to the tree.
    const QRect network = tree->visualItemRect(w.entry(SettingsWnd::Network));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, network.center());
    EXPECT_EQ(w.currentPage(), int(SettingsWnd::Network));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(tree->hasFocus());
    // Keys go to whatever has the focus, never to the list.
    QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(&w);
    QTest::keyClick(keys, Qt::Key_Down);
    QTest::keyClick(keys, Qt::Key_Up);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(w.currentPage(), int(SettingsWnd::Network));

    // Signed out, Audio is hidden, yet the window can still make it current.
    ASSERT_TRUE(w.entry(SettingsWnd::Audio)->isHidden());
    // Hiding an entry only takes it out of the list. Setting it as current still switches the
    // page, which is how showPage reaches E-Box.
    tree->setCurrentItem(w.entry(SettingsWnd::Audio));
    EXPECT_EQ(w.currentPage(), int(SettingsWnd::Audio));
}

// The press is sent to the box, and the parent sees it only if the box leaves the event
// unaccepted, since Qt then passes it up. The parent's counter must be exactly 1.
TEST(CustomGroupBoxTest, APressGoesOnToTheParent)
{
    class Parent : public QWidget
    {
    public:
        int presses = 0;

    protected:
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    };
    Parent parent;
    parent.resize(200, 200);
    auto* box = new CustomGroupBox(&parent);
    box->setGeometry(10, 10, 100, 100);
    parent.show();
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(parent.presses, 1);
    // Pairs the press with a release, so no button is left held for the tests that follow.
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(50, 50));
}

// Each path is written by Enable and read back by Program, so quoting and unquoting have to undo
// each other. The paths cover spaces, quotes, a backtick, a dollar sign, a backslash, a percent
// sign and non-ASCII letters. This test does not use the settings fixture, so it removes its entry
// itself at the end.
TEST(AutoStartTest, ProgramPathsSurviveTheDesktopEntryQuoting)
{
    const QString paths[] = {
        QStringLiteral("/usr/lib/oxu/Oxu"),
        QStringLiteral("/home/li lei/My Programs/Oxu"),
        QStringLiteral("/opt/a\"b`c$d\\e/100%/Oxu"),
        QStringLiteral("/opt/程序/Oxu"),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(platform::AutoStart::Enable(path));
        EXPECT_EQ(platform::AutoStart::Program(), path);
        QFile file(platform::AutoStart::EntryPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
        EXPECT_TRUE(text.contains("\nType=Application\n"));
        EXPECT_TRUE(text.contains("\nExec=\""));
    }
    // A percent sign starts a field code in an Exec line, so a literal one is doubled: %x becomes
    // %%x.
    EXPECT_EQ(platform::AutoStart::ExecArgument(QStringLiteral("/a b/%x")), QStringLiteral("\"/a b/%%x\""));
    // One backslash ends up as four in the file: quoting the argument doubles it, and escaping the
    // string value doubles it again.
    EXPECT_EQ(platform::AutoStart::ExecArgument(QStringLiteral("/a\\b")), QStringLiteral("\"/a\\\\\\\\b\""));
    // A line break in the path would end the Exec line and start another one, so Enable refuses it
    // and the entry from the last loop pass stays.
    EXPECT_FALSE(platform::AutoStart::Enable(QStringLiteral("/a\nExec=/bin/evil")));
    EXPECT_EQ(platform::AutoStart::Program(), QStringLiteral("/opt/程序/Oxu")) << "a refused write changed the entry";
    EXPECT_TRUE(platform::AutoStart::Disable());
    // Removing an entry that is not there counts as success, so Disable can be called without
    // looking first, as the fixture does before and after each test.
    EXPECT_TRUE(platform::AutoStart::Disable()) << "removing a missing entry";
    EXPECT_FALSE(platform::AutoStart::IsEnabled());
    EXPECT_EQ(platform::AutoStart::Program(), QString());
}

} // namespace
