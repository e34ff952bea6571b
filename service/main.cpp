// oxu-service: the local service the core-logic library talks to.
#include "service/adminserver.h"
#include "service/servicehost.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QSettings>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <malloc.h>
#include <cstdio>
#include <unistd.h>

namespace {

// Read end, then write end, of the pipe that carries a signal into the event loop. Both stay -1
// until main() opens the pipe, and main() installs the handler only after that, so OnSignal()
// never writes to -1.
int g_signalPipe[2] = { -1, -1 };

// Runs in signal context, where few calls are allowed: write() is one of them; Qt, printf and
// memory allocation are not. So it only puts a byte in the pipe and leaves the shutdown to the
// notifier main() sets on the other end.
void OnSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// The system's password rule (the security page's): six to nine digits.
constexpr int kDemoPasswordLength = 8;

// An empty string fails on its length, so MakeDemo() treats a password missing from the file like
// a malformed one and draws a new one. Only ASCII digits pass: "012345" is accepted, "12345" is
// too short and "12345a" has a letter.
bool ValidDemoPassword(const QString& password)
{
    if (password.size() < 6 || password.size() > 9)
        return false;
    for (const QChar c : password)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Draws each digit, 0 to 9, from the system's random source. The result is text, so leading zeros
// count, as in "00417263". Its length must stay within what ValidDemoPassword() accepts, or a kept
// password would be refused when read back.
QString RandomPassword()
{
    QString p;
    for (int i = 0; i < kDemoPasswordLength; ++i)
        p += QLatin1Char(char('0' + QRandomGenerator::system()->bounded(10)));
    return p;
}

// Returns the process's exit status for main(): 0 when added, 1 when the store refused. An id of 0
// or less is the sign of failure.
int AddAccount(ServiceStore& store, const QString& login, const QString& password, const QString& nick)
{
    UserRecord r;
    r.login = login;
    r.nickname = nick;
    QString error;
    const qint64 id = store.AddAccount(r, password, &error);
    if (id <= 0) {
        std::fprintf(stderr, "oxu-service: cannot add %s: %s\n", qPrintable(login), qPrintable(error));
        return 1;
    }
    std::printf("added %s (unit id %lld)\n", qPrintable(login), static_cast<long long>(id));
    return 0;
}

// The demo accounts' credit: 50.00 (amount 5000 at price 100), so that a
// demo sign-in is not met by the "balance not enough" notice.
constexpr int kDemoBalance = 5000;
constexpr int kDemoPrice = 100;

// The demo passwords as first made are kept beside the database
// ("demo-passwords.ini", owner-only), so that every start can print them
// again while they still open their accounts.
QString DemoPasswordFile(const QString& database)
{
    // Neither an empty name nor an in-memory database has a directory to put the file in; the
    // empty result tells the two functions below to read and keep nothing. Otherwise "data/oxu.db"
    // gives the absolute path of "data/demo-passwords.ini".
    if (database.isEmpty() || database == QLatin1String(":memory:"))
        return QString();
    return QFileInfo(database).absoluteDir().filePath(QStringLiteral("demo-passwords.ini"));
}

QString StoredDemoPassword(const QString& file, const QString& login)
{
    if (file.isEmpty() || !QFileInfo::exists(file))
        return QString();
    return QSettings(file, QSettings::IniFormat).value(login).toString();
}

// Replaces the whole file, so a login left out of the map is forgotten. QSaveFile puts the new
// content in place only at commit(); on an earlier failure the former file stays whole. Having no
// file to write counts as success.
bool StoreDemoPasswords(const QString& file, const QMap<QString, QString>& passwords)
{
    if (file.isEmpty())
        return true;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Set before the first write, so that the passwords do not first land in a file with wider
    // permissions.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Lines without a section: QSettings reads them as general keys, which is how
    // StoredDemoPassword() finds them by login alone.
    for (auto it = passwords.cbegin(); it != passwords.cend(); ++it)
        out.write(it.key().toLatin1() + '=' + it.value().toLatin1() + '\n');
    return out.commit();
}

// The demo accounts are made once, with a fresh password each (or the one
// kept in the file, when only the database went), an e-mail address and
// each other as friends. A later start leaves an existing account as its
// user left it (password, profile, friends); it only tops its credit up
// and says whether the first password still opens it. The web base, when
// given, is where the portal links point.
bool MakeDemo(ServiceStore& store, const QString& database, const QString& webBase)
{
    const QString logins[2] = { QStringLiteral("100001"), QStringLiteral("100002") };
    const QString nicks[2] = { QStringLiteral("Demo One"), QStringLiteral("Demo Two") };
    const QString emails[2] = { QStringLiteral("demo.one@example.com"), QStringLiteral("demo.two@example.com") };
    const QString passwordFile = DemoPasswordFile(database);
    QMap<QString, QString> passwords;
    qint64 ids[2] = { 0, 0 };
    bool made[2] = { false, false };
    for (int i = 0; i < 2; ++i) {
        QString password = StoredDemoPassword(passwordFile, logins[i]);
        if (const auto existing = store.FindByLogin(logins[i])) {
            ids[i] = existing->id;
        } else {
            if (!ValidDemoPassword(password))
                password = RandomPassword();
            UserRecord r;
            r.login = logins[i];
            r.nickname = nicks[i];
            r.email = emails[i];
            QString error;
            ids[i] = store.AddAccount(r, password, &error);
            if (ids[i] <= 0) {
                std::fprintf(stderr, "oxu-service: %s\n", qPrintable(error));
                return false;
            }
            made[i] = true;
        }
        store.SetBalance(ids[i], kDemoBalance, kDemoPrice);
        // The kept password is tried against the store, not assumed. Once its user has changed it,
        // it stays out of `passwords` and so drops out of the file below; the next start finds
        // none and again prints that it was changed.
        if (!password.isEmpty() && store.CheckPassword(ids[i], password)) {
            passwords.insert(logins[i], password);
            std::printf("demo account %s password %s\n", qPrintable(logins[i]), qPrintable(password));
        } else {
            std::printf("demo account %s password (changed by its user)\n", qPrintable(logins[i]));
        }
    }
    if (!StoreDemoPasswords(passwordFile, passwords))
        std::fprintf(stderr, "oxu-service: cannot keep the demo passwords in %s\n", qPrintable(passwordFile));
    // Only when this run made an account; otherwise a friend whom a user removed would come back
    // at every start. 1 - i is the other account (0 gives 1, 1 gives 0), so each direction gets
    // its own entry, and IsFriend() skips one already there.
    if (made[0] || made[1])
        for (int i = 0; i < 2; ++i)
            if (!store.IsFriend(ids[i], ids[1 - i]))
                store.AddFriend(ids[i], ids[1 - i], 0);
    if (!webBase.isEmpty())
        store.SetSetting(QStringLiteral("url_base"), webBase);
    std::fflush(stdout);
    return true;
}

} // namespace

// Options are read and checked first. Then either one account is added and the process ends, or
// the service starts, takes its seed and demo accounts, opens the admin socket and runs its event
// loop. Status 2 means bad arguments, 1 that a step failed; a running service ends with its event
// loop's status.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("oxu-service"));
    // Requests of tens of kilobytes come and go by the thousand under load,
    // among small ones that stay: the memory they leave free between those
    // goes back to the system every few seconds, rather than the service
    // staying as large as its busiest moment for as long as it runs.
    QTimer trim;
    // The timer fires only from the event loop, so nothing is trimmed before app.exec() nor with
    // --add-account.
    QObject::connect(&trim, &QTimer::timeout, [] { malloc_trim(0); });
    trim.start(2000);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The local Oxu service."));
    parser.addHelpOption();
    const QCommandLineOption dbOption(QStringLiteral("db"), QStringLiteral("SQLite database file."),
        QStringLiteral("FILE"), QStringLiteral("oxu-service.db"));
    const QCommandLineOption listenOption(QStringLiteral("listen"), QStringLiteral("Address to listen on."),
        QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption servicePortOption(QStringLiteral("service-port"),
        QStringLiteral("Service channel port."), QStringLiteral("PORT"), QStringLiteral("18987"));
    const QCommandLineOption relayPortOption(QStringLiteral("relay-port"), QStringLiteral("Relay port."),
        QStringLiteral("PORT"), QStringLiteral("18998"));
    const QCommandLineOption checkPortOption(QStringLiteral("check-port"),
        QStringLiteral("UDP check port (the next six ports are used too)."), QStringLiteral("PORT"),
        QStringLiteral("22186"));
    const QCommandLineOption partnerOption(QStringLiteral("check-partner"),
        QStringLiteral("Address of a partner UDP check server to run beside the main one (default: none)."),
        QStringLiteral("ADDR"));
    const QCommandLineOption adminOption(QStringLiteral("admin"), QStringLiteral("Admin local socket path."),
        QStringLiteral("PATH"));
    const QCommandLineOption addOption(QStringLiteral("add-account"),
        QStringLiteral("Add the account given as ID PASSWORD NICK and exit."));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Load a JSON seed."),
        QStringLiteral("FILE"));
    const QCommandLineOption demoOption(QStringLiteral("demo"),
        QStringLiteral("Make two demo accounts that are friends, once, and print their passwords."));
    const QCommandLineOption webBaseOption(QStringLiteral("web-base"),
        QStringLiteral("With --demo: the web site the portal links open (http://HOST[:PORT])."), QStringLiteral("URL"));
    const QCommandLineOption conferencePortOption(QStringLiteral("conference-port"),
        QStringLiteral("Conference port."), QStringLiteral("PORT"), QStringLiteral("19990"));
    const QCommandLineOption relayRateOption(QStringLiteral("relay-rate"),
        QStringLiteral("Relayed messages per second one account may send (0: no limit)."), QStringLiteral("N"),
        QStringLiteral("2000"));
    const QCommandLineOption leaveRateOption(QStringLiteral("leave-rate"),
        QStringLiteral("Messages, and friend requests, one account may leave with the service a second, after a burst "
                       "of 30 (0: no limit)."),
        QStringLiteral("N"), QStringLiteral("2"));
    const QCommandLineOption conferenceUnusedOption(QStringLiteral("conference-unused-ms"),
        QStringLiteral("How long a conference nobody joined lives, in milliseconds."), QStringLiteral("MS"),
        QStringLiteral("60000"));
    const QCommandLineOption perAddressOption(QStringLiteral("per-address"),
        QStringLiteral("Connections not signed in one address may hold on the service and relay ports; the idlest "
                       "gives way to a newcomer (0: no limit)."),
        QStringLiteral("N"), QStringLiteral("64"));
    const QCommandLineOption reservedOption(QStringLiteral("reserved-slots"),
        QStringLiteral("Connection slots kept free for sign-ins on each port (0: none)."), QStringLiteral("N"),
        QStringLiteral("128"));
    const QCommandLineOption frameWaitOption(QStringLiteral("frame-wait-ms"),
        QStringLiteral("How long a started frame may take to arrive whole (0: no limit)."), QStringLiteral("MS"),
        QStringLiteral("15000"));
    const QCommandLineOption signInWaitOption(QStringLiteral("sign-in-wait-ms"),
        QStringLiteral("How long a connection may stay without signing in (0: no limit)."), QStringLiteral("MS"),
        QStringLiteral("60000"));
    const QCommandLineOption joinWaitOption(QStringLiteral("conference-join-wait-ms"),
        QStringLiteral("How long a conference connection may stay without joining with a valid token (0: no limit)."),
        QStringLiteral("MS"), QStringLiteral("15000"));
    const QCommandLineOption presenceSignedOutOption(QStringLiteral("admin-presence-signed-out"),
        QStringLiteral("The admin's presence command also for accounts not signed in (for benchmarks)."));
    parser.addOption(presenceSignedOutOption);
    parser.addOption(leaveRateOption);
    parser.addOptions({ perAddressOption, reservedOption, frameWaitOption, signInWaitOption, joinWaitOption });
    parser.addOptions({ dbOption, listenOption, servicePortOption, relayPortOption, checkPortOption, partnerOption, adminOption,
        addOption, seedOption, demoOption, webBaseOption, conferencePortOption, relayRateOption, conferenceUnusedOption });
    parser.addPositionalArgument(QStringLiteral("ID PASSWORD NICK"), QStringLiteral("With --add-account."));
    // Ends the process by itself on --help or an unknown option. Options have to be added before
    // this call; one left out on the command line gives its default text from value().
    parser.process(app);

