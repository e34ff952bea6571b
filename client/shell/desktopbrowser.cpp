#include "client/shell/desktopbrowser.h"

#include "client/shell/weblink.h"
#include "client/shell/webpageopener.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

const char kOpener[] = "xdg-open";

// The output file's lines to the program log, passwords masked.
void LogOutput(QTemporaryFile* output, const QStringList& secrets)
{
    output->seek(0);
    // A chatty browser is cut short: the log keeps what tells why.
    const QString text = QString::fromLocal8Bit(output->read(64 * 1024));
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        qInfo().noquote() << "web browser:" << WebLink::Masked(line, secrets);
}

} // namespace

void DesktopBrowser::Install()
{
    static DesktopBrowser* handler = new DesktopBrowser;
    for (const char* scheme : {"http", "https", "ftp"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), handler, "open");
}

bool DesktopBrowser::Start(const QUrl& url, const std::function<void()>& failed)
{
    const QString program = QStandardPaths::findExecutable(QLatin1String(kOpener));
    if (program.isEmpty()) {
        qInfo("web browser: no %s on the PATH", kOpener);
        return false;
    }
    // Not owned by anything that is deleted at quit: deleting a running
    // process kills it.
    auto* process = new QProcess;
    // A file rather than a pipe: a browser that outlives the opener keeps
    // writing without the client reading.
    auto* output = new QTemporaryFile(QDir::tempPath() + QStringLiteral("/oxu-browser-XXXXXX.log"), process);
    if (!output->open()) {
        qInfo("web browser: no file for the output of %s", kOpener);
        delete process;
        return false;
    }
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(output->fileName(), QIODevice::Append);
    // Once the opener has the file open its name goes: nothing is left
    // behind by an opener or browser that outlives the client, and the
    // output is read through the file still open here.
    connect(process, &QProcess::started, process, [output] { QFile::remove(output->fileName()); });
    const QStringList secrets = WebLink::Secrets(url);
    QElapsedTimer clock;
    clock.start();
    connect(process, &QProcess::finished, process,
            [process, output, secrets, clock, failed](int code, QProcess::ExitStatus status) {
                LogOutput(output, secrets);
                const bool soon = clock.elapsed() < kFailWindowMs;
                if (status != QProcess::NormalExit || code != 0) {
                    qInfo("web browser: %s ended with %d%s", kOpener, code,
                          status == QProcess::NormalExit ? "" : " (killed)");
                    if (soon && failed)
                        failed();
                }
                process->deleteLater();
            });
    connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qInfo("web browser: %s could not be started", kOpener);
        if (failed)
            failed();
        process->deleteLater();
    });
    process->start(program, {url.toString(QUrl::FullyEncoded)});
    return true;
}

void DesktopBrowser::open(const QUrl& url)
{
    const auto tell = [url] { WebPageOpener::TellNotOpened(url); };
    if (!Start(url, tell))
        tell();
}
