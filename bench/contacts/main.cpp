// Signs the client in to a local oxu-service whose account has 100, 1 000 and
// 10 000 friends (half of them on line, in five groups) and 100 000 records in
// its event log, and prints for each size:
//   - the time from the sign-in answer (and from the Login click) to the
//     friend list shown in the contact tree, and the process's RSS then;
//   - the time until the presence of the friends on line has arrived;
//   - the time and RSS after 1 000 presence changes sent at 200 a second,
//     and the longest the event loop was held meanwhile;
// with each figure's ratio to the 100-friend run. Every size runs in a
// process of its own (RSS never shrinks back), the same program started with
// --client; the client is the real main window with its managers and the
// libraries it loads, signed in through its login page.
//
//   contacts_bench [--sizes 100,1000,10000] [--history 100000] [--changes 1000]
//                  [--rate 200] [--address 127.0.0.1]
//
// The service's ports are fixed: run it alone on the machine or in a network
// namespace of its own (unshare -n). QT_QPA_PLATFORM defaults to offscreen.
#include "client/app/mainframe.h"
#include "client/bridge/commmgr.h"
#include "client/bridge/loginmgr.h"
#include "client/contacts/contactmgr.h"
#include "client/contacts/contacttreewidget.h"
#include "client/shell/application.h"
#include "client/shell/clientstartup.h"
#include "client/shell/globalsettings.h"
#include "platform/programdir.h"

#include <QCommandLineParser>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLocalSocket>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

