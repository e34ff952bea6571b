/*
 * Builds three models on the heap, fills each from its table as it is created, and frees them in
 * DeleteModels. Pointers taken from the getters dangle after that call, and after another
 * CreateModels.
 */
#include "client/shell/sqlmodelholder.h"

#include "client/shell/customchathistorysqlquerymodel.h"
#include "client/shell/customcontactsqlquerymodel.h"

#include <QSqlQuery>

void SqlModelHolder::CreateModels()
{
    // A second login without a logout in between must not leak the first set.
    DeleteModels();

    m_chatHistory = new CustomChatHistorySqlQueryModel();
    m_chatHistory->setQuery(QSqlQuery(QStringLiteral("select * from base_chat_history")));

    m_friends = new CustomContactSqlQueryModel();
    m_friends->setTable(QStringLiteral("base_friend_info"));
    // Edits stay in the model until submitAll; the other strategies write changes to the database
    // by themselves.
    m_friends->setEditStrategy(QSqlTableModel::OnManualSubmit);
    m_friends->select();

    m_strangers = new CustomContactSqlQueryModel();
    m_strangers->setTable(QStringLiteral("stranger"));
    m_strangers->setEditStrategy(QSqlTableModel::OnManualSubmit);
    m_strangers->select();
}

void SqlModelHolder::DeleteModels()
{
    delete m_chatHistory;
    // Nulling lets DeleteModels run twice in a row.
    m_chatHistory = nullptr;
    delete m_friends;
    m_friends = nullptr;
    delete m_strangers;
    m_strangers = nullptr;
}
