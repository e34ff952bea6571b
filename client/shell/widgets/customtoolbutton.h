// Flat tool button of an icon label and a text label, shaded translucent
// white under the mouse and translucent black while pressed. Any mouse button
// released inside it clicks it.
#pragma once

#include <QWidget>

class QEnterEvent;
class QLabel;
class QMouseEvent;

class CustomToolButton : public QWidget
{
    Q_OBJECT
public:
    explicit CustomToolButton(QWidget* parent = nullptr);

    void SetPixmap(const QString& path);
    void SetText(const QString& text);
    // Qt::ToolButtonStyle numbering: 0 icon only, 1 text only, 2 text beside
    // icon, 3 text under icon; other values change nothing.
    void SetToolButtonStyle(int style);
    // The name some callers know it by.
    void SetButtonStyle(int style) { SetToolButtonStyle(style); }

    QLabel* IconLabel() const { return m_iconLabel; }
    QLabel* TextLabel() const { return m_textLabel; }
    bool IsHovered() const { return m_hovered; }
    bool IsPressed() const { return m_pressed; }

signals:
    void signal_clicked(QMouseEvent* event);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_hovered = false;
    bool m_pressed = false;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_textLabel = nullptr;
};
