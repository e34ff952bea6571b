#include "customchathistorysqlquerymodel.h"

CustomChatHistorySqlQueryModel::CustomChatHistorySqlQueryModel(QObject* parent)
    : QSqlQueryModel(parent)
{
}

CustomChatHistorySqlQueryModel::~CustomChatHistorySqlQueryModel() = default;
