// The contact tree: placement, service centres, presence and order, filters,
// moves by drop and by menu, menus, phone checks, deletes and group changes.
#include "client/contacts/addnewgroupwidget.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/contacts/contactlistitem.h"
#include "client/contacts/contactlisttoplevelitem.h"
#include "tests/client/contacts/contactstestutil.h"
#include "client/contacts/contacttreewidget.h"
#include "client/shell/widgets/customaction.h"
#include "client/shell/widgets/messagewindow.h"
#include "client/contacts/modifygroupwidget.h"

#include <QDrag>
#include <QDropEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The signal has two overloads, and a spy needs a pointer to one of them. This one carries the old
// group, the new group and the contact's id; the one without arguments asks for the filter to be
// applied again.
const auto kChangeUserGroup = qOverload<int, int, LOGICGLOBALID>(&ContactTreeWidget::signal_ChangeUserGroup);
const auto kFilterAgain = qOverload<>(&ContactTreeWidget::signal_ChangeUserGroup);

// Gives each test a fresh, visible tree, because drops and widget positions need real row
// geometry. The helpers read results from the row columns and the group headers, and send drops to
// the viewport as events.
class ContactTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SignInAlice();
        // Settings outlive a tree, and DoubleClickChatsOrCalls leaves DBClickAction at 1. Both are
        // therefore written back to an empty value before the tree is built.
        SetAccountSetting(QStringLiteral("DisplayMode"), QVariant());
        SetAccountSetting(QStringLiteral("DBClickAction"), QVariant());
        tree = std::make_unique<ContactTreeWidget>();
        tree->resize(260, 600);
        tree->show();
    }

    void TearDown() override
    {
        // The drag runner belongs to the class and not to one widget, and the tests install
        // lambdas that capture their own locals by reference. It has to be cleared before those
        // locals could be used by a later test.
        ContactListItem::SetDragRunner({});
        tree.reset();
        Singleton<MessageWindow>::Instance()->hide();
        // No event loop runs between tests, so objects waiting in deleteLater are destroyed here
        // and do not reach into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Groups 0 and 1 plus "Work" (5); 张三 and Wang in My Friends, 李四 in
    // Work, one service centre.
    void Fill()
    {
        // The group has to exist before 李四 is added to it: a contact whose group is unknown is
        // filed under "My Friends", as PlacesFriendsAndServiceCentres shows.
        tree->addGroup(5, QStringLiteral("Work"));
        tree->addContact(MakeFriend(11, QStringLiteral("zhangsan"), QStringLiteral("张三")), 0, false);
        tree->addContact(MakeFriend(12, QStringLiteral("lisi"), QStringLiteral("李四")), 5, false);
        tree->addContact(MakeFriend(13, QStringLiteral("wang"), QStringLiteral("Wang")), 0, false);
        tree->addServiceCenter(MakeFriend(21, QStringLiteral("help"), QStringLiteral("Help Desk")));
        tree->refreshExpansion(false);
    }

    // `count` friends in My Friends, units 100 on, their nicknames out of
    // unit order.
    void AddNumberedFriends(int count)
    {
        // 37 shares no factor with the counts used here (200 and 400), so the remainders give each
        // friend a different nickname. With 200 friends, unit 101 becomes N37 and unit 106 becomes
        // N22, since 6 * 37 = 222.
        for (int i = 0; i < count; ++i) {
            tree->addContact(
                MakeFriend(100 + i, QStringLiteral("u%1").arg(100 + i), QStringLiteral("N%1").arg((i * 37) % count)), 0,
                false);
        }
        tree->refreshExpansion(false);
    }

    // The group must exist, as neither the row nor its header is checked for null. The text holds
    // the name and then the on-line and total counts, as in "My Friends (1/2)".
    QString HeaderText(int group) const { return tree->groupHeader(tree->groupRow(group))->Text(); }

    // Returns the logins in row order as the column stores them, with the presence digit in front:
    // "1wang" is on line, "2wang" off line. A comparison with this list therefore checks order and
    // presence together. The group must exist.
    QStringList LoginsOf(int group) const
    {
        QStringList logins;
        QTreeWidgetItem* row = tree->groupRow(group);
        for (int i = 0; i < row->childCount(); ++i)
            logins << row->child(i)->text(ContactTreeWidget::ColumnLoginId);
        return logins;
    }

    // Leaves out rows hidden by a filter and cuts the presence digit, so "2lisi" is returned as
    // "lisi" and expected lists need not follow presence. Groups are walked from top to bottom,
    // which puts service centres last.
    QStringList ShownLogins() const
    {
        QStringList logins;
        for (int g = 0; g < tree->topLevelItemCount(); ++g) {
            QTreeWidgetItem* group = tree->topLevelItem(g);
            for (int i = 0; i < group->childCount(); ++i) {
                if (!group->child(i)->isHidden())
                    logins << group->child(i)->text(ContactTreeWidget::ColumnLoginId).mid(1);
            }
        }
        return logins;
    }

    // Drops the drag data of a unit id on a row, as the view receives it.
    bool Drop(int unitId, QTreeWidgetItem* on)
    {
        // The events sent by DropData hold a bare pointer to the data, so it is owned here until
        // all three have been delivered.
        std::unique_ptr<QMimeData> data(ContactListItem::CreateDragData(unitId));
        return DropData(data.get(), on);
    }

    // A drop is handled as the end of a sequence, so enter and move events go to the viewport
    // before it. The position is the centre of the target row, which must therefore be laid out
    // and inside an open group. Copy and move are both offered; the result is true when the tree
    // accepts the drop and settles on a move, which is what tells a real move from a refusal.
    bool DropData(const QMimeData* data, QTreeWidgetItem* on)
    {
        const QPointF pos = tree->visualItemRect(on).center();
        QDragEnterEvent enter(pos.toPoint(), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(pos.toPoint(), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &move);
        QDropEvent drop(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &drop);
        return drop.isAccepted() && drop.dropAction() == Qt::MoveAction;
    }

    // Held by pointer so that TearDown can destroy the tree first and flush the deferred deletes
    // afterwards.
    std::unique_ptr<ContactTreeWidget> tree;
};

TEST_F(ContactTreeTest, FixedGroupsFrameCustomOnes)
{
    EXPECT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(HeaderText(0), QStringLiteral("My Friends (0/0)"));
    EXPECT_EQ(HeaderText(1), QStringLiteral("Service Center (0/0)"));
    tree->addGroup(7, QStringLiteral("B"));
    tree->addGroup(5, QStringLiteral("A"));
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    // Position and group index are different things. Custom groups stay in the order they were
    // added, 7 before 5, between "My Friends" at the top and "Service Center" at the bottom.
    EXPECT_EQ(tree->groupIndexOf(tree->topLevelItem(0)), 0);
    EXPECT_EQ(tree->groupIndexOf(tree->topLevelItem(1)), 7);
    EXPECT_EQ(tree->groupIndexOf(tree->topLevelItem(2)), 5);
    EXPECT_EQ(tree->groupIndexOf(tree->topLevelItem(3)), 1);
    // Groups for the add-friend choice: by index, "My Friends" first, no
    // service centres.
    const QMap<int, QString> groups = tree->getGroups();
    // A QMap is ordered by key, so 5 comes before 7 here although the tree shows them the other
    // way round.
    EXPECT_EQ(groups.keys(), (QList<int>{0, 5, 7}));
    EXPECT_EQ(groups.value(0), QStringLiteral("My Friends"));
    // Move-to lists "My Friends" and the custom groups, in index order.
    QStringList moveTo;
    for (QAction* a : tree->moveToActionList())
        moveTo << a->text();
    EXPECT_EQ(moveTo, (QStringList{QStringLiteral("My Friends"), QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(ContactTreeTest, PlacesFriendsAndServiceCentres)
{
    tree->addGroup(5, QStringLiteral("Work"));
    // The spies have to exist before the contacts are added, because adding a contact can itself
    // emit these signals.
    QSignalSpy moved(tree.get(), kChangeUserGroup);
    QSignalSpy removed(tree.get(), &ContactTreeWidget::signal_RemoveCertainFriend);

    // Four cases in a row: unit 11 goes where it is told; 12 names the service-centre group and
    // lands in "My Friends"; 13 names a group that does not exist and lands there too; the second
    // 11 is dropped because that unit already has a row, so neither its group nor its nickname
    // changes.
    tree->addContact(MakeFriend(11, QStringLiteral("a"), QStringLiteral("A")), 5, false);
    tree->addContact(MakeFriend(12, QStringLiteral("b"), QStringLiteral("B")), 1, false);
    tree->addContact(MakeFriend(13, QStringLiteral("c"), QStringLiteral("C")), 99, false);
    tree->addContact(MakeFriend(11, QStringLiteral("a"), QStringLiteral("A again")), 0, false);
    EXPECT_EQ(LoginsOf(5), QStringList{QStringLiteral("2a")});
    EXPECT_EQ(LoginsOf(0), (QStringList{QStringLiteral("2b"), QStringLiteral("2c")}));
    // Only the service-centre group is corrected on the service.
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).toInt(), 1);
    EXPECT_EQ(moved.at(0).at(1).toInt(), 0);
    EXPECT_EQ(moved.at(0).at(2).value<LOGICGLOBALID>().nUnitID, 12);

    // Adding unit 21 twice gives one row, and unit 1, the signed-in user, gets none. With 11, 12
    // and 13 that makes the four contacts counted below.
    tree->addServiceCenter(MakeFriend(21, QStringLiteral("help"), QStringLiteral("Help")));
    tree->addServiceCenter(MakeFriend(21, QStringLiteral("help"), QStringLiteral("Help")));
    tree->addServiceCenter(MakeFriend(1, QStringLiteral("alice"), QStringLiteral("Me")));
    EXPECT_EQ(LoginsOf(1), QStringList{QStringLiteral("2help")});
    EXPECT_EQ(tree->contactCount(), 4);
    EXPECT_EQ(HeaderText(0), QStringLiteral("My Friends (0/2)"));
    EXPECT_EQ(HeaderText(1), QStringLiteral("Service Center (0/1)"));

    // A friend that is a service centre too: removed as a friend (tag 5), then
    // shown once under "Service Center".
    tree->addServiceCenter(MakeFriend(11, QStringLiteral("a"), QStringLiteral("A")));
    // Asking for the removal does not touch the row: unit 11 stays in "Work" until the answer
    // arrives. The answer with tag 5 then takes the friend row away and files the same unit as a
    // service centre, so the total remains four.
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toInt(), 5);
    EXPECT_EQ(removed.at(0).at(1).value<LOGICGLOBALID>().nUnitID, 11);
    EXPECT_EQ(LoginsOf(5), QStringList{QStringLiteral("2a")});
    tree->onRemoveCertainFriend(5, 0, IdOf(11));
    EXPECT_TRUE(LoginsOf(5).isEmpty());
    EXPECT_EQ(LoginsOf(1), (QStringList{QStringLiteral("2help"), QStringLiteral("2a")}));
    EXPECT_EQ(tree->serviceCenters(), (QList<int>{21, 11}));
    EXPECT_EQ(tree->contactCount(), 4);
    EXPECT_TRUE(tree->isContact(IdOf(11)));
    EXPECT_FALSE(tree->isContact(IdOf(99)));
}

TEST_F(ContactTreeTest, PresenceReordersAndCounts)
{
    Fill();
    // Both are off line, and 张三 still stands before Wang although "Wang" sorts lower. Rows added
    // this way keep the order of their arrival until the first presence change sorts them.
    EXPECT_EQ(LoginsOf(0), (QStringList{QStringLiteral("2zhangsan"), QStringLiteral("2wang")}));
    // State 1 means off line; 2, 3 and 4 count as on line in this test. The change turns the row's
    // prefix from "2" to "1", and since the prefix leads the sort text, on-line rows come first.
    tree->onFriendStatusChanged(IdOf(13), 3);
    // Sorted by nickname by default; online first.
    EXPECT_EQ(LoginsOf(0), (QStringList{QStringLiteral("1wang"), QStringLiteral("2zhangsan")}));
    EXPECT_EQ(tree->personRow(13)->text(ContactTreeWidget::ColumnNickname), QStringLiteral("1Wang"));
    EXPECT_EQ(HeaderText(0), QStringLiteral("My Friends (1/2)"));
    // Going from 3 to 4 is a change between two on-line states, so the count must not rise a
    // second time.
    tree->onFriendStatusChanged(IdOf(13), 4);
    EXPECT_EQ(HeaderText(0), QStringLiteral("My Friends (1/2)"));
    tree->onFriendStatusChanged(IdOf(11), 2);
    EXPECT_EQ(HeaderText(0), QStringLiteral("My Friends (2/2)"));
    // Both online: nickname order ("Wang" < "张三" as plain strings).
    EXPECT_EQ(LoginsOf(0), (QStringList{QStringLiteral("1wang"), QStringLiteral("1zhangsan")}));
    tree->onFriendStatusChanged(IdOf(13), 1);
    EXPECT_EQ(LoginsOf(0), (QStringList{QStringLiteral("1zhangsan"), QStringLiteral("2wang")}));
    EXPECT_EQ(HeaderText(0), QStringLiteral("My Friends (1/2)"));
    // Group rows keep their order through every sort.
    EXPECT_EQ(tree->groupIndexOf(tree->topLevelItem(0)), 0);
    EXPECT_EQ(tree->groupIndexOf(tree->topLevelItem(1)), 5);
    EXPECT_EQ(tree->groupIndexOf(tree->topLevelItem(2)), 1);
    // Rows are rebuilt with the header's state.
    EXPECT_EQ(tree->groupHeader(tree->groupRow(0))->GetMemberState(IdOf(11)), 2);
    // Unknown ids change nothing.
    tree->onFriendStatusChanged(IdOf(99), 3);
    EXPECT_EQ(HeaderText(0), QStringLiteral("My Friends (1/2)"));
}

TEST_F(ContactTreeTest, SortByUsernameOrNickname)
{
    tree->addContact(MakeFriend(11, QStringLiteral("b"), QStringLiteral("a")), 0, false);
    tree->addContact(MakeFriend(12, QStringLiteral("a"), QStringLiteral("c")), 0, false);
    tree->addContact(MakeFriend(13, QStringLiteral("C"), QStringLiteral("b")), 0, false);
    // With no row given, the menu for the blank area is prepared, and that is the one searched for
    // the sort choices.
    QMenu* menu = tree->prepareContextMenu(nullptr);
    QAction* byUser = nullptr;
    QAction* byNick = nullptr;
    // The sort actions sit in a submenu, so they are found by their text one level down.
    for (QAction* a : menu->actions()) {
        if (!a->menu())
            continue;
        for (QAction* s : a->menu()->actions()) {
            if (s->text() == QStringLiteral("Sort By Username"))
                byUser = s;
            if (s->text() == QStringLiteral("Sort By Nickname"))
                byNick = s;
        }
    }
    ASSERT_TRUE(byUser && byNick);
    EXPECT_TRUE(byNick->isChecked());
    // Plain case-sensitive order in any language, also in one whose
    // collation puts "C" after "b".
    const QLocale machine;
    // The default locale belongs to the whole process. The one in force at the start is kept in
    // `machine`, tried first and put back after the loop, so later tests do not run in German.
    for (const QLocale& language : {machine, QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(language);
        byUser->trigger();
        // Capitals have lower code values than small letters, so "C" comes before "a" and "b" when
        // logins are compared.
        EXPECT_EQ(LoginsOf(0), (QStringList{QStringLiteral("2C"), QStringLiteral("2a"), QStringLiteral("2b")}))
            << language.name().toStdString();
        byNick->trigger();
        // The nicknames are a, b and c for the logins b, C and a, so this order differs from the
        // one by login and shows that the other column is now in use.
        EXPECT_EQ(LoginsOf(0), (QStringList{QStringLiteral("2b"), QStringLiteral("2C"), QStringLiteral("2a")}))
            << language.name().toStdString();
    }
    QLocale::setDefault(machine);
}

TEST_F(ContactTreeTest, FiltersByTextAndPinyin)
{
    Fill();
    // The pinyin column holds the bare spelling, without the presence digit that the login and
    // nickname columns carry.
    EXPECT_EQ(tree->personRow(11)->text(ContactTreeWidget::ColumnPinyin), QStringLiteral("zhangsan"));
    struct Case { const char* text; QStringList shown; };
    // The expected lists hold logins without their presence digit. Text matches anywhere in a
    // column and regardless of case: "elp" is found inside "help", and "wAN" inside "Wang". A text
    // that matches nothing hides every contact row.
    const Case cases[] = {
        {"zhang", {QStringLiteral("zhangsan")}},          // pinyin (and login id)
        {"LISI", {QStringLiteral("lisi")}},               // login id, upper case typed
        {"LI", {QStringLiteral("lisi")}},                 // pinyin in capitals
        {"李", {QStringLiteral("lisi")}},                 // nickname
        {"wAN", {QStringLiteral("wang")}},                // nickname, mixed case
        {"elp", {QStringLiteral("help")}},                // service centres too
        {"xyz", {}},
    };
    for (const Case& c : cases) {
        tree->applyTextFilter(QString::fromUtf8(c.text));
        EXPECT_EQ(ShownLogins(), c.shown) << c.text;
    }
    // A group with a hit is opened.
    tree->groupRow(5)->setExpanded(false);
    // "si" occurs in "lisi", whose group was closed just before. The filter must open that group
    // and turn its arrow as well, otherwise the hit would stay out of sight.
    tree->applyTextFilter(QStringLiteral("si"));
    EXPECT_TRUE(tree->groupRow(5)->isExpanded());
    EXPECT_EQ(tree->groupHeader(tree->groupRow(5))->ArrowPixmap(), QStringLiteral(":/MainFrame/Resources/down.png"));
    // Empty text: all rows again, or the online ones in online-only mode.
    tree->applyTextFilter(QString());
    // The three friends and the service centre.
    EXPECT_EQ(ShownLogins().size(), 4);
    tree->onFriendStatusChanged(IdOf(12), 3);
    QSignalSpy again(tree.get(), kFilterAgain);
    // The slot switches the mode on and, at its second call, off again. Unit 12 is the one contact
    // on line, so it alone stays shown. The switch also emits the signal without arguments, which
    // lets a text filter be applied on top.
    tree->slot_StateShow();
    EXPECT_TRUE(tree->isOnlineOnly());
    EXPECT_EQ(ShownLogins(), QStringList{QStringLiteral("lisi")});
    EXPECT_EQ(again.count(), 1);
    tree->slot_StateShow();
    EXPECT_EQ(ShownLogins().size(), 4);
}

TEST_F(ContactTreeTest, SynthesisedDropMovesContact)
{
    Fill();
    // Unit 12 is put on line before the move, so that the checks can tell whether its state
    // travels with it into the new header's counts.
    tree->onFriendStatusChanged(IdOf(12), 3);
    QSignalSpy moved(tree.get(), kChangeUserGroup);
    QSignalSpy again(tree.get(), kFilterAgain);
    // A move gives the contact a new row and a new widget. The old widget has to be caught before
    // the drop, because rowWidget(12) returns the new one afterwards.
    QPointer<ContactListItem> oldWidget = tree->rowWidget(12);

    EXPECT_TRUE(Drop(12, tree->groupRow(0)));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).toInt(), 5);
    EXPECT_EQ(moved.at(0).at(1).toInt(), 0);
    EXPECT_EQ(moved.at(0).at(2).value<LOGICGLOBALID>().nUnitID, 12);
    // The row and both headers have changed by the time the drop returns, without waiting for an
    // answer from the service. "Work" loses its one contact, and "My Friends" goes from two off
    // line to one on line out of three.
    EXPECT_EQ(tree->personRow(12)->parent(), tree->groupRow(0));
    EXPECT_EQ(HeaderText(5), QStringLiteral("Work (0/0)"));
    EXPECT_EQ(HeaderText(0), QStringLiteral("My Friends (1/3)"));
    EXPECT_EQ(tree->groupHeader(tree->groupRow(0))->GetMemberState(IdOf(12)), 3);

    // The move finishes in a posted event: the clone is current and sorted,
    // and the contact page is told to filter again.
    QCoreApplication::sendPostedEvents(tree.get(), ContactTreeWidget::EventFinishMove);
    EXPECT_EQ(tree->currentItem(), tree->personRow(12));
    EXPECT_EQ(LoginsOf(0).first(), QStringLiteral("1lisi"));
    EXPECT_EQ(again.count(), 1);
    // The old widget was left to a deferred delete and is still there until this flush.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(oldWidget.isNull());

    // Dropping on a contact row means its group.
    EXPECT_TRUE(Drop(12, tree->groupRow(5)));
    EXPECT_EQ(tree->personRow(12)->parent(), tree->groupRow(5));
    moved.clear();
    EXPECT_TRUE(Drop(11, tree->personRow(12)));
    EXPECT_EQ(tree->personRow(11)->parent(), tree->groupRow(5));
    QCoreApplication::sendPostedEvents(tree.get(), ContactTreeWidget::EventFinishMove);

    // No move: onto "Service Center", a service centre, its own group,
    // foreign data, an unknown id.
    moved.clear();
    // DropData reports false when the drop is refused or does not end as a move. The counts and
    // parents checked afterwards confirm that no request went out and no row changed its place.
    EXPECT_FALSE(Drop(13, tree->groupRow(1)));
    EXPECT_FALSE(Drop(21, tree->groupRow(0)));
    EXPECT_FALSE(Drop(13, tree->groupRow(0)));
    EXPECT_FALSE(Drop(99, tree->groupRow(0)));
    QMimeData text;
    // The text is the number of a real contact that could be moved to this group, so what the tree
    // turns down here is the format of the data.
    text.setText(QStringLiteral("13"));
    EXPECT_FALSE(DropData(&text, tree->groupRow(5)));
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(tree->personRow(13)->parent(), tree->groupRow(0));
    EXPECT_EQ(tree->personRow(21)->parent(), tree->groupRow(1));
}

TEST_F(ContactTreeTest, DraggedRowOutlivesItsMove)
{
    Fill();
    QPointer<ContactListItem> source = tree->rowWidget(12);
    ASSERT_TRUE(source);
    bool aliveAfterDrop = false;
    // The runner takes the place of the drag's own blocking loop. It gets the prepared QDrag, and
    // its return value is handed back as the outcome of the drag. The mime data belongs to that
    // QDrag, so it goes to DropData directly and not through Drop, which would make and own a
    // second set.
    ContactListItem::SetDragRunner([&](QDrag* drag) {
        // The drop lands inside the drag's own loop, which also runs the
        // deferred deletes of the rows the move replaced.
        const bool moved = DropData(drag->mimeData(), tree->groupRow(0));
        QCoreApplication::sendPostedEvents(tree.get(), ContactTreeWidget::EventFinishMove);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // This runs while the widget's mouse handler is still on the stack. If the flush above
        // destroyed the widget, that handler would go on in a dead object, so its survival is
        // noted here and checked once the drag is over.
        aliveAfterDrop = !source.isNull();
        return moved ? Qt::MoveAction : Qt::IgnoreAction;
    });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(60, 10), QPointF(60, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent does not return until the handler has finished, so the drag, the drop and the end
    // of the move all take place inside this call.
    QCoreApplication::sendEvent(source.data(), &press);
    EXPECT_TRUE(aliveAfterDrop);
    EXPECT_EQ(tree->personRow(12)->parent(), tree->groupRow(0));
    ASSERT_FALSE(source.isNull());
    // The old widget is hidden straight away, so it does not show beside its replacement while it
    // waits to be deleted. The flush of posted events below then removes it.
    EXPECT_FALSE(source->isVisible());
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(source.isNull());
    EXPECT_TRUE(tree->rowWidget(12)->isVisible());

    // Dropped back on its own group: nothing moves and the row stays shown.
    QPointer<ContactListItem> same = tree->rowWidget(13);
    // Unit 13 already belongs to "My Friends", so the drop is refused and the runner reports
    // IgnoreAction. After that outcome the widget must be neither hidden nor queued for deletion,
    // since it still belongs to its row.
    ContactListItem::SetDragRunner([&](QDrag* drag) {
        return DropData(drag->mimeData(), tree->groupRow(0)) ? Qt::MoveAction : Qt::IgnoreAction;
    });
    QCoreApplication::sendEvent(same.data(), &press);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(same.isNull());
    EXPECT_TRUE(same->isVisible());
}

TEST_F(ContactTreeTest, PresenceChangeDuringDragKeepsDraggedRow)
{
    Fill();
    QPointer<ContactListItem> source = tree->rowWidget(11);
    bool aliveInDrag = false;
    ContactListItem::SetDragRunner([&](QDrag*) {
        // The rows are re-sorted while the drag still runs (the dragged row
        // moves down).
        tree->onFriendStatusChanged(IdOf(13), 3);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aliveInDrag = !source.isNull();
        return Qt::IgnoreAction;
    });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(60, 10), QPointF(60, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(source.data(), &press);
    EXPECT_TRUE(aliveInDrag);
    // Proves that the sort really happened during the drag; without it the checks on the widget
    // would say nothing.
    EXPECT_EQ(tree->personRow(13), tree->groupRow(0)->child(0));
    // A sort moves rows with their widgets: the dragged one stays its row's.
    ASSERT_TRUE(tree->rowWidget(11));
    EXPECT_EQ(tree->rowWidget(11), source.data());
    EXPECT_EQ(tree->itemWidget(tree->personRow(11), 0), source.data());
    // Delivers whatever the drag and the sort left in the queue. The widget still serves its row,
    // so no delete may be waiting for it there.
    QCoreApplication::sendPostedEvents();
    ASSERT_FALSE(source.isNull());
    EXPECT_TRUE(tree->rowWidget(11)->isVisible());
}

// Row widgets sit on their rows on screen, through presence moves, scrolls
// and the online-only filter; the widgets of rows off screen are hidden.
TEST_F(ContactTreeTest, RowWidgetsSitOnTheirRowsThroughMovesAndScrolls)
{
    // Far more rows than a view 600 pixels high can show, so both branches of the check below are
    // used.
    constexpr int kRows = 200;
    AddNumberedFriends(kRows);
    // Compares each row's cell with its widget; `when` names the stage in a failure message.
    // Events are processed first, because the sort after a burst and the new layout may still be
    // pending.
    auto check = [&](const char* when) {
        QCoreApplication::processEvents();
        int shown = 0;
        QTreeWidgetItem* group = tree->groupRow(0);
        for (int i = 0; i < group->childCount(); ++i) {
            QTreeWidgetItem* row = group->child(i);
            ContactListItem* w = tree->rowWidget(row->text(ContactTreeWidget::ColumnUnitId).toInt());
            ASSERT_TRUE(w) << when;
            const QRect cell = tree->visualItemRect(row);
            // A row hidden by the filter has no valid cell, and its widget has to be hidden like
            // that of a row scrolled away. A row partly in view counts as shown.
            if (cell.isValid() && cell.intersects(tree->viewport()->rect())) {
                EXPECT_TRUE(w->isVisible()) << when << " " << i;
                // The widget is a child of the viewport, so its geometry and the cell use the same
                // coordinates. Testing the centre leaves room for a widget that does not fill its
                // cell exactly.
                EXPECT_TRUE(cell.contains(w->geometry().center())) << when << " " << i;
                ++shown;
            } else {
                EXPECT_FALSE(w->isVisible()) << when << " " << i;
            }
        }
        // Guards against a check that passes because no row was found on screen.
        EXPECT_GT(shown, 10) << when;
    };
    check("built");
    // The step of 7 picks 60 different units, since 7 and 200 share no factor. Every third one is
    // reported off line, which it already was, so 40 friends end up on line.
    for (int i = 0; i < 60; ++i)
        tree->onFriendStatusChanged(IdOf(100 + (i * 7) % kRows), i % 3 == 0 ? 1 : 3);
    check("after presence changes");
    // Half way down there are rows out of view both above and below.
    tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum() / 2);
    check("scrolled");
    tree->slot_StateShow();
    check("online only");
    tree->verticalScrollBar()->setValue(0);
    check("scrolled back");
}

// The presence of a whole list in one pass of the event loop (as right after
// sign-in): past the first few, the rows are not moved one by one, each move
// a pass over the whole list, but sorted once when the pass ends, and they
// end as one-by-one moves would leave them. A lone change later moves its row
// at once again.
TEST_F(ContactTreeTest, APresenceBurstIsSortedOnceWhenThePassEnds)
{
    constexpr int kRows = 400;
    AddNumberedFriends(kRows);
    // Clears the work left over from building the list, so that the spy counts reorders caused by
    // presence alone.
    QCoreApplication::processEvents();
    // A layoutChanged from the model is taken as the sign of one reorder.
    QSignalSpy reorders(tree->model(), &QAbstractItemModel::layoutChanged);
    // Units 100, 102 and so on up to 498 go on line. The loop never returns to the event loop, so
    // all 200 changes belong to one pass.
    for (int i = 0; i < kRows; i += 2)
        tree->onFriendStatusChanged(IdOf(100 + i), 3);
    // The counts in the header are right at once, 200 of 400, although the sort has not run yet.
    EXPECT_EQ(HeaderText(0), QStringLiteral("My Friends (%1/%2)").arg(kRows / 2).arg(kRows));
    // One reorder at most for each change moved one by one, then one sort.
    EXPECT_LE(reorders.count(), ContactTreeWidget::kPresenceMovesPerPass);
    QCoreApplication::processEvents();
    EXPECT_LE(reorders.count(), ContactTreeWidget::kPresenceMovesPerPass + 1);

    auto expectOrdered = [&](const char* when) {
        QTreeWidgetItem* group = tree->groupRow(0);
        ASSERT_EQ(group->childCount(), kRows) << when;
        for (int i = 0; i < kRows; ++i) {
            QTreeWidgetItem* row = group->child(i);
            const int unit = row->text(ContactTreeWidget::ColumnUnitId).toInt();
            // The header keeps its own record of each member's state, which gives the row's prefix
            // something independent to be compared with.
            const bool on = tree->groupHeader(group)->GetMemberState(IdOf(unit)) != 1;
            EXPECT_EQ(row->text(ContactTreeWidget::ColumnNickname).left(1), on ? "1" : "2") << when << " " << unit;
            if (i > 0) {
                // The prefix is part of the compared text, so one comparison covers both rules:
                // "1N74" comes before "2N0" because on line goes before off line, whatever the
                // nickname.
                EXPECT_LE(group->child(i - 1)->text(ContactTreeWidget::ColumnNickname),
                          row->text(ContactTreeWidget::ColumnNickname)) << when << " " << i;
            }
        }
    };
    expectOrdered("after the burst");
    // The row of the last change becomes current: 100 + 398 is unit 498. The sort at the end of
    // the pass must not lose it.
    EXPECT_EQ(tree->currentItem(), tree->personRow(100 + kRows - 2));
    reorders.clear();
    // Unit 101 was skipped by the burst and is still off line. Events are not processed after this
    // call, so the order and the single reorder show that the row moved directly.
    tree->onFriendStatusChanged(IdOf(101), 3);
    expectOrdered("after a lone change");
    EXPECT_EQ(tree->currentItem(), tree->personRow(101));
    EXPECT_EQ(reorders.count(), 1);
}

TEST_F(ContactTreeTest, MoveToMenu)
{
    Fill();
    QSignalSpy moved(tree.get(), kChangeUserGroup);
    QMenu* menu = tree->prepareContextMenu(tree->personRow(11));
    EXPECT_TRUE(tree->moveToMenu()->isEnabled());
    // Contact rows share one menu object. It was last prepared for unit 13, yet the action below
    // moves 11, because the move acts on the current row; that is why the current item is set
    // before the trigger.
    EXPECT_EQ(menu, tree->prepareContextMenu(tree->personRow(13)));
    tree->setCurrentItem(tree->personRow(11));
    CustomAction* work = nullptr;
    // The action is chosen by the group index in its data, which identifies the group without
    // relying on its name.
    for (QAction* a : tree->moveToActionList()) {
        if (a->data().toInt() == 5)
            work = qobject_cast<CustomAction*>(a);
    }
    ASSERT_TRUE(work);
    // The menu takes the same path as a drop: the request and the new row come at once, and the
    // current row is set when the posted event is delivered.
    work->trigger();
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).toInt(), 0);
    EXPECT_EQ(moved.at(0).at(1).toInt(), 5);
    EXPECT_EQ(tree->personRow(11)->parent(), tree->groupRow(5));
    QCoreApplication::sendPostedEvents(tree.get(), ContactTreeWidget::EventFinishMove);
    EXPECT_EQ(tree->currentItem(), tree->personRow(11));
    tree->moveContactToGroup(11, 0);
    EXPECT_EQ(tree->personRow(11)->parent(), tree->groupRow(0));
    // Group 42 does not exist, so the contact stays where it is.
    tree->moveContactToGroup(11, 42);
    EXPECT_EQ(tree->personRow(11)->parent(), tree->groupRow(0));
}

