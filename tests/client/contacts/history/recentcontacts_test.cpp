// The recent-contacts list and its file in a private program folder.
#include "tests/client/contacts/history/historytestutil.h"

#include "client/shell/widgets/commonmenu.h"
#include "client/contacts/contactlistitem.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/messagewindow.h"
#include "client/contacts/accountxmlfile.h"
#include "client/contacts/recentcontactlist.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <sys/stat.h>

namespace {

// Keeps the order of the elements given, so comparing the result with a literal list checks
// position as well as presence. The file runs from oldest to newest, the reverse of
// shownUnitIds(). A missing or non-numeric UnitID comes out as 0, because toInt() returns 0 when
// it fails.
QList<int> FileUnitIds(const QList<QDomElement>& contacts)
{
    QList<int> ids;
    for (const QDomElement& e : contacts)
        ids << e.attribute(QStringLiteral("UnitID")).toInt();
    return ids;
}

} // namespace

// Tests compare the rows a list shows with the file read back through fileContacts(), so a list
// that shows the right thing but stores another is caught. Files for a test are made either by
// appending to a list or directly with writeContacts().
class RecentContactsTest : public ProgramFolderTest
{
protected:
    // Goes to the file by name and not through a list, so it can be called at any moment, also
    // from the save observer below, and answers for what is on disk then.
    QList<QDomElement> fileContacts() const
    {
        return parsedChildren(QStringLiteral("RecentContact.xml"), QStringLiteral("RecentContact"),
                              QStringLiteral("Contact"));
    }

    // The texts derive from the id so that a test can predict them: Contact(11) has login id
    // user11 and nickname User 11. The rest of the id comes from Person(); the removal test
    // addresses these contacts as {1, 2, unitId}.
    static StructFriendInfo Contact(int unitId)
    {
        return Person(unitId, QStringLiteral("user%1").arg(unitId), QStringLiteral("User %1").arg(unitId));
    }

    // Appends in ascending id order, so the last id ends on top and the first at the bottom:
    // fill(list, 1, 4) shows 4, 3, 2, 1. The ids must not be listed yet if count new rows are
    // wanted, since a listed contact is moved instead of added.
    void fill(RecentContactList& list, int first, int count)
    {
        for (int i = 0; i < count; ++i)
            list.appendRecentContact(Contact(first + i));
    }

    // Writes the file without a list, so it can be longer than the 31 rows at which appending
    // starts to trim. Ids run from 101 to 100 + count in file order, which makes the first element
    // the bottom row once loaded. bottomUnitId replaces that first id; its default is -1 and not
    // 0, because 0 is itself a value under test.
    void writeContacts(int count, int bottomUnitId = -1)
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<!DOCTYPE RecentContact>\n<RecentContact>\n";
        for (int i = 1; i <= count; ++i) {
            // With count 31 and bottomUnitId 0 the ids are 0, 102, 103 and so on up to 131.
            const int id = (i == 1 && bottomUnitId >= 0) ? bottomUnitId : 100 + i;
            // One arg() call fills the three places marked %1, so login id, nickname and unit id
            // share the same number.
            xml += QStringLiteral("<Contact LoginID=\"u%1\" Nickname=\"N%1\" Intro=\"\" PicIndex=\"3\" UnitID=\"%1\" "
                                  "UnitType=\"1\" ClusterType=\"2\"/>\n")
                       .arg(id)
                       .toUtf8();
        }
        xml += "</RecentContact>\n";
        writeFile(QStringLiteral("RecentContact.xml"), xml);
    }
};

