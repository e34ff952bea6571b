// The request handler and the wire reader under AddressSanitizer: random and
// truncated messages of every request type, against an in-memory store.
// Nothing crashes, every answer starts with its answer type, and the stored
// accounts are untouched by requests that named nobody.
#include "service/requesthandler.h"
#include "service/servicestore.h"
#include "service/wirereader.h"
#include "service/wirewriter.h"
#include "interfaces/serviceprotocol.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

using namespace serviceprotocol;

TEST(WireReader, FailsCleanlyPastTheEnd)
{
    WireWriter w;
    w.U32(5).Str(QStringLiteral("abc"), 10).LStr(QStringLiteral("xyz"), 10);
    const QByteArray data = w.Data();
    for (int cut = 0; cut < data.size(); ++cut) {
        WireReader r(data.left(cut));
        r.U32();
        r.Str(10);
        r.LStr(10);
        EXPECT_FALSE(r.Ok()) << cut;
    }
    WireReader whole(data);
    EXPECT_EQ(whole.U32(), 5u);
    EXPECT_EQ(whole.Str(10), QStringLiteral("abc"));
    EXPECT_EQ(whole.LStr(10), QStringLiteral("xyz"));
    EXPECT_TRUE(whole.Ok() && whole.AtEnd());
    // Texts at or over their limit are refused; a cut never splits a character.
    WireReader longText(WireWriter().Str(QString(20, u'a'), 100).Data());
    longText.Str(20);
    EXPECT_FALSE(longText.Ok());
    EXPECT_EQ(WireWriter::Utf8Below(QStringLiteral("ééé"), 6), QByteArray("\xC3\xA9\xC3\xA9"));
    WireReader hugeCount(WireWriter().U32(0xFFFFFFFF).Data());
    hugeCount.LStr(100);
    EXPECT_FALSE(hugeCount.Ok());
}

// An in-memory store whose accounts 10001, 10002, ... have the ids 1, 2,
// ... and the password "pw".
class RequestHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(store.Open(QStringLiteral(":memory:"), &error)) << error.toStdString();
    }
    void AddAccounts(int count)
    {
        for (int i = 1; i <= count; ++i) {
            UserRecord u;
            u.login = QString::number(10000 + i);
            u.nickname = QStringLiteral("N") + u.login;
            QString error;
            ASSERT_EQ(store.AddAccount(u, QStringLiteral("pw"), &error), i) << error.toStdString();
        }
    }

    int argc = 1;
    char name[8] = "handler";
    char* argv[2] = { name, nullptr };
    QCoreApplication app { argc, argv };
    ServiceStore store;
};

TEST_F(RequestHandlerTest, RandomMessagesOfEveryType)
{
    AddAccounts(2);
    RequestHandler handler(store);

    QRandomGenerator rng(7);
    for (int i = 0; i < 20000; ++i) {
        WireWriter w;
        const uint32_t type = 15100 + 2 * rng.bounded(34);
        w.U32(type);
        const int shape = int(rng.bounded(5));
        if (shape <= 2)
            w.Id(1, 1, 1).Int(int(rng.bounded(100)));
        if (shape == 1)
            w.U32(rng.generate());
        QByteArray tail(int(rng.bounded(200)), Qt::Uninitialized);
        for (char& c : tail)
            c = char(rng.bounded(256));
        w.Bytes(tail);
        const QByteArray message = w.Data().left(int(rng.bounded(uint32_t(w.Size() + 1))));
        const QList<QByteArray> answers = handler.Handle(rng.bounded(3), message, nullptr);
        for (const QByteArray& answer : answers) {
            WireReader r(answer);
            EXPECT_EQ(r.U32(), type + 1);
            EXPECT_LT(answer.size(), 65000);
        }
    }
    // Random requests may add friends, groups and so on; the accounts stay.
    ASSERT_TRUE(store.FindByLogin(QStringLiteral("10001")).has_value());
    EXPECT_TRUE(store.CheckPassword(2, QStringLiteral("pw")));
}

// One account's advanced searches (each may read every account) come a
// burst at once, then one a second; nobody else waits for them. And an
// account adds friends up to the bound; a list made longer before is kept.
TEST_F(RequestHandlerTest, SearchesAndFriendsOfOneAccountAreBounded)
{
    AddAccounts(3);
    RequestHandler handler(store);
    qint64 clock = 1000000;
    handler.now = [&clock] { return clock; };
    const auto result = [](const QList<QByteArray>& answers) {
        if (answers.isEmpty())
            return -999;
        WireReader r(answers.first());
        r.U32();
        return r.Int();
    };
    const auto search = [&](qint64 asker) {
        WireWriter w;
        w.U32(15124).Int(7).LStr(QString(), 32).LStr(QStringLiteral("N"), 32).LStr(QString(), 64).U32(0);
        w.LStr(QString(), 32).LStr(QString(), 32).LStr(QString(), 32).Int(0).Int(0).Int(0);
        return result(handler.Handle(asker, w.Data(), nullptr));
    };
    int found = 0;
    for (int i = 0; i < 3 * RequestHandler::SEARCH_BURST; ++i)
        found += search(1) == RESULT_OK ? 1 : 0;
    EXPECT_EQ(found, RequestHandler::SEARCH_BURST);
    EXPECT_EQ(search(2), RESULT_OK);
    clock += 1000 / RequestHandler::SEARCHES_PER_SECOND;
    EXPECT_EQ(search(1), RESULT_OK);
    EXPECT_NE(search(1), RESULT_OK);

    const auto add = [&](qint64 asker, int other) {
        WireWriter w;
        w.U32(15116).Int(7).Id(1, 1, int(asker)).Id(1, 1, other);
        return result(handler.Handle(asker, w.Data(), nullptr));
    };
    for (int i = 0; i < RequestHandler::MAX_FRIENDS - 1; ++i)
        ASSERT_TRUE(store.AddFriend(1, 100000 + i, 0));
    EXPECT_EQ(add(1, 2), RESULT_OK);
    EXPECT_EQ(add(1, 3), RESULT_REFUSED);
    EXPECT_EQ(store.FriendCount(1), RequestHandler::MAX_FRIENDS);
    // Others add as before.
    EXPECT_EQ(add(2, 3), RESULT_OK);
}

} // namespace
