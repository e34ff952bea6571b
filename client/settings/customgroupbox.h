// A group box that lets mouse presses through to the widget below it (its
// parent), for boxes drawn over an area that handles the mouse itself.
#pragma once

#include <QGroupBox>

class CustomGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit CustomGroupBox(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
