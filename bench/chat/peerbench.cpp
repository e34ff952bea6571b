// Chat between two real clients' stacks on one machine: the local service on
// a loopback address and two processes, each with a real communication
// manager over the logic layer and a chat manager whose (offscreen) chat
// window shows and records every message. Measures the time from the send
// to the message appended to the receiver's pane, one message at a time, and
// the message rate with a window of messages in flight.
//
//   chat_peer_bench [--addr 127.0.0.32] [--latency N] [--messages N] [--window N]
//
// The driver starts the service and two copies of itself in the roles
// "receive" and "send"; the receiver prints the figures.
#include "client/shell/application.h"
#include "client/chat/chathistorywidget.h"
#include "client/chat/chatmgr.h"
#include "client/chat/chatrecordsedit.h"
#include "client/chat/chatwindow.h"
#include "client/bridge/commmgr.h"
#include "client/shell/currentuserinfo.h"
#include "client/shell/globalsettings.h"
#include "client/shell/pentagon.h"
#include "platform/wintext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Runs as a driver or, started again with a role, as one of two clients. The driver seeds a
// service with two accounts, starts the receiver, and starts the sender only after the receiver
// prints that it is ready. The sender writes a clock reading into each message, first waiting for
// every answer and then keeping a window of messages unanswered. The receiver subtracts that
// reading from its own clock once the pane has the message. Each client wires a communication
// manager to a chat manager, and the order of those connections decides what each reading covers.
const char* const kSender = "100321";
const char* const kReceiver = "100322";
// The driver writes these constants into the seed and the roles sign in with them. They go into
// JSON text without escaping, so they must not hold a quote or a backslash.
const char* const kSenderPassword = "b3nch$nd";
const char* const kReceiverPassword = "b3nch$rv";
// Given as the status at sign-in and later compared with the receiver's status in the friend list.
constexpr int kOnline = 3;

// An empty role means the driver. latency is the number of messages sent one at a time, not a
// duration.
struct Options
{
    QString role;
    QString addr = QStringLiteral("127.0.0.32");
    int latency = 200;
    int messages = 2000;
    int window = 16;
};

// Reads the arguments as pairs of key and value. An unknown key is skipped with its value, and a
// last key without a value is ignored. Text that is not a number reads as 0 and is raised to 1,
// while a window of 1000 is cut to 256.
Options parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& k = args[i];
        const QString& v = args[i + 1];
        if (k == QLatin1String("--role"))
            o.role = v;
        else if (k == QLatin1String("--addr"))
            o.addr = v;
        else if (k == QLatin1String("--latency"))
            o.latency = std::clamp(v.toInt(), 1, 100000);
        else if (k == QLatin1String("--messages"))
            o.messages = std::clamp(v.toInt(), 1, 1000000);
        else if (k == QLatin1String("--window"))
            o.window = std::clamp(v.toInt(), 1, 256);
    }
    return o;
}