namespace {

// The login page takes at most 9 characters.
const char kPassword[] = "bench-pw";
// Friend i signs in as 60000000 + i and an owner as 50000000 + size, so the two ranges stay apart
// for any size below ten million: friend 7 is 60000007, the owner of 1 000 friends is 50001000.
constexpr int kFirstFriendLogin = 60000000;
// Custom groups of every owner; friends go round-robin into "My Friends" and these.
const int kGroups[] = {0, 2, 3, 4, 5};

QString FriendLogin(int i) { return QString::number(kFirstFriendLogin + i); }
QString OwnerLogin(int size) { return QString::number(50000000 + size); }
// Half the friends are on line: the even ones.
bool OnLineAtStart(int i) { return i % 2 == 0; }

// Resident memory in kB, taken from the kernel's "VmRSS:   12345 kB" line: the six characters of
// the label are cut off, the padding trimmed, and the first word, 12345, is the number. The answer
// is -1 when the file or the line is absent.
long RssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Does not return, so callers go on as if the checked condition held. Exit code 2 means a failed
// set-up; the client also ends with 4 when its sign-in is refused and 3 when it runs out of time.
void Fail(const QString& what)
{
    std::fprintf(stderr, "contacts_bench: %s\n", qPrintable(what));
    std::exit(2);
}

// One command on the service's admin socket; its one-line answer.
class AdminLine
{
public:
    // Uses the blocking socket calls, so it works without a running event loop: in the parent,
    // which never starts one, and in the client's churn thread.
    explicit AdminLine(const QString& path)
    {
        m_socket.connectToServer(path);
        if (!m_socket.waitForConnected(5000))
            Fail(QStringLiteral("no admin socket at %1").arg(path));
    }
    // Sends one command and waits for its whole answer line before returning, which keeps commands
    // and answers in step. An empty string means that nothing arrived within 5 s, so a caller that
    // compares with "ok" treats silence as a refusal.
    QString Run(const QString& line)
    {
        m_socket.write(line.toUtf8() + '\n');
        m_socket.flush();
        while (!m_socket.canReadLine()) {
            if (!m_socket.waitForReadyRead(5000))
                return QString();
        }
        return QString::fromUtf8(m_socket.readLine()).trimmed();
    }

private:
    QLocalSocket m_socket;
};

// ---------------------------------------------------------------- the client

// The longest the event loop went without running a 1 ms timer, per phase.
class LoopHoldMeter : public QObject
{
public:
    // Each tick measures its distance from the tick before. A handler that keeps the loop busy for
    // 40 ms delays the next tick by about as much, and that gap becomes the maximum unless a
    // longer one was already seen.
    LoopHoldMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_max = std::max(m_max, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_last = m_clock.nsecsElapsed();
        m_timer.start();
    }
    // The phase's longest hold in ms (the timer's own period included); a new
    // phase starts.
    double TakeMaxMs()
    {
        const double ms = m_max / 1e6;
        // Only the maximum is reset. The last tick stays, so a hold still going on at this moment
        // is measured in full by the next tick and counts to the new phase.
        m_max = 0;
        return ms;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    // Both values are nanoseconds on m_clock.
    qint64 m_last = 0;
    qint64 m_max = 0;
};

// Runs as a chain of events on one clock: click, group list, first full paint, presence in,
// changes, result. The lambdas below hold the function's locals by reference, which works because
// the event loop runs inside this function.
int RunClient(const QCommandLineParser& args, int argc, char** argv)
{
    const int size = args.value(QStringLiteral("client")).toInt();
    const int changes = args.value(QStringLiteral("changes")).toInt();
    // The rate divides the schedule of the changes, so it is kept at 1 or more; text that is no
    // number also ends up as 1.
    const int rate = std::max(1, args.value(QStringLiteral("rate")).toInt());
    const QString adminPath = args.value(QStringLiteral("admin"));

    Application app(argc, argv);
    InitGlobalSettingsDefaults();
    ClientStartup::Prepare(QString::fromStdString(platform::ProgramDir()));
    MainFrame frame;
    frame.SetQuitHandler([] { QCoreApplication::exit(0); });
    frame.show();
    auto* login = frame.findChild<LoginMgr*>();
    auto* comm = frame.findChild<CommMgr*>();
    auto* page = frame.findChild<ContactMgr*>();
    if (!login || !comm || !page)
        Fail(QStringLiteral("the main window has no login page, bridge or contact page"));
    ContactTreeWidget* tree = page->contactTree();

    QElapsedTimer clock;
    // Milliseconds on `clock`, with -1 for a moment not reached yet. The handlers test for that
    // value, so each moment is recorded once, however often its signal or paint comes again.
    qint64 clicked = -1, answered = -1, shown = -1, settled = -1, churnStart = -1, churnEnd = -1;
    long rssShown = -1, rssChurn = -1;
    double holdLoad = 0, holdChurn = 0;
    int statuses = 0;
    // Counts the even numbers below size, rounded up for odd sizes: of 5 friends, 0, 2 and 4 are
    // on line, and (5 + 1) / 2 = 3.
    const int onLine = (size + 1) / 2;
    LoopHoldMeter hold;
    // Written by this thread and read by the churn thread, hence atomic.
    std::atomic<bool> stop{false};
    std::thread churn;

    // Prints the single line that the parent looks for on standard output. Its fields are
    // key=value pairs parted by spaces, the form ParseResult splits, so neither a key nor a value
    // may contain a space.
    auto finish = [&] {
        std::printf("RESULT size=%d click_to_shown_ms=%lld answer_to_shown_ms=%lld rss_shown_kb=%ld "
                    "presence_settled_ms=%lld hold_load_ms=%.1f churn_ms=%lld rss_churn_kb=%ld hold_churn_ms=%.1f\n",
                    size, shown - clicked, shown - answered, rssShown, settled - answered, holdLoad,
                    churnEnd - churnStart, rssChurn, holdChurn);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    };

    // Progress goes to standard error, which the parent forwards to the terminal, and so stays out
    // of the output it searches for the result.
    auto note = [&](const char* what) {
        std::fprintf(stderr, "[%d friends] %6lld ms %s (rows %d, presence %d)\n", size, clock.elapsed(), what,
                     tree->contactCount(), statuses);
    };
    // The first group list counts as the sign-in answer; later ones are noted but leave the time
    // alone.
    QObject::connect(comm, &CommMgr::signal_OnGetGroupList, &app, [&] {
        if (answered < 0)
            answered = clock.elapsed();
        note("group list");
    });
    QObject::connect(comm, &CommMgr::signal_OnLogined, &app, [&](int result) {
        if (result != 0) {
            std::fprintf(stderr, "contacts_bench: sign-in refused: %d\n", result);
            QCoreApplication::exit(4);
        }
        note("signed in");
    });
    // Shown: the first paint of the tree's rows once every friend is in it.
    struct PaintWatch : QObject
    {
        std::function<void()> onPaint;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && onPaint)
                onPaint();
            // False lets the paint go on to the viewport. The filter sees the event first, so the
            // time is taken as the paint begins.
            return false;
        }
    } paintWatch;
    QTimer settleGuard;
    settleGuard.setSingleShot(true);
    auto startChurn = [&] {
        // Both the half-second timer and the 30 s guard can lead here. Only the first call may
        // start the thread, because assigning to a std::thread that is still joinable ends the
        // program.
        if (churnStart >= 0)
            return;
        // Ends the load phase of the meter; what it records from here on belongs to the changes.
        holdLoad = hold.TakeMaxMs();
        churnStart = clock.elapsed();
        note("changes start");
        // Reset before the thread starts, so that the count can be compared with the number of
        // changes alone.
        statuses = 0;
        churn = std::thread([&stop, adminPath, size, changes, rate] {
            // The connection is made in the thread that uses it, as Qt requires of a socket, and
            // its waits for answers do not hold the event loop being measured.
            AdminLine admin(adminPath);
            std::vector<char> on(size);
            for (int i = 0; i < size; ++i)
                on[i] = OnLineAtStart(i);
            const auto start = std::chrono::steady_clock::now();
            for (int k = 0; k < changes && !stop; ++k) {
                // Each change has a fixed moment counted from the start, so a slow answer does not
                // push back the ones after it. At 200 a second, change 1 is due after 5 000 µs and
                // change 200 after 1 s. The long long constant keeps the product from overflowing
                // an int, which it would from k = 2 148.
                std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * k / rate));
                // 7919 is prime, so unless size is a multiple of it, the walk meets every friend
                // once before it repeats any, in scattered order. With 100 friends it goes 0, 19,
                // 38, 57 and so on.
                const int f = int((k * 7919LL) % size);
                on[f] = !on[f];
                // The command names a presence rather than a switch, which is why the thread keeps
                // its own record in `on`: 3 for on line, as in the parent's set-up, and 1
                // otherwise.
                admin.Run(QStringLiteral("presence %1 %2").arg(FriendLogin(f)).arg(on[f] ? 3 : 1));
            }
        });
    };
    // Settled: the list is shown and the presence of every friend on line
    // has arrived; the changes start half a second later.
    auto maybeSettle = [&] {
        // Called from the paint and from each presence signal, since either may come last. With
        // 100 friends it passes once the list is shown and 50 signals have been counted.
        if (settled >= 0 || shown < 0 || statuses < onLine)
            return;
        settled = clock.elapsed();
        note("presence in");
        settleGuard.stop();
        QTimer::singleShot(500, &app, startChurn);
    };
    // Without every presence in 30 s after the list, the changes start anyway.
    QObject::connect(&settleGuard, &QTimer::timeout, &app, startChurn);
    paintWatch.onPaint = [&] {
        // Paints of a partly filled tree are passed over, as are all paints after the first full
        // one.
        if (shown >= 0 || tree->contactCount() < size)
            return;
        shown = clock.elapsed();
        rssShown = RssKb();
        note("list shown");
        // The guard starts before maybeSettle, which stops it again if the presence is already in;
        // the other way round it would be left running. `shown` must be set by then too, as
        // maybeSettle tests it.
        settleGuard.start(30000);
        maybeSettle();
    };
    // Qt's scrolling views draw their contents in the viewport, so the paint events to watch
    // arrive there and not at the tree itself.
    tree->viewport()->installEventFilter(&paintWatch);
    // Presence changes as the page gets them (this runs after the page's own
    // handler: connected later).
    QObject::connect(comm, &CommMgr::signal_OnFriendStatusChanged, &app, [&] {
        ++statuses;
        if (churnStart < 0) {
            maybeSettle();
            return;
        }
        // Equality, not "at least", so that the result is printed once even if more signals
        // follow.
        if (statuses == changes) {
            churnEnd = clock.elapsed();
            rssChurn = RssKb();
            holdChurn = hold.TakeMaxMs();
            finish();
        }
    });
    // Runs once the event loop is going. The clock starts after the fields are filled in and right
    // before the click, so the click is time 0.
    QTimer::singleShot(0, &app, [&] {
        login->accountBox()->setEditText(OwnerLogin(size));
        login->passwordEdit()->setText(QString::fromLatin1(kPassword));
        clock.start();
        clicked = 0;
        login->loginButton()->click();
    });
    // One minute shorter than the parent's wait, so that a stuck client can say how far it got and
    // exit with 3 before the parent kills it.
    QTimer::singleShot(15 * 60 * 1000, &app, [&] {
        std::fprintf(stderr, "contacts_bench: %d friends: not done in 15 minutes (shown %lld, statuses %d)\n", size,
                     shown, statuses);
        QCoreApplication::exit(3);
    });

    const int result = app.exec();
    // The thread sees the flag before its next change and then ends. It must be joined before this
    // function returns: it holds `stop` by reference, and destroying a joinable std::thread ends
    // the program.
    stop = true;
    if (churn.joinable())
        churn.join();
    frame.ShutDown();
    return result;
}

