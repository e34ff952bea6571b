// Contact rows, group rows and the flat contacts list.
#include "client/shell/widgets/abstractbtn.h"
#include "client/contacts/contactlistitem.h"
#include "client/contacts/contactlisttoplevelitem.h"
#include "client/contacts/contactslistwidget.h"
#include "client/shell/widgets/noresponseclickedlabel.h"
#include "tests/client/contacts/contactstestutil.h"

#include <QDrag>
#include <QEnterEvent>
#include <QLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QHash>
#include <QSignalSpy>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The drag runner and the DisplayMode setting live outside the single test, so both are put back:
// the setting before a test, the runner after it.
class ContactItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SignInAlice();
        // An invalid QVariant stands for a setting without a value; rows then show the nickname,
        // as in mode 0.
        SetAccountSetting(QStringLiteral("DisplayMode"), QVariant());
    }
    // The runner a test installs captures its local variables by reference and must not outlive
    // them.
    void TearDown() override { ContactListItem::SetDragRunner({}); }
};

// The text is the name followed by (online/total). States 2, 3 and 4 count as online; 0 and 1 do
// not.
TEST_F(ContactItemsTest, GroupCountsFollowMembersAndIgnoreStrangers)
{
    ContactListTopLevelItem group(QStringLiteral("Work"));
    EXPECT_EQ(group.Text(), QStringLiteral("Work (0/0)"));
    group.AddMember(IdOf(1));
    group.AddMember(IdOf(2));
    struct Step { int id; int state; const char* text; };
    // Id 0 marks a step without a change, which checks that new members start offline. Going from
    // state 3 to 2 keeps the count at 1, so a move between two online states is not counted twice,
    // and state 1 takes the member off again.
    const Step steps[] = {{0, 0, "Work (0/2)"}, {1, 3, "Work (1/2)"}, {1, 2, "Work (1/2)"},
                          {1, 1, "Work (0/2)"}, {2, 4, "Work (1/2)"}};
    for (const Step& s : steps) {
        if (s.id)
            group.SetMemberState(IdOf(s.id), s.state);
        EXPECT_EQ(group.Text(), QLatin1String(s.text)) << s.id << " -> " << s.state;
    }
    // Member 2 is online at this point, so both numbers have to fall: (1/2) becomes (0/1).
    group.RemoveMember(IdOf(2));
    EXPECT_EQ(group.Text(), QStringLiteral("Work (0/1)"));
    // Ids that were never added change nothing.
    group.RemoveMember(IdOf(99));
    group.SetMemberState(IdOf(98), 3);
    EXPECT_EQ(group.GetMemberState(IdOf(98)), 0);
    EXPECT_EQ(group.Text(), QStringLiteral("Work (0/1)"));
    // Adding a member twice counts it once, offline again.
    group.SetMemberState(IdOf(1), 3);
    group.AddMember(IdOf(1));
    EXPECT_EQ(group.Text(), QStringLiteral("Work (0/1)"));
    // A name that looks like a placeholder stays as typed.
    group.SetName(QStringLiteral("%2 <b>x</b>"));
    // With chained arg() calls a %2 inside the name would itself be replaced by a count; the name
    // must come out untouched.
    EXPECT_EQ(group.Text(), QStringLiteral("%2 <b>x</b> (0/1)"));
}

