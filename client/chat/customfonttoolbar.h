// The strip the message pane shows its font controls in.
#pragma once

#include <QWidget>

class CustomFontToolBar : public QWidget
{
    Q_OBJECT
public:
    explicit CustomFontToolBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};
