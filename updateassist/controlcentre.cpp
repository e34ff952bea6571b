/*
 * Runs three steps one after the other: end the updater, rename the new updater over its file,
 * start the client. Each step returns whether it worked and logs its own failure; Run ignores the
 * results, so the client is started even when the swap went wrong. The file paths are all built
 * from m_programDir, which is set once in the constructor.
 */
#include "updateassist/controlcentre.h"

#include "client/shell/commonlog.h"
#include "platform/filereplace.h"
#include "platform/processend.h"

#include <QFile>
#include <QProcess>

#include <cerrno>

namespace {

constexpr int kLogLevel = 1000;

void Log(const QString& line)
{
    const QString text = QStringLiteral("ASSIST --- ") + line;
    // utf16() points into text, so text has to live until the call returns.
    WriteCommonLog(nullptr, kLogLevel, u"%s", reinterpret_cast<LPCTSTR>(text.utf16()));
}

} // namespace

ControlCentre::ControlCentre(QString programDir)
    : m_programDir(std::move(programDir))
{
}

void ControlCentre::Run()
{
    TerminateUpdater();
    ReplaceUpdater();
    StartClient();
}

bool ControlCentre::TerminateUpdater()
{
    const QString title = QLatin1String(kUpdaterTitle);
    const platform::EndProcessResult result = platform::EndWindowProcess(title, kUpdaterQuitWaitMs, kUpdaterKillWaitMs);
    // An updater that was not running counts as success too; only Failed is logged.
    if (result.how != platform::EndProcessResult::How::Failed)
        return true;
    Log(QStringLiteral("11111 TerminateProcess, lpszProgramName=%1, hHandle=%2, dwError=%3")
            .arg(title).arg(result.pid).arg(result.error));
    return false;
}

bool ControlCentre::ReplaceUpdater()
{
    const QString outdated = m_programDir + QLatin1Char('/') + QLatin1String(kUpdaterProgram);
    const QString latest = m_programDir + QStringLiteral("/update/") + QLatin1String(kUpdaterProgram);
    // One rename over the old file: when it fails, the old updater stays.
    std::string error;
    if (platform::ReplaceFile(QFile::encodeName(latest).toStdString(), QFile::encodeName(outdated).toStdString(),
                              &error))
        return true;
    // Taken before anything else is called, since Log could change errno.
    const int code = errno;
    Log(QStringLiteral("33333 MoveFile, lpszLatest=%1, lpszOutdate=%2, dwError=%3 (%4)")
            .arg(latest, outdated)
            .arg(code)
            .arg(QString::fromStdString(error)));
    return false;
}

bool ControlCentre::StartClient()
{
    const QString client = m_programDir + QLatin1Char('/') + QLatin1String(kClientProgram);
    QProcess process;
    process.setProgram(client);
    process.setWorkingDirectory(m_programDir);
    qint64 pid = 0;
    // Detached, the client lives on after this program ends.
    if (process.startDetached(&pid)) {
        Log(QStringLiteral("started %1 as process %2").arg(client).arg(pid));
        return true;
    }
    Log(QStringLiteral("44444 CreateProcess, lpszMainProgram=%1, dwError=%2").arg(client).arg(int(process.error())));
    return false;
}
