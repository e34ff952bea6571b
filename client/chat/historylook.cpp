/*
 * Sets the shared colours and view settings through palettes and Qt properties, and draws the rule
 * with the caller's painter. The functions keep no state of their own, so each works on the widget
 * passed in as it is at that moment.
 */
#include "client/chat/historylook.h"

#include "client/shell/widgets/customtoolbutton.h"

#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QTreeView>

namespace HistoryLook {

void ApplyListPalette(QWidget* list, bool withBase)
{
    // Starts from the list's own palette, so the roles not set here keep their colours.
    QPalette pal = list->palette();
    pal.setColor(QPalette::Highlight, QColor(197, 231, 246, 255));
    pal.setColor(QPalette::HighlightedText, QColor(0, 0, 0, 255));
    if (withBase)
        pal.setColor(QPalette::Base, QColor(250, 251, 251, 255));
    list->setPalette(pal);
}

void ApplyRowListLook(QTreeView* list, bool withBase)
{
    ApplyListPalette(list, withBase);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // No indentation and no root decoration make the tree view look like a flat list.
    list->setIndentation(0);
    list->setRootIsDecorated(false);
    list->setTextElideMode(Qt::ElideRight);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAlternatingRowColors(true);
    list->header()->setStretchLastSection(true);
}

CustomToolButton* MakePictureButton(QWidget* parent, const char* picture, const char* name)
{
    auto* button = new CustomToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->SetPixmap(QLatin1String(picture));
    button->SetButtonStyle(2);
    return button;
}

void ApplyStripBackground(QWidget* strip)
{
    // The gradient is fixed to the height at the time of the call, so a strip that is resized
    // needs another call. At a height of 30 the lightest line lies at 15.
    QLinearGradient gradient(0, 0, 0, strip->height());
    gradient.setColorAt(0.0, QColor(219, 241, 249));
    gradient.setColorAt(0.5, QColor(243, 250, 252));
    gradient.setColorAt(1.0, QColor(219, 241, 249));
    QPalette pal;
    pal.setBrush(strip->backgroundRole(), QBrush(gradient));
    strip->setPalette(pal);
}

void DrawStripRule(QPainter& painter, int y, int width)
{
    painter.setPen(QPen(QBrush(QColor(127, 157, 185)), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The last pixel column is width - 1: a width of 200 draws from 0 to 199. The painter keeps
    // this pen afterwards.
    painter.drawLine(0, y, width - 1, y);
}

} // namespace HistoryLook
