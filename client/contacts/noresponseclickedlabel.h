// A label that takes no part in mouse handling: presses, releases, moves,
// enter and leave all reach the widget underneath (the row that owns it).
#pragma once

#include <QLabel>

class NoResponseClickedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit NoResponseClickedLabel(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
