/*
 * Sets up a read-only table whose rows are picked whole and sorted by a click on a header, and
 * keeps mouse moves from the base class.
 */
#include "client/calls/phonebooktableview.h"

#include <QHeaderView>

PhoneBookTableView::PhoneBookTableView(QWidget* parent)
    : QTableView(parent)
{
    setMouseTracking(true);
    QPalette p = palette();
    p.setColor(QPalette::Highlight, QColor(197, 231, 246, 255));
    p.setColor(QPalette::HighlightedText, QColor(0, 0, 0, 255));
    setPalette(p);
    resizeColumnsToContents();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Only the starting state: Phonebook turns alternating colours on after building the view.
    setAlternatingRowColors(false);
    setSortingEnabled(true);
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    horizontalHeader()->setStretchLastSection(true);
}

void PhoneBookTableView::mouseMoveEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
    setCursor(Qt::ArrowCursor);
}
