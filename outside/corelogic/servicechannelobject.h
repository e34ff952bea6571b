// The service channel handed to the logic layer: one stand-alone kernel TCP
// connection to the service. Sends carry one logic-layer message each;
// answers come back one message per call, on the owner's thread.
#pragma once

#include "outside/corelogic/alonechannel.h"
#include "interfaces/icorvellogicmiscellaneousprocessobject.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class IBaseCommItemFuncComponent;
class ICorvelLogicMiscellaneousProcessObjectCallback;

class ServiceChannelObject final : public ICorvelLogicMiscellaneousProcessObject
{
public:
    ServiceChannelObject(ICorvelLogicMiscellaneousProcessObjectCallback* pFace, QString address, int nPort);
    ~ServiceChannelObject() = default;

    int SendData(const BYTE* pData, DWORD dwLength) override;

    ICorvelLogicMiscellaneousProcessObjectCallback* face;
    // A message it answers true for is taken as sent and never sent.
    std::function<bool(const BYTE*, DWORD)> withhold;
    QString address;
    int port;
    AloneChannel receiver;
    IBaseCommItemFuncComponent* component = nullptr;
    int connection = -1;
    int checkNum = -1;
    int pendingArrivals = 0;
    // Counts the holds: tasks queued during one hold are dropped in the next.
    uint64_t epoch = 0;
    // Ends the grace period of a released connection kept for reuse.
    std::unique_ptr<QTimer> parkTimer;
    bool released = false;
    bool closed = false;
};
