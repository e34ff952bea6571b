// The three SQL models of the signed-in account's database that the chat
// history and the contact tree share. The communication manager creates them
// after it opens the database and deletes them at logout.
#pragma once

class CustomChatHistorySqlQueryModel;
class CustomContactSqlQueryModel;

class SqlModelHolder
{
public:
    SqlModelHolder() = default;
    SqlModelHolder(const SqlModelHolder&) = delete;
    SqlModelHolder& operator=(const SqlModelHolder&) = delete;

    // On the default connection. Models that already exist are replaced.
    void CreateModels();
    void DeleteModels();

    CustomChatHistorySqlQueryModel* GetChatHistoryModel() const { return m_chatHistory; }
    CustomContactSqlQueryModel* GetFriendModel() const { return m_friends; }
    CustomContactSqlQueryModel* GetStrangerModel() const { return m_strangers; }

private:
    CustomChatHistorySqlQueryModel* m_chatHistory = nullptr;
    CustomContactSqlQueryModel* m_friends = nullptr;
    CustomContactSqlQueryModel* m_strangers = nullptr;
};
