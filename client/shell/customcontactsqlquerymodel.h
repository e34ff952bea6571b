// The shared table model over the account's friend or stranger table.
#pragma once

#include <QSqlTableModel>

class CustomContactSqlQueryModel : public QSqlTableModel
{
    Q_OBJECT

public:
    explicit CustomContactSqlQueryModel(QObject* parent = nullptr, const QSqlDatabase& db = QSqlDatabase());
    ~CustomContactSqlQueryModel() override;
};