TEST_F(ContactTreeTest, MenusShowWhatRowAllows)
{
    tree->addContact(MakeFriend(11, QStringLiteral("a"), QStringLiteral("A")), 0, false);
    tree->addServiceCenter(MakeFriend(21, QStringLiteral("help"), QStringLiteral("Help")));
    tree->addVoiceTestContact();
    // The result is also false when the menu has no action with that text, so a false answer does
    // not tell a hidden action from an absent one.
    auto visible = [](QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions()) {
            if (a->text() == text)
                return a->isVisible();
        }
        return false;
    };
    const QString rename = QStringLiteral("Rename Group");
    const QString del = QStringLiteral("Delete Group");
    const QString delContact = QStringLiteral("Delete This Contact");

    QMenu* blank = tree->prepareContextMenu(nullptr);
    EXPECT_FALSE(visible(blank, rename));
    EXPECT_FALSE(visible(blank, del));
    QMenu* fixed = tree->prepareContextMenu(tree->groupRow(0));
    EXPECT_FALSE(visible(fixed, rename));
    tree->addGroup(5, QStringLiteral("Work"));
    QMenu* custom = tree->prepareContextMenu(tree->groupRow(5));
    EXPECT_TRUE(visible(custom, rename));
    EXPECT_TRUE(visible(custom, del));
    // "Delete Group" is offered while the group is empty and disappears once a contact is in it.
    // Visibility is worked out when the menu is prepared, so the menu is prepared again after the
    // move.
    tree->moveContactToGroup(11, 5);
    custom = tree->prepareContextMenu(tree->groupRow(5));
    EXPECT_TRUE(visible(custom, rename));
    EXPECT_FALSE(visible(custom, del));

    QMenu* contact = tree->prepareContextMenu(tree->personRow(11));
    EXPECT_TRUE(visible(contact, delContact));
    EXPECT_TRUE(tree->moveToMenu()->isEnabled());
    QMenu* service = tree->prepareContextMenu(tree->personRow(21));
    // Preparing the menu for a service centre changes the very object that `contact` points to.
    // The checks for the friend's row therefore have to come before this call.
    EXPECT_EQ(service, contact);
    EXPECT_FALSE(visible(service, delContact));
    EXPECT_FALSE(tree->moveToMenu()->isEnabled());
    // The voice test row has the fixed unit id -100 and a menu of its own, with calling as its
    // single action.
    QMenu* voiceTest = tree->prepareContextMenu(tree->personRow(-100));
    EXPECT_NE(voiceTest, contact);
    ASSERT_EQ(voiceTest->actions().size(), 1);
    EXPECT_EQ(voiceTest->actions().first()->text(), QStringLiteral("Call This Contact"));
}

