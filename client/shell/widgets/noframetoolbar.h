// Tool bar without frame or background of its own. Moving onto it resets
// the parent's cursor, which a framed window may have left as a resize cursor.
#pragma once

#include <QToolBar>

class NoFrameToolbar : public QToolBar
{
    Q_OBJECT
public:
    explicit NoFrameToolbar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};
