/*
 * Turns kernel session callbacks into handler calls on the thread that constructed the channel.
 * Each callback copies its data first, then Run calls the handler at once or queues it, and the
 * kernel gets 0 either way.
 */
#include "outside/corelogic/sessionchannel.h"

#include "interfaces/ibasesessionentityfunccomponent.h"

#include <QThread>

SessionChannel::SessionChannel()
    : m_pOwner(QThread::currentThread())
{
}

void SessionChannel::Run(std::function<void()> task)
{
    // A call already on the owner's thread runs immediately, so it can overtake tasks still queued
    // from other threads.
    if (QThread::currentThread() == m_pOwner)
        task();
    else
        QMetaObject::invokeMethod(&m_context, std::move(task), Qt::QueuedConnection);
}

int SessionChannel::OnSessionRecvData(const uint8_t* pData, uint32_t dwLength, int, int, int nSenderUnitType,
    int nSenderClusterID, int nSenderUnitID, int)
{
    if (!pData || dwLength < 4 || !onFrame)
        return 0;
    // The type is big-endian: 00 00 01 02 reads as 258. A piece of exactly four bytes has an empty
    // payload.
    const uint32_t type = (uint32_t(pData[0]) << 24) | (uint32_t(pData[1]) << 16) | (uint32_t(pData[2]) << 8)
        | uint32_t(pData[3]);
    // A deep copy, because the queued task can run after this callback has returned.
    QByteArray payload(reinterpret_cast<const char*>(pData + 4), qsizetype(dwLength - 4));
    const LOGICGLOBALID sender { nSenderUnitType, nSenderClusterID, nSenderUnitID };
    Run([this, type, payload = std::move(payload), sender] {
        // Tested again because the handler may have been cleared while the task waited.
        if (onFrame)
            onFrame(type, payload, sender);
    });
    return 0;
}

int SessionChannel::OnSessionMemberEvent(int nEventKind, int nUnitType, int nClusterID, int nUnitID,
    int nMemberIndex, int, const int32_t*, int, const uint8_t* pExtraData, uint32_t dwExtraLength)
{
    const LOGICGLOBALID member { nUnitType, nClusterID, nUnitID };
    if (nEventKind == SESSIONMEMBER_EVENT_CLAIM) {
        QByteArray credentials(reinterpret_cast<const char*>(pExtraData), pExtraData ? qsizetype(dwExtraLength) : 0);
        Run([this, member, nMemberIndex, credentials = std::move(credentials)] {
            if (onClaim)
                onClaim(member, nMemberIndex, credentials);
        });
        return 0;
    }
    Run([this, nEventKind, member, nMemberIndex] {
        if (onMember)
            onMember(nEventKind, member, nMemberIndex);
    });
    return 0;
}
