#include "client/chat/receivedchatledger.h"

#include "client/chat/chathistoryhealth.h"
#include "client/chat/chatpayload.h"
#include "client/chat/saveandmark.h"
#include "platform/wintext.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QHash>
#include <QQueue>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <set>
#include <tuple>

namespace {

QString Table()
{
    return QString::fromLatin1(ReceivedChatLedger::kTable);
}

// The text as both copies hold it (a stored copy keeps at most
// MaxTextChars), hashed.
QByteArray Digest(const QString& text)
{
    return QCryptographicHash::hash(platform::LeftWhole(text, ChatPayload::MaxTextChars).toUtf8(),
                                    QCryptographicHash::Sha256);
}

bool Exec(QSqlQuery& query)
{
    if (query.exec())
        return true;
    qWarning() << "Received chat ledger:" << query.lastError().text();
    ChatHistoryHealth::NoteError(query.lastError());
    return false;
}

QString DatabaseName()
{
    const QSqlDatabase db = QSqlDatabase::database();
    return db.connectionName() + QLatin1Char('\n') + db.databaseName();
}

// The table's columns, as it is made; a table with other columns is no
// table of this build.
const char* const kColumns = "id integer primary key autoincrement, sender_unittype integer, sender_clusterid "
                             "integer, sender_unitid integer, number integer, sent_time text, digest blob";

QSet<QString> ColumnNames()
{
    QSet<QString> names;
    for (const QString& column : QString::fromLatin1(kColumns).split(QLatin1Char(',')))
        names.insert(column.trimmed().section(QLatin1Char(' '), 0, 0));
    return names;
}

// The messages noted while the table could not take them, by database,
// each database's latest MaxRows.
class Memory
{
public:
    bool has(const ReceivedChatLedger::Identity& id) const
    {
        const auto it = m_noted.constFind(DatabaseName());
        return it != m_noted.cend() && it->keys.contains(key(id));
    }
    void note(const ReceivedChatLedger::Identity& id)
    {
        Noted& noted = m_noted[DatabaseName()];
        const QByteArray k = key(id);
        if (noted.keys.contains(k))
            return;
        noted.keys.insert(k);
        noted.order.enqueue(k);
        while (noted.order.size() > ReceivedChatLedger::MaxRows)
            noted.keys.remove(noted.order.dequeue());
    }

private:
    struct Noted
    {
        QSet<QByteArray> keys;
        QQueue<QByteArray> order;
    };
    static QByteArray key(const ReceivedChatLedger::Identity& id)
    {
        return QByteArray::number(id.sender.nUnitType) + ' ' + QByteArray::number(id.sender.nClusterId) + ' '
            + QByteArray::number(id.sender.nUnitID) + ' ' + QByteArray::number(id.number) + ' '
            + id.sentTime.toUtf8() + ' ' + Digest(id.text);
    }
    QHash<QString, Noted> m_noted;
};

Memory& TheMemory()
{
    static Memory memory;
    return memory;
}

void BindSender(QSqlQuery& query, const LOGICGLOBALID& sender)
{
    query.addBindValue(sender.nUnitType);
    query.addBindValue(sender.nClusterId);
    query.addBindValue(sender.nUnitID);
}

void BindMessage(QSqlQuery& query, const ReceivedChatLedger::Identity& id)
{
    BindSender(query, id.sender);
    query.addBindValue(id.number);
    query.addBindValue(id.sentTime);
    query.addBindValue(Digest(id.text));
}

// What the table holds, known so that a message noted costs an insert and
// a few lookups by index: the rows in all, and each sender's rows and
// oldest row, ordered so that the one who gives way first (the most rows,
// then the oldest row) comes first. Only this class writes the table; the
// counts are read again whenever the newest row is not the one they last
// saw (another database, or a transaction that took their change back),
// and after any failure.
struct Sender
{
    int unitType = 0;
    int clusterId = 0;
    int unitId = 0;