TEST_F(ContactTreeTest, VoiceTestRowCallsTheServiceCentre)
{
    // Made before the row is added, so that it would also catch a group change sent by the adding
    // itself.
    QSignalSpy moved(tree.get(), kChangeUserGroup);
    tree->addVoiceTestContact();
    EXPECT_EQ(moved.count(), 0);
    EXPECT_FALSE(Drop(-100, tree->groupRow(0)));
    QTreeWidgetItem* row = tree->personRow(-100);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->parent(), tree->groupRow(1));
    EXPECT_EQ(tree->rowWidget(-100)->ButtonMode(), -100);
    // The row carries the on-line prefix without any presence report for it.
    EXPECT_EQ(row->text(ContactTreeWidget::ColumnNickname), QStringLiteral("1语音测试"));
    QSignalSpy service(tree.get(), &ContactTreeWidget::signal_ServiceCenterStart);
    QSignalSpy chat(tree.get(), &ContactTreeWidget::signal_StartChat);
    // A double click on an ordinary contact would open a chat with the cleared setting; this row
    // asks for the service centre instead.
    tree->slot_TreeItemDoubleClicked(row, 0);
    EXPECT_EQ(service.count(), 1);
    EXPECT_EQ(chat.count(), 0);
}

TEST_F(ContactTreeTest, DoubleClickChatsOrCalls)
{
    Fill();
    QSignalSpy chat(tree.get(), &ContactTreeWidget::signal_StartChat);
    QSignalSpy call(tree.get(), &ContactTreeWidget::signal_StartCall);
    tree->slot_TreeItemDoubleClicked(tree->personRow(11), 0);
    ASSERT_EQ(chat.count(), 1);
    EXPECT_EQ(chat.at(0).at(0).value<StructFriendInfo>().globalID.nUnitID, 11);
    // The same tree goes from chat to call, so the setting is read at the time of the double click
    // and not kept from when the tree was built.
    SetAccountSetting(QStringLiteral("DBClickAction"), 1);
    tree->slot_TreeItemDoubleClicked(tree->personRow(11), 0);
    ASSERT_EQ(call.count(), 1);
    const CFriendInfoArray list = call.at(0).at(0).value<CFriendInfoArray>();
    // The list for a call holds the person called first and the signed-in user, unit 1, second.
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list.GetAt(0).globalID.nUnitID, 11);
    EXPECT_EQ(list.GetAt(1).globalID.nUnitID, 1);
    tree->slot_TreeItemDoubleClicked(tree->groupRow(0), 0);
    // The sum is still the one chat and one call from before, so a double click on a group starts
    // neither.
    EXPECT_EQ(chat.count() + call.count(), 2);
}