// Contact 11 carries values that differ from those of its neighbours in intro, picture, type and
// cluster, so a field lost or swapped on the way to the file or back shows up.
TEST_F(RecentContactsTest, AppendWritesEveryFieldAndMovesAListedContactToTheTop)
{
    RecentContactList list;
    list.loadRecentContacts();
    StructFriendInfo a = Contact(11);
    // Angle brackets may not stand raw in an XML attribute value. Reading the same text back,
    // first from the parsed file and later from a reloaded row, shows that escaping and unescaping
    // cancel out.
    platform::ToWide(QStringLiteral("Hello <i>there</i>"), a.szIntro, INTRO_LEN);
    a.nPictureIndex = 105;
    a.globalID.nUnitType = 4;
    a.globalID.nClusterId = 9;
    list.appendRecentContact(a);
    list.appendRecentContact(Contact(12));
    list.appendRecentContact(Contact(13));
    EXPECT_EQ(list.shownUnitIds(), (QList<int>{13, 12, 11}));
    EXPECT_EQ(FileUnitIds(fileContacts()), (QList<int>{11, 12, 13}));

    const QByteArray bytes = readFile(QStringLiteral("RecentContact.xml"));
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<!DOCTYPE RecentContact>\n"));
    const QDomElement first = fileContacts().first();
    // The count catches a surplus attribute, which the checks by name would miss. The seventh one,
    // UnitID, is covered by the FileUnitIds comparison above.
    EXPECT_EQ(first.attributes().count(), 7);
    EXPECT_EQ(first.attribute(QStringLiteral("LoginID")), QStringLiteral("user11"));
    EXPECT_EQ(first.attribute(QStringLiteral("Nickname")), QStringLiteral("User 11"));
    EXPECT_EQ(first.attribute(QStringLiteral("Intro")), QStringLiteral("Hello <i>there</i>"));
    EXPECT_EQ(first.attribute(QStringLiteral("PicIndex")), QStringLiteral("105"));
    EXPECT_EQ(first.attribute(QStringLiteral("UnitType")), QStringLiteral("4"));
    // The cluster id is stored under the attribute name ClusterType, so 9 from nClusterId is
    // expected here.
    EXPECT_EQ(first.attribute(QStringLiteral("ClusterType")), QStringLiteral("9"));

    // Again: once in the file, as its last contact, and on top.
    list.appendRecentContact(a);
    EXPECT_EQ(list.shownUnitIds(), (QList<int>{11, 13, 12}));
    EXPECT_EQ(FileUnitIds(fileContacts()), (QList<int>{12, 13, 11}));
    // Being on top is not enough: the moved contact's row must also be the current one.
    EXPECT_EQ(list.currentItem(), list.rowOf(11));

    // Read back whole at the next login, last contact on top.
    RecentContactList again;
    // A second list starts without rows, so what it shows can only come from the file.
    again.loadRecentContacts();
    EXPECT_EQ(again.shownUnitIds(), (QList<int>{11, 13, 12}));
    StructFriendInfo back;
    again.rowWidget(again.rowOf(11))->GetFriendInfo(&back);
    // The id is compared whole, in the order unit type, cluster id, unit id.
    EXPECT_EQ(back.globalID, (LOGICGLOBALID{4, 9, 11}));
    EXPECT_EQ(back.nPictureIndex, 105);
    EXPECT_EQ(platform::FromWide(back.szIntro, INTRO_LEN), QStringLiteral("Hello <i>there</i>"));
}

