/*
 * Draws a flat button from two child labels and its own translucent shading. The mouse handlers
 * only change the hover and press flags and ask for a repaint, and paintEvent picks the shade from
 * those flags. A release also decides whether signal_clicked goes out. The layout around the
 * labels is rebuilt when one of the two icon-with-text styles is chosen.
 */
#include "client/shell/widgets/customtoolbutton.h"

#include "client/shell/widgets/abstractbtn.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

CustomToolButton::CustomToolButton(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    m_iconLabel = new QLabel(this);
    m_textLabel = new QLabel(this);
    // Builds the first layout, so both labels have to exist by now.
    SetToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

void CustomToolButton::SetPixmap(const QString& path)
{
    const QPixmap pixmap(path);
    // A picture that fails to load is null with size 0 by 0, so the icon label then takes no room.
    m_iconLabel->setPixmap(pixmap);
    m_iconLabel->setFixedSize(pixmap.size());
}

void CustomToolButton::SetText(const QString& text)
{
    m_textLabel->setText(text);
    // The width is measured with the label's font at this moment; a font set later needs another
    // SetText to fit.
    m_textLabel->setFixedWidth(m_textLabel->fontMetrics().horizontalAdvance(text));
}

void CustomToolButton::SetToolButtonStyle(int style)
{
    QBoxLayout* box = nullptr;
    // The single-label styles hide the other label and keep the layout, which skips hidden
    // widgets.
    switch (style) {
    case Qt::ToolButtonIconOnly:
        m_textLabel->hide();
        return;
    case Qt::ToolButtonTextOnly:
        m_iconLabel->hide();
        return;
    case Qt::ToolButtonTextBesideIcon:
        box = new QHBoxLayout;
        box->setContentsMargins(5, 2, 5, 2);
        break;
    case Qt::ToolButtonTextUnderIcon:
        box = new QVBoxLayout;
        box->setContentsMargins(10, 2, 10, 3);
        box->setSpacing(0);
        break;
    default:
        return;
    }
    // Deleting a layout leaves its widgets to their parent, this button.
    delete layout();
    m_iconLabel->show();
    m_textLabel->show();
    box->addWidget(m_iconLabel);
    box->addWidget(m_textLabel);
    setLayout(box);
}

void CustomToolButton::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    setCursor(Qt::ArrowCursor);
    update();
}

void CustomToolButton::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

void CustomToolButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void CustomToolButton::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    // The hover flag doubles as the click test: a release outside clears it, so the button loses
    // its shade and no signal follows.
    if (!AbstractBtn::ReleaseInside(this, event->position().toPoint()))
        m_hovered = false;
    update();
    if (m_hovered)
        emit signal_clicked(event);
    QWidget::mouseReleaseEvent(event);
}

void CustomToolButton::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
}

void CustomToolButton::paintEvent(QPaintEvent*)
{
    int shade = -1; // 0 black, 255 white
    if (m_pressed)
        shade = 0;
    else if (m_hovered)
        shade = 255;
    // Neither pressed nor hovered, so nothing is drawn and the button stays flat.
    if (shade < 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(shade, shade, shade, 64));
    painter.setPen(QPen(QColor(shade, shade, shade, 192)));
    // A one-pixel outline covers one pixel more than the given size, hence the minus one: at width
    // 60 it runs from column 0 to 59.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}