TEST_F(ContactTreeTest, PhoneCallsRespectPrivacy)
{
    // Bob has no nickname on purpose, so the name shown for the call has to come from his login.
    StructFriendInfo bob = MakeFriend(11, QStringLiteral("bob"), QString());
    platform::ToWide(QStringLiteral("0755-1234"), bob.szPhone, LONG_FIELD_LEN);
    tree->addContact(bob, 0, false);
    tree->addContact(MakeFriend(12, QStringLiteral("eve"), QStringLiteral("Eve")), 0, false);
    QSignalSpy check(tree.get(), &ContactTreeWidget::signal_CheckIsCertainUserContact);
    QSignalSpy call(tree.get(), &ContactTreeWidget::signal_StartCall);
    QSignalSpy phones(tree.get(), &ContactTreeWidget::signal_ViewBindPhones);
    MessageWindow* box = Singleton<MessageWindow>::Instance();

    struct Case { int visibility, privacy, relation; bool allowed; };
    // Visibility 2 refuses even a contact (relation 1), visibility 1 lets contacts through, and
    // with visibility 0 the privacy value decides: 100 asks for a contact, 0 and 12 do not. So {0,
    // 100, 0} is refused and {0, 100, 1} allowed.
    const Case cases[] = {{0, 0, 0, true},  {2, 0, 1, false}, {1, 0, 0, false}, {1, 0, 1, true},
                          {0, 100, 0, false}, {0, 100, 1, true}, {0, 12, 0, true}};
    for (const Case& c : cases) {
        call.clear();
        // Empties the text so that a refusal left from an earlier case cannot satisfy this one.
        box->SetText(QString());
        // Nothing is dialled yet. The slot sends a check with tag 100, and the call depends on the
        // answer given next. Taking the first entry out of the spy leaves it empty for the next
        // round.
        tree->slot_CallCertainContactFixedphone(bob);
        ASSERT_EQ(check.count(), 1);
        EXPECT_EQ(check.takeFirst().at(0).toInt(), 100);
        tree->slot_OnCheckIsCertainUserContact(100, 0, IdOf(11), c.visibility, c.privacy, c.relation);
        EXPECT_EQ(call.count(), c.allowed ? 1 : 0) << c.visibility << "/" << c.privacy << "/" << c.relation;
        if (!c.allowed) {
            EXPECT_EQ(box->Text(), QStringLiteral("Sorry, you cannot call the contact way because of the privacy."));
        }
    }
    call.clear();
    tree->slot_CallCertainContactFixedphone(bob);
    tree->slot_OnCheckIsCertainUserContact(100, 0, IdOf(11), 0, 0, 0);
    ASSERT_EQ(call.count(), 1);
    const CFriendInfoArray list = call.at(0).at(0).value<CFriendInfoArray>();
    ASSERT_EQ(list.GetSize(), 2);
    // The number called travels in the login field of a record made for the call. Its picture
    // index and all parts of its id hold -911 in place of Bob's own values, and the nickname falls
    // back to his login.
    EXPECT_EQ(platform::FromWide(list.GetAt(0).szLoginID), QStringLiteral("0755-1234"));
    EXPECT_EQ(platform::FromWide(list.GetAt(0).szNickName), QStringLiteral("bob"));
    EXPECT_EQ(list.GetAt(0).nPictureIndex, -911);
    EXPECT_EQ(list.GetAt(0).globalID.nUnitType, -911);
    EXPECT_EQ(list.GetAt(0).globalID.nClusterId, -911);
    EXPECT_EQ(list.GetAt(0).globalID.nUnitID, -911);
    EXPECT_EQ(list.GetAt(1).globalID.nUnitID, 1);

    // Answers about someone else, a second answer, errors and other tags do nothing.
    call.clear();
    // One request is now waiting. An answer for unit 12, one with an error and one with another
    // tag leave it waiting, which the call after the right answer proves. That answer uses the
    // request up, so the same answer repeated starts no second call.
    tree->slot_CallCertainContactFixedphone(bob);
    tree->slot_OnCheckIsCertainUserContact(100, 0, IdOf(12), 0, 0, 0);
    tree->slot_OnCheckIsCertainUserContact(100, -1, IdOf(11), 0, 0, 0);
    tree->slot_OnCheckIsCertainUserContact(200, 0, IdOf(11), 0, 0, 0);
    EXPECT_EQ(call.count(), 0);
    tree->slot_OnCheckIsCertainUserContact(100, 0, IdOf(11), 0, 0, 0);
    tree->slot_OnCheckIsCertainUserContact(100, 0, IdOf(11), 0, 0, 0);
    EXPECT_EQ(call.count(), 1);

    // No cellphone: the question offers the phone book of that contact.
    tree->slot_CallCertainContactCellphone(bob);
    // Cellphone checks have their own tag, 101. Privacy allows the call here, so the missing
    // number is what leads to the question.
    tree->slot_OnCheckIsCertainUserContact(101, 0, IdOf(11), 0, 0, 0);
    EXPECT_EQ(box->Type(), 1);
    EXPECT_EQ(box->Text(),
              QStringLiteral("Sorry, the contact didn't set his phone information, do you want to view phone book?"));
    // Another row is made current before the question is answered, to show that the phone book
    // opened is that of the contact asked about.
    tree->setCurrentItem(tree->personRow(12));
    emit box->OKBtnClickedSignal();
    ASSERT_EQ(phones.count(), 1);
    EXPECT_EQ(phones.at(0).at(0).value<StructFriendInfo>().globalID.nUnitID, 11);
}