// A program stopped after any write leaves the file of that write: moving a
// contact to the top (and trimming the bottom row on the way) writes once,
// and every state on disk holds the moved contact.
TEST_F(RecentContactsTest, MovingAContactToTheTopIsOneWriteThatKeepsHim)
{
    struct Case {
        int listed;     // contacts 1..listed in the file first
        int moved;      // appended (again, when listed)
        int trimmed;    // the bottom row that goes on the way (0: none)
    };
    // The first case appends the only contact again, the second takes one out of the middle, and
    // the third adds a new contact to a full list, so that contact 1 has to go.
    for (const Case& c : {Case{1, 1, 0}, Case{3, 2, 0}, Case{31, 40, 1}}) {
        SCOPED_TRACE(c.listed);
        // Each case needs to start without a file; contacts left by the case before would be
        // loaded and spoil the counts.
        QFile::remove(accountFile(QStringLiteral("RecentContact.xml")));
        RecentContactList list;
        list.loadRecentContacts();
        fill(list, 1, c.listed);
        QList<QList<int>> states;
        // Installed only after fill(), so the writes of the filling are not recorded. It reads the
        // file back at each save and so collects the states a stopped program could leave behind.
        // The path check keeps saves of other files out.
        AccountXmlFile::SetSaveObserver([&](const QString& path) {
            if (path.endsWith(QStringLiteral("/RecentContact.xml")))
                states << FileUnitIds(fileContacts());
        });
        list.appendRecentContact(Contact(c.moved));
        // The observer is set for the class and not for one list, and it holds a reference to the
        // local states. It is taken out before the ASSERT below, which may leave the test early.
        AccountXmlFile::SetSaveObserver({});
        // An ASSERT, since first() below needs an element. Two entries would mean that removing
        // and adding were saved separately, with a moment in which the moved contact was missing
        // from the file.
        ASSERT_EQ(states.size(), 1);
        EXPECT_EQ(states.first().last(), c.moved);
        EXPECT_EQ(states.first().count(c.moved), 1);
        if (c.trimmed != 0) {
            EXPECT_FALSE(states.first().contains(c.trimmed));
        }
        // Traced for the three cases: min(1, 31) = 1, min(3, 31) = 3 and min(32, 31) = 31.
        EXPECT_EQ(states.first().size(), std::min(c.listed + (c.moved > c.listed ? 1 : 0), 31));
        EXPECT_EQ(states.first(), FileUnitIds(fileContacts()));
    }
}

// The limit looks at the rows present before the append. With 30 the list grows to 31; with 31 the
// oldest contact goes and the count stays. Contact 1 is therefore lost when 32 arrives, and 2
// becomes the bottom row.
TEST_F(RecentContactsTest, TrimKeepsThirtyOneRows)
{
    RecentContactList list;
    fill(list, 1, 30);
    list.appendRecentContact(Contact(31));  // 30 rows: nothing removed
    EXPECT_EQ(list.topLevelItemCount(), 31);
    EXPECT_EQ(fileContacts().size(), 31);
    list.appendRecentContact(Contact(32));  // 31 rows: the bottom one goes
    EXPECT_EQ(list.topLevelItemCount(), 31);
    const QList<int> ids = FileUnitIds(fileContacts());
    EXPECT_EQ(ids.size(), 31);
    EXPECT_FALSE(ids.contains(1));
    EXPECT_EQ(ids.last(), 32);
    EXPECT_EQ(list.rowOf(1), nullptr);
    EXPECT_EQ(list.shownUnitIds().last(), 2);
}

// Loading does not trim, so a file of 50 is shown as 50 rows. An append then takes off one row and
// adds one: the count stays at 50 and does not fall to 31 in one go. The row that goes is 101, the
// first element of the file.
TEST_F(RecentContactsTest, LoadedFileIsShownWholeAndTrimsOneRowPerAppend)
{
    writeContacts(50);
    RecentContactList list;
    list.loadRecentContacts();
    EXPECT_EQ(list.topLevelItemCount(), 50);
    // 150 is 100 + 50, the last element written and so the newest.
    EXPECT_EQ(list.shownUnitIds().first(), 150);
    list.appendRecentContact(Contact(7));
    EXPECT_EQ(list.topLevelItemCount(), 50);
    EXPECT_EQ(fileContacts().size(), 50);
    EXPECT_EQ(list.rowOf(101), nullptr);
}

