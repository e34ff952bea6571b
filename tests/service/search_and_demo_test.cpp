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

// Checks searching in an in-memory store, then runs the service with its demo option and inspects
// what it leaves behind. The search test fills a store, runs a table of queries and compares the
// found logins as one joined string. The demo tests start and stop a service, read the passwords
// from its printed output, and open its database directly to compare accounts with that output.
// Each direct opening happens while the service is stopped. The steps of the longer demo test
// build on each other, since its database and password file carry over from one start to the next.
std::string Logins(const QList<UserRecord>& found)
{
    QStringList out;
    for (const UserRecord& r : found)
        out << r.login;
    // The order of the results is kept, so a search that finds the right accounts in another order
    // also fails. No match gives an empty string.
    return out.join(u' ').toStdString();
}

// Each account is there to be told apart from another by some query: the two "50" nicknames differ
// just where a percent sign or underscore would act as a wildcard.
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
        // Added in ascending login order, which is the order the expected strings rely on.
        ASSERT_GT(store.AddAccount(r, QStringLiteral("pw"), &error), 0) << error.toStdString();
    }

    // An empty login or nickname must add no matches of its own. When both are given, an account
    // matching either one is found: "300" brings 300006 and "two" brings 100002.
    struct Case
    {
        const char* what;
        const char* login;
        const char* nickname;
        const char* expected; // login ids, in the order of the accounts
    };
    // As a pattern, "50%" would also find "50x offXsale", and "f_s" would match its "fXs"; taken
    // literally, both find 200003 alone. The backslash row searches for the three characters k\s,
    // as C++ halves the doubled backslash.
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
        // Names the row in a failure message, since all rows share one check.
        SCOPED_TRACE(c.what);
        SearchQuery q;
        q.login = QString::fromUtf8(c.login);
        q.nickname = QString::fromUtf8(c.nickname);
        EXPECT_EQ(Logins(store.Search(q, 50)), std::string(c.expected));
    }
}

// Maps login to printed password. A line whose password is not all digits, such as the one for a
// password changed by its user, is left out, so a missing key means that no usable password was
// printed. If a login appears twice, the later line wins.
QMap<QString, QString> DemoPasswords(const QString& output)
{
    QMap<QString, QString> out;
    // The multiline option lets ^ and $ match at each line; without it they would match only at
    // the ends of the whole output.
    static const QRegularExpression line(QStringLiteral("^demo account (\\d+) password ([0-9]+)$"),
        QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(output); it.hasNext();) {
        const auto m = it.next();
        out.insert(m.captured(1), m.captured(2));
    }
    return out;
}

