#include "client/chat/receivedchatledger.h"

#include "client/chat/chatpayload.h"
#include "client/chat/saveandmark.h"
#include "platform/wintext.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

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
    return false;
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

} // namespace

bool ReceivedChatLedger::Ensure()
{
    QSqlQuery query;
    if (!query.exec(QStringLiteral("create table if not exists %1 (id integer primary key autoincrement, "
                                   "sender_unittype integer, sender_clusterid integer, sender_unitid integer, "
                                   "number integer, sent_time text, digest blob)")
                        .arg(Table()))
        || !query.exec(QStringLiteral("create index if not exists %1_message on %1 (sender_unitid, number, "
                                      "sent_time)")
                           .arg(Table()))) {
        qWarning() << "Received chat ledger:" << query.lastError().text();
        return false;
    }
    return true;
}

bool ReceivedChatLedger::Has(const Identity& id)
{
    if (!id.isKnowable() || !Ensure())
        return false;
    QSqlQuery query;
    query.prepare(QStringLiteral("select count(*) from %1 where sender_unittype=? and sender_clusterid=? and "
                                 "sender_unitid=? and number=? and sent_time=? and digest=?")
                      .arg(Table()));
    BindMessage(query, id);
    return Exec(query) && query.next() && query.value(0).toInt() > 0;
}

bool ReceivedChatLedger::Note(const Identity& id)
{
    if (!Ensure())
        return false;
    QSqlQuery insert;
    insert.prepare(QStringLiteral("insert into %1 (sender_unittype, sender_clusterid, sender_unitid, number, "
                                  "sent_time, digest) values(?,?,?,?,?,?)")
                       .arg(Table()));
    BindMessage(insert, id);
    if (!Exec(insert))
        return false;
    // The sender's latest only.
    QSqlQuery trim;
    trim.prepare(QStringLiteral("delete from %1 where sender_unittype=? and sender_clusterid=? and sender_unitid=? "
                                "and id not in (select id from %1 where sender_unittype=? and sender_clusterid=? "
                                "and sender_unitid=? order by id desc limit ?)")
                     .arg(Table()));
    BindSender(trim, id.sender);
    BindSender(trim, id.sender);
    trim.addBindValue(MaxPerSender);
    if (!Exec(trim))
        return false;
    // Full: the oldest of whoever holds the most gives way, never the
    // sender just heard unless he is that one.
    QSqlQuery count(QStringLiteral("select count(*) from %1").arg(Table()));
    if (!count.next() || count.value(0).toInt() <= MaxRows)
        return true;
    QSqlQuery largest(QStringLiteral("select sender_unittype, sender_clusterid, sender_unitid from %1 group by "
                                     "sender_unittype, sender_clusterid, sender_unitid order by count(*) desc, "
                                     "min(id) limit 1")
                          .arg(Table()));
    if (!largest.next())
        return true;
    QSqlQuery drop;
    drop.prepare(QStringLiteral("delete from %1 where id = (select min(id) from %1 where sender_unittype=? and "
                                "sender_clusterid=? and sender_unitid=?)")
                     .arg(Table()));
    drop.addBindValue(largest.value(0));
    drop.addBindValue(largest.value(1));
    drop.addBindValue(largest.value(2));
    return Exec(drop);
}

bool ReceivedChatLedger::StoreWith(const Identity& id, const std::function<bool()>& save)
{
    if (!id.isKnowable())
        return save();
    if (!Ensure())
        return false;
    return SaveAndMark(save, [&id] { return Note(id); });
}
