// The media control over its embedded browsers: opening and closing leave
// nothing behind, addresses are checked before they reach a browser, and the
// HTML browser shows a page from a loopback server but neither fetches a
// movie nor anything a page names, not even a local file that would block
// or never end.
#include "client/settings/cwbhost.h"
#include "client/settings/flashplayer.h"
#include "client/settings/htmlbrowser.h"
#include "client/settings/nullbrowser.h"
#include "client/shell/htmlrewriter.h"
#include "client/shell/pentagon.h"
#include "tests/client/localfileguard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A small HTTP server on a loopback port: "/page.html" is a page,
// "/media/default.swf" a movie, "/big.html" a page over the size limit,
// "/slow.html" never answers; more pages can be added (".txt" ones are
// plain text). It counts the body bytes it managed to send.
class PageServer : public QObject
{
public:
    PageServer()
    {
        // The server has no thread of its own: connections and requests are handled in the test's
        // event loop, so nothing is answered until the test processes events, as WaitFor does.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is drained until
            // it gives null.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system pick a free port, so Url is only meaningful once this has
        // succeeded; tests assert ok before using it.
        ok = m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    }
    QString Url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path));
    }
    bool ok = false;
    // Paths in order of arrival, logged before any answer is chosen, so unanswered and 404
    // requests count too.
    QStringList requests;
    // More pages, by path.
    QHash<QByteArray, QByteArray> pages;

private:
    // Takes the path from the request line: "GET /page.html HTTP/1.1" split at spaces has
    // "/page.html" at index 1, and a line without spaces gives an empty path, which ends in the
    // 404 branch.
    void Answer(QTcpSocket* socket)
    {
        const QByteArray request = socket->readAll();
        const QByteArray path = request.split(' ').value(1);
        requests << QString::fromLatin1(path);
        QByteArray type = "text/html; charset=utf-8";
        QByteArray body;
        if (path == "/page.html") {
            // The picture and the link are bait: the page's text must appear while neither of the
            // two is fetched.
            body = "<html><body><p>Welcome to the media page</p><img src=\"file:///etc/hostname\">"
                   "<a href=\"/more.html\">more</a></body></html>";
        } else if (path == "/media/default.swf") {
            type = "application/x-shockwave-flash";
            body = QByteArray(256 * 1024, 'F');
        } else if (path == "/big.html") {
            body = QByteArray(HtmlBrowser::kMaxPageBytes + 4096, 'a');
        } else if (path == "/slow.html") {
            // Returning without closing keeps the connection open and silent, so the browser stays
            // in its loading state until it gives up or is closed.
            return; // never answers
        } else if (pages.contains(path)) {
            // Added pages are looked up after the built-in paths, so an entry under one of those
            // names would have no effect.
            body = pages.value(path);
            if (path.endsWith(".txt"))
                type = "text/plain; charset=utf-8";
        } else {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
        socket->write(body);
        // The socket closes only after the buffered header and body have been written, so a large
        // body isn't cut short here.
        socket->disconnectFromHost();
    }
    QTcpServer m_server;
};

