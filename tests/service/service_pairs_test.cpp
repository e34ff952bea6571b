// Every service request/answer pair against a running oxu-service, as a
// table of cases; each case signs in on its own kernel connection.
#include "tests/service/servicetestsupport.h"

#include <gtest/gtest.h>

using namespace servicetest;

namespace {

// Drives a running service over its wire protocol and checks the answers, first from a table of
// cases and then in four tests that start services of their own. For a table case the fixture
// signs in on a fresh connection, stores the id it got in Ctx and calls the case's function; Req
// builds a request, Expect sends it and checks the head, and the case reads the rest in wire
// order. The table's cases share one service process, so friends, groups, nicknames and settings
// changed by one are still changed for the next, and some expected values depend on the table's
// order.
struct Head {
    uint32_t type = 0;
    // Starts at 1, a value no check here expects: success is 0 and refusals are negative, so a
    // head that was never read cannot pass for either.
    int result = 1;
    int flag = 0;
};

// Consumes the leading words in the order type, result, flag and leaves the reader on the first
// field of the body. Without the flag the body starts one word earlier and h.flag keeps its 0.
Head ReadHead(WireReader& r, bool withFlag = true)
{
    Head h;
    h.type = r.U32();
    h.result = r.Int();
    if (withFlag)
        h.flag = r.Int();
    return h;
}

// Starts a request that the caller extends with its own fields. With a non-zero own it writes the
// type, the asker's id as three parts and the flag; with own 0 it writes the type alone, for
// requests that carry the flag elsewhere or name no asker. The default flag of 7 matches the one
// Expect looks for, so a case that leaves both alone also checks that the flag comes back.
WireWriter Req(uint32_t type, int own = 0, int flag = 7)
{
    WireWriter w;
    w.U32(type);
    if (own)
        w.Id(1, 1, own).Int(flag);
    return w;
}

// What a case gets to work with: the shared service, a connection already signed in to the case's
// account, and in own the id that sign-in gave, which most requests must carry.
struct Ctx {
    RunningService& service;
    ChannelClient client;
    int own = 0;
};

struct PairCase {
    // Becomes part of the test's name, so it must be unique in the table and hold just letters,
    // digits and underscores, as googletest requires.
    const char* name;
    const char* account;
    const char* password;
    // Returns void because the ASSERT_ macros inside a case leave the function with a plain
    // return; a fatal failure therefore ends that case's body.
    std::function<void(Ctx&)> run;
};

// googletest prints the parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const PairCase& c) { return os << c.name; }

// Asks and returns a reader past the head, with the head checked.
WireReader Expect(Ctx& c, const QByteArray& request, uint32_t type, int result, int flag = 7, int answers = 1)
{
    const QByteArray a = c.client.Ask(request, answers);
    WireReader r(a);
    const Head h = ReadHead(r);
    // These are EXPECT_ checks, so after a wrong head the caller still gets the reader and goes on
    // to report its body checks too.
    EXPECT_EQ(h.type, type);
    EXPECT_EQ(h.result, result);
    EXPECT_EQ(h.flag, flag);
    return r;
}

// Reads one whole record of the friend list, handing back three fields and stepping over the
// others. Fields are found by position alone, so the skipped ones must be read with the right kind
// and order, or the next record starts in the wrong place. The two words before the last are the
// leading parts of the friend's id.
void Friend(WireReader& r, QString* login, int* group, int* id)
{
    *login = r.LStr(99);
    r.LStr(51);
    r.LStr(99);
    r.LStr(99);
    r.LStr(303);
    r.U32();
    *group = r.Int();
    r.U32();
    r.U32();
    *id = r.Int();
}

const std::vector<PairCase>& Cases()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<PairCase> cases = {
        { "15100_signin", "10001", "alpha-pass",
            [](Ctx& c) {
                // The token frame came before the answer; a wrong password
                // and an unknown account are refused with their codes.
                EXPECT_EQ(c.client.token.size(), corelink::TOKEN_BYTES);
                // The accounts 10001 to 10004 have the ids 1 to 4; the cases below use these ids
                // directly.
                EXPECT_EQ(c.own, 1);
                ChannelClient other;
                ASSERT_TRUE(other.Connect(c.service.Address()));
                // A wrong password for 10002 counts towards the lock that six of them bring, and
                // later cases sign in to 10002 on this same service, so further wrong attempts
                // here could shut them out.
                EXPECT_EQ(other.SignIn(QStringLiteral("10002"), QStringLiteral("nope")), -16);
                EXPECT_EQ(other.SignIn(QStringLiteral("55555"), QStringLiteral("x")), -15);
                // A login made of quotes and an SQL condition must match no account and get the
                // same -15 as the unknown 55555.
                EXPECT_EQ(other.SignIn(QStringLiteral("1' OR '1'='1"), QStringLiteral("x")), -15);
                EXPECT_TRUE(other.token.isEmpty());
            } },
        { "15102_friend_list", "10001", "alpha-pass",
            [](Ctx& c) {
                WireReader r = Expect(c, Req(15102, c.own).Data(), 15103, 0);
                // The number of friend records in the answer; each record is then read with
                // Friend.
                EXPECT_EQ(r.Int(), 2);
                EXPECT_EQ(r.Int(), 1);
                QString login;
                int group = -1, id = 0;
                Friend(r, &login, &group, &id);
                EXPECT_EQ(login, QStringLiteral("10002"));
                EXPECT_EQ(group, 2);
                EXPECT_EQ(id, 2);
                Friend(r, &login, &group, &id);
                EXPECT_EQ(login, QStringLiteral("10003"));
                // Being exactly at the end after two records shows that the count and the record
                // layout agree and nothing trails them.
                EXPECT_TRUE(r.Ok() && r.AtEnd());
                // Somebody else's OWN is refused.
                Expect(c, Req(15102, 2).Data(), 15103, -1);
            } },
        { "15104_user_by_id", "10001", "alpha-pass",
            [](Ctx& c) {
                // No own id goes in, so Req writes just the type; the flag and the id that is
                // looked up follow.
                WireWriter w = Req(15104);
                w.Int(7).Id(1, 1, 2); // cluster first: both are 1
                WireReader r = Expect(c, w.Data(), 15105, 0);
                EXPECT_EQ(r.LStr(99), QStringLiteral("10002"));
                EXPECT_EQ(r.LStr(51), QStringLiteral("Bob"));
                WireWriter unknown = Req(15104);
                unknown.Int(7).Id(1, 1, 999);
                WireReader u = Expect(c, unknown.Data(), 15105, -1);
                // A refused lookup consists of the head alone, with no empty record after it.
                EXPECT_TRUE(u.AtEnd());
            } },
        { "15106_search_by_login", "10001", "alpha-pass",
            [](Ctx& c) {
                WireWriter w = Req(15106);
                w.Int(7).Str(QStringLiteral("10002"), 59);
                WireReader r = Expect(c, w.Data(), 15107, 0);
                EXPECT_EQ(r.Int(), 1);
                EXPECT_EQ(r.LStr(99), QStringLiteral("10002"));
                WireWriter hidden = Req(15106);
                hidden.Int(7).Str(QStringLiteral("10003"), 59);
                // Account 10003 has visibility 2, as the 15158 case reads back, so the search
                // leaves it out. That is a successful search with 0 hits, not a refusal.
                WireReader h = Expect(c, hidden.Data(), 15107, 0);
                EXPECT_EQ(h.Int(), 0);
            } },
        { "15108_user_by_login", "10001", "alpha-pass",
            [](Ctx& c) {
                WireWriter w = Req(15108);
                w.Int(7).Str(QStringLiteral("10004"), 99);
                WireReader r = Expect(c, w.Data(), 15109, 0);
                EXPECT_EQ(r.LStr(99), QStringLiteral("10004"));
                // Holds while this case runs before 15110_update_profile, which leaves this
                // account with the nickname David.
                EXPECT_EQ(r.LStr(51), QStringLiteral("Dave"));
            } },
        { "15110_update_profile", "10004", "delta-pass",
            [](Ctx& c) {
                // Builds a full profile: the nickname, eight more texts and three numbers. The
                // nickname is written with a limit of 4096 so that the 60-character one leaves the
                // client whole and it is the service that turns it down.
                auto profile = [&](const QString& nick) {
                    WireWriter w = Req(15110, c.own);
                    w.LStr(nick, 4096);
                    for (int i = 0; i < 8; ++i)
                        w.LStr(QStringLiteral("x"), 99);
                    w.Int(33).Int(1).Int(5);
                    return w.Data();
                };
                Expect(c, profile(QStringLiteral("David")), 15111, 0);
                Expect(c, profile(QString(60, u'n')), 15111, -1); // over its 51-byte buffer
                // Reads the record back after the refusal: the nickname is still David, so the
                // refused update did not touch what the accepted one stored.
                WireWriter q = Req(15108);
                q.Int(7).Str(QStringLiteral("10004"), 99);
                WireReader r = Expect(c, q.Data(), 15109, 0);
                r.LStr(99);
                EXPECT_EQ(r.LStr(51), QStringLiteral("David"));
            } },
        { "15112_update_password", "10004", "delta-pass",
            [](Ctx& c) {
                // The request holds the current password and then the new one. A wrong current
                // password gives -7 and changes nothing, which the next request proves by
                // succeeding with delta-pass as the current one.
                WireWriter wrong = Req(15112, c.own);
                wrong.Str(QStringLiteral("not-it"), 37).Str(QStringLiteral("delta-new"), 37);
                Expect(c, wrong.Data(), 15113, -7);
                WireWriter right = Req(15112, c.own);
                right.Str(QStringLiteral("delta-pass"), 37).Str(QStringLiteral("delta-new"), 37);
                Expect(c, right.Data(), 15113, 0);
                // Puts the first password back, since later cases sign in to 10004 with delta-pass
                // on the same service.
                WireWriter back = Req(15112, c.own);
                back.Str(QStringLiteral("delta-new"), 37).Str(QStringLiteral("delta-pass"), 37);
                Expect(c, back.Data(), 15113, 0);
            } },
        { "15114_balance", "10001", "alpha-pass",
            [](Ctx& c) {
                WireWriter w;
                // Spells out the same fields that Req(15114, c.own) would write: type, own id,
                // flag 7.
                w.U32(15114).Id(1, 1, c.own).Int(7);
                WireReader r = Expect(c, w.Data(), 15115, 0);
                EXPECT_EQ(r.Int(), 500);
                EXPECT_EQ(r.Int(), 100);
            } },
        { "15116_add_contact", "10002", "bravo-pass",
            [](Ctx& c) {
                // Here the flag stands before the two ids, the asker's and then the new contact's,
                // so Req with an own id, which writes the id first, does not fit.
                auto add = [&](int id) {
                    WireWriter w;
                    w.U32(15116).Int(7).Id(1, 1, c.own).Id(1, 1, id);
                    return w.Data();
                };
                WireReader r = Expect(c, add(4), 15117, 0);
                EXPECT_EQ(r.Str(99), QStringLiteral("10004"));
                // Nine more texts follow the login and must be stepped over, then three words,
                // before the new contact's id (1, 1, 4) and its group.
                for (int i = 0; i < 9; ++i)
                    r.Str(303);
                r.U32();
                r.U32();
                r.U32();
                EXPECT_EQ(r.Int(), 1); // cluster first
                EXPECT_EQ(r.Int(), 1);
                EXPECT_EQ(r.Int(), 4);
                EXPECT_EQ(r.Int(), 0); // group
                EXPECT_TRUE(r.Ok() && r.AtEnd());
                // Adding the same contact twice gives -2, apart from the -1 for an id that does
                // not exist.
                WireReader again = Expect(c, add(4), 15117, -2);
                EXPECT_EQ(again.Str(99), QString()); // the always fields, empty
                Expect(c, add(999), 15117, -1);
            } },
        { "15118_remove_friend", "10002", "bravo-pass",
            [](Ctx& c) {
                WireWriter w;
                w.U32(15118).Int(7).Id(1, 1, c.own).Id(1, 1, 1);
                // Needs Alice in Bob's list when the case starts. The same bytes are sent again
                // below, and the second time there is nothing left to remove.
                WireReader r = Expect(c, w.Data(), 15119, 0);
                EXPECT_EQ(r.Str(195), QStringLiteral("10001"));
                EXPECT_EQ(r.Int(), 1);
                EXPECT_EQ(r.Int(), 1);
                EXPECT_EQ(r.Int(), 1);
                Expect(c, w.Data(), 15119, -1); // no longer a friend
            } },
        { "15124_advanced_search", "10004", "delta-pass",
            [](Ctx& c) {
                // The upper bound goes before the lower one, in the parameters as on the wire:
                // 1000, 0 lets Alice through, while 25, 18 leaves her out. The first text is the
                // login to look for and is left empty, so the keyword does the selecting.
                auto search = [&](const QString& keyword, int gender, int upper, int lower, int countryIndex = 0,
                                  const QString& country = QString()) {
                    WireWriter w;
                    w.U32(15124).Int(7).LStr(QString(), 99).LStr(keyword, 51).LStr(QString(), 99).Int(countryIndex);
                    w.LStr(country, 51).LStr(QString(), 51).LStr(QString(), 51).Int(gender).Int(upper).Int(lower);
                    return w.Data();
                };
                WireReader r = Expect(c, search(QStringLiteral("Alice"), 2, 1000, 0), 15125, 0);
                EXPECT_EQ(r.Int(), 1);
                EXPECT_EQ(r.LStr(99), QStringLiteral("10001"));
                // The list's first entry is "any country", whatever its shown name.
                const QString anyCountry = QStringLiteral("All countries/states");
                WireReader any = Expect(c, search(QStringLiteral("Alice"), 2, 1000, 0, 0, anyCountry), 15125, 0);
                EXPECT_EQ(any.Int(), 1);
                // The same text with index 3 instead of 0 is now a real country filter, and Alice
                // does not match it.
                WireReader named = Expect(c, search(QStringLiteral("Alice"), 2, 1000, 0, 3, anyCountry), 15125, 0);
                EXPECT_EQ(named.Int(), 0);
                WireReader none = Expect(c, search(QStringLiteral("Alice"), 2, 25, 18), 15125, 0);
                EXPECT_EQ(none.Int(), 0);
                // Carol is hidden from this search as well as from the one by login.
                WireReader hidden = Expect(c, search(QStringLiteral("Carol"), 2, 1000, 0), 15125, 0);
                EXPECT_EQ(hidden.Int(), 0);
            } },
        { "15126_group_list", "10001", "alpha-pass",
            [](Ctx& c) {
                WireReader r = Expect(c, Req(15126, c.own).Data(), 15127, 0);
                // Counts the account's own groups, whose indexes start at 2. Groups 0 and 1 are
                // not in the list: 0 cannot be deleted and 1 is the service-centre group. Cases
                // placed before this one must leave Alice with exactly two groups.
                ASSERT_EQ(r.Int(), 2);
                EXPECT_EQ(r.Int(), 2);
                EXPECT_EQ(r.LStr(51), QStringLiteral("Work"));
                EXPECT_EQ(r.Int(), 3);
            } },
        { "15128_create_group", "10003", "charlie-pass",
            [](Ctx& c) {
                WireWriter w = Req(15128, c.own);
                w.LStr(QStringLiteral("Club"), 51);
                WireReader r = Expect(c, w.Data(), 15129, 0);
                // The first group this account makes gets index 2, the lowest index after the two
                // built-in groups.
                EXPECT_EQ(r.Int(), 2);
                EXPECT_EQ(r.Str(99), QStringLiteral("Club"));
                WireWriter empty = Req(15128, c.own);
                empty.LStr(QString(), 51);
                Expect(c, empty.Data(), 15129, -1);
            } },
        { "15130_delete_group", "10001", "alpha-pass",
            [](Ctx& c) {
                WireWriter make = Req(15128, c.own);
                make.LStr(QStringLiteral("Short-lived"), 51);
                WireReader m = Expect(c, make.Data(), 15129, 0);
                // Takes the index from the answer instead of assuming one, so the case works
                // whatever groups the account already has. Deleting the group again also leaves
                // the account's group count as it was.
                const int index = m.Int();
                WireWriter del = Req(15130, c.own);
                del.Int(index);
                WireReader r = Expect(c, del.Data(), 15131, 0);
                EXPECT_EQ(r.Int(), index);
                // The index is free after the first deletion, so repeating the request is refused
                // rather than accepted as already done.
                Expect(c, del.Data(), 15131, -1);
                WireWriter builtIn = Req(15130, c.own);
                builtIn.Int(0);
                Expect(c, builtIn.Data(), 15131, -1);
            } },
        { "15132_rename_group", "10001", "alpha-pass",
            [](Ctx& c) {
                WireWriter w = Req(15132, c.own);
                w.Int(3).LStr(QStringLiteral("Relatives"), 51);
                WireReader r = Expect(c, w.Data(), 15133, 0);
                EXPECT_EQ(r.Int(), 3);
                EXPECT_EQ(r.Str(99), QStringLiteral("Relatives"));
                WireWriter missing = Req(15132, c.own);
                missing.Int(40).LStr(QStringLiteral("x"), 51);
                Expect(c, missing.Data(), 15133, -1);
            } },
        { "15134_change_group", "10001", "alpha-pass",
            [](Ctx& c) {
                // Moves contact 3 to the given group. The word before the target stays 0 even in
                // the last call, when the contact is in group 2, and that call is still expected
                // to succeed.
                auto move = [&](int to) {
                    WireWriter w = Req(15134, c.own);
                    w.Int(0).Int(to).Id(1, 1, 3);
                    return w.Data();
                };
                WireReader r = Expect(c, move(2), 15135, 0);
                EXPECT_EQ(r.Int(), 1);
                EXPECT_EQ(r.Int(), 1);
                EXPECT_EQ(r.Int(), 3);
                // After the contact's id the answer repeats the two group words of the request,
                // here 0 and 2.
                EXPECT_EQ(r.Int(), 0);
                EXPECT_EQ(r.Int(), 2);
                Expect(c, move(1), 15135, -1); // the service-centre group
                // Returns the contact to group 0, so the case leaves the friend list as it found
                // it.
                Expect(c, move(0), 15135, 0);
            } },
        { "15136_query_user", "10001", "alpha-pass",
            [](Ctx& c) {
                WireWriter w = Req(15136, c.own);
                w.Id(1, 1, 4);
                WireReader r = Expect(c, w.Data(), 15137, 0);
                EXPECT_EQ(r.Int(), 1); // not signed in: offline
                EXPECT_TRUE(r.Ok() && r.AtEnd());
            } },
        { "15140_phone_book", "10002", "bravo-pass",
            [](Ctx& c) {
                // An empty phone book still gets one answer, with a count of 0, so a client
                // waiting for an answer is not left hanging.
                WireReader empty = Expect(c, Req(15140, c.own).Data(), 15141, 0);
                EXPECT_EQ(empty.Int(), 0);
                for (const char* name : { "Home", "Office" }) {
                    WireWriter add = Req(15142, c.own);
                    add.LStr(QString::fromLatin1(name), 51).LStr(QStringLiteral("12345"), 99);
                    add.LStr(QStringLiteral("NO"), 64).LStr(QStringLiteral("+47"), 32).Int(0);
                    Expect(c, add.Data(), 15143, 0);
                }
                // With two entries the service sends two answers to one request, so the case sends
                // it without Ask and waits for both. The count before sending is the index of the
                // first new answer: with 4 answers so far, the new ones are at 4 and 5, and before
                // + 1 is the second.
                const int before = int(c.client.answers.size());
                ASSERT_TRUE(c.client.Request(Req(15140, c.own).Data()));
                ASSERT_TRUE(c.client.WaitAnswers(before + 2));
                WireReader second(c.client.answers.at(before + 1));
                ReadHead(second);
                // The count is the total over both answers, while this answer's entry is the
                // second one added, Office.
                EXPECT_EQ(second.Int(), 2);
                second.U32();
                EXPECT_EQ(second.LStr(51), QStringLiteral("Office"));
            } },
        { "15142_add_phone", "10003", "charlie-pass",
            [](Ctx& c) {
                WireWriter add = Req(15142, c.own);
                add.LStr(QStringLiteral("Cell"), 51).LStr(QStringLiteral("99"), 99).LStr(QString(), 64);
                add.LStr(QString(), 32).Int(0);
                WireReader r = Expect(c, add.Data(), 15143, 0);
                EXPECT_EQ(r.Int(), 1);
                WireWriter bad = Req(15142, c.own);
                bad.LStr(QString(80, u'x'), 4096);
                Expect(c, bad.Data(), 15143, -1);
            } },
        { "15144_delete_phone", "10003", "charlie-pass",
            [](Ctx& c) {
                WireWriter add = Req(15142, c.own);
                add.LStr(QStringLiteral("Tmp"), 51).LStr(QStringLiteral("1"), 99).LStr(QString(), 64);
                add.LStr(QString(), 32).Int(0);
                WireReader a = Expect(c, add.Data(), 15143, 0);
                WireWriter del = Req(15144, c.own);
                // The add answer's first word is the entry's index, which the delete request
                // needs. The second delete of the same index is refused.
                del.Int(a.Int());
                Expect(c, del.Data(), 15145, 0);
                Expect(c, del.Data(), 15145, -1);
            } },
        { "15146_replace_phone", "10001", "alpha-pass",
            [](Ctx& c) {
                WireWriter add = Req(15142, c.own);
                add.LStr(QStringLiteral("Old"), 51).LStr(QStringLiteral("1"), 99).LStr(QString(), 64);
                add.LStr(QString(), 32).Int(0);
                WireReader a = Expect(c, add.Data(), 15143, 0);
                WireWriter rep = Req(15146, c.own);
                rep.Int(a.Int()).LStr(QStringLiteral("New"), 51).LStr(QStringLiteral("2"), 99);
                rep.LStr(QString(), 64).LStr(QString(), 32).Int(0);
                Expect(c, rep.Data(), 15147, 0);
                WireReader r = Expect(c, Req(15140, c.own).Data(), 15141, 0);
                // A count of 1 with the new name shows that the entry was replaced and not joined
                // by a second. This needs Alice's phone book to be empty at the start, which holds
                // because the other phone cases use other accounts.
                EXPECT_EQ(r.Int(), 1);
                r.U32();
                EXPECT_EQ(r.LStr(51), QStringLiteral("New"));
            } },
        { "15148_offline_messages", "10004", "delta-pass",
            [](Ctx& c) {
                WireReader none = Expect(c, Req(15148, c.own).Data(), 15149, 0);
                EXPECT_EQ(none.Int(), 0);
                {
                    // The inner block closes Alice's connection before Dave asks again, so the
                    // messages must come from what the service stored and not from a live sender.
                    ChannelClient alice;
                    ASSERT_TRUE(alice.Connect(c.service.Address()));
                    ASSERT_EQ(alice.SignIn(QStringLiteral("10001"), QStringLiteral("alpha-pass")), 0);
                    for (const char* text : { "first", "second" }) {
                        WireWriter w = Req(15150, alice.ownId);
                        // After 42 come the number of receivers, the receiver, the time and the
                        // sender. The sender is given as Dave's own id 4 although Alice is
                        // sending; the answer below must name Alice, so the service takes the
                        // sender from the sign-in and not from the request.
                        w.Int(42).Int(1).Id(1, 1, 4).Str(QStringLiteral("2026-01-01 10:00"), 40).Id(1, 1, 4);
                        w.Str(QString::fromLatin1(text), 1800);
                        WireReader s(alice.Ask(w.Data()));
                        EXPECT_EQ(ReadHead(s).result, 0);
                    }
                }
                WireReader r = Expect(c, Req(15148, c.own).Data(), 15149, 0);
                // Both messages were sent with 42 and come back as one group: 1 group, its number
                // 42, then 2 messages.
                EXPECT_EQ(r.Int(), 1);
                EXPECT_EQ(r.Int(), 42);
                ASSERT_EQ(r.Int(), 2);
                // Both stored messages, in the order they were sent.
                for (const char* text : { "first", "second" }) {
                    SCOPED_TRACE(text);
                    EXPECT_EQ(r.Int(), 1);
                    EXPECT_EQ(r.U32(), 1u); // the one receiver: Delta
                    EXPECT_EQ(r.U32(), 1u);
                    EXPECT_EQ(r.U32(), 4u);
                    EXPECT_EQ(r.Str(40), QStringLiteral("2026-01-01 10:00"));
                    EXPECT_EQ(r.Int(), 1);
                    EXPECT_EQ(r.Int(), 1);
                    EXPECT_EQ(r.Int(), 1); // sender: Alice, stamped by the service
                    EXPECT_EQ(r.Str(1800), QString::fromLatin1(text));
                }
                EXPECT_TRUE(r.Ok());
                EXPECT_EQ(r.Remaining(), 0);
                // Reading the messages also clears them, so the same request now finds none.
                WireReader after = Expect(c, Req(15148, c.own).Data(), 15149, 0);
                EXPECT_EQ(after.Int(), 0);
            } },
        { "15150_save_offline", "10001", "alpha-pass",
            [](Ctx& c) {
                WireWriter unknown = Req(15150, c.own);
                unknown.Int(1).Int(1).Id(1, 1, 999).Str(QStringLiteral("t"), 40).Id(1, 1, 999);
                unknown.Str(QStringLiteral("x"), 1800);
                Expect(c, unknown.Data(), 15151, -1);
                WireWriter tooMany = Req(15150, c.own);
                // Claims 2147483647 receivers and then ends. The service must refuse the count
                // itself and not try to read or make room for that many ids.
                tooMany.Int(1).U32(0x7FFFFFFF);
                Expect(c, tooMany.Data(), 15151, -1);
                WireWriter longText = Req(15150, c.own);
                longText.Int(1).Int(0).Str(QStringLiteral("t"), 40).Id(1, 1, 2).Str(QString(1900, u'x'), 4096);
                Expect(c, longText.Data(), 15151, -1);
            } },
        { "15152_personal_url", "10001", "alpha-pass",
            [](Ctx& c) {
                WireReader r = Expect(c, Req(15152, c.own).Data(), 15153, 0);
                EXPECT_EQ(r.Str(200), QStringLiteral("http://127.0.0.1:8080/u/"));
            } },
        { "15154_broadcast", "10001", "alpha-pass",
            [](Ctx& c) {
                WireReader r = Expect(c, Req(15154, c.own).Data(), 15155, 0);
                EXPECT_EQ(r.Str(2048), QStringLiteral("Welcome"));
                // Changes the text while the client stays signed in; the next request on the same
                // connection must already see the new text.
                EXPECT_EQ(c.service.Admin(QStringLiteral("broadcast Maintenance at noon")), QStringLiteral("ok"));
                WireReader changed = Expect(c, Req(15154, c.own).Data(), 15155, 0);
                EXPECT_EQ(changed.Str(2048), QStringLiteral("Maintenance at noon"));
                // Restores the text the case starts from, so the shared service is left as it was.
                EXPECT_EQ(c.service.Admin(QStringLiteral("broadcast Welcome")), QStringLiteral("ok"));
            } },
        { "15156_set_privacy", "10002", "bravo-pass",
            [](Ctx& c) {
                WireWriter w = Req(15156, c.own);
                // The first number is the visibility and the second the add-friend policy. The
                // values used for visibility elsewhere are 0, 1 and 2, and 5 is refused below.
                w.Int(1).Int(3);
                Expect(c, w.Data(), 15157, 0);
                WireWriter bad = Req(15156, c.own);
                bad.Int(5).Int(0);
                Expect(c, bad.Data(), 15157, -1);
            } },
        { "15158_get_privacy", "10001", "alpha-pass",
            [](Ctx& c) {
                WireWriter w = Req(15158, c.own);
                w.Id(1, 1, 3);
                WireReader r = Expect(c, w.Data(), 15159, 0);
                EXPECT_EQ(r.Int(), 1);
                EXPECT_EQ(r.Int(), 1);
                EXPECT_EQ(r.Int(), 3);
                // After the id come visibility and policy, in the order 15156 writes them: 2 and
                // 0, the hidden account that the searches above do not find.
                EXPECT_EQ(r.Int(), 2);
                EXPECT_EQ(r.Int(), 0);
                WireWriter unknown = Req(15158, c.own);
                unknown.Id(1, 1, 999);
                Expect(c, unknown.Data(), 15159, -1);
            } },
        { "15160_send_verify", "10001", "alpha-pass",
            [](Ctx& c) {
                WireWriter w = Req(15160, c.own);
                w.Id(1, 1, 2).Str(QStringLiteral("2026-01-02"), 40).Str(QStringLiteral("add me"), 1800).Int(1);
                Expect(c, w.Data(), 15161, 0);
                // Asking oneself to be a friend is refused, even though the id exists and the
                // request is well formed.
                WireWriter self = Req(15160, c.own);
                self.Id(1, 1, 1).Str(QStringLiteral("t"), 40).Str(QStringLiteral("me"), 1800).Int(1);
                Expect(c, self.Data(), 15161, -1);
            } },
        { "15162_get_verify", "10003", "charlie-pass",
            [](Ctx& c) {
                {
                    ChannelClient bob;
                    ASSERT_TRUE(bob.Connect(c.service.Address()));
                    ASSERT_EQ(bob.SignIn(QStringLiteral("10002"), QStringLiteral("bravo-pass")), 0);
                    WireWriter w = Req(15160, bob.ownId);
                    w.Id(1, 1, 3).Str(QStringLiteral("2026-01-03"), 40).Str(QStringLiteral("hello"), 1800).Int(4);
                    WireReader s(bob.Ask(w.Data()));
                    EXPECT_EQ(ReadHead(s).result, 0);
                }
                WireReader r = Expect(c, Req(15162, c.own).Data(), 15163, 0);
                ASSERT_EQ(r.Int(), 1);
                EXPECT_EQ(r.Str(40), QStringLiteral("2026-01-03"));
                EXPECT_EQ(r.Str(1800), QStringLiteral("hello"));
                EXPECT_EQ(r.Int(), 4);
                EXPECT_EQ(r.Str(99), QStringLiteral("10002"));
                EXPECT_EQ(r.Str(51), QStringLiteral("Bob"));
                // Reading the requests takes them out of the store, as with offline messages.
                WireReader after = Expect(c, Req(15162, c.own).Data(), 15163, 0);
                EXPECT_EQ(after.Int(), 0);
            } },
        { "15164_service_centres", "10002", "bravo-pass",
            [](Ctx& c) {
                WireReader r = Expect(c, Req(15164, c.own).Data(), 15165, 0);
                ASSERT_EQ(r.Int(), 1);
                EXPECT_EQ(r.Str(99), QStringLiteral("90000"));
                EXPECT_EQ(r.Str(51), QStringLiteral("Help Desk"));
                r.U32();
                EXPECT_EQ(r.Str(99), QStringLiteral("555-0100"));
            } },
        { "15166_is_contact", "10002", "bravo-pass",
            [](Ctx& c) {
                auto ask = [&](int id) {
                    WireWriter w = Req(15166, c.own);
                    w.Id(1, 1, id);
                    return w.Data();
                };
                // Asks whether the other account lists the asker, not the reverse. Bob removed
                // Alice in the 15118 case and she still has him, so the answer is 1. He added Dave
                // in the 15116 case and Dave has not added him, so asking about 4 gives 0.
                WireReader r = Expect(c, ask(1), 15167, 0); // Alice has Bob among her friends
                r.U32();
                r.U32();
                EXPECT_EQ(r.Int(), 1);
                r.U32();
                r.U32();
                EXPECT_EQ(r.Int(), 1);
                WireReader no = Expect(c, ask(4), 15167, 0);
                for (int i = 0; i < 5; ++i)
                    no.U32();
                EXPECT_EQ(no.Int(), 0);
            } },
    };
    return cases;
}