TEST_F(ContactTreeTest, DeleteAsksWithEscapedNamesAndRemovesOnAnswer)
{
    // The login and nickname hold markup and place markers such as %1. The expected text has the
    // markup escaped and the markers unchanged, so names must not be taken for formatting or
    // filled in a second time.
    tree->addContact(MakeFriend(11, QStringLiteral("x%1"), QStringLiteral("<b>%3</b>")), 0, false);
    tree->addContact(MakeFriend(12, QStringLiteral("eve"), QStringLiteral("Eve")), 0, false);
    QSignalSpy removed(tree.get(), &ContactTreeWidget::signal_RemoveCertainFriend);
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    tree->setCurrentItem(tree->personRow(11));
    tree->slot_DelContact();
    EXPECT_EQ(box->Type(), 1);
    EXPECT_EQ(box->Text(), QStringLiteral("Delete <font color=blue>&lt;b&gt;%3&lt;/b&gt;(x%1) from contact list? "
                                          "(Unrecoverable)"));
    // A presence change makes another row current; the answer still
    // concerns the contact asked about.
    tree->onFriendStatusChanged(IdOf(12), 3);
    emit box->OKBtnClickedSignal();
    ASSERT_EQ(removed.count(), 1);
    // An ordinary delete carries tag 0, unlike the tag 5 used when a friend turns out to be a
    // service centre.
    EXPECT_EQ(removed.at(0).at(0).toInt(), 0);
    EXPECT_EQ(removed.at(0).at(1).value<LOGICGLOBALID>().nUnitID, 11);

    // The row goes with the answer and not with the request. A negative result reports the failure
    // and keeps the contact; zero removes it.
    tree->onRemoveCertainFriend(0, -3, IdOf(11));
    EXPECT_EQ(box->Text(), QStringLiteral("Delete contact failed"));
    EXPECT_TRUE(tree->isContact(IdOf(11)));
    tree->onRemoveCertainFriend(0, 0, IdOf(11));
    EXPECT_EQ(box->Text(), QStringLiteral("Delete contact done"));
    EXPECT_FALSE(tree->isContact(IdOf(11)));
    // Eve, on line since the change above, is the one friend left.
    EXPECT_EQ(HeaderText(0), QStringLiteral("My Friends (1/1)"));
}

