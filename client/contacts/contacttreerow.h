// A person row of the contact tree (GUI thread; owned by its group row).
//
// Rows compare by the text of the view's sort column, in plain case-sensitive
// string order whatever the user's language, unless the tree has given the
// rows of a group ranks: then by rank. The tree ranks a group's rows to move
// one row to its place through the view's own sort, which carries the row's
// widget, selection and hidden state along, without comparing every pair of
// texts again.
#pragma once

#include <QTreeWidgetItem>

class ContactTreeRow : public QTreeWidgetItem
{
public:
    ContactTreeRow();

    QTreeWidgetItem* clone() const override;
    bool operator<(const QTreeWidgetItem& other) const override;

    // -1: compare by text.
    void setRank(int rank) { m_rank = rank; }

private:
    int m_rank = -1;
};
