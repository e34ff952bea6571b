// The e-box module manager: drives the USB telephone box through the chip
// controller. Not bound yet: it reports no device.
#pragma once

#include <QWidget>

class EBoxModuleMgr : public QWidget
{
    Q_OBJECT
public:
    explicit EBoxModuleMgr(QWidget* parent = nullptr);

    bool deviceAttached() const { return false; }
};
