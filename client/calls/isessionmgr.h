// What the session window and the audio module manager may ask of the voice
// session: the members, inviting, accepting, kicking out and ending. The
// session manager implements it and hands it out borrowed; the operation
// order is fixed. GUI thread only.
#pragma once

#include "interfaces/logicrecords.h"

class ISessionMgr
{
public:
    // Session kinds (GetSessionKind).
    static constexpr int KindUserSession = 0;
    static constexpr int KindPhoneCall = 1;
    static constexpr int KindExternalCall = 2;
    static constexpr int KindForwardedToEBox = 3;
    // A session holds the local user and at most three others.
    static constexpr int MaxParticipants = 4;
    // CloseSession code that ends without announcement or balance refresh.
    static constexpr int CloseSilently = -900;

    virtual int GetParticipantCount() = 0;
    // The session's member list, the local user included (borrowed).
    virtual CParticipantsArray* GetParticipants() = 0;
    virtual int AddParticipants(const CParticipantsArray& participants) = 0;
    virtual int CloseSession(int code) = 0;
    // -1 when the id names no participant.
    virtual int KickOutParticipant(const LOGICGLOBALID& id) = 0;
    // The initiator's record (borrowed).
    virtual CONCISEINFO* GetInitiatorInfo() = 0;
    virtual int AcceptCall() = 0;
    virtual bool IsParticipant(const LOGICGLOBALID& id) = 0;
    virtual int GetSessionKind() = 0;

protected:
    ~ISessionMgr() = default;
};
