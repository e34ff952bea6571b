#include "client/contacts/contacttreerow.h"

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
    if (m_rank >= 0) {
        if (const auto* row = dynamic_cast<const ContactTreeRow*>(&other); row && row->m_rank >= 0)
            return m_rank < row->m_rank;
    }
    return QTreeWidgetItem::operator<(other);
}
