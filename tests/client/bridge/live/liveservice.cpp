/*
 * Runs the service as a child process out of one temporary folder that holds its seed, database
 * and admin socket. Start launches it and polls its output for the word that says it listens;
 * Admin opens a new connection for every command, and Stop sends its shutdown request that way.
 * The process object is replaced on each Start, while the collected output keeps growing across
 * runs.
 */
#include "tests/client/bridge/live/liveservice.h"

#include "tests/client/bridge/live/liveprogramfolder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>

#include <csignal>
#include <sys/prctl.h>

LiveService::LiveService(QString address, QByteArray seedJson)
    : m_address(std::move(address))
    , m_seed(std::move(seedJson))
{
}

LiveService::~LiveService()
{
    // Runs before the members are destroyed, so the folder with the admin socket still exists for
    // the shutdown request.
    Stop();
}

bool LiveService::Start()
{
    if (!m_dir.isValid())
        return false;
    QFile seed(m_dir.filePath(QStringLiteral("seed.json")));
    if (!seed.open(QIODevice::WriteOnly) || seed.write(m_seed) != m_seed.size())
        return false;
    // Closing flushes the buffered seed to disk before the child opens it.
    seed.close();
    const QStringList args = {QStringLiteral("--db"),     m_dir.filePath(QStringLiteral("service.db")),
                              QStringLiteral("--seed"),   seed.fileName(),
                              QStringLiteral("--listen"), m_address,
                              QStringLiteral("--admin"),  m_dir.filePath(QStringLiteral("admin.sock"))};
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // A test that dies must not leave the service holding its address.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start(LiveProgramFolder::BuiltProgramFolder() + QStringLiteral("/oxu-service"), args);
    if (!m_process->waitForStarted(10000))
        return false;
    // What this run printed: a run before it (see Kill) said it listened too.
    const qsizetype from = m_output.size();
    const auto listening = [this, from] { return m_output.indexOf(QLatin1String("listening"), from) >= 0; };
    QDeadlineTimer deadline(15000);
    // Ends early when the service exits. A failed start keeps the process object, so Stop still
    // has it to clean up.
    while (!listening() && !deadline.hasExpired() && m_process->state() == QProcess::Running) {
        m_process->waitForReadyRead(100);
        m_output += QString::fromUtf8(m_process->readAll());
    }
    return listening();
}

QString LiveService::Admin(const QString& line)
{
    QLocalSocket socket;
    socket.connectToServer(m_dir.filePath(QStringLiteral("admin.sock")));
    if (!socket.waitForConnected(5000))
        return QStringLiteral("error: no admin socket");
    socket.write(line.toUtf8() + '\n');
    socket.flush();
    QDeadlineTimer deadline(5000);
    // One wait may bring only part of the answer, so it loops until a whole line is there or five
    // seconds pass.
    while (!socket.canReadLine() && !deadline.hasExpired())
        socket.waitForReadyRead(100);
    return QString::fromUtf8(socket.readLine()).trimmed();
}

void LiveService::Kill()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(5000);
    m_output += QString::fromUtf8(m_process->readAll());
    m_process.reset();
}

int LiveService::Stop()
{
    if (!m_process)
        return -1;
    int code = -1;
    // The code is set only after a shutdown asked for here, so a service that had already ended
    // gives -1.
    if (m_process->state() == QProcess::Running) {
        Admin(QStringLiteral("shutdown"));
        if (m_process->waitForFinished(10000) && m_process->exitStatus() == QProcess::NormalExit)
            code = m_process->exitCode();
        else
            m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_output += QString::fromUtf8(m_process->readAll());
    m_process.reset();
    return code;
}
