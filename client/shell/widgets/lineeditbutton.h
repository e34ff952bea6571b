// Icon-only button that sits inside a line edit's frame.
#pragma once

#include <QAbstractButton>

class LineEditButton : public QAbstractButton
{
public:
    explicit LineEditButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
