/*
 * Serves contact rows from the query results and adds an avatar to one cell: data() reads the
 * picture index from a neighbouring column and gets the pixmap from the chat history model, so
 * both models share its cached pictures.
 */
#include "client/shell/customcontactsqlquerymodel.h"

#include "client/shell/customchathistorysqlquerymodel.h"

namespace {
const int kPictureColumn = 2;
const int kLoginIdColumn = 3;
} // namespace

CustomContactSqlQueryModel::CustomContactSqlQueryModel(QObject* parent, const QSqlDatabase& db)
    : QSqlTableModel(parent, db)
{
}

CustomContactSqlQueryModel::~CustomContactSqlQueryModel() = default;

QVariant CustomContactSqlQueryModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DecorationRole && index.column() == kLoginIdColumn) {
        const QModelIndex picture = index.sibling(index.row(), kPictureColumn);
        const QPixmap pixmap =
            CustomChatHistorySqlQueryModel::SmallAvatar(QSqlQueryModel::data(picture, Qt::DisplayRole).toInt());
        // An invalid QVariant tells the view there is no decoration.
        return pixmap.isNull() ? QVariant() : QVariant(pixmap);
    }
    // The selected row as the query gave it; nothing edits these models.
    return QSqlQueryModel::data(index, role);
}