    bool operator==(const Sender&) const = default;
    auto operator<=>(const Sender&) const = default;
};

size_t qHash(const Sender& s, size_t seed = 0)
{
    return qHashMulti(seed, s.unitType, s.clusterId, s.unitId);
}

std::function<bool(const LOGICGLOBALID&)>& KeptLonger()
{
    static std::function<bool(const LOGICGLOBALID&)> keptLonger;
    return keptLonger;
}

bool IsKeptLonger(const Sender& s)
{
    const auto& keptLonger = KeptLonger();
    if (!keptLonger)
        return false;
    LOGICGLOBALID id;
    id.nUnitType = s.unitType;
    id.nClusterId = s.clusterId;
    id.nUnitID = s.unitId;
    return keptLonger(id);
}

struct Rows
{
    int count = 0;
    qint64 oldest = 0;
};

class Counts
{
public:
    explicit Counts(const char* table)
        : m_table(QString::fromLatin1(table))
    {
    }

    // Right for the default connection's table, read again when need be.
    bool load()
    {
        const QSqlDatabase db = QSqlDatabase::database();
        const QString name = db.connectionName() + QLatin1Char('\n') + db.databaseName();
        QSqlQuery newest(QStringLiteral("select max(id) from %1").arg(m_table));
        if (!newest.next()) {
            clear();
            return false;
        }
        const qint64 maxId = newest.value(0).toLongLong();
        if (m_valid && m_database == name && m_newest == maxId)
            return true;
        clear();
        QSqlQuery senders(QStringLiteral("select sender_unittype, sender_clusterid, sender_unitid, count(*), min(id) "
                                         "from %1 group by sender_unittype, sender_clusterid, sender_unitid")
                              .arg(m_table));
        if (!senders.isActive())
            return false;
        while (senders.next()) {
            const Sender s{senders.value(0).toInt(), senders.value(1).toInt(), senders.value(2).toInt()};
            Rows& r = m_senders[s];
            r.count += senders.value(3).toInt();
            r.oldest = r.oldest ? std::min(r.oldest, senders.value(4).toLongLong()) : senders.value(4).toLongLong();
            m_total += senders.value(3).toInt();
        }
        for (auto it = m_senders.cbegin(); it != m_senders.cend(); ++it)
            m_order.insert({-it->count, it->oldest, it.key()});
        m_database = name;
        m_newest = maxId;
        m_valid = true;
        return true;
    }

    void clear()
    {
        m_valid = false;
        m_senders.clear();
        m_order.clear();
        m_total = 0;
        m_newest = 0;
    }

    int total() const { return m_total; }
    int rowsOf(const Sender& s) const { return m_senders.value(s).count; }
    // Who gives way first: whoever holds the most, his oldest first, among
    // those not kept longer; one kept longer only when nobody else is here.
    Sender largest() const
    {
        for (const auto& entry : m_order)
            if (!IsKeptLonger(std::get<2>(entry)))
                return std::get<2>(entry);
        return std::get<2>(*m_order.begin());
    }
    qint64 oldestOf(const Sender& s) const { return m_senders.value(s).oldest; }

    void added(const Sender& s, qint64 id)
    {
        Rows& r = m_senders[s];
        if (r.count > 0)
            m_order.erase({-r.count, r.oldest, s});
        else
            r.oldest = id;
        ++r.count;
        ++m_total;
        m_newest = id;
        m_order.insert({-r.count, r.oldest, s});
    }

