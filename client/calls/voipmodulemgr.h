// The IP-call module manager: calls ordinary telephone numbers through the
// IP-call module. Not bound yet: no call is placed.
#pragma once

#include <QWidget>

class VoIPModuleMgr : public QWidget
{
    Q_OBJECT
public:
    explicit VoIPModuleMgr(QWidget* parent = nullptr);

    bool callRunning() const { return false; }
};