// ---------------------------------------------------------------- the set-up

// The service's database: three owners (one per size) and the friends they
// share, written in one transaction with the first owner's password proof
// (the friends never sign in, and hashing 10 000 passwords would take minutes).
void SeedDatabase(const QString& bin, const QString& db, const QList<int>& sizes)
{
    // The service program creates each owner, so that the salt and hash are in its own form; one
    // of them is copied to the friends below.
    for (int size : sizes) {
        QProcess add;
        add.start(bin + QStringLiteral("/oxu-service"),
                  {QStringLiteral("--db"), db, QStringLiteral("--add-account"), OwnerLogin(size),
                   QString::fromLatin1(kPassword), QStringLiteral("Owner %1").arg(size)});
        if (!add.waitForFinished(60000) || add.exitCode() != 0)
            Fail(QStringLiteral("cannot add an owner: %1").arg(QString::fromUtf8(add.readAll())));
    }
    // The sizes share their friends: the largest decides how many accounts are made, and an owner
    // with fewer friends gets the first ones.
    const int most = *std::max_element(sizes.begin(), sizes.end());
    {
        QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
        sql.setDatabaseName(db);
        if (!sql.open())
            Fail(sql.lastError().text());
        QSqlQuery q(sql);
        q.exec(QStringLiteral("SELECT salt, hash, iterations FROM accounts WHERE login = '%1'")
                   .arg(OwnerLogin(sizes.first())));
        if (!q.next())
            Fail(QStringLiteral("the first owner is missing"));
        const QVariant salt = q.value(0), hash = q.value(1), iterations = q.value(2);
        // Without a transaction SQLite would commit each insert by itself, which is far slower for
        // tens of thousands of rows.
        sql.transaction();
        QSqlQuery add(sql);
        add.prepare(QStringLiteral("INSERT OR IGNORE INTO accounts (login, salt, hash, iterations, nickname, intro,"
                                   " picture, visibility, privacy, balance, price) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0)"));
        for (int i = 0; i < most; ++i) {
            // Nicknames neither in login order nor all distinct, some in Chinese.
            const QString nick = i % 3 == 0 ? QStringLiteral("张%1").arg((i * 7919) % most)
                                            : QStringLiteral("Friend %1").arg((i * 7919) % most);
            // Values are bound by position, so these seven calls must keep the order of the
            // columns in the statement; the last four columns are the zeros written there.
            add.addBindValue(FriendLogin(i));
            add.addBindValue(salt);
            add.addBindValue(hash);
            add.addBindValue(iterations);
            add.addBindValue(nick);
            add.addBindValue(QStringLiteral("Intro of friend %1").arg(i));
            add.addBindValue(i % 10);
            if (!add.exec())
                Fail(add.lastError().text());
        }
        QSqlQuery link(sql);
        for (int size : sizes) {
            const QString owner = QStringLiteral("(SELECT id FROM accounts WHERE login = '%1')").arg(OwnerLogin(size));
            // Starts at 1 because index 0 is "My Friends", for which no row is written here. The
            // second arg() fills both places marked %2, so group 2 is named "Group 2".
            for (int g = 1; g < int(std::size(kGroups)); ++g)
                link.exec(QStringLiteral("INSERT OR REPLACE INTO groups (owner, idx, name) VALUES (%1, %2, 'Group %2')")
                              .arg(owner)
                              .arg(kGroups[g]));
            // Prepared anew for each size, since the owner is part of the statement's text and
            // only the friend and the group are bound.
            link.prepare(QStringLiteral("INSERT OR REPLACE INTO friends (owner, friend, grp) VALUES (%1,"
                                        " (SELECT id FROM accounts WHERE login = ?), ?)")
                             .arg(owner));
            for (int i = 0; i < size; ++i) {
                link.addBindValue(FriendLogin(i));
                // Friend 7 has 7 % 5 = 2 and goes into kGroups[2], which is group 3.
                link.addBindValue(kGroups[i % std::size(kGroups)]);
                if (!link.exec())
                    Fail(link.lastError().text());
            }
        }
        sql.commit();
        sql.close();
    }
    // Qt wants no connection or query object left when a connection is removed; the block above
    // exists to end their lives first.
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));
}

