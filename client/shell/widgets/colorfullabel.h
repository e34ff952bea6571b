// Text label used as a link: takes its hover colour under the mouse and
// reports a release while hovered.
#pragma once

#include <QLabel>
#include <QPalette>

class QEnterEvent;
class QMouseEvent;

class ColorfulLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ColorfulLabel(QWidget* parent = nullptr);

    void SetTextColor(const QColor& color);
    bool IsHovered() const { return m_hovered; }

signals:
    void signal_Clicked(QMouseEvent* event);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPalette m_hoverPalette;
    QPalette m_savedPalette;
    bool m_hovered = false;
};
