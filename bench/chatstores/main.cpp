// The chat stores' hot paths, each set against the work it did before, in
// turns in the same run, with the ratio printed:
// - the store of the user's waiting messages: the GUI thread's time for a
//   message sent and answered by a chat manager (the addition written at
//   once, the answer's removal in the background), against the store written
//   whole twice a message (when sent, when answered);
// - the received messages' ledger, full (MaxRows rows of 100 senders, and
//   newcomers): a message noted with its counts known, against the same
//   insert followed by the statements that counted and grouped the table
//   every time; each message in a transaction of its own (as received), and
//   all of them in one (the statements' work alone).
//
//   chatstores_bench [messages]
#include "client/bridge/userdatabase.h"
#include "client/chat/chatmgr.h"
#include "client/chat/pendingchatstore.h"
#include "client/chat/receivedchatledger.h"
#include "client/shell/currentuserinfo.h"
#include "client/shell/pentagon.h"
#include "platform/wintext.h"
#include "tests/client/chat/mgr/chatpeople.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRounds = 5;

double Ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// ------------------------------------------------ waiting messages

void BenchPendingStore(int messages)
{
    const QString oldAccount = QStringLiteral("bench.before");
    ChatMgr mgr;
    int number = 0;
    QObject::connect(&mgr, &ChatMgr::signal_SendChatDataToCertainUser, &mgr,
                     [&number](int n, LPBYTE, DWORD, LOGICGLOBALID) { number = n; });
    const StructFriendInfo peer = person(QStringLiteral("lina88"), QStringLiteral("Lina"), gid(2, 7, 99));
    const std::u16string text =
        QStringLiteral("Arial&10&50&0&#102030&a message of some length to carry").toStdU16String();
    mgr.resumeAfterSignIn();
    // The GUI thread's time a message: before, written whole when sent and
    // when answered; now, at chat pace (the background write done before the
    // next message, untimed) and back to back (each send may wait for the
    // write under way; the last one waited for).
    double before = 0, paced = 0, backToBack = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        QList<PendingChatStore::Entry> entries;
        for (int i = 0; i < messages; ++i) {
            entries.append({i, i, QStringLiteral("2026-05-04 10:00:01"), peer.globalID, QByteArray(180, 'x')});
            PendingChatStore::Save(oldAccount, entries);
            entries.removeLast();
            PendingChatStore::Save(oldAccount, entries);
        }
        before += Ms(t);
        for (int i = 0; i < messages; ++i) {
            t.restart();
            mgr.slot_SendMsg(text.c_str(), peer, 11000);
            mgr.slot_OnRecvChatDataArriveResponse(number, peer.globalID, nullptr);
            paced += Ms(t);
            mgr.flushPendingStore();
        }
        t.restart();
        for (int i = 0; i < messages; ++i) {
            mgr.slot_SendMsg(text.c_str(), peer, 11000);
            mgr.slot_OnRecvChatDataArriveResponse(number, peer.globalID, nullptr);
        }
        mgr.flushPendingStore();
        backToBack += Ms(t);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const int total = kRounds * messages;
    std::printf("waiting messages, sent and answered (%d): before %.3f ms a message; now at chat pace %.3f ms "
                "(%.1fx), back to back %.3f ms (%.1fx)\n",
                total, before / total, paced / total, before / paced, backToBack / total, before / backToBack);
}

// ------------------------------------------------ received ledger

const char* const kCreate = "create table if not exists received_chat (id integer primary key autoincrement, "
                            "sender_unittype integer, sender_clusterid integer, sender_unitid integer, "
                            "number integer, sent_time text, digest blob)";

bool Run(QSqlQuery& q)
{
    if (q.exec())
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
    return false;
}

// The table full: 100 senders of MaxRows / 100 rows, taking turns.
bool Fill(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QLatin1String(kCreate))
        || !q.exec(QStringLiteral("create index if not exists received_chat_message on received_chat "
                                  "(sender_unitid, number, sent_time)")))
        return false;
    QSqlDatabase(db).transaction();
    q.prepare(QStringLiteral("insert into received_chat (sender_unittype, sender_clusterid, sender_unitid, number, "
                             "sent_time, digest) values(2, 7, ?, ?, '2026-05-04 10:00:01', ?)"));
    for (int i = 0; i < ReceivedChatLedger::MaxRows; ++i) {
        q.addBindValue(1 + i % 100);
        q.addBindValue(i);
        q.addBindValue(QByteArray(32, char(i)));
        if (!Run(q))
            return false;
    }
    return QSqlDatabase(db).commit();
}