// An event log of `count` records, oldest first, as the history page keeps it.
void WriteEventLog(const QString& path, int count)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        Fail(QStringLiteral("cannot write %1").arg(path));
    QTextStream out(&f);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<!DOCTYPE EventLog>\n<EventLog>\n";
    // Records lie ten minutes apart, 144 to a day, so record 144 is dated 2024-01-02 08:00:00.
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    for (int i = 0; i < count; ++i) {
        // The log goes round 997 logins. Record 1000 has peer 3: login 60000003, nickname "Friend
        // 3", GlobalId 4. Its duration is 00:00:14, from 1000 % 10 = 0 and 1000 % 6 = 4.
        const int peer = i % 997;
        out << "<Record Type=\"" << i % 4 << "\" StartDateTime=\""
            << start.addSecs(600LL * i).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) << "\" Duration=\"00:0"
            << i % 10 << ":1" << i % 6 << "\" LoginId=\"" << FriendLogin(peer) << "\" Nickname=\"Friend " << peer
            << "\" GlobalId=\"" << peer + 1 << "\"/>\n";
    }
    out << "</EventLog>\n";
}

// A program folder of links to the built one, with its own settings.
void PrepareClientFolder(const QString& bin, const QString& dir, const QString& address, const QString& owner,
                         int history)
{
    // Also creates prog itself, which has to exist before the links are put into it.
    QDir().mkpath(dir + QStringLiteral("/prog/debuginfo"));
    for (const QString& name : QDir(bin).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        // These names are not linked, so that a client does not share them with the built folder
        // or with the other clients.
        static const QStringList own = {QStringLiteral("settings.ini"), QStringLiteral("users.ini"),
                                        QStringLiteral("server_recipe.xml"), QStringLiteral("update"),
                                        QStringLiteral("debuginfo"), QStringLiteral("OxuUpdate")};
        // Names that begin with a digit are passed over as well; account folders are named after
        // the login, as the one made below for the owner.
        if (own.contains(name) || name.front().isDigit())
            continue;
        QFile::link(bin + u'/' + name, dir + QStringLiteral("/prog/") + name);
    }
    QDir().mkpath(dir + QStringLiteral("/prog/") + owner);
    WriteEventLog(dir + QStringLiteral("/prog/%1/EventLog.xml").arg(owner), history);
    for (const char* sub : {"/config/OXU", "/home", "/run", "/xdg"})
        QDir().mkpath(dir + QLatin1String(sub));
    // The XDG rules ask that a runtime folder be open to its owner alone.
    QFile::setPermissions(dir + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(dir + QStringLiteral("/xdg"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The place where QSettings looks for organisation OXU and application GlobalSettings once
    // XDG_CONFIG_HOME points at this config folder, which RunParent sees to.
    QFile conf(dir + QStringLiteral("/config/OXU/GlobalSettings.conf"));
    if (!conf.open(QIODevice::WriteOnly))
        Fail(QStringLiteral("cannot write the client's settings"));
    conf.write(QStringLiteral("[General]\nServerAddress=%1\nLanguage=oxu_EN\n").arg(address).toUtf8());
}

using Figures = std::map<QString, double>;

Figures ParseResult(const QString& line)
{
    Figures f;
    // mid(1) drops the leading word RESULT. "size=100" becomes the entry size with 100.0; a piece
    // without a key before "=" is ignored.
    for (const QString& pair : line.split(u' ', Qt::SkipEmptyParts).mid(1)) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq > 0)
            f[pair.left(eq)] = pair.mid(eq + 1).toDouble();
    }
    return f;
}

// Seeds the database before the service opens it, sets the friends' presence, then runs one client
// at a time against the same service, and prints the tables after the service has been told to
// stop.
int RunParent(const QCommandLineParser& args, int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    QList<int> sizes;
    for (const QString& s : args.value(QStringLiteral("sizes")).split(u',', Qt::SkipEmptyParts))
        sizes << s.toInt();
    // toInt gives 0 for text that is no number, so this refuses "abc" as well as "0". The check
    // for an empty list comes before max_element and first(), which both need an element.
    if (sizes.isEmpty() || sizes.contains(0))
        Fail(QStringLiteral("bad --sizes"));
    const QString address = args.value(QStringLiteral("address"));
    const int history = args.value(QStringLiteral("history")).toInt();

    QTemporaryDir work;
    if (!work.isValid())
        Fail(QStringLiteral("no temporary folder"));
    // CONTACTS_BENCH_KEEP=1 keeps the service's and the clients' folders (logs).
    if (qEnvironmentVariableIntValue("CONTACTS_BENCH_KEEP")) {
        work.setAutoRemove(false);
        std::printf("Working in %s\n", qPrintable(work.path()));
    }
    const QString db = work.filePath(QStringLiteral("service.db"));
    const QString adminPath = work.filePath(QStringLiteral("admin.sock"));
    std::printf("Seeding %d friends and %d owners...\n", *std::max_element(sizes.begin(), sizes.end()),
                int(sizes.size()));
    std::fflush(stdout);
    SeedDatabase(bin, db, sizes);

    QProcess service;
    // Merged, so that the word awaited below is found whichever channel the service writes it to.
    service.setProcessChannelMode(QProcess::MergedChannels);
    service.start(bin + QStringLiteral("/oxu-service"), {QStringLiteral("--db"), db, QStringLiteral("--listen"),
                                                         address, QStringLiteral("--admin"), adminPath,
                                                         QStringLiteral("--admin-presence-signed-out")});
    QElapsedTimer wait;
    wait.start();
    QByteArray serviceLog;
    while (!serviceLog.contains("listening") && wait.elapsed() < 20000) {
        service.waitForReadyRead(200);
        // The output is collected and searched as a whole, since a single read may end in the
        // middle of the word. When the service exits early, the same text becomes the error
        // message.
        serviceLog += service.readAll();
        if (service.state() == QProcess::NotRunning)
            break;
    }
    if (!serviceLog.contains("listening"))
        Fail(QStringLiteral("the service did not start: %1").arg(QString::fromUtf8(serviceLog)));
    {
        AdminLine admin(adminPath);
        const int most = *std::max_element(sizes.begin(), sizes.end());
        for (int i = 0; i < most; ++i) {
            if (OnLineAtStart(i) && admin.Run(QStringLiteral("presence %1 3").arg(FriendLogin(i))) != "ok")
                Fail(QStringLiteral("the service refuses presence"));
        }
    }

    std::map<int, Figures> results;
    for (int size : sizes) {
        const QString dir = work.filePath(QStringLiteral("client%1").arg(size));
        PrepareClientFolder(bin, dir, address, OwnerLogin(size), history);
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OXU_PROGRAM_DIR"), dir + QStringLiteral("/prog"));
        env.insert(QStringLiteral("OXU_RUNTIME_DIR"), dir + QStringLiteral("/run"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir + QStringLiteral("/xdg"));
        env.insert(QStringLiteral("HOME"), dir + QStringLiteral("/home"));
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        client.setProcessEnvironment(env);
        client.setWorkingDirectory(dir + QStringLiteral("/prog"));
        // Lets the client's progress lines through to the terminal while its standard output is
        // kept for reading the result.
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        std::printf("%d friends: signing in...\n", size);
        std::fflush(stdout);
        client.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--client"), QString::number(size), QStringLiteral("--admin"), adminPath,
                      QStringLiteral("--changes"), args.value(QStringLiteral("changes")), QStringLiteral("--rate"),
                      args.value(QStringLiteral("rate"))});
        if (!client.waitForFinished(16 * 60 * 1000))
            client.kill();
        client.waitForFinished(5000);
        QString line;
        // Other lines on standard output are ignored; if several begin with RESULT, the last one
        // counts.
        for (const QString& l : QString::fromUtf8(client.readAllStandardOutput()).split(u'\n')) {
            if (l.startsWith(QStringLiteral("RESULT ")))
                line = l;
        }
        // A size without a result is left out of the tables and makes the exit code 1, but the
        // remaining sizes still run.
        if (line.isEmpty()) {
            std::printf("%d friends: no result (exit %d)\n", size, client.exitCode());
            continue;
        }
        results[size] = ParseResult(line);
    }
    {
        AdminLine admin(adminPath);
        admin.Run(QStringLiteral("shutdown"));
    }
    service.waitForFinished(10000);

    const int base = sizes.first();
    std::printf("\n%-8s %12s %12s %10s %12s %10s %12s %10s %10s\n", "friends", "click>shown", "answer>shown",
                "RSS shown", "presence in", "hold load", "1000 changes", "RSS after", "hold churn");
    std::printf("%-8s %12s %12s %10s %12s %10s %12s %10s %10s\n", "", "ms", "ms", "MB", "ms", "ms", "ms", "MB",
                "ms");
    // The map is sorted by size, so the rows rise from small to large whatever the order in
    // --sizes.
    for (const auto& [size, f] : results) {
        auto v = [&](const char* k) { return f.count(QLatin1String(k)) ? f.at(QLatin1String(k)) : -1.0; };
        std::printf("%-8d %12.0f %12.0f %10.1f %12.0f %10.1f %12.0f %10.1f %10.1f\n", size, v("click_to_shown_ms"),
                    v("answer_to_shown_ms"), v("rss_shown_kb") / 1024, v("presence_settled_ms"), v("hold_load_ms"),
                    v("churn_ms"), v("rss_churn_kb") / 1024, v("hold_churn_ms"));
    }
    // The ratios refer to the first size given, not the smallest, and are left out when that run
    // brought no result.
    if (results.count(base)) {
        std::printf("\nratios to %d friends:\n", base);
        const Figures& b = results[base];
        for (const auto& [size, f] : results) {
            auto r = [&](const char* k) {
                const QString key = QLatin1String(k);
                // -1 stands for a ratio that cannot be formed: a figure is missing, or the base
                // figure is not above zero, which also avoids dividing by zero. 3 000 ms against a
                // base of 150 ms gives 20.0.
                return (f.count(key) && b.count(key) && b.at(key) > 0) ? f.at(key) / b.at(key) : -1.0;
            };
            std::printf("%-8d %12.1f %12.1f %10.2f %12.1f %10.1f %12.2f %10.2f %10.1f\n", size, r("click_to_shown_ms"),
                        r("answer_to_shown_ms"), r("rss_shown_kb"), r("presence_settled_ms"), r("hold_load_ms"),
                        r("churn_ms"), r("rss_churn_kb"), r("hold_churn_ms"));
        }
    }
    return results.size() == size_t(sizes.size()) ? 0 : 1;
}

} // namespace

