// Pop-up menu class of the client's windows (one type, so a look can be
// given to all of them in one place).
#pragma once

#include <QMenu>

class CommonMenu : public QMenu
{
    Q_OBJECT
public:
    explicit CommonMenu(QWidget* parent = nullptr);
};