    ServiceOptions options;
    options.database = parser.value(dbOption);
    options.listenAddress = parser.value(listenOption);
    // toInt() gives 0 for text that is no number, and 0 can be a real value (no limit, for the
    // relay rate), so only these flags tell the two apart.
    bool ok1 = false, ok2 = false, ok3 = false;
    options.servicePort = parser.value(servicePortOption).toInt(&ok1);
    options.relayPort = parser.value(relayPortOption).toInt(&ok2);
    options.udpCheckPort = parser.value(checkPortOption).toInt(&ok3);
    bool ok4 = false, ok5 = false, ok6 = false;
    options.conferencePort = parser.value(conferencePortOption).toInt(&ok4);
    options.relayRate = parser.value(relayRateOption).toInt(&ok5);
    options.conferenceUnusedMs = parser.value(conferenceUnusedOption).toInt(&ok6);
    // The UDP check also uses ports after its own, so the base must leave room: 65528 is the
    // highest accepted, its six followers ending at 65534, while 65529 is refused.
    if (!ok1 || !ok2 || !ok3 || !ok4 || !ok5 || !ok6 || options.relayRate < 0 || options.conferenceUnusedMs < 0
        || options.udpCheckPort > 65535 - 7) {
        std::fprintf(stderr, "oxu-service: bad port\n");
        return 2;
    }
    // Two lists walked side by side: entry i of the first is where the value of option i of the
    // second goes. A new option needs the same index in both, and the loop's count raised.
    int* const admission[] = { &options.connectionsPerAddress, &options.reservedSlots, &options.frameWaitMs,
        &options.signInWaitMs, &options.conferenceJoinWaitMs, &options.leaveRate };
    const QCommandLineOption* admissionOptions[] = { &perAddressOption, &reservedOption, &frameWaitOption,
        &signInWaitOption, &joinWaitOption, &leaveRateOption };
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        *admission[i] = parser.value(*admissionOptions[i]).toInt(&ok);
        // The upper limit is for the reserved slots alone, picked out by comparing addresses: 1025
        // is refused there but accepted for --per-address.
        if (!ok || *admission[i] < 0 || (admission[i] == &options.reservedSlots && *admission[i] > 1024)) {
            std::fprintf(stderr, "oxu-service: --%s takes a number of 0 or more (at most 1024 reserved slots)\n",
                qPrintable(admissionOptions[i]->names().constFirst()));
            return 2;
        }
    }
    options.adminSocket = parser.value(adminOption);
    options.adminPresenceSignedOut = parser.isSet(presenceSignedOutOption);
    options.checkPartnerAddress = parser.value(partnerOption);
    if (QHostAddress(options.listenAddress).protocol() != QAbstractSocket::IPv4Protocol
        || (!options.checkPartnerAddress.isEmpty()
            && QHostAddress(options.checkPartnerAddress).protocol() != QAbstractSocket::IPv4Protocol)) {
        std::fprintf(stderr, "oxu-service: addresses are dotted IPv4\n");
        return 2;
    }

    // Works on the database alone: no host is made and no port opened. The checks above still
    // apply, so a bad port ends this run too.
    if (parser.isSet(addOption)) {
        const QStringList args = parser.positionalArguments();
        if (args.size() != 3) {
            std::fprintf(stderr, "oxu-service: --add-account ID PASSWORD NICK\n");
            return 2;
        }
        ServiceStore store;
        QString error;
        if (!store.Open(options.database, &error)) {
            std::fprintf(stderr, "oxu-service: %s\n", qPrintable(error));
            return 1;
        }
        return AddAccount(store, args.at(0), args.at(1), args.at(2));
    }

    ServiceHost host(options);
    QString error;
    if (!host.Start(&error)) {
        std::fprintf(stderr, "oxu-service: %s\n", qPrintable(error));
        return 1;
    }
    // The seed goes before the demo accounts, so if it brings a demo login, MakeDemo() finds that
    // account existing and does not make it anew.
    if (parser.isSet(seedOption) && !host.Store().LoadSeed(parser.value(seedOption), &error)) {
        std::fprintf(stderr, "oxu-service: %s\n", qPrintable(error));
        return 1;
    }
    if (parser.isSet(demoOption) && !MakeDemo(host.Store(), options.database, parser.value(webBaseOption)))
        return 1;
    // Made after the host it works on, and so destroyed before it. It listens only when a socket
    // path was given.
    AdminServer admin(host, [] { QCoreApplication::quit(); });
    if (!options.adminSocket.isEmpty() && !admin.Listen(options.adminSocket, &error)) {
        std::fprintf(stderr, "oxu-service: admin socket: %s\n", qPrintable(error));
        return 1;
    }
    // The handlers go in only once the pipe is open. If it cannot be opened, both signals keep
    // their default action and end the process at once, without host.Shutdown().
    if (::pipe(g_signalPipe) == 0) {
        std::signal(SIGTERM, OnSignal);
        std::signal(SIGINT, OnSignal);
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&host, notifier] {
            // The byte is never read, so the pipe stays readable and the notifier would fire again
            // on every pass of the loop. Turning it off makes the shutdown start once, however
            // many signals come.
            notifier->setEnabled(false);
            // The loop has to go on while the host shuts down, so quitting is handed to the host
            // as a callback instead of being done here.
            host.Shutdown([] { QCoreApplication::quit(); });
        });
    }
    std::printf("oxu-service listening on %s (service %d, relay %d, UDP check %d)\n",
        qPrintable(options.listenAddress), options.servicePort, options.relayPort, options.udpCheckPort);
    std::fflush(stdout);
    return app.exec();
}
