// The history page, the history window and the event log file in a private
// program folder.
#include "tests/client/contacts/history/historytestutil.h"

#include "client/contacts/accountxmlfile.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/calls/historyitemwidget.h"
#include "client/contacts/historymanager.h"
#include "client/contacts/historymanagertreewidget.h"
#include "client/contacts/historymgr.h"
#include "client/contacts/historytreewidget.h"
#include "client/contacts/recentcontactlist.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/commonmenu.h"
#include "client/shell/widgets/messagewindow.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <functional>

namespace {

// A fixed start, so that the text written to the file can be compared literally: 2026-05-04
// 08:30:15.
const QDateTime kStart(QDate(2026, 5, 4), QTime(8, 30, 15));

// What a page has announced, one list per signal in the order of arrival, so tests can check both
// the number and the content.
struct Emitted
{
    QList<StructFriendInfo> recent;
    QList<StructFriendInfo> chats;
    QList<CFriendInfoArray> calls;
    QList<QPair<int, LOGICGLOBALID>> profiles;
};

// The lambdas write into out by reference, so it must be alive whenever the page emits. Signals
// sent before this call are not recorded.
void Watch(HistoryMgr& page, Emitted& out)
{
    QObject::connect(&page, &HistoryMgr::signal_RecentContact, [&out](const StructFriendInfo& p) { out.recent << p; });
    QObject::connect(&page, &HistoryMgr::signal_StartChat, [&out](const StructFriendInfo& p) { out.chats << p; });
    QObject::connect(&page, &HistoryMgr::signal_StartCall, [&out](const CFriendInfoArray& l) { out.calls << l; });
    QObject::connect(&page, &HistoryMgr::signal_ViewProfile,
                     [&out](int flag, LOGICGLOBALID id) { out.profiles << qMakePair(flag, id); });
}

QString Login(const StructFriendInfo& p) { return platform::FromWide(p.szLoginID, LOGIN_ID_LEN); }

// The macro must be a string literal, since the compiler joins it with the file name; the build
// supplies the folder.
QString FixturePath() { return QStringLiteral(OXU_HISTORY_FIXTURES "/eventlog40.xml"); }

} // namespace

// Adds the forty-record log to the private program folder. Tests that need another content write
// EventLog.xml themselves.
class HistoryTest : public ProgramFolderTest
{
protected:
    // Puts a copy into the account's folder, so the tests may change it and leave the fixture as
    // it is. ASSERT_TRUE leaves only this function when the file can't be opened; the calling test
    // goes on.
    void loadFixture()
    {
        QFile f(FixturePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        writeFile(QStringLiteral("EventLog.xml"), f.readAll());
    }
};

TEST_F(HistoryTest, AccountPathsStayInsideTheProgramFolder)
{
    const QString dir = m_dir.path();
    EXPECT_EQ(AccountXmlFile::PathFor(QStringLiteral("alice"), QStringLiteral("EventLog")),
              dir + QStringLiteral("/alice/EventLog.xml"));
    // The login becomes a folder name, so PathFor() answers with an empty path for an empty name,
    // a leading dot, either slash or letters outside ASCII. None of these may be turned into a
    // path elsewhere.
    for (const char* bad : {"", "..", ".hidden", "../bob", "a/b", "a\\b", "名字"})
        EXPECT_TRUE(AccountXmlFile::PathFor(QString::fromUtf8(bad), QStringLiteral("EventLog")).isEmpty()) << bad;
    // Dots, an at sign, hyphens and underscores inside a name are allowed. The check must not grow
    // so strict that such users lose their history.
    EXPECT_FALSE(AccountXmlFile::PathFor(QStringLiteral("bob.smith@x-y_z"), QStringLiteral("EventLog")).isEmpty());
}

// A caller the service had not named yet is recorded by his id alone, and
// is no recent contact (those are listed by login id).
TEST_F(HistoryTest, ACallerKnownByHisIdAloneIsRecordedButNoRecentContact)
{
    HistoryMgr page;
    Emitted out;
    Watch(page, out);
    page.slot_OnLogined(0, StructFriendInfo());
    // The login is empty and the nickname is just the id as text. The row still appears, but no
    // recent contact is announced, because there is no login to list it by.
    page.slot_AddRecord(Session(2, Person(1005, QString(), QStringLiteral("1005")), kStart, QTime(0, 0, 0)));
    EXPECT_EQ(page.historyTree()->topLevelItemCount(), 1);
    EXPECT_TRUE(out.recent.isEmpty());
}

TEST_F(HistoryTest, ThreeSessionsAreWrittenAndParsedBack)
{
    HistoryMgr page;
    Emitted out;
    Watch(page, out);
    page.slot_OnLogined(0, StructFriendInfo());
    EXPECT_TRUE(page.emptyLabel()->isVisibleTo(&page));

    // Unit -911 stands for a phone call: it is stored in the log like any other record, but the
    // page announces no recent contact for it.
    StructFriendInfo phone = Person(-911, QStringLiteral("+90 212 555 0100"), QStringLiteral("Office"));
    const RecordItem sessions[] = {
        Session(0, Person(1001, QStringLiteral("bob"), QStringLiteral("Bob <b>")), kStart, QTime(0, 1, 2)),
        Session(1, phone, kStart.addSecs(3600), QTime(1, 0, 59)),
        Session(2, Person(1003, QStringLiteral("carol"), QStringLiteral("Carol & Co \"x\"")),
                kStart.addDays(1), QTime(0, 0, 0)),
    };
    for (const RecordItem& r : sessions)
        page.slot_AddRecord(r);
    // No participant, or two: neither written nor announced.
    RecordItem none = sessions[0];
    // Both records start as copies of a good one, so the number of participants is the only reason
    // they can be refused.
    none.m_participants.RemoveAll();
    RecordItem two = sessions[0];
    two.m_participants.Add(Person(1004, QStringLiteral("dan"), QStringLiteral("Dan")));
    page.slot_AddRecord(none);
    page.slot_AddRecord(two);

    const QByteArray bytes = readFile(QStringLiteral("EventLog.xml"));
    const QList<QByteArray> lines = bytes.split('\n');
    // Makes sure the three lines exist before they are indexed below.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"));
    EXPECT_EQ(lines[1], QByteArray("<!DOCTYPE EventLog>"));
    EXPECT_EQ(lines[2], QByteArray("<EventLog>"));

    const QList<QDomElement> records = parsedChildren(QStringLiteral("EventLog.xml"), QStringLiteral("EventLog"),
                                                      QStringLiteral("Record"));
    ASSERT_EQ(records.size(), 3);
    struct Expected { const char* type; const char* start; const char* duration; QString login; QString nick; const char* id; };
    // Times follow from kStart: one hour later gives 09:30:15, one day later gives May 5. The
    // names hold angle brackets, an ampersand and quotes, which must come back unchanged after
    // parsing.
    const Expected expected[] = {
        {"0", "2026-05-04 08:30:15", "00:01:02", QStringLiteral("bob"), QStringLiteral("Bob <b>"), "1001"},
        {"1", "2026-05-04 09:30:15", "01:00:59", QStringLiteral("+90 212 555 0100"), QStringLiteral("Office"), "-911"},
        {"2", "2026-05-05 08:30:15", "00:00:00", QStringLiteral("carol"), QStringLiteral("Carol & Co \"x\""), "1003"},
    };
    for (int i = 0; i < 3; ++i) {
        const QDomElement& e = records[i];
        // The exact count catches an attribute added to the format as well as one that is missing.
        EXPECT_EQ(e.attributes().count(), 6);
        EXPECT_EQ(e.attribute(QStringLiteral("Type")), QLatin1String(expected[i].type));
        EXPECT_EQ(e.attribute(QStringLiteral("StartDateTime")), QLatin1String(expected[i].start));
        EXPECT_EQ(e.attribute(QStringLiteral("Duration")), QLatin1String(expected[i].duration));
        EXPECT_EQ(e.attribute(QStringLiteral("LoginId")), expected[i].login);
        EXPECT_EQ(e.attribute(QStringLiteral("Nickname")), expected[i].nick);
        EXPECT_EQ(e.attribute(QStringLiteral("GlobalId")), QLatin1String(expected[i].id));
    }

    // Newest on top; the phone record is shown but not a recent contact.
    HistoryTreeWidget* tree = page.historyTree();
    // The file is in order of arrival with bob first, while the tree has the last record, carol,
    // on row 0 and bob on row 2.
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->text(HistoryTreeWidget::ColumnLoginId), QStringLiteral("carol"));
    EXPECT_EQ(tree->topLevelItem(2)->text(HistoryTreeWidget::ColumnLoginId), QStringLiteral("bob"));
    EXPECT_EQ(tree->rowWidget(tree->topLevelItem(2))->nameText(), QStringLiteral("Bob <b>(bob)"));
    EXPECT_FALSE(page.emptyLabel()->isVisibleTo(&page));
    // Three records were accepted but two announced: the phone call is left out, and the others
    // arrive in the order they were added.
    ASSERT_EQ(out.recent.size(), 2);
    EXPECT_EQ(Login(out.recent[0]), QStringLiteral("bob"));
    EXPECT_EQ(Login(out.recent[1]), QStringLiteral("carol"));

