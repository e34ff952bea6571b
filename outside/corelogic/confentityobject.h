// The voice face of a joined conference. The sound engine calls the send
// from its own thread: packets wait in a locked queue that the owner's
// thread drains into the conference connection. The first packet into an
// empty queue calls the wake, so the owner drains at once instead of at a
// period.
#pragma once

#include "interfaces/icorvellogicp2pconfentityobject.h"

#include <QByteArray>

#include <deque>
#include <functional>
#include <mutex>

class ConfEntityObject final : public ICorvelLogicP2PConfEntityObject
{
public:
    ConfEntityObject() = default;
    ~ConfEntityObject() = default;

    int SendConfData(const BYTE* pData, int nLength, int nParam1, const CLogicGlobalIDArray& receivers,
        int nParam2, int nParam3) override;

    // Called on the sender's thread, under the queue's lock, when a packet
    // lands in an empty queue; never again once Close has returned.
    void SetWake(std::function<void()> wake);
    // Owner's thread: takes what is queued; Close makes later sends fail.
    std::deque<QByteArray> Take();
    void Close();

private:
    std::mutex m_lock;
    std::deque<QByteArray> m_queue;
    std::function<void()> m_wake;
    bool m_bClosed = false;
};
