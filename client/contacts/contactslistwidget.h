// Flat list of contacts with presence icons, sorted so that every contact
// that is not offline comes first, each part by login id (the invitation
// window keeps two of them and moves rows between them). The rows are kept
// in order as they come and change, one row at a time.
#pragma once

#include "interfaces/logicrecords.h"

#include <QTreeWidget>

class ContactsListWidget : public QTreeWidget
{
public:
    explicit ContactsListWidget(QWidget* parent = nullptr);

    // The list owns the new row.
    QTreeWidgetItem* addContactItem(const StructFriendInfo& info, int state);
    QTreeWidgetItem* addItemCopy(const QTreeWidgetItem& item);
    // -1 when the item is not a top-level row of this list; else the row is
    // taken out (not deleted: the caller owns it) and 0 returned.
    int removeItem(QTreeWidgetItem* item);
    void updateItemStatus(QTreeWidgetItem* item, int state);

    // "2" offline, "1" busy, online and away, empty otherwise.
    static QString SortPrefix(int state);

private:
    bool IsOwnTopLevel(QTreeWidgetItem* item) const;
    // Where a row with `key` goes; `from` is its index, or the row count
    // for a row not yet in the list.
    int SortedPosition(const QString& key, int from) const;
};