// Starts one service for the whole table instead of one per case, which is why changes carry over
// from case to case. If the start fails, the check for a running service stops each case before it
// tries to connect.
class PairsTest : public ::testing::TestWithParam<PairCase>
{
protected:
    static void SetUpTestSuite()
    {
        EnsureApp();
        // The services in these tests each get a loopback address of their own, so they do not
        // meet on the same ports.
        s_service = new RunningService(QStringLiteral("127.0.3.2"));
        ASSERT_TRUE(s_service->Start()) << s_service->Output().toStdString();
    }
    static void TearDownTestSuite()
    {
        EXPECT_EQ(s_service->Stop(), 0);
        delete s_service;
        s_service = nullptr;
    }
    static RunningService* s_service;
};

RunningService* PairsTest::s_service = nullptr;

TEST_P(PairsTest, AnswersAsTheTableSays)
{
    const PairCase& p = GetParam();
    ASSERT_TRUE(s_service && s_service->Running());
    Ctx c { *s_service, {}, 0 };
    ASSERT_TRUE(c.client.Connect(s_service->Address()));
    ASSERT_EQ(c.client.SignIn(QString::fromLatin1(p.account), QString::fromLatin1(p.password)), 0);
    // The id is known only after the sign-in, so own stays 0 until here and must be set before the
    // case runs.
    c.own = c.client.ownId;
    p.run(c);
}