    // A second login reads the same records back; only the unit id survives.
    HistoryMgr again;
    // A fresh page has nothing in memory, so what it shows can only come from the file. Unit type
    // and cluster are not stored and come back as 0, which is why later lookups use the unit id
    // alone.
    again.slot_OnLogined(0, StructFriendInfo());
    ASSERT_EQ(again.historyTree()->topLevelItemCount(), 3);
    StructFriendInfo back;
    again.historyTree()->rowWidget(again.historyTree()->topLevelItem(2))->firstParticipant(back);
    EXPECT_EQ(back.globalID.nUnitID, 1001);
    EXPECT_EQ(back.globalID.nUnitType, 0);
    EXPECT_EQ(back.globalID.nClusterId, 0);
}

// A record file read back keeps whatever declaration it had in the DOM (Qt's
// reader even rewrites it with single quotes); every save must still start
// with the one declaration line the files always carry.
TEST_F(HistoryTest, LoadedRecordFilesAreSavedWithTheirFixedDeclaration)
{
    // The declarations a loaded file may begin with: single quotes, the fixed form, no encoding, a
    // standalone mark, and none at all.
    const QByteArray declarations[] = {
        "<?xml version='1.0' encoding='UTF-8'?>\n",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n",
        "<?xml version=\"1.0\"?>\n",
        "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n",
        "",
    };
    // loadAndChange reads the file and then appends one contact, because it is the change that
    // makes the program save the file again.
    struct RecordFile {
        const char* name;
        const char* root;
        QByteArray body;
        std::function<void()> loadAndChange;
    };
    // Both objects are kept through all passes, so every load must replace what the previous pass
    // left in them. Otherwise the row count below would grow past two.
    HistoryMgr page;
    RecentContactList recent;
    const RecordFile files[] = {
        {"EventLog.xml", "EventLog",
         "<!DOCTYPE EventLog>\n<EventLog>\n<Record Type=\"0\" StartDateTime=\"2026-02-03 13:20:00\" "
         "Duration=\"02:00:00\" LoginId=\"bob\" Nickname=\"Bob\" GlobalId=\"1001\"/>\n</EventLog>\n",
         [&] {
             page.slot_OnLogined(0, StructFriendInfo());
             page.slot_AddRecord(Session(0, Person(1002, QStringLiteral("carol"), QStringLiteral("Carol")), kStart,
                                         QTime(0, 1, 0)));
         }},
        {"RecentContact.xml", "RecentContact",
         "<!DOCTYPE RecentContact>\n<RecentContact>\n<Contact LoginID=\"bob\" Nickname=\"Bob\" Intro=\"\" "
         "PicIndex=\"3\" UnitID=\"1001\" UnitType=\"1\" ClusterType=\"2\"/>\n</RecentContact>\n",
         [&] {
             recent.loadRecentContacts();
             recent.appendRecentContact(Person(1002, QStringLiteral("carol"), QStringLiteral("Carol")));
         }},
    };
    // Two files with five declarations each make ten passes. SCOPED_TRACE adds the file and the
    // declaration to a failure message, which would otherwise not tell the passes apart.
    for (const RecordFile& file : files) {
        for (const QByteArray& declaration : declarations) {
            SCOPED_TRACE(std::string(file.name) + " " + declaration.constData());
            writeFile(QString::fromLatin1(file.name), declaration + file.body);
            file.loadAndChange();
            const QByteArray bytes = readFile(QString::fromLatin1(file.name));
            EXPECT_EQ(bytes.left(bytes.indexOf('\n')), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"));
            // A second declaration further down would make the file unreadable as XML, so
            // comparing the first line alone is not enough.
            EXPECT_EQ(bytes.count("<?xml"), 1);
            EXPECT_TRUE(bytes.contains(QByteArray("\n<!DOCTYPE ") + file.root + ">\n"));
            // Nothing of the loaded file is lost by the change.
            const QList<QDomElement> rows = parsedChildren(QString::fromLatin1(file.name),
                                                           QString::fromLatin1(file.root), QString());
            // One row was loaded and one was added; the names show that neither replaced the
            // other.
            ASSERT_EQ(rows.size(), 2);
            EXPECT_TRUE(bytes.contains("\"bob\"") && bytes.contains("\"carol\""));
        }
    }
}

TEST_F(HistoryTest, FortyRecordFixtureShowsTheNewestThirtyOne)
{
    loadFixture();
    HistoryMgr page;
    // loadEventLog() returns the number of records in the file, 40, not the number of rows shown,
    // which is 31.
    EXPECT_EQ(page.historyTree()->loadEventLog(), 40);
    page.slot_LoadHistory();
    EXPECT_FALSE(page.emptyLabel()->isVisibleTo(&page));
    HistoryTreeWidget* tree = page.historyTree();
    // The newest 31 of 40 are user40 down to user10.
    ASSERT_EQ(tree->topLevelItemCount(), 31);
    EXPECT_EQ(tree->topLevelItem(0)->text(HistoryTreeWidget::ColumnLoginId), QStringLiteral("user40"));
    EXPECT_EQ(tree->topLevelItem(30)->text(HistoryTreeWidget::ColumnLoginId), QStringLiteral("user10"));

    // A new record on a full list: the bottom row goes, the file keeps all.
    page.slot_AddRecord(Session(1, Person(2000, QStringLiteral("zed"), QStringLiteral("Zed")), kStart, QTime(0, 0, 5)));
    ASSERT_EQ(tree->topLevelItemCount(), 31);
    // The tree also keeps a mapping for its rows. It must shrink with the row that falls off the
    // bottom, or it would still hold an entry for a deleted item.
    EXPECT_EQ(tree->mappedRowCount(), 31);
    EXPECT_EQ(tree->topLevelItem(0)->text(HistoryTreeWidget::ColumnLoginId), QStringLiteral("zed"));
    EXPECT_EQ(tree->topLevelItem(30)->text(HistoryTreeWidget::ColumnLoginId), QStringLiteral("user11"));
    EXPECT_EQ(parsedChildren(QStringLiteral("EventLog.xml"), QStringLiteral("EventLog"), QStringLiteral("Record")).size(), 41);

    // The window shows every record, oldest on top.
    HistoryManager window;
    // The window reads the file itself, so it finds the 40 old records and the new one. Its order
    // is the file's order, the reverse of the page's.
    window.reloadHistory();
    HistoryManagerTreeWidget* all = window.historyTree();
    ASSERT_EQ(all->topLevelItemCount(), 41);
    EXPECT_EQ(all->topLevelItem(0)->text(HistoryManagerTreeWidget::ColumnLoginId), QStringLiteral("user01"));
    EXPECT_EQ(all->topLevelItem(0)->text(HistoryManagerTreeWidget::ColumnDuration), QStringLiteral("00:01:07"));
    EXPECT_EQ(all->topLevelItem(40)->text(HistoryManagerTreeWidget::ColumnLoginId), QStringLiteral("zed"));
}

// A long event log is read at sign-in without holding it as a document (a
// tree of nodes for every record, to show 31 rows); a deletion and a new
// record still reach the right records of the file.
TEST_F(HistoryTest, LongEventLogIsShownWithoutHoldingItsDocument)
{
    constexpr int kRecords = 3000;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<!DOCTYPE EventLog>\n<EventLog>\n";
    // The number serves as login, nickname and id, so a record can be recognised after others have
    // moved. The type runs through 0 to 3.
    for (int i = 1; i <= kRecords; ++i) {
        xml += QStringLiteral("<Record Type=\"%1\" StartDateTime=\"2026-05-04 08:30:15\" Duration=\"00:01:07\" "
                              "LoginId=\"user%2\" Nickname=\"User %2\" GlobalId=\"%2\"/>\n")
                   .arg(i % 4)
                   .arg(i)
                   .toUtf8();
    }
    xml += "</EventLog>\n";
    writeFile(QStringLiteral("EventLog.xml"), xml);
    HistoryMgr page;
    HistoryTreeWidget* tree = page.historyTree();
    EXPECT_EQ(tree->loadEventLog(), kRecords);
    // The records were counted and shown without a document being kept in memory: there is no root
    // element after loading.
    EXPECT_FALSE(tree->file().hasRoot());
    ASSERT_EQ(tree->topLevelItemCount(), 31);
    EXPECT_EQ(tree->topLevelItem(0)->text(HistoryTreeWidget::ColumnLoginId), QStringLiteral("user3000"));
    EXPECT_EQ(tree->topLevelItem(30)->text(HistoryTreeWidget::ColumnLoginId), QStringLiteral("user2970"));

    // The third row is user2998's record: deleting it leaves every other.
    tree->setCurrentItem(tree->topLevelItem(2));
    // Deletion has to find the record in a file that is not held in memory. If the row were
    // matched to the wrong position, a neighbour would go instead, which the checks below would
    // show.
    tree->slot_DelCertainRecord();
    QList<QDomElement> left = parsedChildren(QStringLiteral("EventLog.xml"), QStringLiteral("EventLog"),
                                             QStringLiteral("Record"));
    ASSERT_EQ(left.size(), kRecords - 1);
    // With user2998 gone, records 1 to 2997 fill the indexes 0 to 2996, user2999 moves to 2997 and
    // user3000 to 2998.
    EXPECT_EQ(left.at(kRecords - 3).attribute(QStringLiteral("LoginId")), QStringLiteral("user2999"));
    EXPECT_EQ(left.at(kRecords - 4).attribute(QStringLiteral("LoginId")), QStringLiteral("user2997"));
    // Then the top row (user3000), and a new record on top.
    tree->setCurrentItem(tree->topLevelItem(0));
    tree->slot_DelCertainRecord();
    // One more deletion and one addition leave the total at 2999. The new record goes to the end
    // of the file and to the top of the page, and user2999 is right before it in both.
    page.slot_AddRecord(Session(1, Person(7, QStringLiteral("zed"), QStringLiteral("Zed")), kStart, QTime(0, 0, 5)));
    left = parsedChildren(QStringLiteral("EventLog.xml"), QStringLiteral("EventLog"), QStringLiteral("Record"));
    ASSERT_EQ(left.size(), kRecords - 1);
    EXPECT_EQ(left.at(kRecords - 3).attribute(QStringLiteral("LoginId")), QStringLiteral("user2999"));
    EXPECT_EQ(left.last().attribute(QStringLiteral("LoginId")), QStringLiteral("zed"));
    EXPECT_EQ(tree->topLevelItem(0)->text(HistoryTreeWidget::ColumnLoginId), QStringLiteral("zed"));
    EXPECT_EQ(tree->topLevelItem(1)->text(HistoryTreeWidget::ColumnLoginId), QStringLiteral("user2999"));
}

// The event log keeps at most MaxRecords: past them, missed calls go first,
// the oldest of whoever has the most, so a caller who rings on and on
// pushes out his own and not the user's other records.
TEST_F(HistoryTest, TheEventLogIsBoundedAndAFloodOfCallsPushesOutItsOwn)
{
    // The file starts exactly at the limit, so the first added record already forces one out.
    constexpr int kMax = HistoryTreeWidget::MaxRecords;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<!DOCTYPE EventLog>\n<EventLog>\n";
    for (int i = 1; i <= kMax; ++i) {
        // Ten calls with bob first, then one missed call from each of the others.
        const bool bob = i <= 10;
        xml += QStringLiteral("<Record Type=\"%1\" StartDateTime=\"2026-05-04 08:30:15\" Duration=\"00:01:07\" "
                              "LoginId=\"%2\" Nickname=\"%2\" GlobalId=\"%3\"/>\n")
                   .arg(bob ? 0 : 2)
                   .arg(bob ? QStringLiteral("bob") : QStringLiteral("user%1").arg(i))
                   .arg(bob ? 90001 : i)
                   .toUtf8();
    }
    xml += "</EventLog>\n";
    writeFile(QStringLiteral("EventLog.xml"), xml);
    HistoryMgr page;
    HistoryTreeWidget* tree = page.historyTree();
    ASSERT_EQ(tree->loadEventLog(), kMax);
    // Forty missed calls from one unnamed caller. The first one finds every missed caller with a
    // single record, so one other caller loses his. From the second on, 5555 has the most, and his
    // own oldest goes.
    constexpr int kRings = 40;
    for (int i = 0; i < kRings; ++i)
        page.slot_AddRecord(Session(2, Person(5555, QString(), QStringLiteral("5555")), kStart, QTime(0, 0, 0)));
    const QList<QDomElement> left =
            parsedChildren(QStringLiteral("EventLog.xml"), QStringLiteral("EventLog"), QStringLiteral("Record"));
    ASSERT_EQ(left.size(), kMax);
    QHash<QString, int> held;
    for (const QDomElement& e : left)
        held[e.attribute(QStringLiteral("GlobalId"))] += 1;
    // Bob has ten records, more than anyone, but they are of type 0 and not missed calls, so none
    // may be removed.
    EXPECT_EQ(held.value(QStringLiteral("90001")), 10);
    EXPECT_LE(held.value(QStringLiteral("5555")), 2);
    // Distinct callers left: the kMax - 10 single ones, less the one pushed out by the first ring,
    // plus bob, plus 5555.
    EXPECT_EQ(held.size(), kMax - 10 - 1 + 1 + 1);
    EXPECT_EQ(left.last().attribute(QStringLiteral("GlobalId")), QStringLiteral("5555"));
    // The page shows the newest, in step with the file.
    ASSERT_EQ(tree->topLevelItemCount(), HistoryTreeWidget::ShownLimit + 1);
    EXPECT_EQ(tree->mappedRowCount(), HistoryTreeWidget::ShownLimit + 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(HistoryTreeWidget::ColumnNickname), QStringLiteral("5555"));
    // Row n shows the file's record kMax - 1 - n, since row 0 is the last one. For the bottom row,
    // n is ShownLimit.
    EXPECT_EQ(tree->topLevelItem(HistoryTreeWidget::ShownLimit)->text(HistoryTreeWidget::ColumnLoginId),
              left.at(kMax - HistoryTreeWidget::ShownLimit - 1).attribute(QStringLiteral("LoginId")));
    // After all the removals, the top row must still point at the last record of the file.
    // Deleting it makes the former last but one, index kMax - 2, the new last.
    tree->setCurrentItem(tree->topLevelItem(0));
    tree->slot_DelCertainRecord();
    const QList<QDomElement> after =
            parsedChildren(QStringLiteral("EventLog.xml"), QStringLiteral("EventLog"), QStringLiteral("Record"));
    ASSERT_EQ(after.size(), kMax - 1);
    EXPECT_EQ(after.last().attribute(QStringLiteral("LoginId")), left.at(kMax - 2).attribute(QStringLiteral("LoginId")));
}

TEST_F(HistoryTest, DamagedFileIsMovedAsideAndRecordingGoesOn)
{
    // The length of the third entry is given because its first byte is zero, which would otherwise
    // end the string at once.
    const QByteArray damaged[] = {
        QByteArray("<?xml version=\"1.0\"?>\n<EventLog>\n<Record Type=\"0\""),  // cut short
        QByteArray("<?xml version=\"1.0\"?>\n<RecentContact/>\n"),             // another root
        QByteArray("\x00\xff\xfe garbage", 12),
    };
    for (const QByteArray& bytes : damaged) {
        // Removes the log and the copies set aside by the previous pass, so that exactly one such
        // file can be expected in each pass.
        for (const QString& old : filesStartingWith(QStringLiteral("EventLog.xml")))
            QFile::remove(accountFile(old));
        writeFile(QStringLiteral("EventLog.xml"), bytes);
        HistoryMgr page;
        page.slot_OnLogined(0, StructFriendInfo());
        EXPECT_TRUE(page.emptyLabel()->isVisibleTo(&page));
        EXPECT_EQ(page.historyTree()->topLevelItemCount(), 0);

        const QStringList aside = filesStartingWith(QStringLiteral("EventLog.xml.bad-"));
        ASSERT_EQ(aside.size(), 1);
        // The damaged file is renamed with its bytes unchanged, so nothing of the user's data is
        // thrown away.
        EXPECT_EQ(readFile(aside[0]), bytes);
        // No empty log is created in its place. The new file first appears with the next record,
        // added below.
        EXPECT_FALSE(QFile::exists(accountFile(QStringLiteral("EventLog.xml"))));

        page.slot_AddRecord(Session(0, Person(1001, QStringLiteral("bob"), QStringLiteral("Bob")), kStart, QTime(0, 0, 9)));
        EXPECT_EQ(page.historyTree()->topLevelItemCount(), 1);
        const QList<QDomElement> records = parsedChildren(QStringLiteral("EventLog.xml"), QStringLiteral("EventLog"),
                                                          QStringLiteral("Record"));
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records[0].attribute(QStringLiteral("LoginId")), QStringLiteral("bob"));
    }
}