// A long file loads in one insertion with one selection (row by row, each
// insertion would shift and select again every row before it), and shows
// what the rows one by one would: newest on top and current, every contact.
TEST_F(RecentContactsTest, LongFileLoadsInOneInsertionAndOneSelection)
{
    writeContacts(300);
    RecentContactList list;
    // The model sends rowsInserted once per insertion however many rows it covers, so a count of 1
    // for 300 rows shows that they went in together. Both spies have to be connected before the
    // load.
    QSignalSpy inserted(list.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy current(&list, &QTreeWidget::currentItemChanged);
    list.loadRecentContacts();
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(current.count(), 1);
    ASSERT_EQ(list.topLevelItemCount(), 300);
    QList<int> expected;
    // The file holds 101 to 400 from oldest to newest, so the rows must read 400 down to 101.
    for (int id = 400; id > 100; --id)
        expected << id;
    EXPECT_EQ(list.shownUnitIds(), expected);
    EXPECT_EQ(list.currentItem(), list.topLevelItem(0));
    // Qt keeps the current item and the selection apart, so one can be right while the other is
    // not; both are checked.
    EXPECT_EQ(list.selectedItems(), QList<QTreeWidgetItem*>{list.topLevelItem(0)});
    // The row index is 400 - id, which puts contact 250 at index 150. This also shows that the
    // lookup by unit id covers rows inserted in bulk.
    EXPECT_EQ(list.rowOf(250), list.topLevelItem(150));
}

// A bottom row with unit id 0 is not taken off, so the append only adds: 31 rows become 32, in the
// list and in the file alike.
TEST_F(RecentContactsTest, BottomRowWithUnitIdZeroStopsTrimming)
{
    writeContacts(31, 0);
    RecentContactList list;
    list.loadRecentContacts();
    list.appendRecentContact(Contact(7));
    EXPECT_EQ(list.topLevelItemCount(), 32);
    EXPECT_EQ(fileContacts().size(), 32);
}

// Clearing removes the file itself and does not leave an empty document behind. The append that
// follows must not bring back contacts 1 to 5 from a copy held in memory, hence the check for
// exactly one id.
TEST_F(RecentContactsTest, ClearDeletesTheFileAndTheNextAppendStartsAnew)
{
    RecentContactList list;
    fill(list, 1, 5);
    EXPECT_NE(list.menuAt(QPoint(5, 400)), nullptr);  // empty area of a filled list
    list.slot_ClearAll();
    EXPECT_EQ(list.topLevelItemCount(), 0);
    EXPECT_FALSE(QFile::exists(accountFile(QStringLiteral("RecentContact.xml"))));
    EXPECT_EQ(list.menuAt(QPoint(5, 5)), nullptr);  // empty list: no menu
    list.appendRecentContact(Contact(9));
    EXPECT_EQ(FileUnitIds(fileContacts()), (QList<int>{9}));
}

// The notice names the friend by id, so the selection must play no part: contact 2 is made current
// and contact 3 is the one that goes.
TEST_F(RecentContactsTest, RemovingAFriendRemovesThatFriendsRowNotTheSelectedOne)
{
    RecentContactList list;
    fill(list, 1, 4);
    list.setCurrentItem(list.rowOf(2));
    // The second argument decides. With 0 the contact with this id is removed; with -1, as below,
    // contact 4 stays although it is listed.
    list.onFriendRemoved(0, 0, LOGICGLOBALID{1, 2, 3});
    EXPECT_EQ(list.shownUnitIds(), (QList<int>{4, 2, 1}));
    EXPECT_EQ(FileUnitIds(fileContacts()), (QList<int>{1, 2, 4}));
    list.onFriendRemoved(0, -1, LOGICGLOBALID{1, 2, 4});  // failed removal
    list.onFriendRemoved(0, 0, LOGICGLOBALID{1, 2, 99});  // not listed
    EXPECT_EQ(list.shownUnitIds(), (QList<int>{4, 2, 1}));

    // The row menu's removal acts on the selected row.
    list.setCurrentItem(list.rowOf(2));
    list.slot_RemoveCertainRecord();
    EXPECT_EQ(list.shownUnitIds(), (QList<int>{4, 1}));
    EXPECT_EQ(FileUnitIds(fileContacts()), (QList<int>{1, 4}));
}

TEST_F(RecentContactsTest, DamagedFileIsMovedAsideAndAppendsGoOn)
{
    // The text ends inside a tag, so the document does not parse and not even contact 1 is shown.
    // The file is kept under a new name, which frees the old name for the next append.
    writeFile(QStringLiteral("RecentContact.xml"), "<RecentContact><Contact UnitID=\"1\"");
    RecentContactList list;
    list.loadRecentContacts();
    EXPECT_EQ(list.topLevelItemCount(), 0);
    EXPECT_EQ(filesStartingWith(QStringLiteral("RecentContact.xml.bad-")).size(), 1);
    list.appendRecentContact(Contact(5));
    EXPECT_EQ(FileUnitIds(fileContacts()), (QList<int>{5}));
}

// The table checks the decision alone. The rest follows the round trip: the slot sends a query,
// and the call starts only when an answer about the same contact arrives whose last three values
// the table allows.
TEST_F(RecentContactsTest, PhoneCallPrivacyTable)
{
    struct Case { int p, q, r; bool refused; };
    // In these rows, 0 in the first column refuses only with 100 in the second and 0 in the third.
    // With 1 in the first column the third decides, and with 2 the call is refused for both values
    // of the third.
    const Case cases[] = {
        {0, 99, 0, false}, {0, 100, 0, true}, {0, 100, 1, false}, {1, 0, 1, false},
        {1, 0, 0, true},   {2, 0, 1, true},   {2, 0, 0, true},    {0, 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecentContactList::PrivacyRefusesCall(c.p, c.q, c.r), c.refused) << c.p << c.q << c.r;

    RecentContactList list;
    StructFriendInfo withPhone = Contact(21);
    platform::ToWide(QStringLiteral("0212 555 01"), withPhone.szPhone, LONG_FIELD_LEN);
    list.appendRecentContact(withPhone);
    QList<int> checks;
    QList<CFriendInfoArray> calls;
    QObject::connect(&list, &RecentContactList::signal_CheckIsCertainUserContact,
                     [&checks](int flag, LOGICGLOBALID) { checks << flag; });
    QObject::connect(&list, &RecentContactList::signal_StartCall, [&calls](const CFriendInfoArray& l) { calls << l; });

    list.slot_CallCertainContactFixedphone(withPhone);
    // Only the query has gone out at this point. 200 belongs to the fixed phone; the cellphone
    // query in the next test is answered with 201.
    EXPECT_EQ(checks, (QList<int>{200}));
    // Refused: the information box, no call.
    list.slot_OnCheckIsCertainUserContact(200, 0, withPhone.globalID, 2, 0, 1);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(Singleton<MessageWindow>::Instance()->Text(),
              QStringLiteral("Sorry, you cannot call the contact way because of the privacy."));
    // The message window is one shared instance, so it would stay open into later tests if it were
    // not hidden here.
    Singleton<MessageWindow>::Instance()->hide();

    // Allowed: a telephone participant with the contact's name, then own.
    list.slot_CallCertainContactFixedphone(withPhone);
    // An answer about another id must neither start the call nor use up the waiting request: the
    // right answer after it still leads to a call.
    list.slot_OnCheckIsCertainUserContact(200, 0, LOGICGLOBALID{1, 2, 99}, 0, 0, 0);  // about someone else
    EXPECT_TRUE(calls.isEmpty());
    list.slot_OnCheckIsCertainUserContact(200, 0, withPhone.globalID, 0, 99, 0);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(platform::FromWide(calls[0][0].szLoginID, LOGIN_ID_LEN), QStringLiteral("0212 555 01"));
    EXPECT_EQ(platform::FromWide(calls[0][0].szNickName, NICKNAME_LEN), QStringLiteral("User 21"));
    // The number travels in the login id field, and the participant does not carry the contact's
    // own id: the id parts and the picture are -911 and not the values of contact 21.
    EXPECT_EQ(calls[0][0].globalID, (LOGICGLOBALID{-911, -911, -911}));
    EXPECT_EQ(calls[0][0].nPictureIndex, -911);
    EXPECT_EQ(calls[0][1].globalID.nUnitID, 7);
}

// The number is looked for in the contact passed in, then in the friend map entry with the same
// id. If neither has one, no call starts and the user is asked about the phone book instead.
TEST_F(RecentContactsTest, MissingNumberFallsBackToTheFriendMapThenThePhoneBook)
{
    RecentContactList list;
    // The nickname is empty on purpose: the call must then show the login id as the name.
    StructFriendInfo noName = Person(31, QStringLiteral("loginonly"), QString());
    list.appendRecentContact(noName);
    StructFriendInfo known = noName;
    platform::ToWide(QStringLiteral("0532 000 11 22"), known.szCellphone, LONG_FIELD_LEN);
    // Only the friend map's copy gets a number, and only a cellphone. noName stays without one, so
    // the number in the call below must come from the map, and the later search for a fixed phone
    // fails in both places.
    Pentagon::GetCurrentUser()->AddFriend(known);
    QList<CFriendInfoArray> calls;
    QList<StructFriendInfo> books;
    QObject::connect(&list, &RecentContactList::signal_StartCall, [&calls](const CFriendInfoArray& l) { calls << l; });
    QObject::connect(&list, &RecentContactList::signal_ViewBindPhones, [&books](const StructFriendInfo& c) { books << c; });

    list.slot_CallCertainContactCellphone(noName);
    list.slot_OnCheckIsCertainUserContact(201, 0, noName.globalID, 0, 0, 1);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(platform::FromWide(calls[0][0].szLoginID, LOGIN_ID_LEN), QStringLiteral("0532 000 11 22"));
    EXPECT_EQ(platform::FromWide(calls[0][0].szNickName, NICKNAME_LEN), QStringLiteral("loginonly"));

    // No fixed phone anywhere: the phone-book question; OK opens the book.
    list.slot_CallCertainContactFixedphone(noName);
    list.slot_OnCheckIsCertainUserContact(200, 0, noName.globalID, 0, 0, 1);
    // Still the one call from before: a permitted answer is not enough when there is no number to
    // dial.
    EXPECT_EQ(calls.size(), 1);
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    EXPECT_EQ(box->Type(), 1);
    // Clicking the real button runs the whole path from the window to signal_ViewBindPhones, not
    // just its last connection.
    box->OKButton()->click();
    ASSERT_EQ(books.size(), 1);
    EXPECT_EQ(books[0].globalID.nUnitID, 31);
}

// The double click starts a chat until the account's DBClickAction is set to 2, after which it
// starts a call. The change works on a list that already exists, so the setting is not fixed when
// the list is built.
TEST_F(RecentContactsTest, DoubleClickChatsOrCalls)
{
    RecentContactList list;
    fill(list, 1, 2);
    QList<StructFriendInfo> chats;
    QList<CFriendInfoArray> calls;
    QObject::connect(&list, &RecentContactList::signal_StartChat, [&chats](const StructFriendInfo& c) { chats << c; });
    QObject::connect(&list, &RecentContactList::signal_StartCall, [&calls](const CFriendInfoArray& l) { calls << l; });
    list.slot_TreeItemDoubleClicked(list.rowOf(1), 0);
    ASSERT_EQ(chats.size(), 1);
    EXPECT_EQ(chats[0].globalID.nUnitID, 1);
    // The key begins with the login id, since the setting belongs to one account.
    Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("alice/DBClickAction"), 2);
    list.slot_TreeItemDoubleClicked(list.rowOf(2), 0);
    ASSERT_EQ(calls.size(), 1);
    // Unlike a call to a phone number, this one carries the contact under its own id, followed by
    // the own record.
    EXPECT_EQ(calls[0][0].globalID.nUnitID, 2);
    EXPECT_EQ(calls[0][1].globalID.nUnitID, 7);
}

TEST_F(RecentContactsTest, PresenceAndDetailsReachTheRow)
{
    RecentContactList list;
    fill(list, 1, 1);
    StructFriendInfo renamed = Contact(1);
    platform::ToWide(QStringLiteral("Renamed"), renamed.szNickName, NICKNAME_LEN);
    list.refreshContactInfo(renamed);
    // The state changes after the refresh, so the nickname read below also shows that a presence
    // change keeps the new details.
    list.updateContactState(renamed.globalID, 3);
    StructFriendInfo shown;
    list.rowWidget(list.rowOf(1))->GetFriendInfo(&shown);
    EXPECT_EQ(platform::FromWide(shown.szNickName, NICKNAME_LEN), QStringLiteral("Renamed"));
    // The file keeps what was appended.
    EXPECT_EQ(fileContacts().first().attribute(QStringLiteral("Nickname")), QStringLiteral("User 1"));
}

// Separators are written as "-", so one comparison covers texts, order and grouping.
TEST_F(RecentContactsTest, RowMenuInItsOrder)
{
    RecentContactList list;
    QStringList texts;
    for (QAction* a : list.rowMenu()->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{"Start Chat", "Start Call", "View Chat Record", "-", "Remove This Record",
                                  "Clear Recent Contact List", "-", "View This Contact's Profile"}));
    QStringList calls;
    // Index 1 is Start Call, the entry that carries the submenu.
    for (QAction* a : list.rowMenu()->actions().at(1)->menu()->actions())
        calls << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(calls, (QStringList{"Call This Contact", "Call This Contact's Fixed Phone",
                                  "Call This Contact's Cellphone", "-", "Open Phone book"}));
    ASSERT_EQ(list.emptyAreaMenu()->actions().size(), 1);
    EXPECT_EQ(list.emptyAreaMenu()->actions().at(0)->text(), QStringLiteral("Clear Recent Contact List"));
}

