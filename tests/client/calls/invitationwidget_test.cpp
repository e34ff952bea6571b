// The conference invitation: how many friends can be picked for sessions of
// each size, moving rows back and forth, and the records it sends, byte for
// byte.
#include "client/calls/invitationwidget.h"
#include "client/contacts/contactslistwidget.h"
#include "client/shell/widgets/commonbutton.h"
#include "tests/client/calls/callstestsupport.h"
#include "tests/client/calls/fakesessionmgr.h"

#include <QSignalSpy>
#include <QTreeWidget>

#include <cstring>

namespace {

// The intro and the age have no place in the record that is sent. They are filled with nonzero
// values so that the byte comparison would notice if either leaked into it.
StructFriendInfo Friend(const QString& login, const QString& nick, int unit, int picture)
{
    StructFriendInfo info;
    platform::ToWide(login, info.szLoginID);
    platform::ToWide(nick, info.szNickName);
    platform::ToWide(QStringLiteral("not sent"), info.szIntro);
    info.nPictureIndex = picture;
    info.nAge = 30;
    info.globalID = {1, 2, unit};
    return info;
}

// Five friends, unit ids 11 to 15; 14 has no known presence.
CurrentUserInfo::FriendStatusTable FiveFriends()
{
    // The table is keyed by unit id, and the picture index runs from 0 to 4 along with the ids 11
    // to 15.
    CurrentUserInfo::FriendStatusTable table;
    for (int i = 0; i < 5; ++i) {
        const int unit = 11 + i;
        table.insert(unit, {unit == 14 ? 0 : 3, Friend(QStringLiteral("friend%1").arg(unit),
                                                       QStringLiteral("Friend %1").arg(unit), unit, i)});
    }
    return table;
}

// The count includes the local user, who is the initiator with unit id 77, so SessionOf(1) is that
// user alone. The others get ids from 101 up, which never clash with the friends' 11 to 15, so
// excluding these members leaves all five friends on offer.
CParticipantsArray SessionOf(int count)
{
    CParticipantsArray members;
    members.Add(Member(QStringLiteral("me"), QStringLiteral("Me"), 77, 1));
    for (int i = 1; i < count; ++i)
        members.Add(Member(QStringLiteral("m%1").arg(i), QStringLiteral("M"), 100 + i));
    return members;
}

// A row's unit id is read from the status tip data of column 2. The result is null when no row has
// the id, which tests use to check that a friend is absent.
QTreeWidgetItem* RowOf(ContactsListWidget* list, int unit)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->data(2, Qt::StatusTipRole).toInt() == unit)
            return list->topLevelItem(i);
    }
    return nullptr;
}

// Double-clicks every offered friend in turn (by unit id, ascending).
void PickAll(InvitationWidget& w)
{
    // Each row is looked up just before its use, since a pick can move rows between the lists. All
    // five friends are tried whatever the room, so any limit on the picks has to come from the
    // widget.
    for (int unit = 11; unit <= 15; ++unit) {
        if (QTreeWidgetItem* row = RowOf(w.contactsList(), unit))
            w.slot_addParticipant(row, 0);
    }
}

class InvitationTest : public CallsTest
{
};

TEST_F(InvitationTest, PicksNeverExceedTheRoomInTheSession)
{
    // Session members and picks together reach at most four. A session of two leaves room for two,
    // so 11 and 12 move over and three friends stay; a session of five is already beyond the limit
    // and must give zero picks, not a negative room.
    const struct
    {
        int sessionSize;
        int picked;
    } cases[] = {{1, 3}, {2, 2}, {3, 1}, {4, 0}, {5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sessionSize);
        InvitationWidget w;
        // The friends are loaded first, then the session is applied to them; the count of five in
        // between shows that the later limit is due to the session and not to a short list.
        w.LoadContacts(FiveFriends());
        ASSERT_EQ(w.contactsList()->topLevelItemCount(), 5);
        w.ExcludeParticipants(SessionOf(c.sessionSize));
        PickAll(w);
        EXPECT_EQ(w.participantsList()->topLevelItemCount(), c.picked);
        EXPECT_EQ(w.contactsList()->topLevelItemCount(), 5 - c.picked);
        EXPECT_EQ(w.startButton()->isEnabled(), c.picked > 0);
        QSignalSpy spy(&w, &InvitationWidget::signal_AddSessionParticipants);
        // The slot is called even where the button is disabled. The signal must come exactly once
        // in each case, with an empty list when nothing was picked, and the picked list must be
        // empty afterwards.
        w.slot_StartCall();
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).value<CParticipantsArray>().GetSize(), c.picked);
        EXPECT_EQ(w.participantsList()->topLevelItemCount(), 0);
    }
}

