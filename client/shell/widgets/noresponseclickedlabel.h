// Label that takes no part in mouse handling: presses, releases, moves,
// enter and leave all travel on to the widget that holds it (a tile or a
// list row).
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
