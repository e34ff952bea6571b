// The local web stand-in: each link the client opens gets a page naming
// the link and the account (escaped) and never the password; the media page
// is HTML; the update recipe names the build's release, the same the
// program folder's installed recipe names. Then the program itself, on a
// loopback address, answers over HTTP and ends on SIGTERM.
#include "service/web/webstandin.h"
#include "tests/service/servicetestsupport.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Turns a query string into the map that Answer takes, with percent escapes decoded. A key given
// twice keeps its last value, because insert replaces the earlier one; an empty text gives an
// empty map.
QHash<QString, QString> Query(const QString& text)
{
    QHash<QString, QString> out;
    for (const auto& [key, value] : QUrlQuery(text).queryItems(QUrl::FullyDecoded))
        out.insert(key, value);
    return out;
}

TEST(WebStandIn, EveryLinkGetsAPageNamingItAndTheAccountOnly)
{
    struct Case
    {
        const char* path;
        const char* query;
        int status;
        const char* names; // text the page holds
    };
    // Under /OXULogin the id picks the page, and no id gives the first one. The row with id=9x
    // guards against a lenient number parse: read as 9 it would get the Balance page instead of a
    // 404. Each row that names an account also carries the password, so the check for it below has
    // something to find.
    const Case cases[] = {
        { "/OXULogin", "account=100001&password=s3cret9", 200, "My OXU" },
        { "/OXULogin", "account=100001&password=s3cret9&id=9", 200, "Balance" },
        { "/OXULogin", "account=100001&password=s3cret9&id=1", 200, "Multi-Call" },
        { "/OXULogin", "account=100001&password=s3cret9&id=15", 200, "Password" },
        { "/OXULogin", "account=100001&password=s3cret9&id=16", 200, "Website Call-back" },
        { "/OXULogin", "account=100001&password=s3cret9&id=17", 200, "Telephone Call-back" },
        { "/OXULogin", "account=100001&password=s3cret9&id=18", 404, "has no page" },
        { "/OXULogin", "account=100001&password=s3cret9&id=-1", 404, "has no page" },
        { "/OXULogin", "account=100001&password=s3cret9&id=9x", 404, "has no page" },
        { "/LoginFromHalbrinServices", "account=100001&password=s3cret9&id=2", 200, "E-box service" },
        { "/funcIntroIndex.jsp", "type=0", 200, "Function introduction" },
        { "/funcIntroIndex.jsp", "type=3", 200, "Help centre" },
        { "/funcIntroIndex.jsp", "type=19", 200, "OXU help" },
        { "/funcIntroIndex.jsp", "type=4", 404, "has no page" },
        { "/pathfinder/", "", 200, "Preferential" },
        { "/", "", 200, "demo web site" },
        { "/etc/passwd", "", 404, "has no page /etc/passwd" },
    };
    const WebStandIn site(QStringLiteral("1.0.0"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + "?" + c.query);
        const WebAnswer answer = site.Answer(QLatin1String(c.path), Query(QLatin1String(c.query)));
        EXPECT_EQ(answer.status, c.status);
        EXPECT_TRUE(answer.contentType.startsWith("text/html"));
        const QString page = QString::fromUtf8(answer.body);
        EXPECT_TRUE(page.contains(QLatin1String(c.names))) << page.toStdString();
        EXPECT_FALSE(page.contains(QLatin1String("s3cret9")));
        // Only pages that were found, for links that carry an account, have to show it; the 404
        // rows and the rows without an account are left out.
        if (c.status == 200 && QByteArray(c.query).contains("account")) {
            EXPECT_TRUE(page.contains(QLatin1String("Opened for the account: 100001"))) << page.toStdString();
        }
    }
}

TEST(WebStandIn, WhatItRepeatsIsEscapedAndShort)
{
    const WebStandIn site(QStringLiteral("1.0.0"));
    // The text already holds an escaped ampersand, which has to be escaped again: "&amp;" must
    // come out as "&amp;amp;". The run of 200 x's has to stay longer than kMaxEchoedChars, or the
    // length check below could not fail.
    const QString hostile = QStringLiteral("<script>alert(1)</script>&amp;\"'") + QString(200, QLatin1Char('x'));
    QHash<QString, QString> query = { { QStringLiteral("account"), hostile }, { QStringLiteral("id"), QStringLiteral("9") } };
    // The first path repeats the account on a page that exists, the second puts markup into the
    // path itself, which the 404 page repeats.
    for (const QString& path : { QStringLiteral("/OXULogin"), QStringLiteral("/<b>nothing</b>") }) {
        SCOPED_TRACE(path.toStdString());
        const WebAnswer answer = site.Answer(path, query);
        const QString page = QString::fromUtf8(answer.body);
        EXPECT_FALSE(page.contains(QLatin1String("<script>")));
        EXPECT_FALSE(page.contains(QLatin1String("<b>nothing")));
        EXPECT_FALSE(page.contains(QString(WebStandIn::kMaxEchoedChars + 1, QLatin1Char('x'))));
    }
    // The expected text covers the first 31 characters of the account, up to the double quote, so
    // a smaller kMaxEchoedChars would break this check even with correct escaping.
    EXPECT_TRUE(QString::fromUtf8(site.Answer(QStringLiteral("/OXULogin"), query).body)
                    .contains(QLatin1String("&lt;script&gt;alert(1)&lt;/script&gt;&amp;amp;&quot;")));
}