TEST_F(HistoryTest, DamagedFileFoundByTheWindowIsMovedAsideToo)
{
    writeFile(QStringLiteral("EventLog.xml"), "not xml at all");
    HistoryManager window;
    // No page is involved here: the window loads the log on its own and has to treat a damaged
    // file in the same way.
    window.reloadHistory();
    EXPECT_EQ(window.historyTree()->topLevelItemCount(), 0);
    EXPECT_EQ(filesStartingWith(QStringLiteral("EventLog.xml.bad-")).size(), 1);
}

TEST_F(HistoryTest, OverlongTextsInTheFileAreCutToTheFields)
{
    const QString longLogin(500, QLatin1Char('L'));
    const QString longNick(500, QLatin1Char('N'));
    // Every attribute is out of form here: texts longer than their fields, an unknown type, and a
    // date, a duration and an id that can't be read. The record must still be listed.
    writeFile(QStringLiteral("EventLog.xml"),
              QStringLiteral("<EventLog><Record Type=\"x\" StartDateTime=\"junk\" Duration=\"99:99:99\" LoginId=\"%1\" "
                             "Nickname=\"%2\" GlobalId=\"12abc\"/></EventLog>")
                  .arg(longLogin, longNick).toUtf8());
    HistoryMgr page;
    EXPECT_EQ(page.historyTree()->loadEventLog(), 1);
    StructFriendInfo p;
    page.historyTree()->rowWidget(page.historyTree()->topLevelItem(0))->firstParticipant(p);
    // The fields have a fixed size and need room for the terminating zero, so one character less
    // than the length fits.
    EXPECT_EQ(Login(p), QString(LOGIN_ID_LEN - 1, QLatin1Char('L')));
    EXPECT_EQ(platform::FromWide(p.szNickName, NICKNAME_LEN), QString(NICKNAME_LEN - 1, QLatin1Char('N')));
    // An id must be a number as a whole: 12abc gives 0 and not 12. The unreadable type also falls
    // back to 0.
    EXPECT_EQ(p.globalID.nUnitID, 0);
    EXPECT_EQ(page.historyTree()->rowWidget(page.historyTree()->topLevelItem(0))->record().m_nKind, 0);
}