// Runs the event loop until the condition holds or the time is up. The condition is asked once
// more at the end, so one that came true in the last pass still counts as success.
template <typename Done>
bool WaitFor(Done done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Both kinds are added up because the factory decides which one a player gets; zero means neither
// kind was left behind.
int Live()
{
    return NullBrowser::LiveCount() + HtmlBrowser::LiveCount();
}

class FlashPlayerTest : public ::testing::Test
{
protected:
    // The factory and the MediaHost setting outlive a single test, so both are put back here. The
    // test's local players are already destroyed by now, which is why the live count must be zero.
    void TearDown() override
    {
        FlashPlayer::SetBrowserFactory(FlashPlayer::DefaultBrowserFactory());
        Pentagon::GetGlobalSettings()->Remove(QStringLiteral("MediaHost"));
        EXPECT_EQ(Live(), 0);
    }
    // Records each browser made without owning it: the unique_ptr goes to the caller. An entry may
    // be followed only while its player is open, and the list must outlive every call of the
    // factory.
    static void UseNullBrowser(QList<NullBrowser*>* made)
    {
        FlashPlayer::SetBrowserFactory([made] {
            auto browser = std::make_unique<NullBrowser>();
            // The pointer has to be noted before the move below empties the unique_ptr.
            made->append(browser.get());
            return std::unique_ptr<IEmbeddedBrowser>(std::move(browser));
        });
    }
};

TEST_F(FlashPlayerTest, OpenCloseOpenMakesANewBrowserEachTimeAndLeavesNone)
{
    QList<NullBrowser*> made;
    UseNullBrowser(&made);
    Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("MediaHost"), QStringLiteral("10.1.2.3"));
    {
        FlashPlayer player;
        EXPECT_EQ(player.size(), QSize(250, 50));
        player.closeFlash(); // never opened: nothing happens
        EXPECT_FALSE(player.isOpen());
        // With no browser there is nothing to navigate, and the call reports -5 instead of opening
        // one.
        EXPECT_EQ(player.loadMedia(QString()), -5);
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(round);
            player.openFlash();
            ASSERT_EQ(made.size(), round);
            EXPECT_EQ(Live(), 1);
            EXPECT_EQ(player.host()->browser(), made.last());
            // The default address is built from the MediaHost setting made above, with a fixed
            // path behind it.
            EXPECT_EQ(made.last()->Address(), QStringLiteral("http://10.1.2.3/media/default.swf"));
            player.openFlash(); // already open: nothing new
            EXPECT_EQ(made.size(), round);
            player.closeFlash();
            EXPECT_FALSE(player.isOpen());
            EXPECT_EQ(Live(), 0);
        }
        player.openFlash();
        // Three rounds and this last opening make 4; the repeated openFlash calls inside the
        // rounds are not counted.
        EXPECT_EQ(player.openCount(), 4);
    }
    // Destroyed while open: the browser went with it.
    EXPECT_EQ(Live(), 0);
}

TEST_F(FlashPlayerTest, AddressesAreCheckedBeforeTheyReachTheBrowser)
{
    QList<NullBrowser*> made;
    UseNullBrowser(&made);
    FlashPlayer player;
    player.openFlash();
    ASSERT_EQ(made.size(), 1);
    const QString longest = QStringLiteral("http://media.example/") + QString(CWBHost::kMaxUrlLength - 21, QLatin1Char('a'));
    const struct
    {
        QString url;
        int result;
    } rows[] = {
        {longest, 0},
        {longest + QStringLiteral("b"), -6},
        {QStringLiteral("https://media.example/clip.html"), 0},
        {QStringLiteral("file:///etc/passwd"), -6},
        {QStringLiteral("javascript:alert(1)"), -6},
        {QStringLiteral("http://"), -6},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url.left(40).toStdString());
        // A refused address must leave the browser where it was, so the address from before the
        // call is kept for comparison.
        const QString before = made.last()->Address();
        EXPECT_EQ(player.loadMedia(row.url), row.result);
        EXPECT_EQ(made.last()->Address(), row.result == 0 ? row.url : before);
    }
}

TEST_F(FlashPlayerTest, NoBrowserOrOneThatCannotBeShownLeavesTheAreaEmpty)
{
    // A factory may return null. The player still counts as open, but loading gives -5 as if it
    // had never been opened.
    FlashPlayer::SetBrowserFactory([] { return std::unique_ptr<IEmbeddedBrowser>(); });
    FlashPlayer player;
    player.openFlash();
    EXPECT_TRUE(player.isOpen());
    EXPECT_EQ(player.loadMedia(QString()), -5);
    player.closeFlash();
    EXPECT_FALSE(player.isOpen());

    // Here the factory works but there is no parent widget to embed into: embedding fails with -3
    // and keeps no browser, so the calls after it fail too, each with its own code.
    CWBHost host([] { return std::unique_ptr<IEmbeddedBrowser>(new HtmlBrowser); });
    EXPECT_EQ(host.EmbedBrowser(nullptr), -3);
    EXPECT_EQ(host.browser(), nullptr);
    EXPECT_EQ(host.Navigate(nullptr, QStringLiteral("http://127.0.0.1/")), -5);
    EXPECT_EQ(host.DisplayHtml(nullptr, QStringLiteral("<p>x</p>")), -1);
}

