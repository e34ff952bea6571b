// A throw-away account database for the chat-records window: opened on the
// default connection in a temporary folder, the hub's models made over it,
// and chat records written quickly (one transaction per batch).
#pragma once

#include "client/shell/customchathistorysqlquerymodel.h"
#include "client/shell/pentagon.h"
#include "client/bridge/userdatabase.h"
#include "platform/wintext.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

// Opens an account database in a temporary folder, has the shared SQL models made over it, and
// writes records and strangers with plain SQL. The writers and the counter hold no connection of
// their own: they use the default one, so they need a living fixture whose ok() is true. That
// connection and the models are shared by the whole process, so fixtures should follow one another
// and not overlap.
class HistoryFixtureDb
{
public:
    HistoryFixtureDb()
        : m_dir(std::make_unique<QTemporaryDir>())
    {
        // The file is opened only if the folder could be made, and the models only after the file
        // is open, since they work over its connection.
        m_ok = m_dir->isValid() && UserDatabase::Open(m_dir->filePath(QStringLiteral("msg")));
        if (m_ok)
            Pentagon::GetSqlModels()->CreateModels();
    }

    // Undoes the constructor in reverse: models first, because they use the connection, then the
    // connection. The folder goes last, when m_dir is destroyed after this body.
    ~HistoryFixtureDb()
    {
        Pentagon::GetSqlModels()->DeleteModels();
        UserDatabase::Close();
    }

    bool ok() const { return m_ok; }

    // `count` records with the contact `loginId`, texts "<prefix> <n>" with
    // n from 1, alternately sent by the user (avatar 1) and the contact
    // (avatar 2).
    bool addRecords(const QString& loginId, int count, const QString& prefix)
    {
        QStringList texts;
        texts.reserve(count);
        for (int i = 1; i <= count; ++i)
            texts << QStringLiteral("%1 %2").arg(prefix).arg(i);
        return addTexts(loginId, texts);
    }

    // Builds one list per column, and execBatch inserts row i from entry i of each list, so every
    // pass must append to all ten. Returns true only after the commit; a failed batch leaves no
    // rows.
    bool addTexts(const QString& loginId, const QStringList& texts)
    {
        if (texts.isEmpty())
            return true;
        QSqlDatabase db = QSqlDatabase::database();
        if (!db.transaction())
            return false;
        QVariantList participant, senderAvatar, senderNick, senderId, receiverAvatar, receiverNick, receiverId,
            time, plain, html;
        for (int i = 0; i < texts.size(); ++i) {
            // Counts from 0, so in addRecords the odd numbers are the user's: "note 1" is sent,
            // "note 2" received.
            const bool fromMe = i % 2 == 0;
            participant << loginId;
            senderAvatar << (fromMe ? 1 : 2);
            senderNick << (fromMe ? QStringLiteral("Me") : loginId + QStringLiteral("-nick"));
            senderId << (fromMe ? QStringLiteral("me") : loginId);
            receiverAvatar << (fromMe ? 2 : 1);
            receiverNick << (fromMe ? loginId + QStringLiteral("-nick") : QStringLiteral("Me"));
            receiverId << (fromMe ? loginId : QStringLiteral("me"));
            // One second per record: index 249 gives 10:04:09. Zero padding makes text order equal
            // time order; the hour is fixed, so times repeat after 3600 records.
            time << QStringLiteral("(2026-12-13 10:%1:%2)")
                        .arg((i / 60) % 60, 2, 10, QLatin1Char('0'))
                        .arg(i % 60, 2, 10, QLatin1Char('0'));
            plain << texts.at(i);
            // Escaped because this column holds HTML, where a "<" in the text would start a tag;
            // plain_msg keeps the text as given.
            html << QStringLiteral("<p>%1</p>").arg(texts.at(i).toHtmlEscaped());
        }
        QSqlQuery query;
        query.prepare(QStringLiteral(
            "insert into base_chat_history (chat_participant_loginid, sender_avatar_index, sender_nickname, "
            "sender_loginid, receiver_avatar_index, receiver_nickname, receiver_loginid, datetime, plain_msg, msg) "
            "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Placeholders are filled by position, so this order must match the column list in the
        // statement.
        for (const QVariantList* column :
             {&participant, &senderAvatar, &senderNick, &senderId, &receiverAvatar, &receiverNick, &receiverId,
              &time, &plain, &html})
            query.addBindValue(*column);
        if (!query.execBatch()) {
            // Ends the open transaction, so that a later call on the same connection can begin its
            // own.
            db.rollback();
            return false;
        }
        return db.commit();
    }

    bool addStranger(int pictureIndex, const QString& loginId, const QString& nickname, int unitId)
    {
        QSqlQuery query;
        query.prepare(QStringLiteral("insert into stranger (stranger_pictureindex, stranger_loginid, "
                                     "stranger_nickname, stranger_globalid_unitid) values (?, ?, ?, ?)"));
        query.addBindValue(pictureIndex);
        query.addBindValue(loginId);
        query.addBindValue(nickname);
        query.addBindValue(unitId);
        return query.exec();
    }

    // Gives -1 when the query fails, so that an error differs from a contact with 0 records.
    static int countFor(const QString& loginId)
    {
        QSqlQuery query;
        query.prepare(QStringLiteral("select count(*) from base_chat_history where chat_participant_loginid=?"));
        query.addBindValue(loginId);
        return query.exec() && query.next() ? query.value(0).toInt() : -1;
    }

    // Only fills the structure; the caller adds it to the current user. The unit type is the same
    // for all, so contacts need different unitId values to have different global ids.
    static StructFriendInfo makeFriend(const QString& loginId, const QString& nickname, int unitId,
                                       int groupIndex = 0, int picture = 3)
    {
        StructFriendInfo info;
        platform::ToWide(loginId, info.szLoginID, LOGIN_ID_LEN);
        platform::ToWide(nickname, info.szNickName, NICKNAME_LEN);
        info.nPictureIndex = picture;
        info.nGroupIndex = groupIndex;
        info.globalID.nUnitType = 1;
        info.globalID.nUnitID = unitId;
        return info;
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_ok = false;
};