TEST_F(RecentContactsTest, TheFileIsForItsOwnerOnly)
{
    // Under umask 022 a plainly created file is readable by group and others. Owner-only rights in
    // the checks below must then come from the code that writes the file and not from a strict
    // umask on the test machine. The umask belongs to the whole process, so the old value is put
    // back at the end.
    const mode_t umaskBefore = ::umask(022);
    const QString path = accountFile(QStringLiteral("RecentContact.xml"));
    // Written new, and over a file an earlier release left open to all.
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "earlier file" : "new file");
        if (earlier) {
            writeContacts(2);
            // Without this ASSERT the case could pass on a file that was never open to others.
            ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                        | QFile::ReadOther));
        } else {
            QFile::remove(path);
        }
        RecentContactList list;
        list.loadRecentContacts();
        list.appendRecentContact(Contact(7));
        ASSERT_TRUE(QFileInfo::exists(path));
        // Qt reports the current user's rights next to the owner's, so both pairs belong in the
        // expected value. The exact comparison fails if a group or other bit is left.
        EXPECT_EQ(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }
    ::umask(umaskBefore);
}

// XML 1.0 has no way to hold most control characters, not even escaped, so one of them in the file
// would make it unreadable at the next load. They are dropped on the way, while markup characters
// stay, because escaping is enough for those.
TEST_F(RecentContactsTest, HostileTextsKeepTheFileReadable)
{
    RecentContactList list;
    StructFriendInfo c = Person(5, QStringLiteral("x"), QString::fromUtf16(u"N\x01\x1f"));
    // The hex escape ends at the angle bracket, which is no hex digit, so this is the single
    // character 0x0B followed by the tag text.
    platform::ToWide(QString::fromUtf16(u"intro\x0b<script>"), c.szIntro, INTRO_LEN);
    list.appendRecentContact(c);
    RecentContactList again;
    again.loadRecentContacts();
    ASSERT_EQ(again.topLevelItemCount(), 1);
    StructFriendInfo back;
    again.rowWidget(again.rowOf(5))->GetFriendInfo(&back);
    EXPECT_EQ(platform::FromWide(back.szNickName, NICKNAME_LEN), QStringLiteral("N"));
    EXPECT_EQ(platform::FromWide(back.szIntro, INTRO_LEN), QStringLiteral("intro<script>"));
}