// The first line takes 15 characters and the following ones 14, so 31 characters break after 15
// and 29, giving 15 + 14 + 2. A text of exactly 15 gets no trailing line break.
TEST_F(ContactItemsTest, ToolTipBreaksIntroductionIntoLines)
{
    const QString abc = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    struct Case { int length; QStringList lines; };
    const Case cases[] = {
        {0, {QString()}},
        {15, {abc.left(15)}},
        {16, {abc.left(15), abc.mid(15, 1)}},
        {31, {abc.left(15), abc.mid(15, 14), abc.mid(29, 2)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContactListItem::IntroToolTip(abc.left(c.length)), c.lines.join(QLatin1Char('\n'))) << c.length;
}

TEST_F(ContactItemsTest, NameFollowsDisplayMode)
{
    struct Case { QVariant mode; QString nick; QString expected; };
    // Unset or 0 shows the nickname, 1 the login id, 2 both. An empty nickname is not replaced by
    // the login id: mode 0 then shows nothing and mode 2 shows (bob01). A row built under the
    // unknown mode 3 has no name text.
    const Case cases[] = {
        {QVariant(), QStringLiteral("Bob"), QStringLiteral("Bob")},
        {0, QStringLiteral("Bob"), QStringLiteral("Bob")},
        {1, QStringLiteral("Bob"), QStringLiteral("bob01")},
        {2, QStringLiteral("Bob"), QStringLiteral("Bob(bob01)")},
        {2, QString(), QStringLiteral("(bob01)")},
        {0, QString(), QString()},
        {3, QStringLiteral("Bob"), QString()},
        {2, QStringLiteral("%2<b>"), QStringLiteral("%2<b>(bob01)")},
    };
    for (const Case& c : cases) {
        // Has to come before the row is built, since the constructor is where a new row picks up
        // the mode.
        SetAccountSetting(QStringLiteral("DisplayMode"), c.mode);
        ContactListItem row(MakeFriend(5, QStringLiteral("bob01"), c.nick));
        EXPECT_EQ(row.NameLabelText(), c.expected) << c.mode.toString().toStdString();
    }
    // An unknown mode keeps what an existing row shows.
    SetAccountSetting(QStringLiteral("DisplayMode"), 1);
    ContactListItem row(MakeFriend(5, QStringLiteral("bob01"), QStringLiteral("Bob")));
    // Mode 7 leaves the text of mode 1 standing, while a new row built under an unknown mode
    // starts out empty.
    row.SetDisplayMode(7);
    EXPECT_EQ(row.NameLabelText(), QStringLiteral("bob01"));
    row.SetDisplayMode(2);
    EXPECT_EQ(row.NameLabelText(), QStringLiteral("Bob(bob01)"));
}

// The name is kept as typed. The introduction sits inside a font tag, so the peer's part must be
// escaped: its "&amp;" turns into "&amp;amp;" and reads as typed again when drawn.
TEST_F(ContactItemsTest, PeerTextsStayPlain)
{
    ContactListItem row(MakeFriend(5, QStringLiteral("x"), QStringLiteral("<b>bold</b>"), 0,
                                   QStringLiteral("<img src=x>&amp; more text than fits")));
    EXPECT_EQ(row.NameLabelText(), QStringLiteral("<b>bold</b>"));
    EXPECT_EQ(row.IntroLabelText(),
              QStringLiteral("<font color=gray>&lt;img src=x&gt;&amp;amp; more text than fits</font>"));
    // Qt draws a tooltip as rich text when it looks like markup, so the raw image tag must not get
    // into it.
    EXPECT_FALSE(row.toolTip().contains(QStringLiteral("<img")));
}

TEST_F(ContactItemsTest, HoverShowsButtonsOfTheMode)
{
    struct Case { int mode; bool chat, call, cell, fixed; };
    // Mode -100 leaves only the call button and -911 adds chat to it, while -1 and the otherwise
    // unused 5 show the four buttons.
    const Case cases[] = {{-1, true, true, true, true}, {-100, false, true, false, false},
                          {-911, true, true, false, false}, {5, true, true, true, true}};
    for (const Case& c : cases) {
        ContactListItem row(MakeFriend(5, QStringLiteral("bob"), QStringLiteral("Bob")));
        row.SetButtonMode(c.mode);
        EXPECT_TRUE(row.ChatButton()->isHidden());
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // sendEvent delivers at once, so neither a real pointer nor an event loop is needed.
        QCoreApplication::sendEvent(&row, &enter);
        EXPECT_TRUE(row.IsHovered());
        // isHidden() and not isVisible(): the row itself is never shown here, so isVisible() would
        // be false for its buttons whatever the hover did.
        EXPECT_EQ(!row.ChatButton()->isHidden(), c.chat) << c.mode;
        EXPECT_EQ(!row.CallButton()->isHidden(), c.call) << c.mode;
        EXPECT_EQ(!row.CellphoneButton()->isHidden(), c.cell) << c.mode;
        EXPECT_EQ(!row.FixedphoneButton()->isHidden(), c.fixed) << c.mode;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&row, &leave);
        EXPECT_FALSE(row.IsHovered());
        EXPECT_TRUE(row.CallButton()->isHidden());
    }
}

// Hovered, the row's buttons take their room from the name, which is then
// cut short with an ellipsis instead of being drawn under them.
TEST_F(ContactItemsTest, HoverButtonsNeverCoverTheName)
{
    struct Case { const char* nickname; bool elided; };
    const Case cases[] = {{"Bob", false}, {"Demo One(100001)", false},
                          {"A nickname far too long for the row of the list", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nickname);
        ContactListItem row(MakeFriend(5, QStringLiteral("bob"), QString::fromUtf8(c.nickname), 0,
                                       QStringLiteral("an introduction")));
        // The fixed width decides what is cut: the first two names must fit beside the four
        // buttons, the third must not.
        row.resize(250, 25);
        row.show();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&row, &enter);
        // Qt normally recomputes a layout later, through a posted event. Doing it now gives
        // geometry that already counts the buttons which have just appeared.
        row.layout()->activate();
        const QRect name = row.NameLabel()->geometry();
        EXPECT_LE(name.right(), row.ChatButton()->geometry().left());
        EXPECT_EQ(row.NameLabelText(), QString::fromUtf8(c.nickname));
        const QString shown = row.NameLabel()->ShownText();
        // NameLabelText() keeps the full name and only ShownText() is cut, so a difference between
        // the two means the name was shortened.
        EXPECT_EQ(shown != row.NameLabelText(), c.elided) << shown.toStdString();
        if (c.elided) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        }
        // Measured in the label's own font: the cut text must fit the room that is left, ellipsis
        // included.
        EXPECT_LE(row.NameLabel()->fontMetrics().horizontalAdvance(shown), name.width());
        EXPECT_TRUE(row.IntroLabelText().contains(QStringLiteral("an introduction")));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&row, &leave);
    }
}

