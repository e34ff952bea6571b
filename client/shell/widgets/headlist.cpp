/*
 * Adds portraits to an icon grid; each item is created with the list as its parent, which inserts
 * it and owns it.
 */
#include "client/shell/widgets/headlist.h"

HeadList::HeadList(QWidget* parent)
    : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    setIconSize(QSize(48, 48));
    setSpacing(10);
}

void HeadList::AddHead(const QString& path)
{
    auto* item = new QListWidgetItem(QIcon(path), QString(), this, QListWidgetItem::Type);
    item->setData(Qt::UserRole, path);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}
