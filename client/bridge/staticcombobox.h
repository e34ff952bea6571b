// Combo box that swallows mouse moves, so dragging over it neither changes
// its look nor reaches the window underneath.
#pragma once

#include <QComboBox>

class StaticComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};
