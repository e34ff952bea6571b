#include "historylook.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace HistoryLook {

void ApplyListPalette(QWidget* list, bool withBase)
{
    QPalette pal = list->palette();
    pal.setColor(QPalette::Highlight, QColor(197, 231, 246, 255));
    pal.setColor(QPalette::HighlightedText, QColor(0, 0, 0, 255));
    if (withBase)
        pal.setColor(QPalette::Base, QColor(250, 251, 251, 255));
    list->setPalette(pal);
}

void ApplyStripBackground(QWidget* strip)
{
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
    painter.drawLine(0, y, width - 1, y);
}

} // namespace HistoryLook