    // Deletes the sender's oldest row.
    bool dropOldest(const Sender& s)
    {
        auto it = m_senders.find(s);
        if (it == m_senders.end())
            return false;
        const qint64 id = it->oldest;
        QSqlQuery drop;
        drop.prepare(QStringLiteral("delete from %1 where id=?").arg(m_table));
        drop.addBindValue(id);
        if (!Exec(drop) || drop.numRowsAffected() != 1) {
            clear();
            return false;
        }
        // The newest row gone: read again next time.
        if (id == m_newest)
            m_valid = false;
        m_order.erase({-it->count, it->oldest, s});
        --m_total;
        if (--it->count == 0) {
            m_senders.erase(it);
            return true;
        }
        QSqlQuery next;
        next.prepare(QStringLiteral("select min(id) from %1 where sender_unittype=? and sender_clusterid=? and "
                                    "sender_unitid=?")
                         .arg(m_table));
        next.addBindValue(s.unitType);
        next.addBindValue(s.clusterId);
        next.addBindValue(s.unitId);
        if (!Exec(next) || !next.next() || next.value(0).isNull()) {
            clear();
            return false;
        }
        it->oldest = next.value(0).toLongLong();
        m_order.insert({-it->count, it->oldest, s});
        return true;
    }

private:
    const QString m_table;
    bool m_valid = false;
    QString m_database;
    qint64 m_newest = 0;
    int m_total = 0;
    QHash<Sender, Rows> m_senders;
    std::set<std::tuple<int, qint64, Sender>> m_order;
};

Counts& TheCounts()
{
    static Counts counts(ReceivedChatLedger::kTable);
    return counts;
}

// The notes the latest of each sender let go. A copy left with the server
// comes at the receiver's next sign-in however many messages its sender
// sent since, so a note that leaves a sender's latest is kept here, bounded
// by the room alone: past MaxPastRows the oldest of whoever holds the most
// go, so strangers flooding the account push out their own first.
Counts& ThePastCounts()
{
    static Counts counts(ReceivedChatLedger::kPastTable);
    return counts;
}

QString PastTable()
{
    return QString::fromLatin1(ReceivedChatLedger::kPastTable);
}

// A note's table: the latest notes, or the past ones (a table of its own,
// so that the table of latest notes stays as earlier releases read and
// write it). Both have the same columns and indexes.
struct NoteTable
{
    const char* name;
    // Where one that cannot take a note is kept.
    const char* aside;
    // The database whose table was found able to take notes.
    QString checked;
    // The database whose table refused a note of its own doing (a trigger or
    // constraint that the check's probe passed): it is set aside next.
    QString refused;
};

NoteTable& LatestTable()
{
    static NoteTable table{ReceivedChatLedger::kTable, ReceivedChatLedger::kAsideTable, {}, {}};
    return table;
}

NoteTable& PastNoteTable()
{
    static NoteTable table{ReceivedChatLedger::kPastTable, ReceivedChatLedger::kPastAsideTable, {}, {}};
    return table;
}

// Read again, and the tables looked at again, after a failed write.
void Forget()
{
    TheCounts().clear();
    ThePastCounts().clear();
    LatestTable().checked.clear();
    PastNoteTable().checked.clear();
}

QString Quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

bool Run(QSqlQuery& query, const QString& statement)
{
    if (query.exec(statement))
        return true;
    qWarning() << "Received chat ledger:" << query.lastError().text();
    ChatHistoryHealth::NoteError(query.lastError());
    return false;
}

// Whether a transaction is open on the connection: one cannot begin then.
bool InTransaction()
{
    QSqlQuery begin;
    if (!begin.exec(QStringLiteral("begin")))
        return true;
    begin.exec(QStringLiteral("rollback"));
    return false;
}

// Ends a savepoint, kept or taken back. One taken outside a transaction
// (`outermost`) is the transaction, and its release a commit the disk may
// refuse: then the transaction is still open and would hold the database,
// unwritten, for the rest of the process, so it is rolled back. Another's
// transaction is never rolled back here. False when it could not end as
// asked.
bool EndSavepoint(const QString& name, bool keep, bool outermost)
{
    QSqlQuery end;
    if (!keep)
        end.exec(QStringLiteral("rollback to %1").arg(name));
    if (end.exec(QStringLiteral("release %1").arg(name)))
        return true;
    qWarning() << "Received chat ledger:" << end.lastError().text();
    ChatHistoryHealth::NoteError(end.lastError());
    end.exec(QStringLiteral("rollback to %1").arg(name));
    if (!end.exec(QStringLiteral("release %1").arg(name)) && outermost)
        end.exec(QStringLiteral("rollback"));
    return false;
}

// What the schema holds under `name` (table, view, index, trigger), empty
// for nothing; false when the schema cannot be read.
bool TypeOf(const QString& name, QString* type)
{
    QSqlQuery what;
    what.prepare(QStringLiteral("select type from sqlite_master where name=? collate nocase"));
    what.addBindValue(name);
    if (!Exec(what))
        return false;
    *type = what.next() ? what.value(0).toString() : QString();
    return true;
}

// A failure the disk or the file is to blame for, not the table.
bool ByDiskOrFile(const QSqlError& error)
{
    bool known = false;
    const int code = error.nativeErrorCode().toInt(&known) & 0xff;
    // SQLITE_ERROR, _CONSTRAINT, _MISMATCH, _AUTH: the table's own doing.
    return known && code != 1 && code != 19 && code != 20 && code != 23;
}

enum class Fit { Yes, No, Unknown };

// Whether the table takes notes: this build's columns, and a note's insert
// and its removal by id as they are done, tried twice over (so that a
// constraint of one row to a sender or message refuses) in a savepoint
// taken back, so nothing reaches the file.
Fit Fits(const NoteTable& t, const QString& type)
{
    const QString name = QString::fromLatin1(t.name);
    if (type.isEmpty())
        return Fit::Yes;
    if (type != QLatin1String("table"))
        return Fit::No;
    QSet<QString> columns;
    QSqlQuery info;
    if (!info.exec(QStringLiteral("pragma table_info(%1)").arg(Quoted(name)))) {
        ChatHistoryHealth::NoteError(info.lastError());
        return Fit::Unknown;
    }
    while (info.next())
        columns.insert(info.value(1).toString());
    if (columns != ColumnNames())
        return Fit::No;
    QSqlQuery probe;
    const bool outermost = !InTransaction();
    if (!Run(probe, QStringLiteral("savepoint received_chat_probe")))
        return Fit::Unknown;
    Fit fit = Fit::Yes;
    for (int i = 0; i < 2 && fit == Fit::Yes; ++i) {
        QSqlQuery insert;
        insert.prepare(QStringLiteral("insert into %1 (sender_unittype, sender_clusterid, sender_unitid, number, "
                                      "sent_time, digest) values(0, 0, 0, 0, '', x'00')")
                           .arg(name));
        QSqlQuery drop;
        if (!insert.exec())
            fit = ByDiskOrFile(insert.lastError()) ? Fit::Unknown : Fit::No;
        else if (!insert.lastInsertId().isValid())
            fit = Fit::No;
        else {
            drop.prepare(QStringLiteral("delete from %1 where id=?").arg(name));
            drop.addBindValue(insert.lastInsertId());
            if (!drop.exec())
                fit = ByDiskOrFile(drop.lastError()) ? Fit::Unknown : Fit::No;
            else if (drop.numRowsAffected() != 1)
                fit = Fit::No;
        }
        const QSqlError error = insert.lastError().type() != QSqlError::NoError ? insert.lastError() : drop.lastError();
        if (fit != Fit::Yes) {
            qWarning() << "Received chat ledger: a note in" << name << "fails:" << error.text();
            if (fit == Fit::Unknown)
                ChatHistoryHealth::NoteError(error);
        }
    }
    // Taken back even when a statement failed (a failure that ended the
    // transaction leaves no savepoint, and nothing to take back).
    if (!EndSavepoint(QStringLiteral("received_chat_probe"), false, outermost) && fit == Fit::Yes)
        return Fit::Unknown;
    return fit;
}

// Drops whatever object holds `name`.
bool DropAny(QSqlQuery& query, const QString& name)
{
    QString type;
    if (!TypeOf(name, &type))
        return false;
    return type.isEmpty() || Run(query, QStringLiteral("drop %1 if exists %2").arg(type, Quoted(name)));
}

// Keeps what holds the table's name aside under its aside name, in place
// of whatever held that (a view, index or trigger holds no notes and goes).
bool SetAside(const NoteTable& t, const QString& type)
{
    const QString name = QString::fromLatin1(t.name);
    const QString aside = QString::fromLatin1(t.aside);
    qWarning().noquote() << QStringLiteral("Received chat ledger: the %1 %2 cannot take notes; kept as %3, made anew")
                                .arg(type, name, aside);
    QSqlQuery query;
    const bool outermost = !InTransaction();
    if (!Run(query, QStringLiteral("savepoint received_chat_aside")))
        return false;
    bool done = DropAny(query, aside);
    if (done && type == QLatin1String("table")) {
        // Its indexes keep their names, which the new table's take.
        done = Run(query, QStringLiteral("alter table %1 rename to %2").arg(Quoted(name), Quoted(aside)))
            && Run(query, QStringLiteral("drop index if exists %1_message").arg(name))
            && Run(query, QStringLiteral("drop index if exists %1_sender").arg(name));
    } else if (done) {
        done = DropAny(query, name);
    }
    return EndSavepoint(QStringLiteral("received_chat_aside"), done, outermost) && done;
}

// The table, able to take notes, with its indexes.
bool EnsureTable(NoteTable& t)
{
    const QString name = QString::fromLatin1(t.name);
    const bool refused = t.refused == DatabaseName();
    t.refused.clear();
    if (t.checked != DatabaseName() || refused) {
        QString type;
        if (!TypeOf(name, &type))
            return false;
        switch (refused ? Fit::No : Fits(t, type)) {
        case Fit::Yes:
            break;
        case Fit::Unknown:
            return false;
        case Fit::No:
            if (!SetAside(t, type))
                return false;
            TheCounts().clear();
            ThePastCounts().clear();
            break;
        }
    }
    QSqlQuery query;
    if (!Run(query, QStringLiteral("create table if not exists %1 (%2)").arg(name, QLatin1String(kColumns)))
        || !Run(query, QStringLiteral("create index if not exists %1_message on %1 (sender_unitid, number, "
                                      "sent_time)")
                           .arg(name))
        // Each sender's rows in age order (the id is the row's key).
        || !Run(query, QStringLiteral("create index if not exists %1_sender on %1 (sender_unittype, "
                                      "sender_clusterid, sender_unitid)")
                           .arg(name))) {
        t.checked.clear();
        return false;
    }
    t.checked = DatabaseName();
    return true;
}

bool HasPast(const ReceivedChatLedger::Identity& id)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select count(*) from %1 where sender_unittype=? and sender_clusterid=? and "
                                 "sender_unitid=? and number=? and sent_time=? and digest=?")
                      .arg(PastTable()));
    BindMessage(query, id);
    return Exec(query) && query.next() && query.value(0).toInt() > 0;
}