// Takes the test name from the case, so 15102_friend_list runs as p15102_friend_list and can be
// picked out with a filter.
INSTANTIATE_TEST_SUITE_P(Service, PairsTest, ::testing::ValuesIn(Cases()),
    [](const ::testing::TestParamInfo<PairCase>& i) { return std::string("p") + i.param.name; });

// A channel that signed in nothing, or presented a token of a sign-in that
// has been replaced, is refused; a current token is honoured.
TEST(ServiceChannel, TokenDecidesWhoAsks)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.0.0.5"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    ChannelClient first;
    ASSERT_TRUE(first.Connect(service.Address()));
    ASSERT_EQ(first.SignIn(QStringLiteral("10001"), QStringLiteral("alpha-pass")), 0);

    ChannelClient anonymous;
    ASSERT_TRUE(anonymous.Connect(service.Address()));
    // Names id 1, a real account that is signed in elsewhere, from a channel with no sign-in; the
    // id alone must not be enough.
    WireReader refused(anonymous.Ask(Req(15126, 1).Data()));
    EXPECT_EQ(ReadHead(refused).result, -1);

    ChannelClient later;
    ASSERT_TRUE(later.Connect(service.Address()));
    // The token comes from another connection that is still open. It works here because the
    // sign-in goes with the token and not with the connection that received it.
    ASSERT_TRUE(later.Send(corelink::FRAME_PRESENT_TOKEN, first.token));
    WireReader ok(later.Ask(Req(15126, 1).Data()));
    EXPECT_EQ(ReadHead(ok).result, 0);

    // A new sign-in of the same account replaces the token.
    ChannelClient second;
    ASSERT_TRUE(second.Connect(service.Address()));
    ASSERT_EQ(second.SignIn(QStringLiteral("10001"), QStringLiteral("alpha-pass")), 0);
    ChannelClient stale;
    ASSERT_TRUE(stale.Connect(service.Address()));
    // The very token that was accepted above is now refused, although the connection it was given
    // to is still open.
    ASSERT_TRUE(stale.Send(corelink::FRAME_PRESENT_TOKEN, first.token));
    WireReader old(stale.Ask(Req(15126, 1).Data()));
    EXPECT_EQ(ReadHead(old).result, -1);
    EXPECT_EQ(service.Stop(), 0);
}

