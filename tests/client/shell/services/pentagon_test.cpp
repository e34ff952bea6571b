/*
 * Tests the state a client keeps while it runs: the user's own record with friends, groups and
 * presence, the Pentagon hub that shares such objects across the process, the SQL models, and
 * RecordItem. Friend(), Group() and Nick() convert between QString and the wide character buffers
 * of the records. Most tests build their own objects; those that go through Pentagon work on
 * shared ones and have to leave them without contacts. There the shared state value drives the
 * cleanup: a fall to 0 from another value empties the current user's contacts.
 */
#include "client/shell/customchathistorysqlquerymodel.h"
#include "client/shell/customcontactsqlquerymodel.h"
#include "client/shell/pentagon.h"
#include "client/shell/recorditem.h"
#include "platform/wintext.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

// Builds a record whose unit id is what the friend maps use as key. Type and cluster default to
// nonzero values, so a test can tell when they were kept, replaced or ignored.
StructFriendInfo Friend(int unitId, const QString& nick = QString(), int type = 1, int cluster = 2)
{
    StructFriendInfo info;
    info.globalID.nUnitType = type;
    info.globalID.nClusterId = cluster;
    info.globalID.nUnitID = unitId;
    platform::ToWide(nick, info.szNickName, NICKNAME_LEN);
    return info;
}

StructGroupInfo Group(int index, const QString& name)
{
    StructGroupInfo group;
    group.nGroupIndex = index;
    platform::ToWide(name, group.szGroupName, GROUP_NAME_LEN);
    return group;
}

// Passes the size of the buffer along, so the conversion has a bound, and lets tests compare names
// by content.
QString Nick(const StructFriendInfo& info)
{
    return platform::FromWide(info.szNickName, NICKNAME_LEN);
}

TEST(CurrentUserInfoTest, StartsSignedOut)
{
    // A local object, since the one in Pentagon may carry values from other tests of the same run.
    CurrentUserInfo user;
    EXPECT_EQ(user.GetAccount(), "None");
    EXPECT_EQ(user.GetPassword(), "");
    EXPECT_EQ(user.GetPresence(), 3);
    EXPECT_EQ(user.GetPrivacy(), 0);
    EXPECT_EQ(user.GetWebBaseUrl(), "");
    EXPECT_EQ(user.GetCountryList(), nullptr);
    EXPECT_EQ(user.GetEncryptionMgr(), nullptr);
    EXPECT_EQ(user.GetPhoneBook(), nullptr);
    EXPECT_EQ(user.GetGlobalId()->nUnitID, 0);
    EXPECT_TRUE(user.GetFriendList().empty());
    EXPECT_TRUE(user.GetGroupList().empty());
    EXPECT_TRUE(user.GetFriendStatusTable().isEmpty());

    CriticalSectionValue state;
    EXPECT_EQ(state.GetValue(), 0);
    EXPECT_EQ(state.SetValue(2), 0);
    EXPECT_EQ(state.GetValue(), 2);

    SqlModelHolder models;
    EXPECT_EQ(models.GetChatHistoryModel(), nullptr);
    EXPECT_EQ(models.GetFriendModel(), nullptr);
    EXPECT_EQ(models.GetStrangerModel(), nullptr);
}

TEST(CurrentUserInfoTest, RecordWithoutUnitIdKeepsTheKnownIdentity)
{
    CurrentUserInfo user;
    user.SetUserInfo(Friend(42, "first", 7, 9));
    // Unit id 0 marks a record without identity: its name is taken, but type, cluster and unit id
    // stay 7, 9 and 42 as a set. The record with 43 further down replaces all three.
    user.SetUserInfo(Friend(0, "renamed", 0, 0));
    StructFriendInfo out;
    user.GetUserInfo(out);
    EXPECT_EQ(Nick(out), "renamed");
    // The extra parentheses are needed because the preprocessor would split the braced list at its
    // commas into more macro arguments.
    EXPECT_EQ(out.globalID, (LOGICGLOBALID {7, 9, 42}));
    EXPECT_EQ(*user.GetGlobalId(), (LOGICGLOBALID {7, 9, 42}));

    user.SetUserInfo(Friend(43, "other", 1, 1));
    user.GetUserInfo(&out);
    EXPECT_EQ(out.globalID, (LOGICGLOBALID {1, 1, 43}));
}

