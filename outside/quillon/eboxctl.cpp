// eboxctl: drives the telephone-box simulator by hand. Sends one command to
// the simulator's control socket and prints what comes back up to the
// command's answer, or follows every event line with "watch".
//
//   eboxctl [-s socket] [-t seconds] <command> [arguments]
//   eboxctl [-s socket] [-t seconds] watch
//
// The socket defaults to $QUILLON_SIM_SOCKET. Exit status: 0 answered,
// 1 refused by the simulator ("error ..."), 2 no simulator or no answer in
// time, 3 bad usage.
#include "outside/quillon/quilloncommand.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: eboxctl [-s socket] [-t seconds] <command> [arguments]\n"
                 "       eboxctl [-s socket] [-t seconds] watch\n"
                 "commands: %s\n"
                 "The socket defaults to $%s.\n",
                 quillon::HelpText(), quillon::kSocketEnv);
    return 3;
}

// At most `cap` ms, and never past the deadline.
int WaitMs(QDeadlineTimer deadline, int cap)
{
    if (deadline.isForever())
        return cap;
    return int(std::clamp<qint64>(deadline.remainingTime(), 1, cap));
}

bool Connect(QLocalSocket& socket, const QString& path, QDeadlineTimer deadline)
{
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(WaitMs(deadline, 1000)))
            return true;
        socket.abort();
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString path = qEnvironmentVariable(quillon::kSocketEnv);
    int seconds = -1;
    while (!args.isEmpty() && args.first().startsWith('-')) {
        const QString option = args.takeFirst();
        if (args.isEmpty())
            return Usage();
        if (option == QLatin1String("-s")) {
            path = args.takeFirst();
        } else if (option == QLatin1String("-t")) {
            bool ok = false;
            seconds = args.takeFirst().toInt(&ok);
            if (!ok || seconds < 0)
                return Usage();
        } else {
            return Usage();
        }
    }
    if (args.isEmpty() || path.isEmpty())
        return Usage();
    const bool watch = args.size() == 1 && args.first() == QLatin1String("watch");
    // A command waits 5 s for its answer; watch follows until the simulator
    // goes away unless given a time.
    const QDeadlineTimer deadline = seconds >= 0 ? QDeadlineTimer(qint64(seconds) * 1000)
                                  : watch        ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                 : QDeadlineTimer(5000);
    QLocalSocket socket;
    if (!Connect(socket, path, seconds >= 0 || !watch ? deadline : QDeadlineTimer(5000))) {
        std::fprintf(stderr, "eboxctl: no simulator at %s\n", qPrintable(path));
        return 2;
    }
    const QByteArray line = args.join(QLatin1Char(' ')).toUtf8();
    const QByteArray answer = "result " + args.first().toUtf8() + ' ';
    if (!watch) {
        socket.write(line + '\n');
        socket.flush();
    }
    for (;;) {
        while (socket.canReadLine()) {
            const QByteArray got = socket.readLine().trimmed();
            if (got.startsWith("hello "))
                continue;
            std::printf("%s\n", got.constData());
            std::fflush(stdout);
            if (watch)
                continue;
            if (got.startsWith("error "))
                return 1;
            if (got.startsWith(answer) || got == answer.trimmed())
                return 0;
        }
        if (socket.state() != QLocalSocket::ConnectedState) {
            if (watch)
                return 0;
            std::fprintf(stderr, "eboxctl: the simulator closed the connection\n");
            return 2;
        }
        if (deadline.hasExpired()) {
            if (watch)
                return 0;
            std::fprintf(stderr, "eboxctl: no answer in time\n");
            return 2;
        }
        socket.waitForReadyRead(WaitMs(deadline, 500));
    }
}
