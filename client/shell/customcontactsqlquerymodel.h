// The shared table model over the account's friend or stranger table. The
// login-id cell carries the contact's small avatar.
#pragma once

#include <QSqlTableModel>

class CustomContactSqlQueryModel : public QSqlTableModel
{
    Q_OBJECT

public:
    explicit CustomContactSqlQueryModel(QObject* parent = nullptr, const QSqlDatabase& db = QSqlDatabase());
    ~CustomContactSqlQueryModel() override;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