TEST(CurrentUserInfoTest, FriendsAndPresence)
{
    CurrentUserInfo user;
    EXPECT_EQ(user.AddFriend(Friend(5, "five")), 0);
    EXPECT_EQ(user.AddFriend(Friend(5, "again")), -1);
    EXPECT_EQ(Nick(user.GetFriendInfo(5)), "five");
    // AddFriend() gives a new friend status 1, which is also the answer for an unknown id. A
    // status of 1 therefore does not prove that someone is a friend; IsFriend() does.
    EXPECT_EQ(user.GetFriendStatus(LOGICGLOBALID {0, 0, 5}), 1);
    EXPECT_TRUE(user.IsFriend(5));

    // Presence is kept for anyone, friend or not, by unit id only.
    EXPECT_EQ(user.GetFriendStatus(LOGICGLOBALID {0, 0, 7}), 1);
    user.SetFriendStatus(7, 3);
    EXPECT_EQ(user.GetFriendStatus(LOGICGLOBALID {9, 9, 7}), 3);
    EXPECT_FALSE(user.IsFriend(7));

    // An update never touches presence; a friend without one lists as 0.
    user.UpdateFriend(Friend(8, "eight"));
    const auto table = user.GetFriendStatusTable();
    // The table lists friends, not presence entries: 5 has the 1 from AddFriend(), 8 was inserted
    // by UpdateFriend() without a presence and shows 0, and 7 has a presence but no friend record,
    // so it is left out.
    ASSERT_EQ(table.size(), 2);
    EXPECT_EQ(table.value(5).first, 1);
    EXPECT_EQ(table.value(8).first, 0);
    EXPECT_EQ(Nick(table.value(8).second), "eight");
    EXPECT_FALSE(table.contains(7));

    user.RemoveFriend(5);
    user.RemoveFriend(12345); // absent: nothing happens
    EXPECT_FALSE(user.IsFriend(5));
    EXPECT_EQ(user.GetFriendStatus(LOGICGLOBALID {0, 0, 5}), 1);
    EXPECT_EQ(user.GetFriendList().size(), 1u);
    EXPECT_EQ(user.GetFriendMap().keys(), QList<int>({8}));
}

TEST(CurrentUserInfoTest, SharedResultsAreRefilledByTheNextCall)
{
    CurrentUserInfo user;
    user.AddFriend(Friend(1, "one"));
    user.AddFriend(Friend(2, "two"));
    // GetFriendInfo() fills one shared record and returns a reference to it. Code that needs two
    // friends at once must copy the first before asking for the second.
    StructFriendInfo& first = user.GetFriendInfo(1);
    EXPECT_EQ(Nick(first), "one");
    StructFriendInfo& second = user.GetFriendInfo(2);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(Nick(first), "two");
    // An unknown id resets the shared record to an empty one, so a reference obtained earlier
    // loses its name too.
    EXPECT_EQ(user.GetFriendInfo(99).globalID.nUnitID, 0);
    EXPECT_EQ(Nick(first), "");

    CFriendInfoArray& list = user.GetFriendList();
    EXPECT_EQ(list.size(), 2u);
    user.RemoveFriend(1);
    // The call itself refills the list, which is why the size is checked after it: references to
    // the list follow the latest GetFriendList().
    EXPECT_EQ(&user.GetFriendList(), &list);
    EXPECT_EQ(list.size(), 1u);
}

