// The signed-in account's SQLite database "msg" on the application's default
// SQL connection, which the chat history, the strangers and the hub's models
// use without naming it. Eleven tables; every statement is a constant or has
// bound values.
#pragma once

#include "interfaces/logicrecords.h"

#include <QString>
#include <QStringList>

class UserDatabase
{
public:
    // Opens (creating when new) the database file at `path` on the default
    // connection in write-ahead-log mode and makes sure every table and the
    // chat history's contact index exist. False when it cannot be
    // opened or the tables cannot be made; the connection stays added then
    // and goes at the next Close.
    static bool Open(const QString& path);
    // Creates the four base tables with the two seed groups, then the rest.
    static bool CreateBaseTables();
    // Creates each table the database lacks (base tables included, the
    // group table with its seed rows), all in one transaction.
    static bool CreateMissingTables();
    // Closes and removes the default connection; harmless when none.
    static void Close();
    static bool IsOpen();

    // Ordinary tables of the open database.
    static QStringList TableNames();
    // The eleven tables, in creation order.
    static QStringList AllTableNames();

    // Rows that go when a stranger becomes a friend / a friend is removed.
    static bool DeleteStranger(int unitType, int clusterId, int unitId);
    static bool DeleteChatHistoryWith(const QString& loginId);
    // Makes base_friend_info hold exactly these records (the friends and the
    // service centres, each in its group), in one transaction; false, with
    // the table as it was, when that fails.
    static bool StoreFriends(const CFriendInfoArray& friends);

    // The index of base_chat_history by contact login id.
    static constexpr const char* ChatHistoryIndex = "base_chat_history_participant";

private:
    static QString CreateStatement(const QString& table);
    // Write-ahead log with syncs at checkpoints only.
    static void UseWriteAheadLog();
    static void CreateChatHistoryIndex();
};
