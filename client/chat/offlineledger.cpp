/*
 * Keeps the last answer of offline messages in one SQL table, a row per place, with a flag that
 * tells whether the message reached the history. Record() cuts the table off at a place and adds
 * that place unmarked; StoreAt() later sets the flag together with the history write, so it needs
 * the row Record() made. Load() reads the rows back and gives nothing at all when they do not form
 * one unbroken answer. Each of these calls first makes sure that the table exists.
 */
#include "client/chat/offlineledger.h"

#include "client/chat/saveandmark.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QDebug>

namespace {

QString Table()
{
    return QString::fromLatin1(OfflineLedger::kTable);
}

// Writes each id as three numbers joined by dots, with semicolons between ids: (1,2,3) and (1,2,4)
// become "1.2.3;1.2.4". IdsFromText() reads the same form, so the two must change together.
QString IdsText(const CLogicGlobalIDArray& ids)
{
    QStringList parts;
    for (const LOGICGLOBALID& id : ids)
        parts << QStringLiteral("%1.%2.%3").arg(id.nUnitType).arg(id.nClusterId).arg(id.nUnitID);
    return parts.join(QLatin1Char(';'));
}

bool IdsFromText(const QString& text, CLogicGlobalIDArray& ids)
{
    ids.RemoveAll();
    // Splitting an empty text would still give one empty part, which fails the three-number check
    // below, so a message without receivers is answered here.
    if (text.isEmpty())
        return true;
    for (const QString& part : text.split(QLatin1Char(';'))) {
        const QStringList words = part.split(QLatin1Char('.'));
        if (words.size() != 3)
            return false;
        bool ok[3] = {false, false, false};
        LOGICGLOBALID id;
        id.nUnitType = words[0].toInt(&ok[0]);
        id.nClusterId = words[1].toInt(&ok[1]);
        id.nUnitID = words[2].toInt(&ok[2]);
        // The ids read so far stay in the array on failure; Load() drops the whole answer then.
        if (!ok[0] || !ok[1] || !ok[2])
            return false;
        ids.Add(id);
    }
    return true;
}

bool Exec(QSqlQuery& query)
{
    if (query.exec())
        return true;
    qWarning() << "Offline ledger:" << query.lastError().text();
    return false;
}

} // namespace

bool OfflineLedger::Ensure()
{
    QSqlQuery query;
    // The place is the primary key, so a second row for the same place is refused; Record()
    // therefore deletes before it inserts.
    if (query.exec(QStringLiteral("create table if not exists %1 (place integer primary key, account text, "
                                  "chat_id integer, sender_unittype integer, sender_clusterid integer, "
                                  "sender_unitid integer, receivers text, time text, text text, stored integer)")
                       .arg(Table())))
        return true;
    qWarning() << "Offline ledger:" << query.lastError().text();
    return false;
}

QList<OfflineLedger::Entry> OfflineLedger::Load(const QString& account)
{
    QList<Entry> entries;
    if (!Ensure())
        return entries;
    QSqlQuery query;
    query.prepare(QStringLiteral("select place, account, chat_id, sender_unittype, sender_clusterid, sender_unitid, "
                                 "receivers, time, text, stored from %1 order by place")
                      .arg(Table()));
    if (!Exec(query))
        return entries;
    // The number of entries read so far is the place expected next: with rows 0, 1 and 3, the
    // third row meets a count of 2 and the whole answer is given up.
    while (query.next()) {
        // Places run from 0 without a gap, all of one account; anything else
        // is no answer to compare with.
        if (query.value(0).toInt() != entries.size() || query.value(1).toString() != account)
            return {};
        Entry e;
        e.message.chatId = query.value(2).toInt();
        e.message.sender.nUnitType = query.value(3).toInt();
        e.message.sender.nClusterId = query.value(4).toInt();
        e.message.sender.nUnitID = query.value(5).toInt();
        if (!IdsFromText(query.value(6).toString(), e.message.receivers))
            return {};
        e.message.time = query.value(7).toString();
        e.message.text = query.value(8).toString();
        e.stored = query.value(9).toInt() != 0;
        entries.append(e);
    }
    return entries;
}

bool OfflineLedger::Record(const QString& account, int place, const Message& m)
{
    if (!Ensure())
        return false;
    QSqlDatabase db = QSqlDatabase::database();
    // The old places and the new one change together.
    const bool atomic = db.transaction();
    QSqlQuery drop;
    // Recording place 2 over rows 0 to 4 removes 2, 3 and 4 and leaves 0 to 2 after the insert.
    // "is not" also matches rows whose account is null, which "<>" would keep.
    drop.prepare(QStringLiteral("delete from %1 where place >= ? or account is not ?").arg(Table()));
    drop.addBindValue(place);
    drop.addBindValue(account);
    QSqlQuery insert;
    insert.prepare(QStringLiteral("insert into %1 (place, account, chat_id, sender_unittype, sender_clusterid, "
                                  "sender_unitid, receivers, time, text, stored) values(?,?,?,?,?,?,?,?,?,0)")
                       .arg(Table()));
    insert.addBindValue(place);
    insert.addBindValue(account);
    insert.addBindValue(m.chatId);
    insert.addBindValue(m.sender.nUnitType);
    insert.addBindValue(m.sender.nClusterId);
    insert.addBindValue(m.sender.nUnitID);
    insert.addBindValue(IdsText(m.receivers));
    insert.addBindValue(m.time);
    insert.addBindValue(m.text);
    const bool ok = Exec(drop) && Exec(insert);
    // A transaction cannot be started, for example, when one is already open on this connection;
    // the statements then belong to that one, and it is not ours to commit or roll back.
    if (!atomic)
        return ok;
    if (ok && db.commit())
        return true;
    db.rollback();
    return false;
}

bool OfflineLedger::Forget(int place)
{
    if (!Ensure())
        return false;
    QSqlQuery drop;
    drop.prepare(QStringLiteral("delete from %1 where place >= ?").arg(Table()));
    drop.addBindValue(place);
    return Exec(drop);
}

bool OfflineLedger::StoreAt(int place, const std::function<bool()>& save)
{
    if (!Ensure())
        return false;
    return SaveAndMark(save, [place] {
        QSqlQuery mark;
        mark.prepare(QStringLiteral("update %1 set stored = 1 where place = ?").arg(Table()));
        mark.addBindValue(place);
        // An update that finds no row still succeeds as SQL, so the row count is what shows that
        // the place was really marked.
        return Exec(mark) && mark.numRowsAffected() == 1;
    });
}
