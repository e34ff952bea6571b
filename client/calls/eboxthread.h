// The thread of the telephone box's device loop: run() calls the chip
// object's Run once, and every callback of the box arrives on it. Owned by
// the e-box manager, which asks the chip to stop before it lets go.
#pragma once

#include <QThread>

class IQuillonObject;

class EBoxThread : public QThread
{
    Q_OBJECT
public:
    EBoxThread(IQuillonObject* chip, QObject* parent = nullptr);

protected:
    void run() override;

private:
    IQuillonObject* m_chip;
};
