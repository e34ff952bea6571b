// Background of a menu entry: white, light blue while the mouse is over it.
// GUI thread; owned by its parent (the menu that shows the entry).
#pragma once

#include <QPalette>
#include <QWidget>

class CustomHoverEffectWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CustomHoverEffectWidget(QWidget* parent = nullptr);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPalette m_saved;
};
