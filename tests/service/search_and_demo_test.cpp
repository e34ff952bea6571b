// What a new user meets first on the service: the search (login ids and
// nicknames match any part without regard to case; what the user typed never
// acts as a pattern) and the demo accounts of `oxu-service --demo`.
#include "service/servicestore.h"
#include "tests/service/servicetestsupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

std::string Logins(const QList<UserRecord>& found)
{
    QStringList out;
    for (const UserRecord& r : found)
        out << r.login;
    return out.join(u' ').toStdString();
}

TEST(ServiceStoreSearch, NicknameAndLoginMatchParts)
{
    servicetest::EnsureApp();
    ServiceStore store;
    QString error;
    ASSERT_TRUE(store.Open(QStringLiteral(":memory:"), &error)) << error.toStdString();
    const struct { const char* login; const char* nick; } accounts[] = {
        { "100001", "Demo One" }, { "100002", "Demo Two" }, { "200003", "50% off_sale" },
        { "200004", "50x offXsale" }, { "200005", "back\\slash" }, { "300006", "王小明" },
    };
    for (const auto& a : accounts) {
        UserRecord r;
        r.login = QString::fromUtf8(a.login);
        r.nickname = QString::fromUtf8(a.nick);
        ASSERT_GT(store.AddAccount(r, QStringLiteral("pw"), &error), 0) << error.toStdString();
    }

    struct Case
    {
        const char* what;
        const char* login;
        const char* nickname;
        const char* expected; // login ids, in the order of the accounts
    };
    const Case cases[] = {
        { "part of a nickname", "", "Demo", "100001 100002" },
        { "whole nickname", "", "Demo Two", "100002" },
        { "other case", "", "dEMO tWO", "100002" },
        { "inside a nickname", "", "mo On", "100001" },
        { "part of a login id", "1000", "", "100001 100002" },
        { "login id or nickname", "300", "two", "100002 300006" },
        { "percent only matches itself", "", "50%", "200003" },
        { "underscore only matches itself", "", "f_s", "200003" },
        { "backslash only matches itself", "", "k\\s", "200005" },
        { "a lone percent sign", "", "%", "200003" },
        { "Chinese part", "", "小明", "300006" },
        { "quote in the text", "", "o' OR '1'='1", "" },
        { "nothing matches", "", "Demo Three", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchQuery q;
        q.login = QString::fromUtf8(c.login);
        q.nickname = QString::fromUtf8(c.nickname);
        EXPECT_EQ(Logins(store.Search(q, 50)), std::string(c.expected));
    }
}

QMap<QString, QString> DemoPasswords(const QString& output)
{
    QMap<QString, QString> out;
    static const QRegularExpression line(QStringLiteral("demo account (\\d+) password (\\S+)"));
    for (auto it = line.globalMatch(output); it.hasNext();) {
        const auto m = it.next();
        out.insert(m.captured(1), m.captured(2));
    }
    return out;
}

// The demo accounts have credit, and keep their passwords from one start to
// the next (kept owner-only beside the database).
TEST(DemoAccounts, HaveABalanceAndKeepTheirPasswords)
{
    servicetest::RunningService service(QStringLiteral("127.0.0.135"));
    service.extraArgs = { QStringLiteral("--demo") };
    ASSERT_TRUE(service.Start(false)) << service.Output().toStdString();
    service.Stop();
    const QMap<QString, QString> first = DemoPasswords(service.Output());
    ASSERT_EQ(first.keys(), (QStringList{ QStringLiteral("100001"), QStringLiteral("100002") }));
    ASSERT_TRUE(service.Start(false)) << service.Output().toStdString();
    service.Stop();
    EXPECT_EQ(DemoPasswords(service.Output()), first);

    const QFileInfo kept(QFileInfo(service.Database()).dir().filePath(QStringLiteral("demo-passwords.ini")));
    ASSERT_TRUE(kept.exists());
    EXPECT_EQ(kept.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());

    ServiceStore store;
    QString error;
    ASSERT_TRUE(store.Open(service.Database(), &error)) << error.toStdString();
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        const auto user = store.FindByLogin(it.key());
        ASSERT_TRUE(user.has_value());
        EXPECT_GT(user->balance, 0);
        EXPECT_GT(user->price, 0);
        EXPECT_TRUE(store.CheckPassword(user->id, it.value()));
    }
    store.Close();

    // A damaged file gives fresh passwords that work, and is written anew.
    QFile damaged(kept.filePath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("100001=\n100002=a b\n");
    damaged.close();
    ASSERT_TRUE(service.Start(false)) << service.Output().toStdString();
    service.Stop();
    const QMap<QString, QString> fresh = DemoPasswords(service.Output());
    ASSERT_EQ(fresh.size(), 2);
    EXPECT_NE(fresh, first);
    ASSERT_TRUE(service.Start(false)) << service.Output().toStdString();
    service.Stop();
    EXPECT_EQ(DemoPasswords(service.Output()), fresh);
}

} // namespace