// Whether the table's row `row` holds what `matches` (its columns compared
// with the bound values) says: a note is read back, so a table that drops or
// changes it (a trigger the check's probe passed) is found out. A read that
// fails tells nothing of the table (the disk or the file is reported), and
// never has it set aside.
bool RowHolds(const QString& table, qint64 row, const QString& matches, const std::function<void(QSqlQuery&)>& bind)
{
    QSqlQuery check;
    check.prepare(QStringLiteral("select count(*) from %1 where id=? and %2").arg(table, matches));
    check.addBindValue(row);
    bind(check);
    if (!Exec(check) || !check.next())
        return true;
    return check.value(0).toInt() == 1;
}

// An insert into a notes table failed or did not hold: of the table's own
// doing, it is set aside next; else the disk or the file is to blame, and
// the user is told.
bool Refused(NoteTable& t, const QSqlError& error)
{
    if (error.type() != QSqlError::NoError && ByDiskOrFile(error)) {
        qWarning() << "Received chat ledger:" << error.text();
        ChatHistoryHealth::NoteError(error);
        return false;
    }
    qWarning() << "Received chat ledger: the table" << t.name << "did not keep a note; it is set aside";
    t.refused = DatabaseName();
    return false;
}

// The sender's oldest latest note gives way: it moves to the past notes,
// and the past notes keep their bound.
bool GiveWay(Counts& latest, Counts& past, const Sender& s)
{
    QSqlQuery move;
    move.prepare(QStringLiteral("insert into %1 (sender_unittype, sender_clusterid, sender_unitid, number, "
                                "sent_time, digest) select sender_unittype, sender_clusterid, sender_unitid, number, "
                                "sent_time, digest from %2 where id=?")
                     .arg(PastTable(), Table()));
    const qint64 moved = latest.oldestOf(s);
    move.addBindValue(moved);
    const bool inserted = move.exec() && move.numRowsAffected() == 1;
    const QVariant row = inserted ? move.lastInsertId() : QVariant();
    const auto same = [moved](QSqlQuery& q) { q.addBindValue(moved); };
    if (!row.isValid()
        || !RowHolds(PastTable(), row.toLongLong(),
                     QStringLiteral("exists (select 1 from %1 l where l.id=? and l.sender_unittype=%2.sender_unittype "
                                    "and l.sender_clusterid=%2.sender_clusterid and l.sender_unitid=%2.sender_unitid "
                                    "and l.number=%2.number and l.sent_time=%2.sent_time and l.digest=%2.digest)")
                         .arg(Table(), PastTable()),
                     same)) {
        latest.clear();
        past.clear();
        return Refused(PastNoteTable(), move.lastError());
    }
    past.added(s, row.toLongLong());
    if (!latest.dropOldest(s))
        return false;
    while (past.total() > ReceivedChatLedger::MaxPastRows) {
        if (!past.dropOldest(past.largest()))
            return false;
    }
    return true;
}

