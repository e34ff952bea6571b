// Web links through the desktop's opener (a stand-in xdg-open on the PATH):
// an opener that fails within a few seconds is told with the address (its
// password left out), one that succeeds or keeps running is not, a running
// one is neither waited on nor killed, and what it writes goes to the
// program log with the password masked, never to the terminal.
#include "client/shell/desktopbrowser.h"
#include "client/shell/pentagon.h"
#include "client/shell/webpageopener.h"
#include "client/shell/widgets/messagewindow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QStringList g_logged;

void Capture(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_logged << text;
}

// A stand-in opener: writes to stderr and stdout, records its pid, then ends
// as `tail` says.
void WriteOpener(const QString& dir, const QString& tail)
{
    QFile script(dir + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho $$ > \"%1/pid\"\n"
                                "echo \"xdg-open: no method available for opening '$1'\" >&2\n"
                                "echo \"opener-stdout-line\"\n%2\n")
                     .arg(dir, tail)
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

qint64 OpenerPid(const QString& dir)
{
    QFile file(dir + QStringLiteral("/pid"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toLongLong();
}

bool Alive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

} // namespace

TEST(DesktopBrowser, AFailingOpenerIsToldAndItsOutputGoesToTheLog)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", dir.path().toUtf8() + ':' + oldPath);
    // Temporary files of this test's own.
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    DesktopBrowser::Install();

    // The terminal: our own stderr, into a file for the test's time.
    QTemporaryDir termDir;
    const QString termPath = termDir.filePath(QStringLiteral("terminal"));
    const int saved = ::dup(2);
    const int term = ::open(termPath.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(term, 0);
    ::dup2(term, 2);
    QtMessageHandler previous = qInstallMessageHandler(Capture);

    MessageWindow* box = MessageWindow::Instance();
    const QUrl link(QStringLiteral("http://example.org/OXULogin?account=ann&password=s3cr%2Bt&id=9"));
    struct Case {
        const char* name;
        const char* tail;
        bool told;
        bool running;
    };
    const Case cases[] = {
        {"exits 3", "exit 3", true, false},
        {"exits 0", "exit 0", false, false},
        {"keeps running", "exec sleep 30", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->hide();
        g_logged.clear();
        QFile::remove(dir.filePath(QStringLiteral("pid")));
        WriteOpener(dir.path(), QLatin1String(c.tail));
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(WebPageOpener::Open(link));
        // Never waited on.
        EXPECT_LT(clock.elapsed(), 2000);
        // Until the notice shows or the opener has ended, else past the
        // window in which a failure counts.
        const auto settled = [&] {
            return (c.told && box->isVisible()) || (!c.told && !c.running && OpenerPid(dir.path()) > 0
                                                    && !Alive(OpenerPid(dir.path())));
        };
        while (clock.elapsed() < DesktopBrowser::kFailWindowMs + 1500 && !settled())
            QTest::qWait(50);
        if (!c.running)
            QTest::qWait(500);
        EXPECT_EQ(box->isVisible(), c.told);
        if (c.told) {
            EXPECT_EQ(box->Text(), WebPageOpener::NotOpenedText(link));
            EXPECT_TRUE(box->Text().contains(QStringLiteral("http://example.org/OXULogin?account=ann&id=9")));
            EXPECT_FALSE(box->Text().contains(QStringLiteral("s3cr")));
        }
        const qint64 pid = OpenerPid(dir.path());
        EXPECT_GT(pid, 0);
        // The output file's name is gone once the opener runs.
        EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(Alive(pid), c.running);
        if (c.running) {
            ::kill(pid_t(pid), SIGTERM);
        } else {
            const QString log = g_logged.join(QLatin1Char('\n'));
            EXPECT_TRUE(log.contains(QStringLiteral("no method available"))) << log.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("opener-stdout-line"))) << log.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("********"))) << log.toStdString();
            EXPECT_FALSE(log.contains(QStringLiteral("s3cr"))) << log.toStdString();
        }
    }

    qInstallMessageHandler(previous);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(term);
    QFile terminal(termPath);
    ASSERT_TRUE(terminal.open(QIODevice::ReadOnly));
    const QByteArray written = terminal.readAll();
    EXPECT_FALSE(written.contains("no method available")) << written.constData();
    EXPECT_FALSE(written.contains("opener-stdout-line")) << written.constData();
    for (const char* scheme : {"http", "https", "ftp"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    box->hide();
    qputenv("PATH", oldPath);
    if (oldTemp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
}

// A peer's link that holds the user's own password in its path and other
// passwords under "pw" and in the fragment: the opener gets the address as
// it is, the notice and the log show none of them.
TEST(DesktopBrowser, AFailedLinkShowsAndLogsNoPassword)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", dir.path().toUtf8() + ':' + oldPath);
    WriteOpener(dir.path(), QStringLiteral("echo \"$1\" > \"%1/given\"\nexit 3").arg(dir.path()));
    DesktopBrowser::Install();
    QtMessageHandler previous = qInstallMessageHandler(Capture);
    g_logged.clear();
    Pentagon::GetCurrentUser()->SetPassword(QStringLiteral("Hunter2"));
    MessageWindow* box = MessageWindow::Instance();
    box->hide();

    const QString address = QStringLiteral("http://example.org/Hunter2/p?pw=abc123&x=1#password=def456");
    EXPECT_TRUE(WebPageOpener::OpenLink(QUrl(address)));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < DesktopBrowser::kFailWindowMs + 1500
           && !(box->isVisible() && g_logged.join(QString()).contains(QStringLiteral("no method available"))))
        QTest::qWait(50);
    ASSERT_TRUE(box->isVisible());
    QFile given(dir.filePath(QStringLiteral("given")));
    ASSERT_TRUE(given.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(given.readAll().trimmed()), address);
    const QString log = g_logged.join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("no method available"))) << log.toStdString();
    for (const QString& text : {box->Text(), log}) {
        EXPECT_TRUE(text.contains(QStringLiteral("http://example.org/"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("x=1"))) << text.toStdString();
        for (const char* secret : {"Hunter2", "abc123", "def456"})
            EXPECT_FALSE(text.contains(QLatin1String(secret))) << text.toStdString();
    }

    Pentagon::GetCurrentUser()->SetPassword(QString());
    qInstallMessageHandler(previous);
    for (const char* scheme : {"http", "https", "ftp"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    box->hide();
    qputenv("PATH", oldPath);
}

TEST(DesktopBrowser, TheTooLongNoticeCountsCharacters)
{
    // 2,721 letters that are two bytes each in UTF-8 and six when encoded.
    const QUrl link(QStringLiteral("http://example.org/") + QString(2721, QChar(0x00e9)));
    ASSERT_GT(link.toEncoded().size(), 4096);
    EXPECT_TRUE(WebPageOpener::TooLongText(link).contains(QStringLiteral(" 2740 "))) <<
        WebPageOpener::TooLongText(link).toStdString();
}