TEST(CurrentUserInfoTest, Groups)
{
    CurrentUserInfo user;
    EXPECT_EQ(user.AddGroup(Group(1, "Family")), 0);
    EXPECT_EQ(user.AddGroup(Group(1, "Other")), -1);
    EXPECT_EQ(user.AddGroup(Group(2, "Work")), 0);
    user.UpdateGroup(Group(2, "Office"));
    // Updating an index that does not exist adds the group, so after group 1 is removed the list
    // holds 2 as "Office" and 3 as "Club".
    user.UpdateGroup(Group(3, "Club"));
    user.RemoveGroup(1);
    const CGroupInfoArray groups = user.GetGroupList();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].nGroupIndex, 2);
    EXPECT_EQ(platform::FromWide(groups[0].szGroupName, GROUP_NAME_LEN), "Office");
    EXPECT_EQ(groups[1].nGroupIndex, 3);
}

TEST(PentagonTest, LogoutForgetsTheAccountsContacts)
{
    CurrentUserInfo* user = Pentagon::GetCurrentUser();
    CriticalSectionValue* state = Pentagon::GetSharedState();
    ASSERT_EQ(&Pentagon::Instance(), &Pentagon::Instance());

    // First account signs in and gets its friends and groups.
    state->SetValue(1);
    user->SetAccount("alice");
    user->SetUserInfo(Friend(100, "alice"));
    user->AddGroup(Group(1, "Family"));
    user->AddFriend(Friend(7, "alice's friend"));
    user->SetFriendStatus(7, 3);
    // Moving up through 1, 2 and 3 must leave the contacts alone, since friends may arrive while
    // the state is still 1.
    state->SetValue(2);
    state->SetValue(3);
    EXPECT_TRUE(user->IsFriend(7));

    // Signing out empties the maps but keeps the own record.
    state->SetValue(0);
    EXPECT_FALSE(user->IsFriend(7));
    // The 3 set above is forgotten, and the answer is back to the 1 given for unknown ids.
    EXPECT_EQ(user->GetFriendStatus(LOGICGLOBALID {0, 0, 7}), 1);
    EXPECT_TRUE(user->GetFriendList().empty());
    EXPECT_TRUE(user->GetGroupList().empty());
    EXPECT_TRUE(user->GetFriendStatusTable().isEmpty());
    EXPECT_EQ(user->GetGlobalId()->nUnitID, 100);

    // A second account in the same run starts clean.
    state->SetValue(1);
    user->SetAccount("bob");
    // The same unit id as the first account's friend; 0 instead of the -1 for duplicates proves
    // that the old entry is gone.
    EXPECT_EQ(user->AddFriend(Friend(7, "bob's friend")), 0);
    EXPECT_EQ(user->GetFriendStatus(LOGICGLOBALID {0, 0, 7}), 1);
    state->SetValue(2);
    EXPECT_EQ(Nick(user->GetFriendInfo(7)), "bob's friend");

    // A failed login (1 -> 0) also leaves nothing behind; 0 -> 0 is no logout.
    state->SetValue(0);
    EXPECT_FALSE(user->IsFriend(7));
    user->AddFriend(Friend(8));
    state->SetValue(0);
    EXPECT_TRUE(user->IsFriend(8));
    // The hub outlives this test, and setting the state to 0 once more would not clear friend 8
    // because it is 0 already, so the contacts are emptied directly.
    user->ClearContacts();
}

TEST(PentagonTest, HubMembersAreTheSameObjectsEveryTime)
{
    EXPECT_EQ(Pentagon::GetGlobalSettings(), Pentagon::GetGlobalSettings());
    EXPECT_EQ(Pentagon::GetSoundModule(), Pentagon::GetSoundModule());
    EXPECT_EQ(Pentagon::GetSqlModels(), Pentagon::GetSqlModels());
    EXPECT_NE(Pentagon::GetSoundModule(), nullptr);
}