TEST_F(ContactItemsTest, ButtonsEmitOnLeftReleaseOnly)
{
    ContactListItem row(MakeFriend(42, QStringLiteral("bob"), QStringLiteral("Bob")));
    QSignalSpy chat(&row, &ContactListItem::signal_StartChat);
    QSignalSpy call(&row, &ContactListItem::signal_StartCall);
    QSignalSpy cell(&row, &ContactListItem::signal_StartCallCellphone);
    QSignalSpy fixed(&row, &ContactListItem::signal_StartCallFixedphone);
    // In a release event the first button is the one let go and the second argument holds those
    // still down, hence NoButton.
    QMouseEvent left(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::NoButton,
                     Qt::NoModifier);
    QMouseEvent right(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::RightButton, Qt::NoButton,
                      Qt::NoModifier);
    for (AbstractBtn* b : {row.ChatButton(), row.CallButton(), row.CellphoneButton(), row.FixedphoneButton()}) {
        // The right button is released first; if it started anything, the counts below would be 2.
        emit b->MouseReleased(&right);
        emit b->MouseReleased(&left);
    }
    ASSERT_EQ(chat.count(), 1);
    EXPECT_EQ(call.count(), 1);
    EXPECT_EQ(cell.count(), 1);
    EXPECT_EQ(fixed.count(), 1);
    // The signal carries the contact of the row, so the receiver need not know which row sent it.
    EXPECT_EQ(chat.at(0).at(0).value<StructFriendInfo>().globalID.nUnitID, 42);
}