// One process stamps a message and another subtracts the stamp, so a wall clock that can be set
// during the run would spoil the difference.
qint64 nowNs()
{
    // CLOCK_MONOTONIC: one clock for every process of the machine.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs the event loop while it waits, because the conditions are changed by slots that could not
// run if the thread blocked. The condition is tested before the time, so one that already holds
// returns true without handling events. processEvents returns as soon as nothing is pending, so
// this polls without sleeping.
bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// ------------------------------------------------------------ one client

class Peer
{
public:
    // Slots on one signal run in the order they were connected. For a received message that means
    // the clock reading, then the chat manager, then whatever a role connects after construction.
    Peer()
    {
        m_chat.hide();
        // Before the chat manager: the moment the communication manager
        // hands a message on.
        QObject::connect(&m_comm, &CommMgr::signal_RecvChatData, [this] { m_handedOn = nowNs(); });
        QObject::connect(&m_chat, &ChatMgr::signal_SendChatDataToCertainUser, &m_comm,
                         &CommMgr::slot_SendChatDataToCertainUser);
        QObject::connect(&m_chat, &ChatMgr::signal_SaveOfflineMsg, &m_comm, &CommMgr::slot_SaveOfflineMsg);
        QObject::connect(&m_comm, &CommMgr::signal_RecvChatData, &m_chat, &ChatMgr::slot_RecvChatData);
        // A message is answered as arrived only once the chat manager kept it.
        QObject::connect(&m_chat, &ChatMgr::signal_RecvChatDataKept, &m_comm, &CommMgr::slot_RecvChatDataKept);
        QObject::connect(&m_comm, &CommMgr::signal_OnRecvChatDataArriveResponse, &m_chat,
                         &ChatMgr::slot_OnRecvChatDataArriveResponse);
        QObject::connect(&m_comm, &CommMgr::signal_SendDataIncludeChatDataFailed, &m_chat,
                         &ChatMgr::slot_SendDataIncludeChatDataFailed);
        QObject::connect(&m_comm, &CommMgr::signal_OnSaveOfflineMsg, &m_chat, &ChatMgr::slot_OnSaveOfflineMsg);
        QObject::connect(&m_comm, &CommMgr::signal_OnLogined, [this](int result, StructFriendInfo) {
            m_loginResult = result;
        });
    }

    // Loads the logic layer first, then sets the account, then asks for the login, whose result
    // arrives through signal_OnLogined while waitUntil runs events. Meant to be called once per
    // Peer, since the result is not reset.
    bool signIn(const QString& account, const QString& password)
    {
        if (m_comm.LoadLogicLayer() != 0) {
            std::fprintf(stderr, "no logic layer in the program folder\n");
            return false;
        }
        Pentagon::GetCurrentUser()->SetAccount(account);
        m_comm.slot_DoLogin(account, password, kOnline);
        // A timeout leaves the result at 1, so the message below prints 1 when no answer came
        // within 20 seconds.
        if (!waitUntil([this] { return m_loginResult != 1; }, 20000) || m_loginResult != 0) {
            std::fprintf(stderr, "%s: sign-in failed (%d)\n", qPrintable(account), m_loginResult);
            return false;
        }
        return true;
    }

    // Compares login names one by one over the current user's friends. On false, out is left as it
    // was.
    bool findFriend(const QString& login, StructFriendInfo* out) const
    {
        const QMap<int, StructFriendInfo> friends = Pentagon::GetCurrentUser()->GetFriendMap();
        for (const StructFriendInfo& f : friends) {
            if (platform::FromWide(f.szLoginID, LOGIN_ID_LEN) == login) {
                *out = f;
                return true;
            }
        }
        return false;
    }

    CommMgr& comm() { return m_comm; }
    ChatMgr& chat() { return m_chat; }
    qint64 handedOn() const { return m_handedOn; }

private:
    // Overwritten by each received message, so it belongs to a given message only while the slots
    // for that message are running. Declared before m_comm, it is still there when m_comm, whose
    // signal writes it, is destroyed.
    qint64 m_handedOn = 0;
    CommMgr m_comm;
    ChatMgr m_chat;
    // 1 stands for no answer yet and 0 for signed in; any other value is a failure.
    int m_loginResult = 1;
};

// Puts five formatting fields ahead of the body, each ended by an ampersand. The receiver skips
// exactly five, so the number of fields must match there.
QString wireText(const QString& body)
{
    return QStringLiteral("Sans Serif&10&50&0&#203040&") + body;
}

// Takes nanoseconds and gives milliseconds. The position is rounded down, so of 200 values the
// median is index 99 and p99 is index 197.
double quantile(std::vector<qint64> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return double(v[size_t(q * double(v.size() - 1))]) / 1e6;
}

// Returns 0 when every expected message was shown, 1 when time ran out and 2 when sign-in failed.
// The driver takes what follows the ready line as the report, so the figures must be printed after
// it.
int runReceiver(const Options& o)
{
    Peer peer;
    if (!peer.signIn(QString::fromLatin1(kReceiver), QString::fromLatin1(kReceiverPassword)))
        return 2;
    std::vector<qint64> latency;
    // The chat manager's and window's share: check, show and record.
    std::vector<qint64> display;
    qint64 burstFirstStamp = 0, burstLastShown = 0;
    int burst = 0, other = 0;
    QSet<QString> seen;
    // Connected after the chat manager: runs once the message is in the pane.
    QObject::connect(&peer.comm(), &CommMgr::signal_RecvChatData,
                     [&](int, LPBYTE data, DWORD size, StructFriendInfo, int, CLogicGlobalIDArray) {
                         const qint64 shown = nowNs();
                         // The terminating zero is removed because it would cling to the last word
                         // and keep the stamp from being read as a number.
                         const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data),
                                                                qsizetype(size)).remove(QChar(0));
                         // From "Sans Serif&10&50&0&#203040&bench rate 7 123" this leaves the four
                         // words bench, rate, 7 and 123: marker, phase, number and stamp.
                         const QStringList words = text.section(QLatin1Char('&'), 5).split(QLatin1Char(' '));
                         if (words.size() != 4 || words[0] != QLatin1String("bench")) {
                             ++other;
                             return;
                         }
                         // A repeat that the chat manager dropped is not a new display.
                         if (seen.contains(words[1] + words[2]))
                             return;
                         // The phase keeps the numbers of the two runs apart, since both start at
                         // 0: latency0 and rate0 are different keys.
                         seen.insert(words[1] + words[2]);
                         const qint64 stamp = words[3].toLongLong();
                         if (words[1] == QLatin1String("latency")) {
                             latency.push_back(shown - stamp);
                             display.push_back(shown - peer.handedOn());
                         } else {
                             // The rate spans from the stamp of the first burst message to the
                             // display of the last, so the first message's travel time is
                             // included.
                             if (burst++ == 0)
                                 burstFirstStamp = stamp;
                             burstLastShown = shown;
                         }
                     });
    std::printf("ready\n");
    // Standard output is a pipe here and would hold the line in its buffer, leaving the driver
    // waiting for it.
    std::fflush(stdout);
    // The limit grows with the work: 2000 messages allow 120 s plus 100 s.
    const bool all = waitUntil([&] { return int(latency.size()) >= o.latency && burst >= o.messages; },
                               120000 + o.messages * 50);
    ChatWindow* w = nullptr;
    for (int id : peer.chat().chatWindowIds())
        w = peer.chat().chatWindow(id);
    // The pane keeps the latest messages only; the database keeps them all.
    const int shownInPane = w ? int(w->records()->view()->toPlainText().count(QStringLiteral("bench "))) : 0;
    // A match at position 1 means the text begins with the marker, so other messages are not
    // counted. -1 is printed if the query gives no row.
    QSqlQuery count(QStringLiteral("select count(*) from base_chat_history where instr(plain_msg, 'bench ') = 1"));
    const int recorded = count.next() ? count.value(0).toInt() : -1;
    std::printf("send to display, one at a time: %zu messages, median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                latency.size(), quantile(latency, 0.5), quantile(latency, 0.99), quantile(latency, 1.0));
    std::printf("  of which the chat manager and window (repeat check, pane, record): median %.3f ms, p99 %.3f ms\n",
                quantile(display, 0.5), quantile(display, 0.99));
    const double seconds = double(burstLastShown - burstFirstStamp) / 1e9;
    std::printf("rate, %d in flight: %d messages in %.2f s = %.0f messages/s\n", o.window, burst, seconds,
                seconds > 0 ? burst / seconds : 0.0);
    std::printf("recorded %d bench messages, the pane shows the latest %d; %d other messages%s\n", recorded,
                shownInPane, other, all ? "" : "; TIMED OUT before every message arrived");
    std::fflush(stdout);
    // The arrival answers of the last messages still have to leave.
    waitUntil([] { return false; }, 3000);
    return all ? 0 : 1;
}