TEST_F(HistoryTest, PageSearchRule)
{
    struct Case { const char* login; const char* nick; const char* start; const char* text; bool shown; };
    const Case cases[] = {
        {"abc", "zzz", "2026-01-01 10:00:00", "ABC", true},    // login in small letters
        {"zzz", "abc", "2026-01-01 10:00:00", "ABC", true},    // nickname any case
        {"AbC", "zzz", "2026-01-01 10:00:00", "abc", false},   // mixed-case login as typed only
        {"AbC", "zzz", "2026-01-01 10:00:00", "AbC", true},
        {"zzz", "MiXeD", "2026-01-01 10:00:00", "mIxEd", true},
        {"zzz", "zzz", "2026-01-01 10:00:00", "01-01 10", true},
        {"zzz", "zzz", "2026-01-01 10:00:00", "xyz", false},
        {"zzz", "zzz", "2026-01-01 10:00:00", "", true},
    };
    // The login is compared with the text as typed and with its lower-case form, the nickname
    // without regard to case, and the start time as a part of its text. So ABC finds the login
    // abc, but abc does not find AbC.
    for (const Case& c : cases)
        EXPECT_EQ(HistoryMgr::MatchesFilter(QLatin1String(c.login), QLatin1String(c.nick), QLatin1String(c.start),
                                            QLatin1String(c.text)),
                  c.shown)
            << c.login << " " << c.nick << " / " << c.text;

    HistoryMgr page;
    // Rows are added on top, so AbC, added second, is row 0 and abc is row 1.
    page.slot_AddRecord(Session(0, Person(1, QStringLiteral("abc"), QStringLiteral("One")), kStart, QTime(0, 0, 1)));
    page.slot_AddRecord(Session(0, Person(2, QStringLiteral("AbC"), QStringLiteral("Two")), kStart, QTime(0, 0, 1)));
    page.slot_FilterContact(QStringLiteral("abc"));
    HistoryTreeWidget* tree = page.historyTree();
    EXPECT_TRUE(tree->topLevelItem(0)->isHidden());   // AbC
    EXPECT_FALSE(tree->topLevelItem(1)->isHidden());  // abc
    // An empty search text matches every row, which is how hidden rows come back.
    page.slot_FilterContact(QString());
    EXPECT_FALSE(tree->topLevelItem(0)->isHidden());
}