TEST_F(ContactItemsTest, DragDataIsOneBigEndianUnitId)
{
    std::unique_ptr<QMimeData> data(ContactListItem::CreateDragData(42));
    // 42 is 0x2a, written as four bytes with the highest first: 00 00 00 2a.
    EXPECT_EQ(data->data(QStringLiteral("widget/contact_item_widget")), QByteArray::fromHex("0000002a"));
    int id = 0;
    EXPECT_TRUE(ContactListItem::ReadDragData(data.get(), &id));
    EXPECT_EQ(id, 42);
    QMimeData shortData;
    // The format is right but only two of the four bytes are there, so the reader has to check the
    // length as well as the format.
    shortData.setData(QStringLiteral("widget/contact_item_widget"), QByteArray::fromHex("0000"));
    EXPECT_FALSE(ContactListItem::ReadDragData(&shortData, &id));
    QMimeData other;
    // A number offered as plain text is not taken for a contact, even though it reads 42.
    other.setText(QStringLiteral("42"));
    EXPECT_FALSE(ContactListItem::ReadDragData(&other, &id));
    EXPECT_FALSE(ContactListItem::ReadDragData(nullptr, &id));
}

TEST_F(ContactItemsTest, LeftPressStartsDragRightPressOnlyMarksPressed)
{
    int drags = 0;
    int draggedId = 0;
    // Stands in for the real drag, which would wait in its own event loop for the pointer to be
    // released. It receives the finished QDrag, so the id can be read from its data, and returns
    // the action a drop would have given.
    ContactListItem::SetDragRunner([&](QDrag* drag) {
        ++drags;
        ContactListItem::ReadDragData(drag->mimeData(), &draggedId);
        return Qt::CopyAction;
    });
    ContactListItem row(MakeFriend(77, QStringLiteral("bob"), QStringLiteral("Bob")));
    row.resize(200, 25);
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(50, 5), QPointF(50, 5), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&row, &right);
    EXPECT_EQ(drags, 0);
    EXPECT_TRUE(row.IsPressed());
    QMouseEvent left(QEvent::MouseButtonPress, QPointF(50, 5), QPointF(50, 5), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    // Shown before the press, because the last check is about the row still being visible.
    row.show();
    QCoreApplication::sendEvent(&row, &left);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(draggedId, 77);
    // A copy leaves the row open.
    EXPECT_TRUE(row.isVisible());
}

// A long list is built and kept in order one row at a time: no add or
// presence change re-sorts the whole list (each would sort every row, and the
// invitation window loads every friend), and the order, equal keys included,
// is the one a whole-list stable sort after every change gives.
TEST_F(ContactItemsTest, ContactsListKeepsOrderWithoutResortingTheWholeList)
{
    ContactsListWidget list;
    // A sort of the whole list makes the model send layoutChanged, so a count of 0 at the end
    // means no such sort took place.
    QSignalSpy resorted(list.model(), &QAbstractItemModel::layoutChanged);
    // The expected order comes from a plain tree that is sorted again after each step. It has to
    // receive the same steps in the same sequence, because a stable sort leaves equal keys in the
    // order that earlier steps gave them.
    QTreeWidget reference;
    reference.setColumnCount(3);
    auto resort = [&] { reference.sortItems(2, Qt::AscendingOrder); };
    // Pairs each row with its copy in the reference. Rows with equal keys cannot be told apart by
    // their text, so the final comparison goes by pointer.
    QHash<QTreeWidgetItem*, QTreeWidgetItem*> twin;
    auto add = [&](QTreeWidgetItem* row) {
        // Copying takes over the texts, sort key included, but not the membership in the first
        // tree, so the copy can be added to the second.
        auto* copy = new QTreeWidgetItem(*row);
        reference.addTopLevelItem(copy);
        resort();
        twin.insert(row, copy);
    };

    constexpr int kContacts = 600;
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < kContacts; ++i) {
        // Login ids out of order and repeated, on line and off line mixed.
        const QString login = QString::number(100 + (i * 7919) % 400);
        rows << list.addContactItem(MakeFriend(i + 1, login, QStringLiteral("N")), i % 3 == 0 ? 1 : 3);
        add(rows.last());
    }
    for (int i = 0; i < 200; ++i) {
        // 37 shares no factor with 600, so the 200 steps reach 200 different rows, spread over the
        // list.
        QTreeWidgetItem* row = rows.at((i * 37) % kContacts);
        list.updateItemStatus(row, i % 2 == 0 ? 1 : 4);
        // The key is taken from the row itself, so both trees sort by the same text.
        twin.value(row)->setText(2, row->text(2));
        resort();
    }
    // The removed row is handed back and not deleted: its pointer is still needed to find the twin
    // on the next line, and it is deleted further down.
    ASSERT_EQ(list.removeItem(rows.at(5)), 0);
    delete reference.takeTopLevelItem(reference.indexOfTopLevelItem(twin.value(rows.at(5))));
    // The copy has the same key as row 7, so this tests where a late arrival lands among equals.
    add(list.addItemCopy(*rows.at(7)));
    delete rows.at(5);
    EXPECT_EQ(resorted.count(), 0);

    ASSERT_EQ(list.topLevelItemCount(), reference.topLevelItemCount());
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list.topLevelItem(i);
        EXPECT_EQ(twin.value(row), reference.topLevelItem(i)) << i << " " << row->text(2).toStdString();
    }
}