// Sends both phases and returns 1 as soon as arrival answers stop coming for 10 seconds, or 2 if
// it cannot sign in or find the receiver.
int runSender(const Options& o)
{
    Peer peer;
    if (!peer.signIn(QString::fromLatin1(kSender), QString::fromLatin1(kSenderPassword)))
        return 2;
    StructFriendInfo receiver;
    if (!peer.findFriend(QString::fromLatin1(kReceiver), &receiver)) {
        std::fprintf(stderr, "the receiver is not a friend\n");
        return 2;
    }
    // The receiver signed in first; its presence reaches the friend map.
    waitUntil([&] { return Pentagon::GetCurrentUser()->GetFriendStatus(receiver.globalID) == kOnline; }, 10000);
    // Numbers answered: a repeated answer counts once.
    QSet<int> answers;
    // Taken from the size of the set, so sent minus answered is the number of messages in flight.
    int answered = 0;
    QObject::connect(&peer.comm(), &CommMgr::signal_OnRecvChatDataArriveResponse,
                     [&](int number, LOGICGLOBALID, LPTSTR) {
                         answers.insert(number);
                         answered = int(answers.size());
                     });
    const int chatId = 321000;
    int sent = 0;
    // The stamp is taken while the text is being built, so the measured time includes the chat
    // manager's sending work.
    auto send = [&](const char* phase, int seq) {
        const std::u16string text =
            wireText(QStringLiteral("bench %1 %2 %3").arg(QLatin1String(phase)).arg(seq).arg(nowNs()))
                .toStdU16String();
        peer.chat().slot_SendMsg(text.c_str(), receiver, chatId);
        ++sent;
    };
    for (int i = 0; i < o.latency; ++i) {
        send("latency", i);
        // Waiting for the answer before the next send keeps messages from queueing behind each
        // other, so each latency stands alone.
        if (!waitUntil([&] { return answered >= sent; }, 10000)) {
            std::fprintf(stderr, "no arrival answer for message %d\n", i);
            return 1;
        }
    }
    for (int i = 0; i < o.messages; ++i) {
        // With a window of 16, a message goes out only while at most 15 are unanswered. The window
        // must be at least 1, as parse ensures, or nothing would ever be sent.
        if (!waitUntil([&] { return sent - answered < o.window; }, 10000)) {
            std::fprintf(stderr, "arrival answers stopped at %d\n", answered);
            return 1;
        }
        send("rate", i);
    }
    // The chat manager's own list of pending messages must also be empty, not just the count of
    // answers seen here.
    waitUntil([&] { return answered >= sent && peer.chat().pendingCount() == 0; }, 20000);
    std::printf("sender: %d sent, %d answered, %d pending\n", sent, answered, peer.chat().pendingCount());
    return 0;
}