TEST(WebStandIn, MediaPageAndRecipe)
{
    // A release other than the 1.0.0 of the tests above, so that a version fixed in the recipe
    // would be noticed.
    const WebStandIn site(QStringLiteral("2.5.1"));
    const WebAnswer media = site.Answer(QStringLiteral("/media/default.swf"), {});
    EXPECT_EQ(media.status, 200);
    EXPECT_TRUE(media.contentType.startsWith("text/html"));
    EXPECT_TRUE(media.body.contains("media area"));
    const WebAnswer recipe = site.Answer(QStringLiteral("/update/server_recipe.xml"), {});
    EXPECT_EQ(recipe.status, 200);
    EXPECT_EQ(recipe.body, WebStandIn::Recipe(QStringLiteral("2.5.1")));
    // Checked as literal text too, since comparing with Recipe() alone would also pass if both
    // left the version out.
    EXPECT_TRUE(recipe.body.contains("Version=\"2.5.1\""));
}

// What came back from one request. A status of 0 means that no HTTP answer arrived; done tells
// whether the reply finished within the wait.
struct Fetched
{
    int status = 0;
    QByteArray type;
    QByteArray body;
    bool done = false;
};

// Fetches a URL and blocks until the reply finishes, pumping events meanwhile because the network
// access manager works through the event loop. A stalled transfer is aborted after 5 s, inside the
// 10 s wait, so it normally shows as done with status 0.
Fetched Get(QNetworkAccessManager& network, const QString& url)
{
    Fetched out;
    QNetworkRequest request{ QUrl(url) };
    request.setTransferTimeout(5000);
    QNetworkReply* reply = network.get(request);
    out.done = servicetest::PumpUntil([reply] { return reply->isFinished(); }, 10000);
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    out.body = reply->readAll();
    reply->deleteLater();
    return out;
}

TEST(WebStandIn, ServesOverHttpTheRecipeOfTheProgramFolder)
{
    servicetest::EnsureApp();
    const QString bin = servicetest::ProgramDir();
    ASSERT_FALSE(bin.isEmpty());
    QFile installed(bin + QStringLiteral("/update/client_recipe.xml"));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly)) << installed.fileName().toStdString();
    // The installed recipe is the reference: the running program has to serve exactly these bytes.
    const QByteArray release = installed.readAll();

    QProcess web;
    web.setProcessChannelMode(QProcess::MergedChannels);
    web.start(bin + QStringLiteral("/oxu-web"), { QStringLiteral("--listen"), QStringLiteral("127.0.0.136"),
                                                   QStringLiteral("--port"), QStringLiteral("18080") });
    ASSERT_TRUE(web.waitForStarted(10000));
    QByteArray output;
    // Output is gathered across reads because readAll empties the buffer and a line may come in
    // pieces. The wait also ends when the process exits, so a failed start shows at the next check
    // with its output instead of running into the timeout.
    ASSERT_TRUE(servicetest::PumpUntil([&] {
        output += web.readAll();
        return output.contains("listening") || web.state() == QProcess::NotRunning;
    })) << output.toStdString();
    ASSERT_TRUE(output.contains("listening on http://127.0.0.136:18080/")) << output.toStdString();

    QNetworkAccessManager network;
    const QString base = QStringLiteral("http://127.0.0.136:18080");
    const Fetched recipe = Get(network, base + QStringLiteral("/update/server_recipe.xml"));
    ASSERT_TRUE(recipe.done);
    EXPECT_EQ(recipe.status, 200);
    EXPECT_EQ(recipe.body, release);
    // The password's digits are distinctive, so that finding them in the page, or later in the
    // log, can only mean the query leaked.
    const Fetched balance = Get(network, base + QStringLiteral("/OXULogin?account=100002&password=97531864&id=9"));
    EXPECT_EQ(balance.status, 200);
    EXPECT_TRUE(balance.type.startsWith("text/html"));
    EXPECT_TRUE(balance.body.contains("Balance"));
    EXPECT_TRUE(balance.body.contains("100002"));
    EXPECT_FALSE(balance.body.contains("97531864"));
    EXPECT_EQ(Get(network, base + QStringLiteral("/media/default.swf")).status, 200);
    EXPECT_EQ(Get(network, base + QStringLiteral("/nothing")).status, 404);

    ::kill(pid_t(web.processId()), SIGTERM);
    ASSERT_TRUE(web.waitForFinished(10000));
    // QProcess reports a process killed by a signal as CrashExit, so NormalExit with code 0 shows
    // that the program handled SIGTERM and returned by itself.
    EXPECT_EQ(web.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(web.exitCode(), 0);
    // Its log names each request's path and status, never the query.
    output += web.readAll();
    // The line break straight after the path is part of the check: a logged query would stand
    // between them.
    EXPECT_TRUE(output.contains("200 GET /OXULogin\n")) << output.toStdString();
    EXPECT_TRUE(output.contains("404 GET /nothing\n")) << output.toStdString();
    EXPECT_FALSE(output.contains("97531864"));

    // A second one cannot take a port in use and says so.
    QProcess first;
    // A port other than the one used above, so this part does not depend on that one being free
    // again.
    first.start(bin + QStringLiteral("/oxu-web"), { QStringLiteral("--listen"), QStringLiteral("127.0.0.136"),
                                                     QStringLiteral("--port"), QStringLiteral("18081") });
    ASSERT_TRUE(first.waitForStarted(10000));
    // The second program may start only once the first has printed a line or ended; started
    // sooner, it might take the port itself.
    ASSERT_TRUE(servicetest::PumpUntil([&] { return first.canReadLine() || first.state() == QProcess::NotRunning; }));
    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(bin + QStringLiteral("/oxu-web"), { QStringLiteral("--listen"), QStringLiteral("127.0.0.136"),
                                                      QStringLiteral("--port"), QStringLiteral("18081") });
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAll().contains("cannot listen"));
    first.terminate();
    // Waited for here because destroying a QProcess that is still running kills the process.
    EXPECT_TRUE(first.waitForFinished(10000));
}

} // namespace
