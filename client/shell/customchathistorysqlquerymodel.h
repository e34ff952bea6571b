// The shared read model over the account's chat history table.
#pragma once

#include <QSqlQueryModel>

class CustomChatHistorySqlQueryModel : public QSqlQueryModel
{
    Q_OBJECT

public:
    explicit CustomChatHistorySqlQueryModel(QObject* parent = nullptr);
    ~CustomChatHistorySqlQueryModel() override;
};