TEST_F(HistoryTest, ChatAndCallFromThePage)
{
    HistoryMgr page;
    Emitted out;
    Watch(page, out);
    // The phone call is added first, so bob is on row 0 and the phone on row 1.
    page.slot_AddRecord(Session(1, Person(-911, QStringLiteral("5550100"), QStringLiteral("Shop")), kStart, QTime(0, 2, 0)));
    page.slot_AddRecord(Session(0, Person(1001, QStringLiteral("bob"), QStringLiteral("Bob")), kStart, QTime(0, 2, 0)));
    HistoryTreeWidget* tree = page.historyTree();
    // The message window is one shared instance that keeps its last text, also from other tests.
    // It is emptied before the refusal is provoked, so that an old text can't pass for the new
    // one.
    MessageWindow* box = Singleton<MessageWindow>::Instance();

    tree->setCurrentItem(tree->topLevelItem(0));  // bob
    tree->slot_StartChat();
    ASSERT_EQ(out.chats.size(), 1);
    EXPECT_EQ(Login(out.chats[0]), QStringLiteral("bob"));

    tree->setCurrentItem(tree->topLevelItem(1));  // phone
    box->SetText(QString());
    tree->slot_StartChat();
    // The count is still 1: the phone row brought up the message and no chat signal.
    EXPECT_EQ(out.chats.size(), 1);
    EXPECT_EQ(box->Type(), 0);
    EXPECT_EQ(box->Text(), QStringLiteral("Sorry, you can not chat with phone."));
    box->hide();

    // Double click with "DBClickAction" 1 on the phone row: a call with
    // -911 in all three words, then the own record.
    Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("alice/DBClickAction"), 1);
    tree->slot_TreeItemDoubleClicked(tree->topLevelItem(1), 0);
    ASSERT_EQ(out.calls.size(), 1);
    // A call carries two participants, the other side first and the signed-in user, unit id 7,
    // second.
    ASSERT_EQ(out.calls[0].GetSize(), 2);
    const LOGICGLOBALID id = out.calls[0][0].globalID;
    EXPECT_EQ(id.nUnitType, -911);
    EXPECT_EQ(id.nClusterId, -911);
    EXPECT_EQ(id.nUnitID, -911);
    EXPECT_EQ(out.calls[0][1].globalID.nUnitID, 7);
    // 0: a chat, with the phone refusal.
    Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("alice/DBClickAction"), 0);
    // With the setting at 0, the double click on bob adds a second chat, while the number of calls
    // stays the same.
    tree->setCurrentItem(tree->topLevelItem(0));
    tree->slot_TreeItemDoubleClicked(tree->topLevelItem(0), 0);
    EXPECT_EQ(out.chats.size(), 2);
    EXPECT_EQ(out.calls.size(), 1);
}

