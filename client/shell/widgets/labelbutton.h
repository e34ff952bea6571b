// Button drawn from three picture slices (left, tiled middle, right) that
// change on hover and press, with white text on a child label.
#pragma once

#include <QLabel>
#include <QStringList>

class BtnLabel;
class QEnterEvent;
class QMouseEvent;
class QVBoxLayout;

class LabelButton : public QLabel
{
    Q_OBJECT
public:
    explicit LabelButton(QWidget* parent = nullptr);

    void SetText(const QString& text);
    int GetTextWidth() const;
    void SetFixedWidth(int width);
    void MoveTo(int x, int y);
    void SetButtonEnabled(bool enabled);
    void SetTextFont(const QFont& font);
    void ClearNormalPictures();

    BtnLabel* TextLabel() const { return m_textLabel; }
    bool IsHovered() const { return m_hovered; }
    bool IsPressed() const { return m_pressed; }
    // The three slice paths the next paint uses.
    QStringList CurrentSlices() const;

signals:
    void MouseReleased(QMouseEvent* event);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_normal;
    QStringList m_hover;
    QStringList m_pressedSlices;
    QStringList m_disabled;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_enabled = true;
    BtnLabel* m_textLabel = nullptr;
    QVBoxLayout* m_layout = nullptr;
};
