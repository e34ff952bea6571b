/*
 * Shows the friends or the strangers as a list for a chosen tree node. showNode() takes the
 * matching model from the shared holder, sets its filter, runs the query and gives it to the view,
 * and setupColumns() then cuts the columns down to those the list needs. An unknown kind or a null
 * model leaves the view as it was.
 */
#include "client/chat/chatnodetreeview.h"

#include "client/shell/customcontactsqlquerymodel.h"
#include "client/chat/historylook.h"
#include "client/shell/pentagon.h"

#include <QHeaderView>

ChatNodeTreeView::ChatNodeTreeView(QWidget* parent)
    : QTreeView(parent)
{
    HistoryLook::ApplyRowListLook(this, false);
    setSortingEnabled(true);
}

void ChatNodeTreeView::showNode(int kind, const QVariant& value)
{
    SqlModelHolder* holder = Pentagon::GetSqlModels();
    CustomContactSqlQueryModel* model = nullptr;
    switch (kind) {
    case 0:
        // Kind 1 filters the friend model too, so the empty filter set here drops a group left
        // from an earlier call.
        model = holder->GetFriendModel();
        if (model)
            model->setFilter(QString());
        break;
    case 1:
        model = holder->GetFriendModel();
        // Built from an integer only, so the filter cannot carry anything else.
        if (model)
            model->setFilter(QStringLiteral("friend_group_index=%1").arg(value.toInt()));
        break;
    case 3:
        model = holder->GetStrangerModel();
        if (model)
            model->setFilter(QString());
        break;
    default:
        return;
    }
    if (!model)
        return;
    model->select();
    setModel(model);
    // Hiding and sizing act on header sections, which exist only once the view has its model.
    setupColumns();
}

void ChatNodeTreeView::setupColumns()
{
    QAbstractItemModel* m = model();
    if (!m)
        return;
    for (int column : {0, 1})
        setColumnHidden(column, true);
    for (int column = 5; column <= 18; ++column)
        setColumnHidden(column, true);
    m->setHeaderData(3, Qt::Horizontal, tr("OXU Card"), Qt::EditRole);
    m->setHeaderData(4, Qt::Horizontal, tr("Nickname"), Qt::EditRole);
    header()->setSectionsMovable(false);
    // The count check matters when the query yields fewer columns: a section the header lacks
    // cannot take a resize mode.
    for (int section : {2, 3, 4}) {
        if (section < header()->count())
            header()->setSectionResizeMode(section, QHeaderView::Fixed);
    }
    setColumnWidth(2, 0);
}