TEST_F(HistoryTest, DeleteAndClearKeepPageWindowAndFileInStep)
{
    loadFixture();
    HistoryMgr page;
    page.slot_OnLogined(0, StructFriendInfo());
    // The slot creates the window and shows it; until then there is none to ask for. It lists all
    // 40 records while the page shows 31.
    page.slot_HistoryManager();
    HistoryManager* window = page.historyManager();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(window->historyTree()->topLevelItemCount(), 40);
    HistoryTreeWidget* tree = page.historyTree();

    // The page deletes its top row (user40): file and window follow.
    tree->setCurrentItem(tree->topLevelItem(0));
    tree->slot_DelCertainRecord();
    EXPECT_EQ(parsedChildren(QStringLiteral("EventLog.xml"), QStringLiteral("EventLog"), QStringLiteral("Record")).size(), 39);
    EXPECT_EQ(window->historyTree()->topLevelItemCount(), 39);
    // Deleting on the page takes away a row without fetching an older record for the bottom, so 31
    // becomes 30. Only a reload fills the list up again.
    EXPECT_EQ(tree->topLevelItemCount(), 30);

    // The window deletes user01: the page reloads and shows 31 again.
    HistoryManagerTreeWidget* all = window->historyTree();
    all->setCurrentItem(all->topLevelItem(0));
    // A deletion in the window goes the other way: the page loads the file again. 38 records are
    // left, enough for 31 rows, and the newest is user39.
    all->slot_DelCertainRecord();
    const QList<QDomElement> left = parsedChildren(QStringLiteral("EventLog.xml"), QStringLiteral("EventLog"), QStringLiteral("Record"));
    ASSERT_EQ(left.size(), 38);
    EXPECT_EQ(left.first().attribute(QStringLiteral("LoginId")), QStringLiteral("user02"));
    EXPECT_EQ(tree->topLevelItemCount(), 31);
    EXPECT_EQ(tree->topLevelItem(0)->text(HistoryTreeWidget::ColumnLoginId), QStringLiteral("user39"));

    // Clearing in the window: the file goes, the page empties.
    all->slot_ClearAllRecord();
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    EXPECT_EQ(box->Type(), 1);
    box->OKButton()->click();
    EXPECT_FALSE(QFile::exists(accountFile(QStringLiteral("EventLog.xml"))));
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_TRUE(page.emptyLabel()->isVisibleTo(&page));

    // The next record starts a new file with that record only.
    page.slot_AddRecord(Session(3, Person(5, QStringLiteral("eve"), QStringLiteral("Eve")), kStart, QTime(0, 0, 3)));
    EXPECT_EQ(parsedChildren(QStringLiteral("EventLog.xml"), QStringLiteral("EventLog"), QStringLiteral("Record")).size(), 1);
    // The open window has to pick up the new record too, without being opened again.
    EXPECT_EQ(window->historyTree()->topLevelItemCount(), 1);

    // Clearing on the page, then deleting the last row: label shown.
    tree->slot_ClearAllRecord();
    box->OKButton()->click();
    EXPECT_FALSE(QFile::exists(accountFile(QStringLiteral("EventLog.xml"))));
    EXPECT_EQ(window->historyTree()->topLevelItemCount(), 0);
    EXPECT_TRUE(page.emptyLabel()->isVisibleTo(&page));

    // A QPointer becomes null when its object is deleted, so it can show that the window is really
    // gone and not just forgotten by the page.
    QPointer<HistoryManager> old = window;
    page.slot_Logout();
    EXPECT_EQ(page.historyManager(), nullptr);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    // The window is deleted later, through the event queue. No event loop runs in this test, so
    // the pending deletion has to be delivered by hand; historyManager() already returned null
    // before it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
}

