#include "client/contacts/contactslistwidget.h"

#include "client/contacts/contactlistitem.h"
#include "platform/wintext.h"

#include <QHeaderView>

ContactsListWidget::ContactsListWidget(QWidget* parent)
    : QTreeWidget(parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, QColor(197, 231, 246));
    pal.setColor(QPalette::HighlightedText, Qt::black);
    setPalette(pal);
    setFocusPolicy(Qt::NoFocus);
    setIndentation(0);
    setRootIsDecorated(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setColumnCount(3);
    header()->hide();
    setTextElideMode(Qt::ElideRight);
    setAlternatingRowColors(true);
    setColumnHidden(1, true);
    setColumnHidden(2, true);
}

QString ContactsListWidget::SortPrefix(int state)
{
    switch (state) {
    case 1: return QStringLiteral("2");
    case 2:
    case 3:
    case 4: return QStringLiteral("1");
    default: return QString();
    }
}

QTreeWidgetItem* ContactsListWidget::addContactItem(const StructFriendInfo& info, int state)
{
    const QString nick = platform::FromWide(info.szNickName, NICKNAME_LEN);
    const QString login = platform::FromWide(info.szLoginID, LOGIN_ID_LEN);
    auto* item = new QTreeWidgetItem;
    item->setIcon(0, QIcon(ContactListItem::StateIcon(state)));
    item->setText(0, QStringLiteral("%1(%2)").arg(nick, login));
    item->setText(1, login);
    item->setText(2, SortPrefix(state) + login);
    item->setData(2, Qt::StatusTipRole, info.globalID.nUnitID);
    addTopLevelItem(item);
    Resort();
    return item;
}

QTreeWidgetItem* ContactsListWidget::addItemCopy(const QTreeWidgetItem& item)
{
    auto* copy = new QTreeWidgetItem(item);
    addTopLevelItem(copy);
    Resort();
    return copy;
}

bool ContactsListWidget::IsOwnTopLevel(QTreeWidgetItem* item) const
{
    return item && item->treeWidget() == this && !item->parent();
}

int ContactsListWidget::removeItem(QTreeWidgetItem* item)
{
    if (!IsOwnTopLevel(item))
        return -1;
    takeTopLevelItem(indexOfTopLevelItem(item));
    Resort();
    return 0;
}

void ContactsListWidget::updateItemStatus(QTreeWidgetItem* item, int state)
{
    if (!IsOwnTopLevel(item))
        return;
    item->setIcon(0, QIcon(ContactListItem::StateIcon(state)));
    item->setText(2, SortPrefix(state) + item->text(1));
    Resort();
}

void ContactsListWidget::Resort() { sortItems(2, Qt::AscendingOrder); }
