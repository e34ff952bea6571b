/*
 * Draws a button from three picture slices chosen by its state, with a child label for the caption
 * on top. The handlers keep the enabled, hover and press flags and request a repaint;
 * CurrentSlices turns the flags into picture paths, and paintEvent stretches the middle slice by
 * tiling. A release inside an enabled button emits MouseReleased.
 */
#include "client/shell/widgets/labelbutton.h"

#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/btnlabel.h"
#include "client/shell/widgets/cachedpixmap.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The state "normal" gives ":/MainFrame/Resources/normalLeft.png", then the Mid and Right names.
// paintEvent relies on this order.
QStringList Slices(const QString& state)
{
    const QString base = QStringLiteral(":/MainFrame/Resources/") + state;
    return {base + QStringLiteral("Left.png"), base + QStringLiteral("Mid.png"), base + QStringLiteral("Right.png")};
}

} // namespace

LabelButton::LabelButton(QWidget* parent)
    : QLabel(parent)
    , m_normal(Slices(QStringLiteral("normal")))
    , m_hover(Slices(QStringLiteral("hover")))
    , m_pressedSlices(Slices(QStringLiteral("press")))
    , m_disabled(Slices(QStringLiteral("disable")))
{
    m_textLabel = new BtnLabel(this);
    QPalette pal = m_textLabel->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    m_textLabel->setPalette(pal);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_textLabel);
}

void LabelButton::SetText(const QString& text)
{
    m_textLabel->setText(text);
    const int width = GetTextWidth();
    // Button and caption are both fixed to the bare text width, so the caption is neither cut off
    // nor padded.
    setFixedWidth(width);
    m_textLabel->setFixedWidth(width);
}

int LabelButton::GetTextWidth() const
{
    return m_textLabel->fontMetrics().horizontalAdvance(m_textLabel->text());
}

void LabelButton::SetFixedWidth(int width)
{
    // Unlike QWidget's setFixedWidth, which sizes the button, this one sizes only the caption
    // label.
    m_textLabel->setFixedWidth(width);
}

void LabelButton::MoveTo(int x, int y)
{
    // The margins keep the label where it was put when the layout runs again.
    m_layout->setContentsMargins(x, y, 0, 0);
    m_textLabel->move(x, y);
}

void LabelButton::SetButtonEnabled(bool enabled)
{
    m_enabled = enabled;
    update();
}

void LabelButton::SetTextFont(const QFont& font)
{
    // Widths set by SetText are not recomputed here, so the font should be set before the text.
    m_textLabel->setFont(font);
}

void LabelButton::ClearNormalPictures()
{
    // Only the idle state is affected; the hover, press and disable pictures stay.
    m_normal = {QString(), QString(), QString()};
    update();
}

QStringList LabelButton::CurrentSlices() const
{
    // The order sets the priority: disabled beats pressed, and pressed beats hovered, since a
    // button under the mouse is usually both.
    if (!m_enabled)
        return m_disabled;
    if (m_pressed)
        return m_pressedSlices;
    if (m_hovered)
        return m_hover;
    return m_normal;
}

void LabelButton::enterEvent(QEnterEvent* event)
{
    setCursor(Qt::ArrowCursor);
    m_hovered = true;
    update();
    QLabel::enterEvent(event);
}

void LabelButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QLabel::leaveEvent(event);
}

void LabelButton::mousePressEvent(QMouseEvent* event)
{
    if (!m_enabled)
        return;
    m_pressed = true;
    update();
    event->accept();
}

void LabelButton::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void LabelButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_enabled)
        return;
    // The mouse may have been dragged off since the press, so hover is worked out afresh from the
    // release position and then decides whether this was a click.
    m_hovered = AbstractBtn::ReleaseInside(this, event->position().toPoint());
    m_pressed = false;
    update();
    // All state is settled before the signal goes out, and no member is touched afterwards. The
    // event pointer is valid only during this call, so receivers must not keep it.
    event->accept();
    if (m_hovered)
        emit MouseReleased(event);
}

void LabelButton::paintEvent(QPaintEvent*)
{
    const QStringList paths = CurrentSlices();
    const QPixmap left = CachedPixmap(paths.value(0));
    const QPixmap mid = CachedPixmap(paths.value(1));
    const QPixmap right = CachedPixmap(paths.value(2));
    QPainter painter(this);
    painter.drawPixmap(0, 0, left);
    // At width 80 with end slices of 5 pixels each, the middle fills 70 pixels from x 5. If the
    // ends alone fill the button the result is zero or less and the middle is skipped.
    const int midWidth = width() - left.width() - right.width();
    if (!mid.isNull() && midWidth > 0 && left.height() > 0)
        painter.drawTiledPixmap(QRect(left.width(), 0, midWidth, left.height()), mid);
    // Anchored to the right edge, so in a very narrow button it overlaps the left slice.
    painter.drawPixmap(width() - right.width(), 0, right);
}
