// What the telephone box may ask of the client through the e-box manager:
// the client's state, a setting and a contact. Asked on the box's device
// thread, so an implementation answers from data it guards itself and
// never touches the GUI thread's live objects.
#pragma once

#include "interfaces/logicrecords.h"

#include <QString>
#include <QVariant>

class IEBoxProvider
{
public:
    // 2 when the client can take a call from the line.
    virtual int GetState() = 0;
    // The signed-in account's value of a settings key; invalid when absent.
    virtual QVariant GetValue(const QString& key) = 0;
    // Copies the contact with that unit id; false when there is none.
    virtual bool GetContact(int unitId, StructFriendInfo* info) = 0;

protected:
    ~IEBoxProvider() = default;
};