TEST_F(ContactTreeTest, GroupDialogsCreateRenameDelete)
{
    Fill();
    QSignalSpy create(tree.get(), &ContactTreeWidget::signal_CreateNewGroup);
    QSignalSpy rename(tree.get(), &ContactTreeWidget::signal_RenameGroup);
    QSignalSpy del(tree.get(), &ContactTreeWidget::signal_DelGroup);

    tree->slot_CreateNewGroup();
    // The dialog is destroyed later by a posted event, and a QPointer turns null when that
    // happens.
    QPointer<AddNewGroupWidget> dlg = tree->newGroupDialog();
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->isVisible());
    QTest::keyClicks(dlg->NameEdit(), QStringLiteral("Family"));
    dlg->AddButton()->click();
    ASSERT_EQ(create.count(), 1);
    EXPECT_EQ(create.at(0).at(0).toString(), QStringLiteral("Family"));
    // The click hides the dialog and leaves its removal to an event, so the button is not
    // destroyed while its own click is being handled.
    EXPECT_FALSE(dlg->isVisible());
    QCoreApplication::sendPostedEvents(tree.get(), ContactTreeWidget::EventDeleteNewGroupDlg);
    EXPECT_TRUE(dlg.isNull());
    // The row comes with the service's answer.
    EXPECT_EQ(tree->topLevelItemCount(), 3);

    tree->setCurrentItem(tree->groupRow(5));
    tree->slot_PrepareRenameGroup();
    QPointer<ModifyGroupWidget> renameDlg = tree->renameDialog();
    ASSERT_TRUE(renameDlg);
    // The old name is selected when the dialog opens, so typing replaces it; otherwise the result
    // would be a mix of "Work" and "Team".
    EXPECT_EQ(renameDlg->NameEdit()->selectedText(), QStringLiteral("Work"));
    QTest::keyClicks(renameDlg->NameEdit(), QStringLiteral("Team"));
    QTest::keyClick(renameDlg->NameEdit(), Qt::Key_Return);
    ASSERT_EQ(rename.count(), 1);
    EXPECT_EQ(rename.at(0).at(0).toInt(), 5);
    EXPECT_EQ(rename.at(0).at(1).toString(), QStringLiteral("Team"));
    // Unlike a new group, a new name is shown at once, without waiting for the service.
    EXPECT_EQ(HeaderText(5), QStringLiteral("Team (0/1)"));
    EXPECT_EQ(tree->getGroups().value(5), QStringLiteral("Team"));
    QCoreApplication::sendPostedEvents(tree.get(), ContactTreeWidget::EventDeleteRenameDlg);
    EXPECT_TRUE(renameDlg.isNull());

    // Fixed groups are neither renamed nor deleted; a group with contacts is
    // not deleted.
    tree->setCurrentItem(tree->groupRow(0));
    tree->slot_PrepareRenameGroup();
    EXPECT_EQ(tree->renameDialog(), nullptr);
    // The current group is still "My Friends". The zero count of delete requests further down
    // covers this call as well as the one for the group with a contact.
    tree->slot_DelGroup();
    tree->setCurrentItem(tree->groupRow(5));
    tree->slot_DelGroup();
    EXPECT_EQ(Singleton<MessageWindow>::Instance()->Text(), QStringLiteral("Sorry, this group is not empty."));
    EXPECT_EQ(del.count(), 0);
    // Empties "Work" so that it can be deleted. The current item is set again afterwards, because
    // the slot works on the current row.
    tree->moveContactToGroup(12, 0);
    tree->setCurrentItem(tree->groupRow(5));
    tree->slot_DelGroup();
    ASSERT_EQ(del.count(), 1);
    EXPECT_EQ(del.at(0).at(0).toInt(), 5);
    // The row is gone as soon as the request is sent, and "My Friends" is the one target left in
    // the move-to list.
    EXPECT_EQ(tree->groupRow(5), nullptr);
    EXPECT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->moveToActionList().size(), 1);
    // The move of 李四 was still waiting for its last step. It is delivered now, when the group the
    // contact came from no longer exists, and has to cope with that.
    QCoreApplication::sendPostedEvents(tree.get(), ContactTreeWidget::EventFinishMove);
}