// What noting a message cost before: the insert, the sender's trim, the
// count and, full, the group-by that finds who gives way.
bool NoteBefore(const QSqlDatabase& db, int unit, int number)
{
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("insert into received_chat (sender_unittype, sender_clusterid, sender_unitid, "
                                  "number, sent_time, digest) values(2,7,?,?,'2026-05-04 10:00:02',?)"));
    insert.addBindValue(unit);
    insert.addBindValue(number);
    insert.addBindValue(QByteArray(32, char(number)));
    if (!Run(insert))
        return false;
    QSqlQuery trim(db);
    trim.prepare(QStringLiteral("delete from received_chat where sender_unittype=2 and sender_clusterid=7 and "
                                "sender_unitid=? and id not in (select id from received_chat where sender_unittype=2 "
                                "and sender_clusterid=7 and sender_unitid=? order by id desc limit ?)"));
    trim.addBindValue(unit);
    trim.addBindValue(unit);
    trim.addBindValue(ReceivedChatLedger::MaxPerSender);
    if (!Run(trim))
        return false;
    QSqlQuery count(QStringLiteral("select count(*) from received_chat"), db);
    if (!count.next() || count.value(0).toInt() <= ReceivedChatLedger::MaxRows)
        return true;
    QSqlQuery largest(QStringLiteral("select sender_unittype, sender_clusterid, sender_unitid from received_chat "
                                     "group by sender_unittype, sender_clusterid, sender_unitid order by count(*) "
                                     "desc, min(id) limit 1"),
                      db);
    if (!largest.next())
        return true;
    QSqlQuery drop(db);
    drop.prepare(QStringLiteral("delete from received_chat where id = (select min(id) from received_chat where "
                                "sender_unittype=? and sender_clusterid=? and sender_unitid=?)"));
    drop.addBindValue(largest.value(0));
    drop.addBindValue(largest.value(1));
    drop.addBindValue(largest.value(2));
    return Run(drop);
}

bool NoteNow(int unit, int number)
{
    const ReceivedChatLedger::Identity id{gid(2, 7, unit), number, QStringLiteral("2026-05-04 10:00:02"),
                                          QStringLiteral("words %1").arg(number)};
    return ReceivedChatLedger::StoreWith(id, [] { return true; });
}

// Senders heard from: the table's own, and now and then a newcomer.
int SenderOf(int i)
{
    return i % 7 == 0 ? 1000 + i : 1 + (i * 37) % 100;
}

bool BenchLedger(const QString& folder, int messages)
{
    // Before on a connection of its own, now on the account's (default) one.
    QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("before"));
    old.setDatabaseName(folder + QStringLiteral("/before.db"));
    if (!old.open() || !UserDatabase::Open(folder + QStringLiteral("/now")))
        return false;
    // The same settings for both.
    QSqlQuery settings(QStringLiteral("pragma journal_mode"));
    const QString journal = settings.next() ? settings.value(0).toString() : QString();
    settings.exec(QStringLiteral("pragma synchronous"));
    const QString synchronous = settings.next() ? settings.value(0).toString() : QString();
    QSqlQuery(QStringLiteral("pragma journal_mode=%1").arg(journal), old);
    QSqlQuery(QStringLiteral("pragma synchronous=%1").arg(synchronous), old);
    if (!Fill(old) || !Fill(QSqlDatabase::database()))
        return false;
    QSqlDatabase now = QSqlDatabase::database();
    int number = 1000000;
    for (const bool ownTransactions : {true, false}) {
        double before = 0, after = 0;
        for (int round = 0; round < kRounds; ++round) {
            const int first = number;
            QElapsedTimer t;
            t.start();
            if (!ownTransactions)
                old.transaction();
            for (int i = 0; i < messages; ++i) {
                if (ownTransactions)
                    old.transaction();
                if (!NoteBefore(old, SenderOf(number + i), number + i) || (ownTransactions && !old.commit()))
                    return false;
            }
            if (!ownTransactions && !old.commit())
                return false;
            before += Ms(t);
            t.restart();
            if (!ownTransactions)
                now.transaction();
            for (int i = 0; i < messages; ++i) {
                if (!NoteNow(SenderOf(first + i), first + i))
                    return false;
            }
            if (!ownTransactions && !now.commit())
                return false;
            after += Ms(t);
            number += messages;
        }
        QSqlQuery rows(QStringLiteral("select count(*) from received_chat"));
        QSqlQuery oldRows(QStringLiteral("select count(*) from received_chat"), old);
        rows.next();
        oldRows.next();
        const int total = kRounds * messages;
        std::printf("received ledger, full (%s; journal %s, synchronous %s; %d): before %.3f ms, now %.3f ms a "
                    "message; %.1fx (rows %d and %d)\n",
                    ownTransactions ? "a transaction each" : "one transaction", qPrintable(journal),
                    qPrintable(synchronous), total, before / total, after / total, before / after,
                    oldRows.value(0).toInt(), rows.value(0).toInt());
    }
    old.close();
    now = QSqlDatabase();
    UserDatabase::Close();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir programDir;
    QTemporaryDir configDir;
    QTemporaryDir dataDir;
    if (!programDir.isValid() || !configDir.isValid() || !dataDir.isValid())
        return 2;
    setenv("OXU_PROGRAM_DIR", programDir.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", configDir.path().toLocal8Bit().constData(), 1);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int messages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    Pentagon::GetCurrentUser()->SetAccount(QStringLiteral("bench.now"));
    Pentagon::GetCurrentUser()->SetUserInfo(person(QStringLiteral("sam.k"), QStringLiteral("Sam"), gid(2, 7, 11)));
    std::printf("files in %s\n", qPrintable(programDir.path()));
    BenchPendingStore(messages);
    if (!BenchLedger(dataDir.path(), messages)) {
        std::fprintf(stderr, "the ledger could not be timed\n");
        return 1;
    }
    return 0;
}