TEST_F(FlashPlayerTest, TheHtmlBrowserShowsAPageAndNothingElse)
{
    PageServer server;
    ASSERT_TRUE(server.ok);
    // The default media is the server's movie: not shown.
    Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("MediaHost"), server.Url("").mid(7));
    FlashPlayer player;
    player.openFlash();
    auto* browser = dynamic_cast<HtmlBrowser*>(player.host()->browser());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->parentWidget(), &player);

    const struct
    {
        const char* path;
        bool shown;
    } rows[] = {{"/page.html", true}, {"/media/default.swf", false}, {"/big.html", false}, {"/missing.html", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        // The spy is set up before the load so that the signal can't be missed, and is new for
        // each row so that an earlier page's answer isn't counted.
        QSignalSpy done(browser, &HtmlBrowser::pageDone);
        // 0 only means that the address was accepted. Whether the page was shown comes later, as
        // the argument of pageDone.
        ASSERT_EQ(player.loadMedia(server.Url(row.path)), 0);
        ASSERT_TRUE(WaitFor([&] { return done.count() > 0; })) << "no answer";
        EXPECT_EQ(done.last().at(0).toBool(), row.shown);
        if (row.shown) {
            EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Welcome to the media page")));
        } else {
            // The movie follows a page that was shown, so empty text proves that a refused load
            // also clears what was there before.
            EXPECT_TRUE(browser->toPlainText().isEmpty());
        }
        EXPECT_FALSE(browser->IsLoading());
    }
    // Nothing the page names was fetched, from the server or this machine.
    EXPECT_FALSE(server.requests.contains(QStringLiteral("/more.html")));
    // The document's resource hook is asked directly for the file named by the page: a picture
    // request gets the blank picture and a style sheet request gets no bytes.
    const QUrl file(QStringLiteral("file:///etc/hostname"));
    EXPECT_EQ(browser->loadResource(QTextDocument::ImageResource, file).value<QPixmap>().toImage(),
              HtmlBrowser::BlankPicture().toImage());
    EXPECT_TRUE(browser->loadResource(QTextDocument::StyleSheetResource, file).toByteArray().isEmpty());
    EXPECT_TRUE(server.requests.contains(QStringLiteral("/media/default.swf")));
    EXPECT_EQ(player.host()->DisplayHtml(&player, QStringLiteral("<b>Offline</b>")), 0);
    EXPECT_EQ(browser->toPlainText(), QStringLiteral("Offline"));

    // A fetched page reaches the document rewritten, a plain text one with
    // its runs of marks on one letter cut.
    const QByteArray marks = "a" + QString(300, QChar(0x0301)).toUtf8() + " b";
    server.pages.insert("/marks.txt", marks);
    server.pages.insert("/marks.html", "<p style=\"margin-top:1000000px\">" + marks + "</p>");
    for (const char* path : {"/marks.txt", "/marks.html"}) {
        SCOPED_TRACE(path);
        QSignalSpy done(browser, &HtmlBrowser::pageDone);
        ASSERT_EQ(player.loadMedia(server.Url(path)), 0);
        ASSERT_TRUE(WaitFor([&] { return done.count() > 0; })) << "no answer";
        EXPECT_TRUE(done.last().at(0).toBool());
        const QString shown = browser->toPlainText();
        EXPECT_TRUE(shown.startsWith(u'a') && shown.endsWith(QLatin1String(" b"))) << shown.size();
        // Of the 300 accents sent, exactly kMaxJoined may remain, while the letters on both sides
        // survive.
        EXPECT_EQ(shown.count(QChar(0x0301)), HtmlRewriter::kMaxJoined);
        EXPECT_LT(browser->document()->firstBlock().blockFormat().topMargin(), 100);
    }
    // A plain text page of one long word gets break opportunities, and is
    // laid out quickly (the bound is loose, for a loaded machine).
    server.pages.insert("/word.txt", QByteArray(200 * 1024, 'a'));
    QSignalSpy done(browser, &HtmlBrowser::pageDone);
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(player.loadMedia(server.Url("/word.txt")), 0);
    ASSERT_TRUE(WaitFor([&] { return done.count() > 0; })) << "no answer";
    EXPECT_TRUE(done.last().at(0).toBool());
    // Asking for the size forces the layout and grab() paints it, so the measured time covers both
    // and not just the fetch.
    browser->document()->size();
    browser->grab();
    EXPECT_LT(timer.elapsed(), 5000);
    const QString shown = browser->toPlainText();
    // No letter may be lost: the text is only divided by zero width spaces (U+200B), and splitting
    // at them gives the pieces whose length is limited.
    EXPECT_EQ(shown.count(u'a'), 200 * 1024);
    int longest = 0;
    for (const QString& piece : shown.split(QChar(0x200B)))
        longest = std::max(longest, int(piece.size()));
    EXPECT_LE(longest, HtmlRewriter::kMaxUnbroken);
}