// Notes the message, the sender's latest and all of them kept in bounds.
bool NoteRows(const ReceivedChatLedger::Identity& id)
{
    Counts& counts = TheCounts();
    Counts& past = ThePastCounts();
    if (!counts.load() || !past.load())
        return false;
    QSqlQuery insert;
    insert.prepare(QStringLiteral("insert into %1 (sender_unittype, sender_clusterid, sender_unitid, number, "
                                  "sent_time, digest) values(?,?,?,?,?,?)")
                       .arg(Table()));
    BindMessage(insert, id);
    const QVariant row = insert.exec() ? insert.lastInsertId() : QVariant();
    if (!row.isValid()
        || !RowHolds(Table(), row.toLongLong(),
                     QStringLiteral("sender_unittype=? and sender_clusterid=? and sender_unitid=? and number=? and "
                                    "sent_time=? and digest=?"),
                     [&id](QSqlQuery& q) { BindMessage(q, id); }))
        return Refused(LatestTable(), insert.lastError());
    const Sender sender{id.sender.nUnitType, id.sender.nClusterId, id.sender.nUnitID};
    counts.added(sender, row.toLongLong());
    // The sender's latest only.
    while (counts.rowsOf(sender) > ReceivedChatLedger::MaxPerSender) {
        if (!GiveWay(counts, past, sender))
            return false;
    }
    // Full: the oldest of whoever holds the most gives way, never the
    // sender just heard unless he is that one.
    while (counts.total() > ReceivedChatLedger::MaxRows) {
        if (!GiveWay(counts, past, counts.largest()))
            return false;
    }
    return true;
}

} // namespace

