// A kernel session's receiving face: splits each piece of session data into
// its type and payload and hands them on with the sender's id, and passes on
// the kernel's member events. Whatever a kernel thread delivers is moved to
// the owner's thread first, so the handlers always run there.
#pragma once

#include "interfaces/imainsessionentitychannelcallback.h"
#include "interfaces/logicrecords.h"

#include <QByteArray>
#include <QObject>

#include <functional>

class QThread;

class SessionChannel final : public IMainSessionEntityChannelCallback
{
public:
    // Made on the owner's thread.
    SessionChannel();
    ~SessionChannel() = default;
    SessionChannel(const SessionChannel&) = delete;
    SessionChannel& operator=(const SessionChannel&) = delete;

    std::function<void(uint32_t dwType, const QByteArray& payload, const LOGICGLOBALID& sender)> onFrame;
    // Event 1 joined, 2 left, with the member's index in the session.
    std::function<void(int nEvent, const LOGICGLOBALID& member, int nIndex)> onMember;
    // A guarded server session's claim: a newcomer's credentials for an id
    // that another connection holds, for the owner to check.
    std::function<void(const LOGICGLOBALID& member, int nClaim, const QByteArray& credentials)> onClaim;

    int OnSessionRecvData(const uint8_t* pData, uint32_t dwLength, int nChannel, int nPriority, int nSenderUnitType,
        int nSenderClusterID, int nSenderUnitID, int nExtWord) override;
    int OnSessionDataError(int, const uint8_t*, uint32_t) override { return 0; }
    int OnSessionMemberEvent(int nEventKind, int nUnitType, int nClusterID, int nUnitID, int nMemberIndex,
        int nMemberValue, const int32_t* pRoles, int nRoleCount, const uint8_t* pExtraData,
        uint32_t dwExtraLength) override;
    int OnSessionMemberData(const uint8_t*, uint32_t) override { return 0; }
    int OnSessionDirectData(const uint8_t*, uint32_t) override { return 0; }

private:
    void Run(std::function<void()> task);

    QThread* m_pOwner;
    // Queued work dies with the channel.
    QObject m_context;
};
