// Text label of a LabelButton: lets mouse presses and releases through to
// the button around it.
#pragma once

#include <QLabel>

class BtnLabel : public QLabel
{
    Q_OBJECT
public:
    explicit BtnLabel(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