// A sign-in ends when the client's relay registration goes (the client
// quit, or lost the service): its token opens nothing afterwards, neither a
// request on the channel nor a new registration.
TEST(ServiceChannel, ATokenEndsWithItsRelayRegistration)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.0.0.7"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    // Held by pointer so that the test can end the sign-in at a chosen moment by destroying the
    // object.
    auto alice = std::make_unique<SignedInAccount>();
    ASSERT_TRUE(alice->SignIn(service.Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass")));
    // Copied out now, because the account object that holds it is destroyed before the token is
    // tried again.
    const QByteArray token = alice->channel.token;
    // Tries the token on a new connection each time and returns the result of the answer. A
    // failure to connect or send gives INT_MIN, which is neither 0 nor -1, so it cannot pass for
    // an accepted or a refused token.
    const auto asks = [&] {
        ChannelClient c;
        if (!c.Connect(service.Address()) || !c.Send(corelink::FRAME_PRESENT_TOKEN, token))
            return INT_MIN;
        WireReader answer(c.Ask(Req(15126, 1).Data()));
        return ReadHead(answer).result;
    };
    EXPECT_EQ(asks(), 0) << "the token of a current sign-in is honoured";

    alice.reset();
    int result = 0;
    QDeadlineTimer deadline(5000);
    // The service learns of the closed connection in its own time, so the test keeps asking while
    // the token still works, for up to 5 seconds. The predicate is always false, which makes
    // PumpUntil a pause of 100 ms that keeps events running.
    while (!deadline.hasExpired() && (result = asks()) == 0)
        PumpUntil([] { return false; }, 100);
    EXPECT_EQ(result, -1);
    ChannelClient relay;
    ASSERT_TRUE(relay.Connect(service.Address(), corelink::RELAY_PORT));
    relay.Send(corelink::FRAME_RELAY_REGISTER, token);
    // The first word of the reply is the registration result, and anything but 0 means refused.
    EXPECT_NE(WordAt(relay.TakeFrame(corelink::FRAME_RELAY_REGISTERED), 0), 0);

    // Signing in again works as ever.
    SignedInAccount again;
    EXPECT_TRUE(again.SignIn(service.Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass")));
    EXPECT_EQ(service.Stop(), 0);
}

// Six wrong passwords within the window lock the account: the right one is
// then refused with -44 as well.
TEST(ServiceChannel, SixWrongPasswordsLockTheAccount)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.0.0.6"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    ChannelClient c;
    ASSERT_TRUE(c.Connect(service.Address()));
    // The sixth attempt still gets -16; the lock shows from the seventh on, when even the right
    // password gets -44. The test has a service to itself, so the locked account does not disturb
    // the table's cases.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(c.SignIn(QStringLiteral("10002"), QStringLiteral("wrong")), -16) << i;
    EXPECT_EQ(c.SignIn(QStringLiteral("10002"), QStringLiteral("bravo-pass")), -44);
    // Works on the very connection that made the wrong attempts, so the lock belongs to the
    // account and not to the connection.
    EXPECT_EQ(c.SignIn(QStringLiteral("10001"), QStringLiteral("alpha-pass")), 0); // others unaffected
    EXPECT_EQ(service.Stop(), 0);
}

} // namespace

namespace {

// The record of a user answer (15105, 15107 after its count, 15109), read
// up to the texts the profile's visibility guards.
struct SeenRecord {
    QString login, nickname, email, phone, cellphone, homepage;
};

// Reads by position, so the three texts between nickname and email are read and dropped to reach
// the guarded ones. It stops before the end of the record, so AtEnd says nothing useful after it.
SeenRecord ReadRecord(WireReader& r)
{
    SeenRecord s;
    s.login = r.LStr(99);
    s.nickname = r.LStr(51);
    r.LStr(51);
    r.LStr(51);
    r.LStr(51);
    s.email = r.LStr(99);
    s.phone = r.LStr(99);
    s.cellphone = r.LStr(99);
    s.homepage = r.LStr(99);
    r.LStr(303);
    return s;
}

} // namespace

// Visibility and the add-friend policy hold in every answer that carries a
// user's record: the profile by id and by login id, the friend list and a
// friend request.
TEST(ServiceChannel, PrivacyWordsHoldInEveryAnswer)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.34.0.5"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    ChannelClient alice, dave;
    ASSERT_TRUE(alice.Connect(service.Address()));
    ASSERT_TRUE(dave.Connect(service.Address()));
    ASSERT_EQ(alice.SignIn(QStringLiteral("10001"), QStringLiteral("alpha-pass")), 0);
    ASSERT_EQ(dave.SignIn(QStringLiteral("10004"), QStringLiteral("delta-pass")), 0);
    const int aliceId = alice.ownId, daveId = dave.ownId;
    // Word 0 of an answer is its type and word 1 its result, the same order ReadHead uses.
    auto result = [](const QByteArray& answer) { return WordAt(answer, 1); };

    // Dave's contact details.
    WireWriter profile = Req(15110, daveId);
    // The request's order differs from the record's: here homepage comes before phone and
    // cellphone, while ReadRecord finds it after them. The fifth to eighth texts are email,
    // homepage, phone and cellphone.
    for (const char* text : { "Dave", "", "", "", "dave@example.org", "http://dave.example.org", "555-0001",
             "555-0002", "" })
        profile.LStr(QString::fromLatin1(text), 4096);
    profile.Int(33).Int(0).Int(5);
    ASSERT_EQ(result(dave.Ask(profile.Data())), 0);

    // The request names only the account looked up. Who is asking, and so how much is shown, comes
    // from the sign-in on the asker's channel.
    auto byId = [&](ChannelClient& asker, int id) {
        WireWriter w = Req(15104);
        w.Int(7).Id(1, 1, id);
        return asker.Ask(w.Data());
    };
    auto byLogin = [&](const QString& login) {
        WireWriter w = Req(15108);
        w.Int(7).Str(login, 99);
        return alice.Ask(w.Data());
    };
    auto add = [&](ChannelClient& asker, int own, int other) {
        WireWriter w;
        w.U32(15116).Int(7).Id(1, 1, own).Id(1, 1, other);
        return result(asker.Ask(w.Data()));
    };
    auto remove = [&](ChannelClient& asker, int own, int other) {
        WireWriter w;
        w.U32(15118).Int(7).Id(1, 1, own).Id(1, 1, other);
        // The result is dropped on purpose: when the two are not friends the removal gives -1, and
        // that is fine for clearing up.
        asker.Ask(w.Data());
    };
    // Dave's phone numbers as Alice's friend list gives them; "absent" when
    // Dave is not in it.
    auto phonesInFriendList = [&]() -> QString {
        WireReader r(alice.Ask(Req(15102, aliceId).Data()));
        ReadHead(r);
        const int total = r.Int();
        r.Int();
        // The loop also stops when the reader fails, so a short answer ends in "absent" instead of
        // running through the claimed total.
        for (int i = 0; i < total && r.Ok(); ++i) {
            const QString login = r.LStr(99);
            r.LStr(51);
            const QString phone = r.LStr(99);
            const QString cell = r.LStr(99);
            r.LStr(303);
            // Five words end the record: one word, the group and the three parts of the id.
            // Missing one would shift every later record.
            r.U32();
            r.U32();
            r.U32();
            r.U32();
            r.U32();
            if (login == QLatin1String("10004"))
                return phone + u'/' + cell;
        }
        return QStringLiteral("absent");
    };

    struct Row {
        const char* name;
        int visibility;
        int privacy;
        // What makes Alice a friend for Dave's settings is his list, not hers, so this decides
        // both what she sees and whether she gets past a policy that rejects requests.
        bool daveListsAlice;
        bool detailsShown; // to Alice
        int addResult;     // Alice adding Dave
    };
    // Visibility and policy are checked apart from each other: with visibility 0 and policy 2
    // Alice sees the details but cannot add Dave, and with visibility 2 and policy 0 she can add
    // him but sees none of them.
    const Row rows[] = {
        { "visible to all", 0, 0, false, true, 0 },
        { "friends only, a stranger asks", 1, 0, false, false, 0 },
        { "friends only, a friend asks", 1, 1, true, true, 0 },
        { "invisible to all", 2, 0, false, false, 0 },
        { "invisible to all, a friend asks", 2, 0, true, false, 0 },
        { "rejects every friend request", 0, 2, false, true, -1 },
        { "rejects requests, chats and calls", 0, 112, false, true, -1 },
        { "rejects requests but added Alice", 0, 2, true, true, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears both directions first, because the row before may have left either one in place,
        // and an old entry in Dave's list would make Alice a friend in a row about a stranger.
        remove(alice, aliceId, daveId);
        remove(dave, daveId, aliceId);
        WireWriter privacy = Req(15156, daveId);
        privacy.Int(row.visibility).Int(row.privacy);
        ASSERT_EQ(result(dave.Ask(privacy.Data())), 0);
        if (row.daveListsAlice) {
            ASSERT_EQ(add(dave, daveId, aliceId), 0);
        }

        const QString shownPhone = row.detailsShown ? QStringLiteral("555-0001") : QString();
        WireReader r(byId(alice, daveId));
        EXPECT_EQ(ReadHead(r).result, 0);
        const SeenRecord seen = ReadRecord(r);
        EXPECT_EQ(seen.login, QStringLiteral("10004"));
        // Login and nickname are outside the guarded texts, so they are shown and the lookup by id
        // succeeds even when Dave is invisible to all.
        EXPECT_EQ(seen.nickname, QStringLiteral("Dave"));
        EXPECT_EQ(seen.phone, shownPhone);
        EXPECT_EQ(seen.cellphone, row.detailsShown ? QStringLiteral("555-0002") : QString());
        EXPECT_EQ(seen.email, row.detailsShown ? QStringLiteral("dave@example.org") : QString());
        EXPECT_EQ(seen.homepage, row.detailsShown ? QStringLiteral("http://dave.example.org") : QString());
        EXPECT_TRUE(r.Ok());

        // By login id a hidden user is not found, as in the search.
        WireReader l(byLogin(QStringLiteral("10004")));
        const Head head = ReadHead(l);
        if (row.visibility == 2) {
            EXPECT_EQ(head.result, -1);
            EXPECT_TRUE(l.AtEnd());
        } else {
            EXPECT_EQ(head.result, 0);
            EXPECT_EQ(ReadRecord(l).phone, shownPhone);
        }

        // Dave always sees his own record whole.
        WireReader own(byId(dave, daveId));
        ReadHead(own);
        EXPECT_EQ(ReadRecord(own).phone, QStringLiteral("555-0001"));

        EXPECT_EQ(add(alice, aliceId, daveId), row.addResult);
        // Runs after the add, since the list must now hold Dave unless he was refused. In the row
        // where a stranger asks, Alice has added Dave but gets "/", two empty numbers: adding him
        // does not open his details to her.
        EXPECT_EQ(phonesInFriendList(),
            row.addResult != 0 ? QStringLiteral("absent")
                               : row.detailsShown ? QStringLiteral("555-0001/555-0002") : QStringLiteral("/"));
    }
    EXPECT_EQ(service.Stop(), 0);
}