// The demo accounts are made once: they have credit, a valid e-mail address
// and passwords of six to nine digits, kept owner-only beside the database
// and printed at every start while they still open their accounts. A
// password the user changed is kept by the next start.
TEST(DemoAccounts, AreMadeOnceAndKeepWhatTheirUsersChanged)
{
    servicetest::RunningService service(QStringLiteral("127.0.0.135"));
    service.extraArgs = { QStringLiteral("--demo") };
    ASSERT_TRUE(service.Start(false)) << service.Output().toStdString();
    service.Stop();
    const QMap<QString, QString> first = DemoPasswords(service.Output());
    // QMap returns its keys sorted, so this holds whatever order the accounts were printed in.
    ASSERT_EQ(first.keys(), (QStringList{ QStringLiteral("100001"), QStringLiteral("100002") }));
    static const QRegularExpression digits(QStringLiteral("^[0-9]{6,9}$"));
    static const QRegularExpression email(QStringLiteral("^[a-z0-9][a-z0-9._-]*[a-z0-9]@[a-z0-9]+([.-][a-z0-9]+)*\\.[a-z0-9]+$"));
    for (const QString& password : first)
        EXPECT_TRUE(digits.match(password).hasMatch()) << password.toStdString();
    ASSERT_TRUE(service.Start(false)) << service.Output().toStdString();
    service.Stop();
    // A start that made new passwords instead of reusing the kept ones would differ here.
    EXPECT_EQ(DemoPasswords(service.Output()), first);

    const QFileInfo kept(QFileInfo(service.Database()).dir().filePath(QStringLiteral("demo-passwords.ini")));
    ASSERT_TRUE(kept.exists());
    // Masks out the owner's bits, so only access for group and others is tested.
    EXPECT_EQ(kept.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());

    const QString changed = QStringLiteral("24681357");
    {
        ServiceStore store;
        QString error;
        ASSERT_TRUE(store.Open(service.Database(), &error)) << error.toStdString();
        for (auto it = first.cbegin(); it != first.cend(); ++it) {
            const auto user = store.FindByLogin(it.key());
            ASSERT_TRUE(user.has_value());
            EXPECT_GT(user->balance, 0);
            EXPECT_GT(user->price, 0);
            EXPECT_TRUE(email.match(user->email).hasMatch()) << user->email.toStdString();
            EXPECT_TRUE(store.CheckPassword(user->id, it.value()));
        }
        // The first account's user changes the password, and drops the friend.
        const auto one = store.FindByLogin(QStringLiteral("100001"));
        const auto two = store.FindByLogin(QStringLiteral("100002"));
        ASSERT_TRUE(one && two);
        // Only the database changes; the password file still holds the old password, which the
        // next start must notice no longer opens the account.
        ASSERT_TRUE(store.SetPassword(one->id, changed));
        store.RemoveFriend(one->id, two->id);
        store.Close();
    }

    ASSERT_TRUE(service.Start(false)) << service.Output().toStdString();
    service.Stop();
    const QMap<QString, QString> after = DemoPasswords(service.Output());
    EXPECT_EQ(after.value(QStringLiteral("100002")), first.value(QStringLiteral("100002")));
    // The changed account has no digit line, so value() returns an empty string here; the next
    // check makes sure the account was still reported.
    EXPECT_NE(after.value(QStringLiteral("100001")), first.value(QStringLiteral("100001")));
    EXPECT_TRUE(service.Output().contains(QStringLiteral("demo account 100001 password (changed by its user)")))
        << service.Output().toStdString();
    {
        ServiceStore store;
        QString error;
        ASSERT_TRUE(store.Open(service.Database(), &error)) << error.toStdString();
        const auto one = store.FindByLogin(QStringLiteral("100001"));
        const auto two = store.FindByLogin(QStringLiteral("100002"));
        ASSERT_TRUE(one && two);
        EXPECT_TRUE(store.CheckPassword(one->id, changed));
        // Fails if a start writes the kept password back over the user's own.
        EXPECT_FALSE(store.CheckPassword(one->id, first.value(QStringLiteral("100001"))));
        EXPECT_TRUE(store.CheckPassword(two->id, first.value(QStringLiteral("100002"))));
        // A start that set up the demo friendship again would undo the removal.
        EXPECT_FALSE(store.IsFriend(one->id, two->id));
        EXPECT_GT(one->balance, 0);
        store.Close();
    }

    // A damaged file changes no password.
    QFile damaged(kept.filePath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // One value is empty and the other contains a space. Opening with WriteOnly has already
    // discarded the former contents, so neither real password is left in the file.
    damaged.write("100001=\n100002=a b\n");
    damaged.close();
    ASSERT_TRUE(service.Start(false)) << service.Output().toStdString();
    service.Stop();
    EXPECT_TRUE(DemoPasswords(service.Output()).isEmpty()) << service.Output().toStdString();
    ServiceStore store;
    QString error;
    ASSERT_TRUE(store.Open(service.Database(), &error)) << error.toStdString();
    EXPECT_TRUE(store.CheckPassword(store.FindByLogin(QStringLiteral("100001"))->id, changed));
    // This password was never changed by its user, yet it must also survive losing its entry in
    // the file.
    EXPECT_TRUE(store.CheckPassword(store.FindByLogin(QStringLiteral("100002"))->id, first.value(QStringLiteral("100002"))));
    store.Close();

    // Without its database the demo is made afresh, with the kept passwords
    // where they follow the rule.
    damaged.open(QIODevice::WriteOnly);
    // The first value has eight digits and fits the six to nine allowed; the second has letters
    // and must be replaced.
    damaged.write("100001=13572468\n100002=abc\n");
    damaged.close();
    ASSERT_TRUE(QFile::remove(service.Database()));
    ASSERT_TRUE(service.Start(false)) << service.Output().toStdString();
    service.Stop();
    const QMap<QString, QString> fresh = DemoPasswords(service.Output());
    EXPECT_EQ(fresh.value(QStringLiteral("100001")), QStringLiteral("13572468"));
    // The replacement cannot be known beforehand, so only its form is checked.
    EXPECT_TRUE(digits.match(fresh.value(QStringLiteral("100002"))).hasMatch());
}

// With a web base the demo's portal links point there.
TEST(DemoAccounts, WebBaseIsTheServicesPortal)
{
    servicetest::RunningService service(QStringLiteral("127.0.0.135"));
    service.extraArgs = { QStringLiteral("--demo"), QStringLiteral("--web-base"), QStringLiteral("http://127.0.0.1:8080") };
    ASSERT_TRUE(service.Start(false)) << service.Output().toStdString();
    service.Stop();
    ServiceStore store;
    QString error;
    ASSERT_TRUE(store.Open(service.Database(), &error)) << error.toStdString();
    // Read from the database after the service has stopped, so the option must have been stored,
    // and exactly as given.
    EXPECT_EQ(store.Setting(QStringLiteral("url_base")), QStringLiteral("http://127.0.0.1:8080"));
}

} // namespace
