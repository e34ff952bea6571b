// Check box that swallows mouse moves, so dragging over it neither changes
// its look nor reaches the window underneath.
#pragma once

#include <QCheckBox>

class StaticCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};
