/*
 * Reads the account folder's XML chat files into memory, then rewrites the whole chat history
 * table with their messages in front of the rows it already had. Parsing is finished before the
 * transaction begins, so an unreadable file costs the database nothing. Inside the transaction the
 * old rows are read out, the table is emptied, and the imported and then the old rows are inserted
 * through one prepared statement. The XML files are removed after the commit.
 */
#include "client/bridge/chatrecordimporter.h"

#include "client/shell/commonlog.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace {

// The values are bound by position, so the column order here, the row list built in Import and the
// reordering of the selected rows have to change together.
const char* const kInsert =
    "insert into base_chat_history (chat_participant_loginid, sender_avatar_index, sender_nickname, "
    "sender_loginid, sender_globalid_unittype, sender_globalid_clusterid, sender_globalid_unitid, "
    "receiver_avatar_index, receiver_nickname, receiver_loginid, receiver_globalid_unittype, "
    "receiver_globalid_clusterid, receiver_globalid_unitid, datetime, font, color, plain_msg, msg) "
    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

const char* const kSelect =
    "select chat_participant_loginid, datetime, sender_avatar_index, sender_nickname, sender_loginid, "
    "sender_globalid_unittype, sender_globalid_clusterid, sender_globalid_unitid, receiver_avatar_index, "
    "receiver_nickname, receiver_loginid, receiver_globalid_unittype, receiver_globalid_clusterid, "
    "receiver_globalid_unitid, font, color, plain_msg, msg from base_chat_history";

struct ContactFile
{
    QString path;
    QString loginId;
    QList<ChatRecordImporter::Message> messages;
};

// Binds by position and runs the prepared insert again. Each row has to hold all 18 values, or the
// ones bound for the row before would be reused.
bool InsertRow(QSqlQuery& insert, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        insert.bindValue(i, values.at(i));
    return insert.exec();
}

} // namespace

// A text "a&b&hi" gives "hi", and a text without "&" comes back whole.
QString ChatRecordImporter::MessageText(const QString& text)
{
    const qsizetype amp = text.lastIndexOf(QLatin1Char('&'));
    return amp < 0 ? text : text.mid(amp + 1);
}

void ChatRecordImporter::ReadMessage(const QDomElement& msg, Message& out)
{
    const QDomElement from = msg.firstChildElement(QStringLiteral("From"));
    out.senderName = from.attribute(QStringLiteral("FriendlyName"));
    out.senderPicture = from.attribute(QStringLiteral("PictureIndex"));
    const QDomElement to = msg.firstChildElement(QStringLiteral("To"));
    out.receiverName = to.attribute(QStringLiteral("FriendlyName"));
    out.receiverPicture = to.attribute(QStringLiteral("PictureIndex"));
    const QDomElement text = msg.firstChildElement(QStringLiteral("Text"));
    out.font = text.attribute(QStringLiteral("Font"));
    out.color = text.attribute(QStringLiteral("Color"));
    out.text = MessageText(text.text());
}

// Returns 0 without touching the database when the folder holds no chat record file, so a missing
// or closed database gives -1 only when there is something to import.
int ChatRecordImporter::Import(const QString& accountFolder)
{
    if (accountFolder.isEmpty())
        return -1;
    const QDir dir(accountFolder);
    const QStringList names = dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        return 0;

    // The account's own record files are never chat records.
    const QStringList own = {QStringLiteral("EventLog.xml"), QStringLiteral("SysBroadcast.xml"),
                             QStringLiteral("RecentContact.xml")};
    QList<ContactFile> files;
    for (const QString& name : names) {
        if (own.contains(name))
            continue;
        // A file that cannot be opened or parsed, or has another root element, is passed over and
        // stays on disk; it does not fail the import.
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QDomDocument doc;
        if (!doc.setContent(&file) || doc.documentElement().tagName() != QLatin1String("ChatRecord"))
            continue;
        ContactFile contact;
        contact.path = file.fileName();
        // Only the last suffix is cut: "bob.smith.xml" gives the login id "bob.smith".
        contact.loginId = QFileInfo(name).completeBaseName();
        for (QDomElement e = doc.documentElement().firstChildElement(QStringLiteral("Msg")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("Msg"))) {
            Message m;
            m.date = e.attribute(QStringLiteral("Date"));
            m.time = e.attribute(QStringLiteral("Time"));
            ReadMessage(e, m);
            contact.messages << m;
        }
        // A record file without messages is listed too, so it is deleted with the others after the
        // commit.
        files << contact;
    }
    if (files.isEmpty())
        return 0;

    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen() || !db.transaction())
        return -1;
    int imported = 0;
    // Each failure after the transaction has begun has to leave through here, or the transaction
    // would stay open on the shared default connection.
    auto fail = [&db] {
        db.rollback();
        WriteCommonLog(nullptr, 1000, u"Chat record import failed; nothing changed");
        return -1;
    };

    // The old rows are held in memory because the table is emptied below and they are inserted
    // again after the imported ones.
    QList<QVariantList> earlier;
    QSqlQuery select;
    if (!select.exec(QString::fromLatin1(kSelect)))
        return fail();
    while (select.next()) {
        // Reorder to the insert's column order: the select names datetime
        // second, the insert fourteenth.
        QVariantList row;
        row << select.value(0);
        for (int i = 2; i <= 13; ++i)
            row << select.value(i);
        row << select.value(1);
        for (int i = 14; i <= 17; ++i)
            row << select.value(i);
        earlier << row;
    }
    // Ends the read so that the select is no longer active when the delete runs on the same table.
    select.finish();

    QSqlQuery query;
    if (!query.exec(QStringLiteral("delete from base_chat_history")))
        return fail();
    QSqlQuery insert;
    if (!insert.prepare(QString::fromLatin1(kInsert)))
        return fail();
    for (const ContactFile& contact : files) {
        for (const Message& m : contact.messages) {
            // The XML has names but no ids: the sender's and receiver's names fill both the
            // nickname and the login id columns, and the id columns get 0. Date D and time T are
            // stored as "(D T)", and the text goes into both message columns.
            const QVariantList row = {contact.loginId, m.senderPicture.toInt(), m.senderName, m.senderName, 0, 0, 0,
                                      m.receiverPicture.toInt(), m.receiverName, m.receiverName, 0, 0, 0,
                                      QStringLiteral("(%1 %2)").arg(m.date, m.time), m.font, m.color, m.text,
                                      m.text};
            if (!InsertRow(insert, row))
                return fail();
            // Counts imported messages only; the old rows written back below are left out of the
            // result.
            ++imported;
        }
    }
    for (const QVariantList& row : earlier) {
        if (!InsertRow(insert, row))
            return fail();
    }
    if (!db.commit())
        return fail();

    for (const ContactFile& contact : files)
        QFile::remove(contact.path);
    return imported;
}