TEST_F(InvitationTest, RecordsSentAreTheExpectedBytes)
{
    InvitationWidget w;
    w.LoadContacts(FiveFriends());
    w.ExcludeParticipants(SessionOf(1));
    PickAll(w);
    QSignalSpy spy(&w, &InvitationWidget::signal_AddSessionParticipants);
    w.slot_StartCall();
    ASSERT_EQ(spy.count(), 1);
    // The list is copied out of the spy's stored arguments, so the records can be addressed
    // directly in the loop.
    const CParticipantsArray sent = spy.at(0).at(0).value<CParticipantsArray>();
    ASSERT_EQ(sent.GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        // Records are expected in the order of picking, so record 0 is friend 11 with picture 0
        // and record 2 is friend 13 with picture 2.
        const int unit = 11 + i;
        // Built by hand: login id at 0, nickname at 198, picture index at
        // 300, initiator flag at 304, unit type, cluster id and unit id at
        // 308; every other byte zero.
        unsigned char expected[320] = {};
        const QString login = QStringLiteral("friend%1").arg(unit);
        const QString nick = QStringLiteral("Friend %1").arg(unit);
        // Characters take two bytes, low byte first. These names are plain ASCII, so only the even
        // offsets are written and the high bytes stay zero; "friend11" fills offsets 0 to 14.
        for (int k = 0; k < login.size(); ++k)
            expected[2 * k] = uchar(login.at(k).unicode());
        for (int k = 0; k < nick.size(); ++k)
            expected[198 + 2 * k] = uchar(nick.at(k).unicode());
        expected[300] = uchar(i);
        // The three parts of the id are four bytes each, lowest byte first, and all values here
        // are below 256, so one byte apiece is enough.
        expected[308] = 1;
        expected[312] = 2;
        expected[316] = uchar(unit);
        // All 320 bytes are compared, including those behind the end of each text, so leftover
        // memory in a record would fail the test as surely as a wrong field.
        EXPECT_EQ(std::memcmp(&sent.GetAt(i), expected, sizeof(expected)), 0) << "record " << i;
    }
    EXPECT_TRUE(w.isHidden());
}

TEST_F(InvitationTest, FieldsAreCutWithTheirTerminatingZero)
{
    // Both texts are the longest that fit: 98 characters plus the zero fill the 99 places of the
    // login id, and 50 plus the zero fill the 51 of the nickname. Nothing may be lost at this
    // length.
    StructFriendInfo info = Friend(QString(98, QLatin1Char('a')), QString(50, QLatin1Char('n')), 5, 7);
    CONCISEINFO record = InvitationWidget::MakeParticipant(info);
    EXPECT_EQ(platform::FromWide(record.szLoginID, LOGIN_ID_LEN), QString(98, QLatin1Char('a')));
    EXPECT_EQ(record.szNickName[50], 0);
    EXPECT_EQ(record.nInitiator, 0);
    // Now the login id is too long: of 120 characters 98 must remain, with the last place still
    // holding the zero.
    platform::ToWide(QString(120, QLatin1Char('b')), info.szLoginID);
    record = InvitationWidget::MakeParticipant(info);
    EXPECT_EQ(platform::FromWide(record.szLoginID, LOGIN_ID_LEN).size(), 98);
    EXPECT_EQ(record.szLoginID[98], 0);
}

TEST_F(InvitationTest, ContactsMoveBothWaysAndMembersAreNeverOffered)
{
    InvitationWidget w;
    CurrentUserInfo::FriendStatusTable table = FiveFriends();
    // A sixth friend without a login id is added, and the list must still show only five.
    table.insert(20, {3, Friend(QString(), QStringLiteral("No login"), 20, 1)});
    w.LoadContacts(table);
    EXPECT_EQ(w.contactsList()->topLevelItemCount(), 5);
    CParticipantsArray session = SessionOf(1);
    // Friend 12 is already in the session and so must vanish from the offer. With two members
    // there, two places remain for the picks below.
    session.Add(Member(QStringLiteral("friend12"), QStringLiteral("Friend 12"), 12));
    w.ExcludeParticipants(session);
    EXPECT_EQ(RowOf(w.contactsList(), 12), nullptr);
    EXPECT_EQ(w.contactsList()->topLevelItemCount(), 4);
    w.slot_addParticipant(RowOf(w.contactsList(), 13), 0);
    // Asserted rather than expected, because the next call is handed this very row.
    ASSERT_NE(RowOf(w.participantsList(), 13), nullptr);
    w.slot_removeParticipant(RowOf(w.participantsList(), 13), 0);
    EXPECT_EQ(RowOf(w.participantsList(), 13), nullptr);
    // Picking the same friend again shows that removal really put the row back on offer.
    w.slot_addParticipant(RowOf(w.contactsList(), 13), 0);
    EXPECT_NE(RowOf(w.participantsList(), 13), nullptr);
    EXPECT_TRUE(w.removeButton()->isEnabled());
    // The spy starts with one friend picked, so the zero count after cancelling means that the
    // pick was dropped and not that there was nothing to send.
    QSignalSpy spy(&w, &InvitationWidget::signal_AddSessionParticipants);
    w.slot_Cancel();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(w.isHidden());
}

TEST_F(InvitationTest, StartWithNothingPickedSendsAnEmptyList)
{
    InvitationWidget w;
    w.LoadContacts(FiveFriends());
    w.ExcludeParticipants(SessionOf(2));
    EXPECT_FALSE(w.startButton()->isEnabled());
    QSignalSpy spy(&w, &InvitationWidget::signal_AddSessionParticipants);
    // The button is disabled here, so the slot is called directly: it does not refuse an empty
    // choice but sends an empty list, which receivers of the signal have to accept.
    w.slot_StartCall();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).value<CParticipantsArray>().empty());
}

} // namespace
