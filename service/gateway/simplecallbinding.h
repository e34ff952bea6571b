// The simple-call library as the gateway stand-in uses it: loaded once from
// the program folder; main objects made and destroyed through its exports.
// Owner thread only.
#pragma once

#include "interfaces/iwendmarksimplecall.h"
#include "platform/libraryloader.h"

#include <QString>

class SimpleCallBinding
{
public:
    bool Load(QString* error);
    // A new main object bound to its kernel with the identity, room for
    // `sessions` sessions; null with a reason on failure.
    IWendmarkSimpleCall* Create(int unitType, int clusterID, int unitID, int sessions,
        IWendmarkSimpleCallback* callback, QString* error);
    void Destroy(IWendmarkSimpleCall* object);

private:
    platform::Library m_library;
    PFN_CreateSimpleCallMainObject m_create = nullptr;
    PFN_DestroySimpleCallMainObject m_destroy = nullptr;
};
