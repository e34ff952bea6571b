// A picture button of the chat pane: a label with normal, hover and pressed
// pictures that reports the released mouse button.
#pragma once

#include <QLabel>
#include <QPixmap>

class ChatImageButton : public QLabel
{
    Q_OBJECT
public:
    explicit ChatImageButton(QWidget* parent = nullptr);

    void SetNormalPixmap(const QString& path);
    void SetHoverPixmap(const QString& path);
    void SetPressPixmap(const QString& path);

signals:
    void MouseReleased(QMouseEvent* event);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showPicture(const QPixmap& picture);

    QPixmap m_normal;
    QPixmap m_hover;
    QPixmap m_pressed;
};
