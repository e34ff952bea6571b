#include "customcontactsqlquerymodel.h"

CustomContactSqlQueryModel::CustomContactSqlQueryModel(QObject* parent, const QSqlDatabase& db)
    : QSqlTableModel(parent, db)
{
}

CustomContactSqlQueryModel::~CustomContactSqlQueryModel() = default;