// ------------------------------------------------------------ driver

// A program folder of links to the built programs and libraries, as each
// client has its own.
bool makeProgramFolder(const QString& bin, const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const QFileInfo& f : QDir(bin).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString name = f.fileName();
        // Left out so that a client does not reach the build folder's own copies through a link.
        if (name == QLatin1String("settings.ini") || name == QLatin1String("users.ini") || name.front().isDigit())
            continue;
        QFile::link(f.absoluteFilePath(), folder + QLatin1Char('/') + name);
    }
    return true;
}

// Gives the client its own program, config, runtime and home folders, so that two on one machine
// do not share state. The caller owns the returned process. Null means only that the settings file
// could not be opened; a failed start shows in the process state.
QProcess* startRole(const QString& role, const Options& o, const QString& root, const QString& bin)
{
    const QString home = root + QLatin1Char('/') + role;
    makeProgramFolder(bin, home + QStringLiteral("/prog"));
    QDir().mkpath(home + QStringLiteral("/config/OXU"));
    QDir().mkpath(home + QStringLiteral("/run"));
    QFile conf(home + QStringLiteral("/config/OXU/GlobalSettings.conf"));
    if (!conf.open(QIODevice::WriteOnly))
        return nullptr;
    conf.write(QStringLiteral("[General]\nServerAddress=%1\nLanguage=oxu_EN\n").arg(o.addr).toUtf8());
    conf.close();
    // A runtime directory must be open to its owner alone, as the XDG rules demand.
    QFile::setPermissions(home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OXU_PROGRAM_DIR"), home + QStringLiteral("/prog"));
    env.insert(QStringLiteral("OXU_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The managers' trace lines would be timed too.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(home + QStringLiteral("/prog"));
    // Errors go straight to the driver's own error output, while standard output stays readable
    // for the ready line and the figures.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("--role"), role, QStringLiteral("--addr"), o.addr, QStringLiteral("--latency"),
              QString::number(o.latency), QStringLiteral("--messages"), QString::number(o.messages),
              QStringLiteral("--window"), QString::number(o.window)});
    return p;
}

int runDriver(const Options& o)
{
    const QString bin = QCoreApplication::applicationDirPath();
    // Declared before the processes, so it is destroyed after them and its folder is removed last.
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/oxu-chatbench.XXXXXX"));
    if (!root.isValid())
        return 2;
    QFile seed(root.path() + QStringLiteral("/seed.json"));
    if (!seed.open(QIODevice::WriteOnly))
        return 2;
    // arg with several values fills all the places in one pass, so a percent sign in a value is
    // not taken for a place. %1 and %3 appear again in the friend entry.
    seed.write(QStringLiteral("{\"accounts\": [{\"login\": \"%1\", \"password\": \"%2\", \"nickname\": \"Bench Send\"},"
                              " {\"login\": \"%3\", \"password\": \"%4\", \"nickname\": \"Bench Receive\"}],"
                              " \"friends\": [{\"owner\": \"%1\", \"friend\": \"%3\", \"group\": 0, \"mutual\": true}]}")
                   .arg(QLatin1String(kSender), QLatin1String(kSenderPassword), QLatin1String(kReceiver),
                        QLatin1String(kReceiverPassword))
                   .toUtf8());
    seed.close();
    QProcess service;
    service.setProcessChannelMode(QProcess::MergedChannels);
    service.start(bin + QStringLiteral("/oxu-service"),
                  {QStringLiteral("--db"), root.path() + QStringLiteral("/service.db"), QStringLiteral("--seed"),
                   seed.fileName(), QStringLiteral("--listen"), o.addr, QStringLiteral("--relay-rate"),
                   QStringLiteral("0")});
    QByteArray serviceOut;
    // The output is gathered because the word may arrive split over two reads. The wait also ends
    // when the service exits, so the text is checked once more to tell a start from an early end.
    if (!waitUntil([&] {
            serviceOut += service.readAll();
            return serviceOut.contains("listening") || service.state() == QProcess::NotRunning;
        }, 10000) || !serviceOut.contains("listening")) {
        std::fprintf(stderr, "the service did not start:\n%s\n", serviceOut.constData());
        return 2;
    }
    std::unique_ptr<QProcess> receiver(startRole(QStringLiteral("receive"), o, root.path(), bin));
    QByteArray receiverOut;
    const bool ready = receiver && waitUntil([&] {
        receiverOut += receiver->readAllStandardOutput();
        return receiverOut.contains("ready\n") || receiver->state() == QProcess::NotRunning;
    }, 30000) && receiverOut.contains("ready\n");
    int rc = 2;
    if (ready) {
        std::unique_ptr<QProcess> sender(startRole(QStringLiteral("send"), o, root.path(), bin));
        // For 2000 messages this is 280 s, longer than the receiver's own limit of 220 s, so a
        // receiver that runs out of time can still print its report.
        const int limit = 180000 + o.messages * 50;
        if (sender && sender->waitForFinished(limit) && receiver->waitForFinished(limit)) {
            receiverOut += receiver->readAllStandardOutput();
            // Skips the six characters of the ready line and prints the receiver's figures ahead
            // of the sender's.
            std::printf("chat between two client processes over oxu-service on %s\n%s%s", qPrintable(o.addr),
                        receiverOut.mid(receiverOut.indexOf("ready\n") + 6).constData(),
                        sender->readAllStandardOutput().constData());
            // Joined bit by bit, so the result is 0 only if both clients returned 0.
            rc = receiver->exitCode() | sender->exitCode();
        } else {
            std::fprintf(stderr, "the clients did not finish\n");
            if (sender)
                sender->kill();
        }
        if (sender)
            sender->waitForFinished(5000);
    } else {
        std::fprintf(stderr, "the receiver did not sign in\n%s\n", receiverOut.constData());
    }
    if (receiver) {
        receiver->kill();
        receiver->waitForFinished(5000);
    }
    // Asks the service to stop and kills it only if it is still running after 5 seconds.
    service.terminate();
    if (!service.waitForFinished(5000))
        service.kill();
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    // The role decides which application class is built, so the arguments are read before either
    // exists.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const Options o = parse(args);
    if (o.role.isEmpty()) {
        QCoreApplication app(argc, argv);
        return runDriver(o);
    }
    Application app(argc, argv);
    InitGlobalSettingsDefaults();
    const int rc = o.role == QLatin1String("send") ? runSender(o) : runReceiver(o);
    // _Exit does not flush the standard streams, so without this the last printed figures could be
    // lost in the pipe's buffer.
    std::fflush(stdout);
    // The logic layer's threads end with the process.
    std::_Exit(rc);
}
