#include "client/contacts/contacttreerow.h"

#include <QTreeWidget>

ContactTreeRow::ContactTreeRow()
    : QTreeWidgetItem(0)
{
}

QTreeWidgetItem* ContactTreeRow::clone() const
{
    // Texts, data and flags (rows have no children); no rank.
    auto* copy = new ContactTreeRow(*this);
    copy->m_rank = -1;
    return copy;
}

bool ContactTreeRow::operator<(const QTreeWidgetItem& other) const
{
    // Ranks are given to the rows of one group at a time, all of this class.
    if (m_rank >= 0)
        return m_rank < static_cast<const ContactTreeRow&>(other).m_rank;
    // Plain, case-sensitive string order whatever the user's language (a
    // tree row's own comparison follows the locale).
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return text(column) < other.text(column);
}
