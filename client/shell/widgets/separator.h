// Grey horizontal rule, 10 pixels tall, between groups of widgets.
#pragma once

#include <QLabel>

class Separator : public QLabel
{
    Q_OBJECT
public:
    explicit Separator(QWidget* parent = nullptr);
};
