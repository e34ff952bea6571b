/*
 * Stacks two labels in centred rows and paints the highlight behind them. The mouse handlers set
 * the hover and press flags that paintEvent reads, and a release emits signal_clicked without
 * looking at either flag.
 */
#include "client/shell/widgets/iconlistwidgetitem.h"

#include "client/shell/widgets/noresponseclickedlabel.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QSpacerItem>

namespace {

// The row is returned without a parent; the column layout takes ownership of it through addLayout.
QHBoxLayout* CentredRow(QWidget* widget)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(widget);
    row->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    return row;
}

void FillGradient(QPainter& painter, const QRect& rect, const QColor& edge, const QColor& middle)
{
    // The gradient starts at y 0 whatever the rectangle's top is, so it lines up only with
    // rectangles that start there, as rect() does.
    QLinearGradient gradient(0, 0, 0, rect.height());
    gradient.setColorAt(0.0, edge);
    gradient.setColorAt(0.5, middle);
    gradient.setColorAt(1.0, edge);
    painter.fillRect(rect, QBrush(gradient));
}

} // namespace

IconListWidgetItem::IconListWidgetItem(const QString& picture, const QString& caption, QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    m_pictureLabel = new NoResponseClickedLabel(this);
    m_pictureLabel->setPixmap(QPixmap(picture));
    m_captionLabel = new NoResponseClickedLabel(this);
    m_captionLabel->setWordWrap(true);
    m_captionLabel->setText(caption);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(CentredRow(m_pictureLabel));
    column->addLayout(CentredRow(m_captionLabel));
}

void IconListWidgetItem::SetPixmap(const QString& path)
{
    m_pictureLabel->setPixmap(QPixmap(path));
}

void IconListWidgetItem::SetText(const QString& text)
{
    m_captionLabel->setText(text);
}

void IconListWidgetItem::SetFont(const QFont& font)
{
    m_captionLabel->setFont(font);
}

void IconListWidgetItem::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    event->ignore();
}

void IconListWidgetItem::leaveEvent(QEvent* event)
{
    m_hovered = false;
    // The press flag is cleared here and not on release, so a tile left while pressed comes back
    // light.
    m_pressed = false;
    update();
    event->ignore();
}

void IconListWidgetItem::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    update();
    // An ignored press travels on to the parent widget, so a surrounding view can still react to
    // it.
    event->ignore();
}

void IconListWidgetItem::mouseReleaseEvent(QMouseEvent*)
{
    // The event is not ignored here, so unlike the press it stops at the tile.
    emit signal_clicked();
}

void IconListWidgetItem::paintEvent(QPaintEvent*)
{
    // The press colours need the hover flag too: without it nothing is painted, even with
    // m_pressed set.
    if (!m_hovered)
        return;
    QPainter painter(this);
    FillGradient(painter, rect(), QColor(219, 241, 249), QColor(243, 250, 252));
    // These colours are opaque and cover the hover gradient just drawn.
    if (m_pressed)
        FillGradient(painter, rect(), QColor(197, 231, 246), QColor(58, 114, 135));
}
