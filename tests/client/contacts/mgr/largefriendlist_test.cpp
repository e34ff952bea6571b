// The contact page signed in with thousands of friends: every row gets one
// widget, made once, and presence changes move rows without making more.
#include "client/contacts/contactlistitem.h"
#include "client/contacts/contactlisttoplevelitem.h"
#include "client/contacts/contactmgr.h"
#include "client/contacts/contacttreewidget.h"
#include "tests/client/contacts/contactstestutil.h"
#include "tests/client/contacts/mgr/fakecommbridge.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QSet>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Counts the contact row widgets a tree takes in (each arrives as a child of
// the tree's viewport). Past `limit` the run stops at once: work growing with
// the square of a list this long would take hours and gigabytes before any
// assertion could report it.
class RowWidgetCounter : public QObject
{
public:
    RowWidgetCounter(QWidget* viewport, int limit)
        : m_limit(limit)
    {
        viewport->installEventFilter(this);
    }

    int made = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ChildAdded ||
            !qobject_cast<ContactListItem*>(static_cast<QChildEvent*>(event)->child()))
            return false;
        if (++made > m_limit) {
            ADD_FAILURE() << made << " row widgets made for a list whose rows need at most " << m_limit
                          << "; stopping";
            std::fflush(stdout);
            std::_Exit(1);
        }
        return false;
    }

private:
    int m_limit;
};

class LargeFriendListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SignInAlice();
        Pentagon::GetCurrentUser()->ClearContacts();
        page = new ContactMgr;
        bridge.wire(page);
        page->resize(250, 600);
        page->show();
    }

    void TearDown() override
    {
        delete page;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Pentagon::GetCurrentUser()->ClearContacts();
    }

    // Every person row holds its own widget, the one the tree files for it,
    // and the view holds no other contact row widget.
    void ExpectOneWidgetPerRow() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ContactTreeWidget* tree = page->contactTree();
        QSet<QWidget*> seen;
        int rows = 0;
        for (int g = 0; g < tree->topLevelItemCount(); ++g) {
            QTreeWidgetItem* group = tree->topLevelItem(g);
            for (int i = 0; i < group->childCount(); ++i) {
                QTreeWidgetItem* row = group->child(i);
                const int unit = row->text(ContactTreeWidget::ColumnUnitId).toInt();
                auto* w = qobject_cast<ContactListItem*>(tree->itemWidget(row, 0));
                ASSERT_TRUE(w) << unit;
                EXPECT_EQ(w, tree->rowWidget(unit)) << unit;
                seen.insert(w);
                ++rows;
            }
        }
        EXPECT_EQ(rows, tree->contactCount());
        EXPECT_EQ(seen.size(), rows);
        EXPECT_EQ(tree->viewport()->findChildren<ContactListItem*>(Qt::FindDirectChildrenOnly).size(), rows);
    }

    ContactMgr* page = nullptr;
    FakeCommBridge bridge;
};

TEST_F(LargeFriendListTest, TwoThousandFriendsOneWidgetEachAlsoAfterPresenceChanges)
{
    constexpr int kFriends = 2000;
    constexpr int kFirstUnit = 1000;
    const int groupIndexes[] = {0, 2, 3, 4, 5};
    CGroupInfoArray groups;
    groups.Add(MakeGroup(0, QStringLiteral("My Friends")));
    for (int g = 2; g <= 5; ++g)
        groups.Add(MakeGroup(g, QStringLiteral("G%1").arg(g)));
    CurrentUserInfo* hub = Pentagon::GetCurrentUser();
    CFriendInfoArray friends;
    for (int i = 0; i < kFriends; ++i) {
        const int unit = kFirstUnit + i;
        // Nicknames out of unit order, some shared, so that sorting has work.
        friends.Add(MakeFriend(unit, QStringLiteral("u%1").arg(unit), QStringLiteral("N%1").arg((i * 7919) % 1500),
                               groupIndexes[i % 5]));
    }
    CFriendInfoArray centres;
    centres.Add(MakeFriend(900, QStringLiteral("help"), QStringLiteral("Help Desk")));

    ContactTreeWidget* tree = page->contactTree();
    const int rows = kFriends + 1;
    RowWidgetCounter counter(tree->viewport(), 4 * rows);
    bridge.runLoginChain(groups, friends, centres);
    ASSERT_EQ(tree->contactCount(), rows);
    // Half come on line as the service reports them after the list.
    for (int i = 0; i < kFriends; i += 2) {
        hub->SetFriendStatus(kFirstUnit + i, 3);
        emit bridge.signal_OnFriendStatusChanged(IdOf(kFirstUnit + i), 3);
    }

    ExpectOneWidgetPerRow();
    EXPECT_LE(counter.made, 2 * rows);
    EXPECT_EQ(tree->personRow(kFirstUnit)->text(ContactTreeWidget::ColumnNickname).left(1), "1");
    EXPECT_EQ(tree->personRow(kFirstUnit + 1)->text(ContactTreeWidget::ColumnNickname).left(1), "2");

    // A thousand presence changes, on and off line and between on-line states.
    const int states[] = {1, 3, 4, 2, 1};
    for (int i = 0; i < 1000; ++i) {
        const int unit = kFirstUnit + (i * 37) % kFriends;
        const int state = states[i % 5];
        hub->SetFriendStatus(unit, state);
        emit bridge.signal_OnFriendStatusChanged(IdOf(unit), state);
    }
    // A burst in one pass of the event loop is put in order when it ends.
    QCoreApplication::processEvents();
    ExpectOneWidgetPerRow();
    EXPECT_LE(counter.made, 2 * rows);

    // Each group in presence-then-nickname order, prefixes and counts as the
    // hub says.
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = tree->topLevelItem(g);
        int online = 0;
        for (int i = 0; i < group->childCount(); ++i) {
            QTreeWidgetItem* row = group->child(i);
            const QString nick = row->text(ContactTreeWidget::ColumnNickname);
            if (i > 0) {
                EXPECT_LE(group->child(i - 1)->text(ContactTreeWidget::ColumnNickname), nick) << g << "/" << i;
            }
            LOGICGLOBALID id = IdOf(row->text(ContactTreeWidget::ColumnUnitId).toInt());
            const bool on = hub->GetFriendStatus(id) != 1;
            EXPECT_EQ(nick.left(1), on ? "1" : "2") << id.nUnitID;
            EXPECT_FALSE(row->isHidden());
            online += on ? 1 : 0;
        }
        const QString counts = QStringLiteral("(%1/%2)").arg(online).arg(group->childCount());
        EXPECT_TRUE(tree->groupHeader(group)->Text().endsWith(counts)) << tree->groupHeader(group)->Text().toStdString();
    }
}

} // namespace
