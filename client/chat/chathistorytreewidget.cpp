/*
 * Shows a contact's stored messages as a one-column tree, each row a ChatHistoryItem widget laid
 * over an empty tree item, and ends scrolled to the newest.
 */
#include "client/chat/chathistorytreewidget.h"

#include "client/chat/chathistoryitem.h"
#include "client/chat/historylook.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSqlQuery>

ChatHistoryTreeWidget::ChatHistoryTreeWidget(QWidget* parent)
    : QTreeWidget(parent)
{
    HistoryLook::ApplyListPalette(this, true);
    setFocusPolicy(Qt::NoFocus);
    setIndentation(0);
    setRootIsDecorated(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setColumnCount(1);
    header()->hide();
    // Messages differ in height, so no row may stand for the others.
    setUniformRowHeights(false);
}

void ChatHistoryTreeWidget::loadRecords(int, const QString& loginId)
{
    // Clearing first means a failed query leaves an empty list, not another contact's messages.
    clear();
    QSqlQuery query;
    query.prepare(QStringLiteral("select msg from base_chat_history where chat_participant_loginid=? order by id asc"));
    query.addBindValue(loginId);
    if (query.exec()) {
        while (query.next()) {
            auto* item = new QTreeWidgetItem(this);
            auto* row = new ChatHistoryItem;
            row->appendHtml(query.value(0).toString());
            // The tree takes ownership of the row widget.
            setItemWidget(item, 0, row);
        }
    }
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