TEST_F(ContactTreeTest, GroupLimitRefusesTheDialog)
{
    // The indexes run from 2 to 48, which makes 47 custom groups; with the two fixed ones the tree
    // has 49 rows, one below the limit of 50.
    for (int i = 2; i < ContactTreeWidget::MaxGroups - 1; ++i)
        tree->addGroup(i, QStringLiteral("G%1").arg(i));
    EXPECT_EQ(tree->topLevelItemCount(), 49);
    tree->slot_CreateNewGroup();
    ASSERT_TRUE(tree->newGroupDialog());
    // The dialog still opens with one place free. It has to be closed and destroyed first, or the
    // null check below would find this one.
    tree->newGroupDialog()->close();
    QCoreApplication::sendPostedEvents(tree.get(), ContactTreeWidget::EventDeleteNewGroupDlg);
    // This is the fiftieth row, so the fixed groups count towards the limit.
    tree->addGroup(49, QStringLiteral("G49"));
    tree->slot_CreateNewGroup();
    EXPECT_EQ(tree->newGroupDialog(), nullptr);
    EXPECT_EQ(Singleton<MessageWindow>::Instance()->Text(),
              QStringLiteral("Sorry, the number of custom group is touch the maximum limitation : 50"));
}

TEST_F(ContactTreeTest, ClearAllKeepsFixedGroupsOnly)
{
    Fill();
    // Switches the online-only mode on, to show that clearing the tree does not reset it.
    tree->slot_StateShow();
    tree->clearAll();
    EXPECT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->contactCount(), 0);
    EXPECT_TRUE(tree->serviceCenters().isEmpty());
    EXPECT_EQ(HeaderText(0), QStringLiteral("My Friends (0/0)"));
    EXPECT_EQ(tree->moveToActionList().size(), 1);
    EXPECT_TRUE(tree->isOnlineOnly());
    // The same people can come back after a new sign-in.
    Fill();
    // Units that already have a row are ignored when added again, so a full count of four shows
    // that clearing also forgot the old units.
    EXPECT_EQ(tree->contactCount(), 4);
}

} // namespace

