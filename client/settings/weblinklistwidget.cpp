/*
 * A list that flows its items in wrapping rows, with a light blue highlight and black highlighted
 * text.
 */
#include "client/settings/weblinklistwidget.h"

#include <QMouseEvent>

WebLinkListWidget::WebLinkListWidget(QWidget* parent)
    : QListWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, QColor(197, 231, 246));
    pal.setColor(QPalette::HighlightedText, Qt::black);
    setPalette(pal);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The base handler is not called, so moves over the list do none of QListWidget's own work.
void WebLinkListWidget::mouseMoveEvent(QMouseEvent*)
{
    setCursor(Qt::ArrowCursor);
}
