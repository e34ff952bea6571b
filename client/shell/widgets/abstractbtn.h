// Picture button made from a label: normal, hover and pressed pictures, and
// MouseReleased for the release of any mouse button inside it (receivers that
// care test the button themselves).
#pragma once

#include <QLabel>
#include <QPixmap>

class QEnterEvent;
class QMouseEvent;

class AbstractBtn : public QLabel
{
    Q_OBJECT
public:
    explicit AbstractBtn(QWidget* parent = nullptr);

    void SetNormalPixmap(const QString& path);
    void SetHoverPixmap(const QString& path);
    void SetPressPixmap(const QString& path);

    // A release point counts as inside only strictly within the widget: the
    // first column and the first row are outside.
    static bool ReleaseInside(const QWidget* widget, const QPoint& pos);

signals:
    void MouseReleased(QMouseEvent* event);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_normal;
    QPixmap m_hover;
    QPixmap m_pressed;
    bool m_inside = false;
};
