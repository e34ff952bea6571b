/*
 * Keeps a flat, sorted list of contact rows: column 0 is the visible text, hidden columns 1 and 2
 * hold the login id and the sort key. A row that is added, copied or changes state gets its index
 * from SortedPosition(), a binary search over column 2, so the list is never sorted as a whole.
 * That search needs the other rows to be in order already, so rows must enter and change through
 * these methods.
 */
#include "client/contacts/contactslistwidget.h"

#include "client/contacts/contactlistitem.h"
#include "platform/wintext.h"

#include <QHeaderView>
#include <algorithm>
#include <ranges>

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
    // The row is not in the list yet, so the row count stands for its old index and it lands
    // behind equal keys.
    insertTopLevelItem(SortedPosition(item->text(2), topLevelItemCount()), item);
    return item;
}

QTreeWidgetItem* ContactsListWidget::addItemCopy(const QTreeWidgetItem& item)
{
    auto* copy = new QTreeWidgetItem(item);
    insertTopLevelItem(SortedPosition(copy->text(2), topLevelItemCount()), copy);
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
    // The rest stays in order.
    takeTopLevelItem(indexOfTopLevelItem(item));
    return 0;
}

void ContactsListWidget::updateItemStatus(QTreeWidgetItem* item, int state)
{
    if (!IsOwnTopLevel(item))
        return;
    item->setIcon(0, QIcon(ContactListItem::StateIcon(state)));
    // Rebuilt from the plain login id in column 1, because the old prefix may be empty or one
    // character long: "2bob" becomes "1bob".
    item->setText(2, SortPrefix(state) + item->text(1));
    const int from = indexOfTopLevelItem(item);
    const int to = SortedPosition(item->text(2), from);
    if (to == from)
        return;
    // Taking a row out loses its selection and current mark, so both are noted first; NoUpdate
    // then restores the current row without touching the selection.
    const bool selected = item->isSelected();
    const bool current = currentItem() == item;
    takeTopLevelItem(from);
    insertTopLevelItem(to, item);
    item->setSelected(selected);
    if (current)
        setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
}

int ContactsListWidget::SortedPosition(const QString& key, int from) const
{
    // The rows stay sorted by column 2; a row goes where a stable sort puts
    // it: after every smaller key, and among equal keys where it stood
    // (`from`, its index; a new row stands after the last).
    const int others = topLevelItemCount() - (from < topLevelItemCount() ? 1 : 0);
    auto goesBefore = [&](int j) {
        const int c = topLevelItem(j < from ? j : j + 1)->text(2).compare(key);
        return c < 0 || (c == 0 && j < from);
    };
    // Example: keys 1a, 1c, 2b, and row 0 changes to 1d. The others are 1c and 2b; only 1c goes
    // before, so the answer is 1.
    return *std::ranges::partition_point(std::views::iota(0, others), goesBefore);
}
