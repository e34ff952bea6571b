// The grid of the portal-links panel: a wrapping, left-to-right list whose
// items carry the group titles and the link tiles as item widgets. It
// re-flows when resized, never scrolls sideways and takes no keyboard focus.
// GUI thread; owned by the panel.
#pragma once

#include <QListWidget>

class WebLinkListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit WebLinkListWidget(QWidget* parent = nullptr);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};