namespace {

TEST(ContactTreeMenuTest, MenuOpensAwayFromScreenEdges)
{
    const QRect screen(0, 0, 1000, 800);
    const QSize menu(200, 300);
    EXPECT_EQ(ContactTreeWidget::MenuPosition(QPoint(100, 100), menu, screen), QPoint(100, 100));
    // 900 + 200 passes the right edge at 1000, so the menu opens to the left of the point, at 900
    // - 200 = 700. It is turned over and not just pushed back to the edge, which would give 800.
    EXPECT_EQ(ContactTreeWidget::MenuPosition(QPoint(900, 100), menu, screen), QPoint(700, 100));
    // The same rule applies downwards: 700 + 300 passes 800, so the menu ends at the point and
    // starts at 400. The two directions are handled independently, as the next line shows.
    EXPECT_EQ(ContactTreeWidget::MenuPosition(QPoint(100, 700), menu, screen), QPoint(100, 400));
    EXPECT_EQ(ContactTreeWidget::MenuPosition(QPoint(900, 700), menu, screen), QPoint(700, 400));
    // With an empty screen rectangle there are no edges to keep to, and the point is returned as
    // it is.
    EXPECT_EQ(ContactTreeWidget::MenuPosition(QPoint(900, 700), menu, QRect()), QPoint(900, 700));
}

// Sets up one custom group with a contact and one without, to compare how rows open, close and
// repaint. The tree is a plain member, as googletest makes a new fixture object for each test.
class ContactTreeViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SignInAlice();
        SetAccountSetting(QStringLiteral("DisplayMode"), QVariant());
        tree.resize(260, 600);
        tree.show();
        tree.addGroup(5, QStringLiteral("Work"));
        tree.addGroup(6, QStringLiteral("Home"));
        tree.addContact(MakeFriend(11, QStringLiteral("bob"), QStringLiteral("Bob")), 5, false);
    }

    QString Arrow(int group) { return tree.groupHeader(tree.groupRow(group))->ArrowPixmap(); }

    ContactTreeWidget tree;
};

TEST_F(ContactTreeViewTest, ClickOnGroupRowTogglesItAndItsArrow)
{
    QTreeWidgetItem* work = tree.groupRow(5);
    ASSERT_TRUE(work->isExpanded());
    // The group row stays in place when its children fold away, so one point serves for all the
    // clicks. It is in viewport coordinates, and the clicks go to the viewport.
    const QPoint at = tree.visualItemRect(work).center();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(work->isExpanded());
    EXPECT_EQ(Arrow(5), QStringLiteral(":/MainFrame/Resources/up.png"));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(work->isExpanded());
    EXPECT_EQ(Arrow(5), QStringLiteral(":/MainFrame/Resources/down.png"));
    // The right button belongs to the context menu and must leave the group as it was.
    QTest::mouseClick(tree.viewport(), Qt::RightButton, Qt::NoModifier, at);
    EXPECT_TRUE(work->isExpanded());

    tree.slot_CollapseAll();
    // "My Friends" is empty in this fixture, so the arrow has to follow for groups without rows
    // too.
    EXPECT_EQ(Arrow(0), QStringLiteral(":/MainFrame/Resources/up.png"));
    tree.slot_ExpandAll();
    EXPECT_TRUE(tree.groupRow(6)->isExpanded());
    EXPECT_EQ(Arrow(6), QStringLiteral(":/MainFrame/Resources/down.png"));
}

TEST_F(ContactTreeViewTest, RefreshExpansionKeepsFriendsAndCurrentGroupOpen)
{
    // Everything is opened first, so a group found closed afterwards was closed by
    // refreshExpansion.
    tree.slot_ExpandAll();
    tree.setCurrentItem(tree.personRow(11));
    tree.refreshExpansion(true);
    EXPECT_TRUE(tree.groupRow(0)->isExpanded());
    // The current item is the contact and not the group, so the tree has to go up to the parent to
    // know which group to keep open.
    EXPECT_TRUE(tree.groupRow(5)->isExpanded());
    EXPECT_FALSE(tree.groupRow(6)->isExpanded());
    EXPECT_FALSE(tree.groupRow(1)->isExpanded());
    EXPECT_EQ(Arrow(6), QStringLiteral(":/MainFrame/Resources/up.png"));
}

TEST_F(ContactTreeViewTest, ProfileUpdatesAndDisplayModeReachTheRow)
{
    tree.updateContactInfo(MakeFriend(11, QStringLiteral("bob"), QStringLiteral("Robert"), 0, QStringLiteral("hi")));
    EXPECT_EQ(tree.rowWidget(11)->NameLabelText(), QStringLiteral("Robert"));
    EXPECT_EQ(tree.rowWidget(11)->IntroLabelText(), QStringLiteral("<font color=gray>hi</font>"));
    // The search columns keep what the row was built with.
    EXPECT_EQ(tree.personRow(11)->text(ContactTreeWidget::ColumnNickname), QStringLiteral("2Bob"));
    // Mode 2 shows the nickname with the login in brackets. It uses the updated "Robert", although
    // the nickname column still holds "Bob".
    tree.setDisplayMode(2);
    EXPECT_EQ(tree.rowWidget(11)->NameLabelText(), QStringLiteral("Robert(bob)"));
    // An update for a unit without a row is ignored and does not add a contact.
    tree.updateContactInfo(MakeFriend(99, QStringLiteral("x"), QStringLiteral("X")));
    EXPECT_EQ(tree.contactCount(), 1);
}

TEST_F(ContactTreeViewTest, LanguageChangeRenamesFixedGroups)
{
    // The name is spoiled first; otherwise the check would pass even if the event did nothing.
    tree.groupHeader(tree.groupRow(0))->SetName(QStringLiteral("x"));
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&tree, &change);
    EXPECT_EQ(tree.groupHeader(tree.groupRow(0))->GetName(), QStringLiteral("My Friends"));
    EXPECT_EQ(tree.groupHeader(tree.groupRow(1))->GetName(), QStringLiteral("Service Center"));
    // A custom group's name was chosen by the user and has no translation, so it must survive the
    // change.
    EXPECT_EQ(tree.groupHeader(tree.groupRow(5))->GetName(), QStringLiteral("Work"));
}

} // namespace