// Column 2 holds the sort key, a digit for the state followed by the login id: 1 for online, 2 for
// offline. Compared as text, 1200 comes before 2100, so login id 200 online stands above 100
// offline.
TEST_F(ContactItemsTest, ContactsListSortsOnlineFirstByLoginId)
{
    ContactsListWidget list;
    QTreeWidgetItem* offline = list.addContactItem(MakeFriend(1, QStringLiteral("100"), QStringLiteral("A")), 1);
    QTreeWidgetItem* online = list.addContactItem(MakeFriend(2, QStringLiteral("200"), QStringLiteral("B")), 3);
    EXPECT_EQ(offline->text(2), QStringLiteral("2100"));
    EXPECT_EQ(online->text(2), QStringLiteral("1200"));
    EXPECT_EQ(online->text(0), QStringLiteral("B(200)"));
    // The unit id is kept in the status tip role of column 2, from where a copied item takes it
    // along.
    EXPECT_EQ(online->data(2, Qt::StatusTipRole).toInt(), 2);
    EXPECT_EQ(list.topLevelItem(0), online);
    EXPECT_EQ(list.topLevelItem(1), offline);

    list.updateItemStatus(offline, 4);
    EXPECT_EQ(offline->text(2), QStringLiteral("1100"));
    EXPECT_EQ(list.topLevelItem(0), offline);
    // State 9 is neither online nor offline here, so the key is the bare login id without a
    // leading digit.
    list.updateItemStatus(offline, 9);
    EXPECT_EQ(offline->text(2), QStringLiteral("100"));

    ContactsListWidget other;
    QTreeWidgetItem foreign;
    foreign.setText(2, QStringLiteral("x"));
    // The item belongs to list, so the other widget must leave its key alone; for the same reason
    // removeItem() answers -1 below.
    other.updateItemStatus(online, 1);
    EXPECT_EQ(online->text(2), QStringLiteral("1200"));
    EXPECT_EQ(other.removeItem(online), -1);
    EXPECT_EQ(list.removeItem(&foreign), -1);

    QTreeWidgetItem* copy = other.addItemCopy(*online);
    EXPECT_EQ(copy->text(0), online->text(0));
    EXPECT_EQ(copy->data(2, Qt::StatusTipRole).toInt(), 2);
    EXPECT_EQ(list.removeItem(online), 0);
    EXPECT_EQ(list.topLevelItemCount(), 1);
    // After a successful removal the item belongs to the caller. The offline row stays in list,
    // which deletes it.
    delete online;
}

} // namespace