// The options are read before any application object exists, because --client decides which kind
// is made: the full client's or a plain QCoreApplication.
int main(int argc, char** argv)
{
    QCommandLineParser args;
    args.addOptions({
        {QStringLiteral("sizes"), QStringLiteral("Friend counts, comma-separated."), QStringLiteral("list"),
         QStringLiteral("100,1000,10000")},
        {QStringLiteral("history"), QStringLiteral("Event log records."), QStringLiteral("n"),
         QStringLiteral("100000")},
        {QStringLiteral("changes"), QStringLiteral("Presence changes."), QStringLiteral("n"), QStringLiteral("1000")},
        {QStringLiteral("rate"), QStringLiteral("Presence changes a second."), QStringLiteral("n"),
         QStringLiteral("200")},
        {QStringLiteral("address"), QStringLiteral("The service's loopback address."), QStringLiteral("a"),
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("client"), QStringLiteral("(internal) run the client of this many friends."),
         QStringLiteral("n")},
        {QStringLiteral("admin"), QStringLiteral("(internal) the service's admin socket."), QStringLiteral("path")},
    });
    // Built by hand from argv, since QCoreApplication::arguments() needs an application object.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!args.parse(arguments))
        Fail(args.errorText());
    return args.isSet(QStringLiteral("client")) ? RunClient(args, argc, argv) : RunParent(args, argc, argv);
}
