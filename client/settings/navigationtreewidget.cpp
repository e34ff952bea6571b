/*
 * Sets the list's look once, in the constructor.
 */
#include "client/settings/navigationtreewidget.h"

#include <QHeaderView>

NavigationTreeWidget::NavigationTreeWidget(QWidget* parent)
    : QTreeWidget(parent)
{
    // Starts from the current palette, so that only the two selection colours change: black text
    // on light blue.
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, QColor(197, 231, 246, 255));
    pal.setColor(QPalette::HighlightedText, QColor(0, 0, 0, 255));
    setPalette(pal);
    setFocusPolicy(Qt::NoFocus);
    setIndentation(0);
    setRootIsDecorated(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setColumnCount(1);
    header()->hide();
    setTextElideMode(Qt::ElideRight);
}
