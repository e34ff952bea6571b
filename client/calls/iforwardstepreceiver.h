// Takes the forwarding steps the user completes on a participant's in-call
// keypad (the peer, the step code 16 to 19, the text) towards that peer.
// The session window holds one borrowed; without one a step is dropped.
// The text of steps 17 and 18 is a password: a receiver never logs it.
#pragma once

#include "interfaces/logicrecords.h"

#include <QString>

class IForwardStepReceiver
{
public:
    virtual void SendForwardStep(const LOGICGLOBALID& peer, int step, const QString& text) = 0;

protected:
    ~IForwardStepReceiver() = default;
};
