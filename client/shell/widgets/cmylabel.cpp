/*
 * Draws pictures stretched to the label's current size and rounds its corners with a mask.
 * SetBackground() and SetImage() stretch once, when called, so the label needs its final size
 * before them; a resize renews only the gradient and the masks.
 */
#include "client/shell/widgets/cmylabel.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

CMyLabel::CMyLabel(QWidget* parent)
    : QLabel(parent)
{
    // A value member with a Qt parent: it is destroyed before the QLabel base, and so leaves the
    // child list before the base deletes its children.
    m_inner.setParent(this);
    setAutoFillBackground(true);
}

void CMyLabel::SetBackground(const QString& path)
{
    if (path.isEmpty())
        return;
    QPixmap canvas(size());
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.drawPixmap(QRect(0, 0, width(), height()), QPixmap(path));
    painter.end();
    setPixmap(canvas);
}

void CMyLabel::SetImage(const QString& path)
{
    if (path.isEmpty())
        return;
    m_imagePath = path;
    // A label of 100 by 60 gives an inner picture of 96 by 56 at (2, 2).
    m_inner.setGeometry(2, 2, width() - 4, height() - 4);
    QPixmap canvas(m_inner.size());
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.drawPixmap(QRect(QPoint(0, 0), m_inner.size()), QPixmap(path));
    painter.end();
    m_inner.setPixmap(canvas);
}

void CMyLabel::SetClickListener(Listener* listener)
{
    m_listener = listener;
}

void CMyLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_listener)
        m_listener->OnLabelClicked(1);
    // Ignored after the listener has been told, so the parent widget gets the left press too.
    event->ignore();
}

void CMyLabel::resizeEvent(QResizeEvent*)
{
    // The gradient ends at the label's height, so each new size needs a new one.
    QLinearGradient gradient(0, 0, 0, geometry().height());
    gradient.setColorAt(0.0, Qt::black);
    gradient.setColorAt(0.1, Qt::gray);
    gradient.setColorAt(0.5, Qt::white);
    gradient.setColorAt(0.9, Qt::lightGray);
    gradient.setColorAt(1.0, Qt::black);
    gradient.setSpread(QGradient::PadSpread);
    QPalette pal = palette();
    pal.setBrush(QPalette::Window, QBrush(gradient));
    setPalette(pal);
    SetRoundedMask(this);
    SetRoundedMask(&m_inner);
}

void CMyLabel::SetRoundedMask(QWidget* widget)
{
    const int w = widget->width();
    const int h = widget->height();
    // Each 5 by 5 corner square is cut out and only its part inside a 10 by 10 circle put back, a
    // radius of 5. At w = 100 the right squares start at x = 95 and their circles at 90.
    const QRect squares[4] = {QRect(0, 0, 5, 5), QRect(0, h - 5, 5, 5), QRect(w - 5, h - 5, 5, 5), QRect(w - 5, 0, 5, 5)};
    const QRect ellipses[4] = {QRect(0, 0, 10, 10), QRect(0, h - 10, 10, 10), QRect(w - 10, h - 10, 10, 10),
                               QRect(w - 10, 0, 10, 10)};
    QRegion cut;
    QRegion rounded;
    for (int i = 0; i < 4; ++i) {
        cut += QRegion(squares[i]);
        rounded += QRegion(squares[i]).intersected(QRegion(ellipses[i], QRegion::Ellipse));
    }
    widget->setMask(QRegion(0, 0, w, h).subtracted(cut).united(rounded));
}