bool ReceivedChatLedger::Ensure()
{
    return EnsureTable(LatestTable()) && EnsureTable(PastNoteTable());
}

bool ReceivedChatLedger::Has(const Identity& id)
{
    if (!id.isKnowable())
        return false;
    if (TheMemory().has(id))
        return true;
    if (!Ensure())
        return false;
    QSqlQuery query;
    query.prepare(QStringLiteral("select count(*) from %1 where sender_unittype=? and sender_clusterid=? and "
                                 "sender_unitid=? and number=? and sent_time=? and digest=?")
                      .arg(Table()));
    BindMessage(query, id);
    return (Exec(query) && query.next() && query.value(0).toInt() > 0) || HasPast(id);
}

bool ReceivedChatLedger::Note(const Identity& id)
{
    // All of the note or none of it: a note cut short would leave the
    // counts and the tables apart.
    // Once more after a table refused the note of its own doing: the next
    // look sets it aside and makes it anew.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlQuery mark;
        if (!Ensure())
            return false;
        const bool outermost = !InTransaction();
        if (!Run(mark, QStringLiteral("savepoint received_chat_note")))
            return false;
        const bool noted = NoteRows(id);
        if (!EndSavepoint(QStringLiteral("received_chat_note"), noted, outermost))
            return false;
        if (noted)
            return true;
        if (LatestTable().refused != DatabaseName() && PastNoteTable().refused != DatabaseName())
            return false;
        TheCounts().clear();
        ThePastCounts().clear();
    }
    return false;
}

void ReceivedChatLedger::SetKeptLonger(std::function<bool(const LOGICGLOBALID& sender)> keptLonger)
{
    KeptLonger() = std::move(keptLonger);
}

bool ReceivedChatLedger::StoreWith(const Identity& id, const std::function<bool()>& save)
{
    if (!id.isKnowable())
        return save();
    // A note that cannot be written is kept in memory, and costs the
    // history row nothing: the row goes in if it can.
    bool noteFailed = false;
    const bool saved = SaveAndMark(save, [&id, &noteFailed] {
        if (!Note(id)) {
            noteFailed = true;
            TheMemory().note(id);
            Forget();
        }
        return true;
    });
    if (saved)
        return true;
    // Not recorded, yet received: a copy is known while this database is in
    // use. Whatever of the note the transaction took back, the counts and
    // the tables are read again.
    TheMemory().note(id);
    Forget();
    // A note that failed may have ended the record's transaction with it (a
    // damaged page of a notes table does): the record alone, then.
    return noteFailed && SaveAndMark(save, [] { return true; });
}
