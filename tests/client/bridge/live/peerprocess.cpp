/*
 * Runs a copy of a program in private folders and holds a line-based conversation with it. Read is
 * the one place that takes in its output: it splits the bytes into lines and appends them to a
 * list that is never shortened. The two waiting methods share a cursor into that list, while marks
 * are separate positions in it, so counting or listing lines does not disturb a later wait.
 */
#include "tests/client/bridge/live/peerprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <csignal>
#include <sys/prctl.h>

PeerProcess::~PeerProcess()
{
    Stop();
}

bool PeerProcess::Start(const QString& program, const QString& serviceAddress)
{
    if (!m_folder.IsValid() || !m_home.isValid()) {
        m_lines << QStringLiteral("error no private folders");
        return false;
    }
    const QString copy = m_folder.AddProgram(program);
    if (copy.isEmpty()) {
        m_lines << QStringLiteral("error the program cannot be copied");
        return false;
    }
    QDir home(m_home.path());
    home.mkpath(QStringLiteral("config"));
    home.mkpath(QStringLiteral("run"));
    // The XDG rules require a runtime folder that only its owner can access.
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Starts from the test's own environment and overrides only what would lead the program to
    // shared folders or a real display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OXU_PROGRAM_DIR"), m_folder.Path());
    env.insert(QStringLiteral("OXU_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(m_folder.Path());
    // Its diagnostics are not lines of the transcript.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Ends with the test, whatever way the test ends.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start(copy, {QStringLiteral("--server"), serviceAddress});
    if (!m_process.waitForStarted(10000)) {
        m_lines << QStringLiteral("error not started: ") + m_process.errorString();
        return false;
    }
    // Also moves the cursor past "ready", so later waits look only at what follows it.
    return WaitFor(QStringLiteral("ready"), 20000);
}

void PeerProcess::Send(const QString& line)
{
    m_process.write(line.toUtf8() + '\n');
    m_process.waitForBytesWritten(1000);
}

void PeerProcess::Read(int ms)
{
    // A finished process is not waited for, but what it left in the pipe is still read below.
    if (m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(ms);
    m_pending += m_process.readAllStandardOutput();
    // A piece without its newline stays pending: "ab\ncd" adds the line "ab" and keeps "cd" until
    // the rest arrives.
    for (int end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        m_lines << QString::fromUtf8(m_pending.left(end));
        m_pending.remove(0, end + 1);
    }
}

bool PeerProcess::WaitFor(const QString& line, int ms)
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        // Lines passed over are lost to later waits: with a, b, c unread, waiting for c makes a
        // following wait for a fail. A wait that fails leaves the cursor where it was.
        for (int i = m_cursor; i < m_lines.size(); ++i) {
            if (m_lines[i] == line) {
                m_cursor = i + 1;
                return true;
            }
        }
        // Checked after the scan, so a line already read is found even when the time is up or the
        // program has ended.
        if (deadline.hasExpired() || m_process.state() != QProcess::Running)
            return false;
        Read(50);
    }
}

QString PeerProcess::WaitForPrefix(const QString& prefix, int ms)
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        for (int i = m_cursor; i < m_lines.size(); ++i) {
            if (m_lines[i].startsWith(prefix)) {
                m_cursor = i + 1;
                return m_lines[i];
            }
        }
        if (deadline.hasExpired() || m_process.state() != QProcess::Running)
            return {};
        Read(50);
    }
}

void PeerProcess::Settle(int ms)
{
    QDeadlineTimer deadline(ms);
    // Each read returns as soon as something arrives, so it repeats until the whole time has
    // passed.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running)
        Read(20);
    Read(0);
}

QStringList PeerProcess::Since(int mark) const
{
    QStringList lines;
    for (int i = mark; i < m_lines.size(); ++i)
        if (!m_lines[i].startsWith(QLatin1String("ack ")))
            lines << m_lines[i];
    return lines;
}

int PeerProcess::AcksSince(int mark) const
{
    int acks = 0;
    for (int i = mark; i < m_lines.size(); ++i)
        acks += m_lines[i].startsWith(QLatin1String("ack ")) ? 1 : 0;
    return acks;
}

QByteArray PeerProcess::AllFileBytes() const
{
    QByteArray all = m_folder.AllFileBytes();
    // The home folder holds both the settings and the runtime folder; links are not followed, and
    // files that cannot be opened are left out.
    QDirIterator it(m_home.path(), QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

int PeerProcess::Stop()
{
    // Lets Stop be called again, as the destructor does, with the result of the earlier end; after
    // a Kill that is -1.
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    Send(QStringLiteral("quit"));
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return -1;
    }
    // Collects what the program printed while it was quitting.
    Read(0);
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

void PeerProcess::Kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    Read(0);
    m_process.kill();
    m_process.waitForFinished(5000);
    Read(0);
}