TEST_F(HistoryTest, DeletingTheLastShownRowShowsTheLabel)
{
    loadFixture();
    HistoryMgr page;
    page.slot_OnLogined(0, StructFriendInfo());
    HistoryTreeWidget* tree = page.historyTree();
    // Each deletion removes the top row and brings in no older one, so the loop ends after 31
    // rounds.
    while (tree->topLevelItemCount() > 0) {
        tree->setCurrentItem(tree->topLevelItem(0));
        tree->slot_DelCertainRecord();
    }
    EXPECT_TRUE(page.emptyLabel()->isVisibleTo(&page));
    // 40 - 31 = 9 records are still in the file. The label depends on the rows shown, not on
    // whether the file is empty.
    EXPECT_EQ(parsedChildren(QStringLiteral("EventLog.xml"), QStringLiteral("EventLog"), QStringLiteral("Record")).size(), 9);
}

TEST_F(HistoryTest, WindowRowsProfileAndRefusals)
{
    // Besides two ordinary records, the file has one with the type 7, which has no picture, and an
    // element of another name between the records. The first is listed without an icon, the second
    // is not listed.
    writeFile(QStringLiteral("EventLog.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<!DOCTYPE EventLog>\n<EventLog>\n"
              "<Record Type=\"7\" StartDateTime=\"2026-02-02 11:00:00\" Duration=\"00:00:30\" LoginId=\"odd\" Nickname=\"Odd\" GlobalId=\"42\"/>\n"
              "<Record Type=\"1\" StartDateTime=\"2026-02-02 12:10:00\" Duration=\"00:15:00\" LoginId=\"5550100\" Nickname=\"Shop\" GlobalId=\"-911\"/>\n"
              "<Other/>\n"
              "<Record Type=\"0\" StartDateTime=\"2026-02-03 13:20:00\" Duration=\"02:00:00\" LoginId=\"bob\" Nickname=\"Bob\" GlobalId=\"1001\"/>\n"
              "</EventLog>\n");
    HistoryMgr page;
    Emitted out;
    Watch(page, out);
    page.slot_OnLogined(0, StructFriendInfo());
    page.slot_HistoryManager();
    HistoryManager* window = page.historyManager();
    HistoryManagerTreeWidget* all = window->historyTree();
    ASSERT_EQ(all->topLevelItemCount(), 3);
    EXPECT_TRUE(all->topLevelItem(0)->icon(0).isNull());
    EXPECT_FALSE(all->topLevelItem(2)->icon(0).isNull());
    EXPECT_EQ(all->headerItem()->text(3), QStringLiteral("Date and time"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Event History"));

    MessageWindow* box = Singleton<MessageWindow>::Instance();
    // A phone number has no profile and no chat, so both end in a message. A call is possible and
    // carries -911 in all three parts of the id.
    all->setCurrentItem(all->topLevelItem(1));  // phone
    all->slot_ViewProfile();
    EXPECT_EQ(box->Text(), QStringLiteral("Sorry, you can not view profile of a phone user."));
    all->slot_StartChat();
    EXPECT_EQ(box->Text(), QStringLiteral("Sorry, you can not chat with phone."));
    box->hide();
    all->slot_StartCall();
    ASSERT_EQ(out.calls.size(), 1);
    EXPECT_EQ(out.calls[0][0].globalID, (LOGICGLOBALID{-911, -911, -911}));
    EXPECT_TRUE(out.profiles.isEmpty());
    EXPECT_TRUE(out.chats.isEmpty());

    all->setCurrentItem(all->topLevelItem(2));  // bob
    all->slot_ViewProfile();
    ASSERT_EQ(out.profiles.size(), 1);
    // The profile is asked for with flag 101, which the answer brings back, so the page can
    // recognise its own question. Type and cluster are 0 because the log stores only the unit id.
    EXPECT_EQ(out.profiles[0].first, 101);
    EXPECT_EQ(out.profiles[0].second, (LOGICGLOBALID{0, 0, 1001}));

    // The answer to flag 101 goes on to the contact page with 0, 0.
    int flagSeen = -1;
    QObject::connect(&page, &HistoryMgr::signal_OnGetCertainUserInfoByGlobalID_Contact,
                     [&flagSeen](int flag, int result, StructFriendInfo&) { flagSeen = flag + result; });
    StructFriendInfo info = Person(1001, QStringLiteral("bob"), QStringLiteral("Bob"));
    page.slot_OnGetCertainUserInfoByGlobalID_History(101, -3, info);
    EXPECT_EQ(flagSeen, -1);
    page.slot_OnGetCertainUserInfoByGlobalID_History(101, 0, info);
    EXPECT_EQ(flagSeen, 0);

    // Search over date, time and duration.
    window->searchEdit()->setText(QStringLiteral("00:0"));
    EXPECT_FALSE(all->topLevelItem(0)->isHidden());  // 11:00:00, 00:00:30
    EXPECT_TRUE(all->topLevelItem(1)->isHidden());   // 12:10:00, 00:15:00
    EXPECT_FALSE(all->topLevelItem(2)->isHidden());  // 02:00:00
    window->searchEdit()->setText(QStringLiteral("12:10"));
    EXPECT_TRUE(all->topLevelItem(0)->isHidden());
    EXPECT_FALSE(all->topLevelItem(1)->isHidden());
    EXPECT_TRUE(all->topLevelItem(2)->isHidden());
    // Names are found regardless of case, here with capitals for a login in small letters.
    window->searchEdit()->setText(QStringLiteral("BOB"));
    EXPECT_FALSE(all->topLevelItem(2)->isHidden());
    window->searchEdit()->clear();
    EXPECT_FALSE(all->topLevelItem(0)->isHidden());

    // Deleting in the window keeps the unknown element of the file.
    all->setCurrentItem(all->topLevelItem(0));
    all->slot_DelCertainRecord();
    // The file is changed and not rebuilt from the rows, so elements the program doesn't know
    // survive a deletion.
    EXPECT_EQ(parsedChildren(QStringLiteral("EventLog.xml"), QStringLiteral("EventLog"), QStringLiteral("Other")).size(), 1);
    EXPECT_EQ(page.historyTree()->topLevelItemCount(), 2);
}

TEST_F(HistoryTest, FailedLoginLoadsNothing)
{
    loadFixture();
    HistoryMgr page;
    // The fixture has 40 records, so an empty page shows that a negative login result stopped the
    // loading.
    page.slot_OnLogined(-1, StructFriendInfo());
    EXPECT_EQ(page.historyTree()->topLevelItemCount(), 0);
}

TEST_F(HistoryTest, NamesWithCharactersXmlCannotHoldKeepTheFileReadable)
{
    // Holds control characters, half a surrogate pair and U+FFFF, none of which XML 1.0 allows,
    // next to valid but awkward ones. The literal is split after the first escape because the
    // following b would be read as another hex digit.
    const QString hostile = QString::fromUtf16(u"Bo\x01" "b\x1b[31m") + QChar(0xD800) + QChar(0xFFFF)
        + QString::fromUtf16(u"\U0001F600 <&>\"\n");
    HistoryMgr page;
    page.slot_AddRecord(Session(0, Person(1001, QStringLiteral("bob\x02"), hostile), kStart, QTime(0, 0, 1)));
    HistoryMgr again;
    EXPECT_EQ(again.historyTree()->loadEventLog(), 1);
    // Had the characters been written as they are, the log would fail to parse and be set aside as
    // damaged at the next load.
    EXPECT_TRUE(filesStartingWith(QStringLiteral("EventLog.xml.bad-")).isEmpty());
    StructFriendInfo p;
    again.historyTree()->rowWidget(again.historyTree()->topLevelItem(0))->firstParticipant(p);
    // Only the forbidden characters are gone. The rest of the escape sequence, the emoji, the
    // markup characters and the line break come back, although a bare line break in an attribute
    // would be read as a space.
    EXPECT_EQ(platform::FromWide(p.szNickName, NICKNAME_LEN),
              QString::fromUtf16(u"Bob[31m\U0001F600 <&>\"\n"));
    EXPECT_EQ(Login(p), QStringLiteral("bob"));
}

TEST_F(HistoryTest, MenusInTheirOrder)
{
    // Separators are listed as a dash, so the comparison covers the grouping as well as the order
    // of the entries.
    auto texts = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    HistoryMgr page;
    EXPECT_EQ(texts(page.historyTree()->contextMenu()),
              (QStringList{"Start Chat", "Start Call", "-", "Delete This Record", "Clear All Records", "-", "Option...",
                           "-", "History Manager"}));
    HistoryManager window;
    EXPECT_EQ(texts(window.historyTree()->contextMenu()),
              (QStringList{"Start Chat", "Start Call", "-", "Delete This Record", "Clear All Records", "-", "Option...",
                           "-", "View Profile"}));
    int options = 0;
    int managers = 0;
    QObject::connect(&page, &HistoryMgr::signal_Option, [&options]() { ++options; });
    // The positions include the separators: Option... is entry 6 and History Manager entry 8.
    // Whoever adds a menu entry has to adapt them.
    page.historyTree()->contextMenu()->actions().at(6)->trigger();
    EXPECT_EQ(options, 1);
    QObject::connect(page.historyTree(), &HistoryTreeWidget::signal_HistoryManager, [&managers]() { ++managers; });
    // The entry emits the tree's signal, which the page itself also answers by opening the history
    // window.
    page.historyTree()->contextMenu()->actions().at(8)->trigger();
    EXPECT_EQ(managers, 1);
    ASSERT_NE(page.historyManager(), nullptr);
    EXPECT_TRUE(page.historyManager()->isVisible());
}

TEST_F(HistoryTest, TypedSearchFiltersThePage)
{
    HistoryMgr page;
    page.slot_AddRecord(Session(0, Person(1, QStringLiteral("anna"), QStringLiteral("Anna")), kStart, QTime(0, 0, 1)));
    page.slot_AddRecord(Session(0, Person(2, QStringLiteral("ben"), QStringLiteral("Ben")), kStart, QTime(0, 0, 1)));
    // The box is emptied first, so that the typed letters are its whole text.
    page.searchEdit()->clear();
    // The text is typed key by key, so the filter must be connected to the edit and not just work
    // when its slot is called. Ben was added last and is on row 0.
    QTest::keyClicks(page.searchEdit(), QStringLiteral("BEN"));
    EXPECT_FALSE(page.historyTree()->topLevelItem(0)->isHidden());
    EXPECT_TRUE(page.historyTree()->topLevelItem(1)->isHidden());
}

TEST_F(HistoryTest, ClicksOnARowWidgetReachTheList)
{
    HistoryMgr page;
    Emitted out;
    Watch(page, out);
    page.resize(250, 400);
    // The page has to be on screen, because the click position is taken from the row's real
    // geometry.
    page.show();
    page.slot_AddRecord(Session(0, Person(1001, QStringLiteral("bob"), QStringLiteral("Bob")), kStart, QTime(0, 0, 1)));
    // Amy's later record takes the top row, so bob is on row 1 and a click that always hit the
    // first row would be noticed.
    page.slot_AddRecord(Session(0, Person(1002, QStringLiteral("amy"), QStringLiteral("Amy")), kStart, QTime(0, 0, 1)));
    HistoryTreeWidget* tree = page.historyTree();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QTreeWidgetItem* bobRow = tree->topLevelItem(1);
    const QPoint centre = tree->visualItemRect(bobRow).center();
    // Over the row widget: the click selects the row, the double click
    // opens a chat.
    ASSERT_TRUE(tree->rowWidget(bobRow)->isVisible());
    // Makes sure the chosen point lies within the row's widget, since the test is about clicks at
    // such a place and not on bare list background.
    ASSERT_TRUE(tree->rowWidget(bobRow)->geometry().contains(centre));
    // A real double click: a click, then the second press.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(tree->currentItem(), bobRow);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, centre);
    // Exactly one chat in total: the single click before it only selected the row.
    ASSERT_EQ(out.chats.size(), 1);
    EXPECT_EQ(Login(out.chats[0]), QStringLiteral("bob"));
    EXPECT_EQ(tree->currentItem(), bobRow);
}
