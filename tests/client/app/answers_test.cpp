// The main window answers what the user asks for: "Check update" from the
// menu always says something (the latest version, an update found, or why
// it could not check; offscreen there is no tray, so the answer comes in
// the message box), and the Balance button opens the portal's page or says
// that the service has named no web site.
#include "tests/client/app/apptestsupport.h"
#include "tests/client/settings/urlrecorder.h"
#include "tests/client/shell/updatecheck/httpfixture.h"

#include "client/shell/pentagon.h"
#include "client/shell/updatecheck.h"
#include "client/shell/webpageopener.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/messagewindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {

using AnswerTest = MainFrameTest;

// Serves both as the installed recipe on disk and as the server's "same release" answer, so the
// versions compare equal. kNewer differs from it only in the version, 1.0.1 against 1.0.0.
const QByteArray kRelease =
    "<?xml version=\"1.0\"?>\n<Recipe>\n<File Name=\"Oxu\" Version=\"1.0.0\" RelativePath=\"/\"/>\n</Recipe>\n";
const QByteArray kNewer =
    "<?xml version=\"1.0\"?>\n<Recipe>\n<File Name=\"Oxu\" Version=\"1.0.1\" RelativePath=\"/\"/>\n</Recipe>\n";

// Creates missing parent folders and returns true only if the whole content was accepted.
bool Write(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Each row sets up a settings file, a port and a server answer, triggers the menu action and waits
// for the message box. The rows share one UpdateCheck and one box, so whatever a row changes has
// to be set again for the next.
TEST_F(AnswerTest, CheckUpdateFromTheMenuAlwaysAnswers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(Write(dir.filePath(QStringLiteral("update/client_recipe.xml")), kRelease));
    HttpFixture http;
    ASSERT_TRUE(http.Listen());
    // Listening on port 0 lets the system pick a free port. Closing the socket then leaves a
    // number on which nothing should be listening, for the "server down" row.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = closed.serverPort();
    closed.close();

    UpdateCheck* check = probe().updateCheck();
    check->SetProgramDir(dir.path());
    check->SetUpdaterEnabled(false);
    check->SetTransferTimeout(10000);
    const QString failed = QStringLiteral("Check update failed, the current version of your OXU may be outdated.\n");

    struct Case
    {
        const char* what;
        const char* settings; // nullptr: no settings.ini
        bool serverUp;
        QByteArray answer;
        QString expected; // the start of the answer
    };
    // Replaces the marker "server" in the rows below. It holds no port, because each row sets its
    // own through SetPort.
    const QString server = QStringLiteral("[UpdateServer]\nwebhost=127.0.0.1\nwebpath=/oxu/\n");
    const Case cases[] = {
        { "no settings.ini", nullptr, true, {}, QStringLiteral("No update server is set") },
        { "no webhost", "[UpdateServer]\nwebpath=/oxu/\n", true, {}, QStringLiteral("No update server is set") },
        { "server down", "server", false, {}, failed },
        { "error page", "server", true, HttpFixture::Response(404, "<html>no</html>"),
          failed + QStringLiteral("The update server answered with HTTP status 404.") },
        { "not a recipe", "server", true, HttpFixture::Response(200, "<html>hello</html>"),
          failed + QStringLiteral("The update server's answer is not an update recipe.") },
        { "the same release", "server", true, HttpFixture::Response(200, kRelease),
          QStringLiteral("You OXU is the latest version.") },
        { "a newer release", "server", true, HttpFixture::Response(200, kNewer), QStringLiteral("Attention :") },
    };
    MessageWindow* box = MessageWindow::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed for every row, so that a row with null settings does not find the file of the
        // row before.
        QFile::remove(dir.filePath(QStringLiteral("settings.ini")));
        if (c.settings) {
            ASSERT_TRUE(Write(dir.filePath(QStringLiteral("settings.ini")),
                QByteArray(c.settings) == "server" ? server.toUtf8() : QByteArray(c.settings)));
        }
        check->SetPort(c.serverUp ? http.Port() : closedPort);
        http.SetAnswers({ c.answer });
        // Hidden and emptied first; otherwise the previous row's answer would satisfy the wait at
        // once.
        box->hide();
        box->SetText(QString());
        probe().checkUpdateAction()->trigger();
        EXPECT_TRUE(QTest::qWaitFor([box] { return box->isVisible(); }, 15000));
        EXPECT_TRUE(box->Text().startsWith(c.expected)) << box->Text().toStdString();
        // A failure says why, after the failure text.
        if (c.expected == failed) {
            // Only the "server down" row expects exactly the failure text. Its reason is not
            // spelled out in the table, so the check is just that something follows.
            EXPECT_GT(box->Text().size(), failed.size());
        }
        // Lets events still pending from this answer run before the next row changes the settings.
        QTest::qWait(50);
    }
    box->hide();
}

// Clicks the button twice: with an empty base address the box must appear and no URL be opened;
// with an address exactly one URL must be opened and the box stay hidden.
TEST_F(AnswerTest, TheBalanceButtonOpensThePortalOrSaysThereIsNone)
{
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    UrlRecorder browser;
    MessageWindow* box = MessageWindow::Instance();
    CurrentUserInfo* user = Pentagon::GetCurrentUser();

    user->SetWebBaseUrl(QString());
    box->hide();
    probe().balanceBtn()->click();
    EXPECT_TRUE(browser.urls.isEmpty());
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->Text(), WebPageOpener::NoAddressText());

    user->SetWebBaseUrl(QStringLiteral("http://127.0.0.1"));
    // The first click left the box showing, so it is hidden again to make the last check mean
    // something.
    box->hide();
    probe().balanceBtn()->click();
    // An ASSERT, because the lines below read element 0.
    ASSERT_EQ(browser.urls.size(), 1);
    EXPECT_EQ(browser.urls.at(0).path(), QStringLiteral("/OXULogin"));
    EXPECT_EQ(QUrlQuery(browser.urls.at(0)).queryItemValue(QStringLiteral("id")), QStringLiteral("9"));
    EXPECT_FALSE(box->isVisible());
    user->SetWebBaseUrl(QString());
}

} // namespace
