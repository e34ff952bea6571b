#include "chathistorytreewidget.h"

#include "chathistoryitem.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSqlQuery>

ChatHistoryTreeWidget::ChatHistoryTreeWidget(QWidget* parent)
    : QTreeWidget(parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, QColor(197, 231, 246, 255));
    pal.setColor(QPalette::HighlightedText, QColor(0, 0, 0, 255));
    pal.setColor(QPalette::Base, QColor(250, 251, 251, 255));
    setPalette(pal);
    setFocusPolicy(Qt::NoFocus);
    setIndentation(0);
    setRootIsDecorated(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setColumnCount(1);
    header()->hide();
    setUniformRowHeights(false);
}

void ChatHistoryTreeWidget::loadRecords(int, const QString& loginId)
{
    clear();
    QSqlQuery query;
    query.prepare(QStringLiteral("select msg from base_chat_history where chat_participant_loginid=? order by id asc"));
    query.addBindValue(loginId);
    if (query.exec()) {
        while (query.next()) {
            auto* item = new QTreeWidgetItem(this);
            auto* row = new ChatHistoryItem;
            row->appendHtml(query.value(0).toString());
            setItemWidget(item, 0, row);
        }
    }
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