TEST_F(FlashPlayerTest, APageNamingAFifoOrDevZeroReadsNoLocalFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // Opening a fifo for reading normally blocks until a writer appears, and /dev/zero never
    // reaches an end, so a browser that read either one would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    PageServer server;
    ASSERT_TRUE(server.ok);
    FlashPlayer player;
    player.openFlash();
    auto* browser = dynamic_cast<HtmlBrowser*>(player.host()->browser());
    ASSERT_NE(browser, nullptr);

    const QString fifoUrl = QUrl::fromLocalFile(fifo).toString();
    // The same files are named in different ways: as a bare path and as a file URL, and through a
    // picture, a style sheet and the backgrounds of body and table.
    const QString pages[] = {
        QStringLiteral("<p>zero</p><img src=\"/dev/zero\">"),
        QStringLiteral("<p>zero</p><img src=\"file:///dev/zero\" width=\"20\" height=\"20\">"),
        QStringLiteral("<p>fifo</p><img src=\"%1\">").arg(fifo),
        QStringLiteral("<p>fifo</p><img src=\"%1\">").arg(fifoUrl),
        QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1\"></head>"
                       "<body background=\"%1\"><table background=\"/dev/zero\"><tr><td>fifo</td></tr>"
                       "</table></body></html>").arg(fifo),
    };
    // The guard watches the fifo through all rounds; it is stopped before its count of readers is
    // read.
    LocalFileGuard guard(fifo);
    int round = 0;
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        // The closing tag is part of the search because the last page names /dev/zero too,
        // although its visible text is "fifo".
        const QString marker = page.contains(QLatin1String("zero</p>")) ? QStringLiteral("zero") : QStringLiteral("fifo");
        // Put in by the program, and fetched from a web server.
        ASSERT_EQ(player.host()->DisplayHtml(&player, page), 0);
        // Layout and painting are forced since a document may ask for its pictures only then, not
        // while the text is being set.
        browser->document()->size();
        browser->grab();
        EXPECT_TRUE(browser->toPlainText().contains(marker));

        // Each round has its own path, "/local1.html" to "/local5.html", so every page is added
        // under a new name.
        const QByteArray path = "/local" + QByteArray::number(++round) + ".html";
        server.pages.insert(path, page.toUtf8());
        QSignalSpy done(browser, &HtmlBrowser::pageDone);
        ASSERT_EQ(player.loadMedia(server.Url(path.constData())), 0);
        ASSERT_TRUE(WaitFor([&] { return done.count() > 0; })) << "no answer";
        EXPECT_TRUE(done.last().at(0).toBool());
        browser->document()->size();
        browser->grab();
        EXPECT_TRUE(browser->toPlainText().contains(marker));
    }
    guard.Stop();
    EXPECT_EQ(guard.readers(), 0) << "the fifo was opened";
}

// Covers two ways to end during a load: closeFlash with the request known to be at the server, and
// destruction of a player that is still open.
TEST_F(FlashPlayerTest, ClosingDuringALoadLeavesNothingBehind)
{
    PageServer server;
    ASSERT_TRUE(server.ok);
    {
        FlashPlayer player;
        for (int round = 0; round < 3; ++round) {
            player.openFlash();
            ASSERT_EQ(player.loadMedia(server.Url("/slow.html")), 0);
            auto* browser = dynamic_cast<HtmlBrowser*>(player.host()->browser());
            ASSERT_NE(browser, nullptr);
            // The request log is kept across rounds, so round 0 waits for one entry, round 1 for
            // two and round 2 for three. Only then is the load known to be under way when the
            // player is closed.
            ASSERT_TRUE(WaitFor([&] { return server.requests.size() > round; }));
            EXPECT_TRUE(browser->IsLoading());
            player.closeFlash();
            EXPECT_EQ(Live(), 0);
        }
        // Left open on purpose: the end of the scope destroys the player with its load just
        // started and no closeFlash call.
        player.openFlash();
        ASSERT_EQ(player.loadMedia(server.Url("/slow.html")), 0);
    }
    EXPECT_EQ(Live(), 0);
    // Replies aborted above are deleted from the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
