// A session manager for the session-window tests: keeps a member list and
// an initiator the test sets, and records every call the window makes.
#pragma once

#include "client/calls/iforwardstepreceiver.h"
#include "client/calls/isessionmgr.h"
#include "platform/wintext.h"

#include <QList>
#include <QString>

#include <tuple>

// Builds one member record. A negative unit id fills all three parts of the global id, so -911
// gives {-911, -911, -911}; any other unit, such as 12, gives {1, 2, 12}.
inline CONCISEINFO Member(const QString& login, const QString& nick, int unit, int initiator = 0, int picture = 1)
{
    CONCISEINFO info;
    platform::ToWide(login, info.szLoginID);
    platform::ToWide(nick, info.szNickName);
    info.nPictureIndex = picture;
    info.nInitiator = initiator;
    info.globalID = unit < 0 ? LOGICGLOBALID{unit, unit, unit} : LOGICGLOBALID{1, 2, unit};
    return info;
}

// GetParticipants and GetInitiatorInfo hand out pointers to this object's own fields, so the
// caller sees whatever the test sets in them and the object must outlive those pointers. Only
// AddParticipants changes the member list; closing, kicking and accepting are merely recorded and
// report 0, so a kicked member still counts as a participant.
class FakeSessionMgr : public ISessionMgr
{
public:
    int GetParticipantCount() override { return members.GetSize(); }
    CParticipantsArray* GetParticipants() override { return &members; }
    int AddParticipants(const CParticipantsArray& list) override
    {
        // Each call becomes one entry holding the whole list, even an empty one, so a test can
        // count calls as well as records.
        added << list;
        for (const CONCISEINFO& info : list)
            members.Add(info);
        return 0;
    }
    int CloseSession(int code) override
    {
        closed << code;
        return 0;
    }
    int KickOutParticipant(const LOGICGLOBALID& id) override
    {
        kicked << id.nUnitID;
        return 0;
    }
    CONCISEINFO* GetInitiatorInfo() override { return &initiator; }
    int AcceptCall() override
    {
        ++accepted;
        return 0;
    }
    bool IsParticipant(const LOGICGLOBALID& id) override
    {
        // Only the unit id decides a match; the other two parts of the global id are ignored.
        for (const CONCISEINFO& info : members)
            if (info.globalID.nUnitID == id.nUnitID)
                return true;
        return false;
    }
    int GetSessionKind() override { return kind; }

    CParticipantsArray members;
    CONCISEINFO initiator;
    int kind = KindUserSession;
    QList<CParticipantsArray> added;
    QList<int> closed;
    QList<int> kicked;
    int accepted = 0;
};

class RecordingStepReceiver : public IForwardStepReceiver
{
public:
    void SendForwardStep(const LOGICGLOBALID& peer, int step, const QString& text) override
    {
        // Of the peer only the unit id is kept, and steps stay in the order they were sent.
        steps << std::make_tuple(peer.nUnitID, step, text);
    }
    QList<std::tuple<int, int, QString>> steps;
};