TEST(SqlModelHolderTest, CreatesAndDeletesTheSharedModels)
{
    {
        // The block ends the lives of db and query early. Handles still in use when
        // removeDatabase() runs at the end of the test would be left invalid, while the in-memory
        // database lives on with its open connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery query;
        ASSERT_TRUE(query.exec("create table base_chat_history (id integer, text varchar)"));
        ASSERT_TRUE(query.exec("create table base_friend_info (id integer, friend_group_index integer)"));
        ASSERT_TRUE(query.exec("create table stranger (id integer)"));
        // One friend in group 0 and one in group 1, so the filter on group 1 must bring the row
        // count from 2 down to 1.
        ASSERT_TRUE(query.exec("insert into base_friend_info values (1, 0), (2, 1)"));
        ASSERT_TRUE(query.exec("insert into base_chat_history values (1, 'hi')"));
    }
    SqlModelHolder models;
    models.CreateModels();
    ASSERT_NE(models.GetChatHistoryModel(), nullptr);
    ASSERT_NE(models.GetFriendModel(), nullptr);
    ASSERT_NE(models.GetStrangerModel(), nullptr);
    EXPECT_EQ(models.GetChatHistoryModel()->rowCount(), 1);
    EXPECT_EQ(models.GetFriendModel()->rowCount(), 2);
    // With this strategy edits stay cached in the model until they are submitted explicitly.
    EXPECT_EQ(models.GetFriendModel()->editStrategy(), QSqlTableModel::OnManualSubmit);
    EXPECT_EQ(models.GetStrangerModel()->tableName(), "stranger");
    // A model that is already populated selects again when its filter changes, so no select() is
    // needed before counting.
    models.GetFriendModel()->setFilter(QStringLiteral("friend_group_index=%1").arg(1));
    EXPECT_EQ(models.GetFriendModel()->rowCount(), 1);
    // The models query the default connection, so they have to go before it is closed and removed.
    models.DeleteModels();
    EXPECT_EQ(models.GetChatHistoryModel(), nullptr);
    EXPECT_EQ(models.GetFriendModel(), nullptr);
    EXPECT_EQ(models.GetStrangerModel(), nullptr);
    models.DeleteModels(); // harmless when none exist

    QSqlDatabase::database().close();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

TEST(RecordItemTest, StartsEmptyAndClearKeepsStartAndExtra)
{
    RecordItem item;
    EXPECT_EQ(item.m_nKind, 0);
    EXPECT_EQ(item.m_nFlag, 0);
    EXPECT_TRUE(item.m_participants.empty());
    EXPECT_TRUE(item.m_startTime.isNull());
    // Midnight, not a null QTime: a default constructed QTime() is invalid and would not compare
    // equal.
    EXPECT_EQ(item.m_duration, QTime(0, 0, 0, 0));
    EXPECT_FALSE(item.m_extra.isValid());

    const QDateTime start = QDateTime::currentDateTime();
    item.m_nKind = 2;
    item.m_nFlag = -1;
    item.m_participants.Add(Friend(3));
    item.m_secondParticipants.Add(StructFriendInfo());
    item.m_startTime = start;
    item.m_duration = QTime(0, 1, 2);
    item.m_extra = 5;
    // Taken before clear(), so the participant still counted in it below shows that the copy owns
    // its list.
    const RecordItem copy = item;
    item.clear();
    EXPECT_EQ(item.m_nKind, 0);
    EXPECT_EQ(item.m_nFlag, 0);
    EXPECT_TRUE(item.m_participants.empty());
    EXPECT_TRUE(item.m_secondParticipants.empty());
    EXPECT_EQ(item.m_duration, QTime(0, 0, 0, 0));
    EXPECT_EQ(item.m_startTime, start);
    EXPECT_EQ(item.m_extra.toInt(), 5);
    EXPECT_EQ(copy.m_participants.size(), 1u);
    EXPECT_TRUE(QVariant::fromValue(copy).canConvert<RecordItem>());
}

} // namespace
