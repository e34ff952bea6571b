// logic-cli as a child process for the end-to-end tests: started against a
// service address with the password in its environment, its output read
// until a line shows up or it ends.
#pragma once

#include "tests/service/servicetestsupport.h"

namespace servicetest {

struct CliRun {
    int exitCode = -1;
    QString output;
};

class Cli
{
public:
    void Start(const QString& address, const QStringList& extra, const QString& account, const QString& password)
    {
        QStringList args = { QStringLiteral("--server"), address, QStringLiteral("--timeout"), QStringLiteral("40") };
        args << extra << account;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LOGIC_CLI_PASSWORD"), password); // kept out of the argument list
        env.insert(QStringLiteral("OXU_PROGRAM_DIR"), ProgramDir());
        // Read only here, so faults has to be set before Start.
        if (!faults.isEmpty())
            env.insert(QStringLiteral("OXU_CORE_FAULTS"), faults);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(ProgramDir() + QStringLiteral("/logic-cli"), args);
    }
    // Looks through everything read since the start, so text that came before the call counts too.
    // Gives up early when the process ends.
    bool WaitForText(const QString& text, int ms = 40000)
    {
        QDeadlineTimer deadline(ms);
        while (!output.contains(text) && !deadline.hasExpired() && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(100);
            output += QString::fromUtf8(process.readAll());
        }
        // Picks up what arrived between the last read and the process ending.
        output += QString::fromUtf8(process.readAll());
        return output.contains(text);
    }
    CliRun Finish(int ms = 60000)
    {
        // Also false when the process had already ended during WaitForText; the kill then has
        // nothing to act on, and the exit code stays readable.
        if (!process.waitForFinished(ms))
            process.kill();
        process.waitForFinished(5000);
        output += QString::fromUtf8(process.readAll());
        // A crash or the kill above gives -1, so a run that hung cannot pass for exit code 0. The
        // output includes what WaitForText had already read.
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, output };
    }
    QProcess process;
    QString output;
    QString faults;
};

inline CliRun RunCli(const QString& address, const QString& account, const QString& password, QStringList extra = {},
    const QString& faults = {})
{
    Cli cli;
    cli.faults = faults;
    cli.Start(address, extra, account, password);
    return cli.Finish();
}

} // namespace servicetest
