// A scriptable stand-in for the core-logic library: records every call the
// logic layer makes and fires any notification. Notifications are posted to
// the event loop of the creating thread, never delivered inside a call, as
// the real library does. Header-only, so the test and the fake library share
// one definition.
#pragma once

#include "interfaces/corvelcorelogic.h"

#include <QCoreApplication>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fakecore {

// One entry per Record call. The order of ints is fixed by the method that records, for example
// {port, p1, p2} for "CreateP2PUnit", so a test that indexes into ints depends on that method.
struct CoreCall
{
    std::string name;
    std::vector<long long> ints;
    std::u16string text;
    std::vector<BYTE> bytes;
};

// Declared ahead because the objects below point back to the core while the core holds them by
// value. Methods that use the core are therefore defined after its class.
class FakeCorvelCore;

// Handed to the layer on a successful channel arrival. The core holds a single instance, so each
// arrival passes the same address and a release destroys nothing.
class FakeServerChannel : public ICorvelLogicMiscellaneousProcessObject
{
public:
    explicit FakeServerChannel(FakeCorvelCore* core) : m_core(core) {}
    int SendData(const BYTE* pData, DWORD dwLength) override;

private:
    FakeCorvelCore* m_core;
};

class FakeP2PUnit : public ICorvelLogicP2PControlUnitObject
{
public:
    explicit FakeP2PUnit(FakeCorvelCore* core) : m_core(core) {}
    int P2PControlUnitReserved0() override;
    int SendP2PData(int nDiffFlag, const BYTE* pData, DWORD dwLength, LOGICGLOBALID receiver) override;
    int SetMyPresence(int nPresence) override;
    int UpdateMyProfile(const BYTE* pData, DWORD dwLength) override;
    int WatchUser(LOGICGLOBALID user) override;
    int UnwatchUser(LOGICGLOBALID user) override;

private:
    FakeCorvelCore* m_core;
};

// A conference object of either kind. Calls are recorded and handed to the
// test's hook, which plays the conference.
class FakeConference : public ICorvelLogicP2PConfManageObject
{
public:
    FakeConference(FakeCorvelCore* core, int kind) : m_core(core), m_kind(kind) {}
    int P2PConfSetParticipants(int nMaxMembers, int nParam, const CORVELCONFPARTICIPANT* pRecords,
                               int nCount) override;
    int P2PConfEndSession(int nMaxMembers, unsigned short nPort, LOGICSESSIONID sessionID, int nParam) override;
    int P2PConfJoinSession(LPCTSTR lpszAddr, unsigned short nPort, LOGICSESSIONID sessionID,
                           ICorvelLogicP2PConfManageObject_Assist_Callback* pCallback) override;
    int P2PConfLeaveSession(LOGICSESSIONID sessionID, int nParam) override;

    int Kind() const { return m_kind; }
    // The callback given to the latest join, not owned. Leaving does not clear it, so a hook can
    // still reach it after "Leave".
    ICorvelLogicP2PConfManageObject_Assist_Callback* assist = nullptr;
    std::vector<CORVELCONFPARTICIPANT> participants;

private:
    FakeCorvelCore* m_core;
    // 1 for confCreate, 2 for confJoin. It is recorded first in ints because both objects record
    // under the same call names.
    int m_kind;
};

// The voice entity of a joined conference. Its send may run on any thread,
// so it only counts and hands the packet to the hook.
class FakeConfEntity : public ICorvelLogicP2PConfEntityObject
{
public:
    // Does not use Record: the core's call list has no lock, and a push from a sending thread
    // could collide with the test thread.
    int SendConfData(const BYTE* pData, int nLength, int nParam1, const CLogicGlobalIDArray& receivers, int nParam2,
                     int nParam3) override
    {
        sends.fetch_add(1, std::memory_order_relaxed);
        // The expected shape is 2, 2, 0 and an empty receiver list. A call with nParam1 = 1 raises
        // both sends and oddSends, so a test can require oddSends to stay 0.
        if (nParam1 != 2 || nParam2 != 2 || nParam3 != 0 || !receivers.empty())
            oddSends.fetch_add(1, std::memory_order_relaxed);
        if (onSend)
            onSend(pData, nLength);
        return 0;
    }
    std::atomic<int> sends {0};
    std::atomic<int> oddSends {0};
    // Runs on the sending thread and is read without a lock, so set it before the first packet is
    // sent.
    std::function<void(const BYTE*, int)> onSend;
};

class FakeCorvelCore : public ICorvelLogicLayer
{
public:
    // The poster belongs to the thread that constructs the core, and that thread's event loop runs
    // every notification posted through it.
    FakeCorvelCore() : poster(std::make_unique<QObject>()) {}
    virtual ~FakeCorvelCore() = default;

    // ---- script -----------------------------------------------------------
    // Answer every channel request with this result (-999: do not answer).
    // Requests made while an arrival is pending share it.
    int channelResult = 0;
    // Read when the request is made. The posted answer carries its own copy, so a later change
    // affects only later requests.
    int natResult = 0;     // -999: do not answer
    int unitResult = 0;    // -999: do not answer
    // Answer every conference request with this result (-999: do not answer).
    int confResult = -999;
    // Like the real library, drop answers that arrive while the channel is
    // released; asking for a channel again reopens the one kept from before,
    // with whatever answers of the earlier session are still on their way.
    bool dropAnswersWhileReleased = false;
    // Follows the create and release calls, not the arrival: it is true as soon as a channel is
    // asked for, whatever channelResult says.
    bool channelOpen = false;
    // Called for every message the layer sends on the service channel.
    std::function<void(const std::vector<BYTE>&)> onServerMessage;
    // Called for every P2P message the layer sends (tag, bytes, receiver).
    std::function<void(int, const std::vector<BYTE>&, const LOGICGLOBALID&)> onUnitSend;
    // Called for every call on a conference object (operation name, object).
    std::function<void(const std::string&, FakeConference&)> onConfCall;

    // ---- record -----------------------------------------------------------
    std::vector<CoreCall> calls;
    // The same bytes as the "ChannelSend" records, kept apart so that an index counts messages
    // only: the first one sent is serverMessages[0].
    std::vector<std::vector<BYTE>> serverMessages;

    // Set by Initialize and cleared by Uninitialize. Notifications that go through it test it on
    // delivery, not when they are fired.
    ICorvelLogicLayerCallback* layer = nullptr;
    // Replaced by each channel request and kept on release, so server data can still be delivered
    // after a release unless dropAnswersWhileReleased is set.
    ICorvelLogicMiscellaneousProcessObjectCallback* channelFace = nullptr;
    ICorvelLogicP2PControlUnitObjectCallback* p2pFace = nullptr;

    FakeServerChannel channel {this};
    FakeP2PUnit unit {this};
    FakeConference confCreate {this, 1};
    FakeConference confJoin {this, 2};
    FakeConfEntity entity;
    // True from FireChannel until its notification runs. Two requests in one turn of the event
    // loop therefore give one arrival, not two.
    bool channelArrivalPending = false;
    ICorvelLogicP2PConfManageObjectCallback* confFace = nullptr;

    int Count(const std::string& name) const
    {
        int n = 0;
        for (const CoreCall& c : calls)
            n += c.name == name;
        return n;
    }
    // Searches from the newest call back and gives null if there is none. The pointer leads into
    // calls, so the next Record may invalidate it.
    const CoreCall* Last(const std::string& name) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const CoreCall& c : calls)
            names.push_back(c.name);
        return names;
    }

    // Copies text and bytes, since the caller's buffers need not outlive the call. A null text or
    // an empty buffer leaves its field empty, which looks the same as a call that has no such
    // argument.
    void Record(std::string name, std::vector<long long> ints = {}, LPCTSTR text = nullptr,
                const BYTE* bytes = nullptr, DWORD length = 0)
    {
        CoreCall c;
        c.name = std::move(name);
        c.ints = std::move(ints);
        if (text)
            c.text = text;
        if (bytes && length)
            c.bytes.assign(bytes, bytes + length);
        calls.push_back(std::move(c));
    }

    // ---- firing (posted to the event loop) ---------------------------------
    void Post(std::function<void()> fn)
    {
        // A queued connection defers fn even when called on the poster's own thread, so the layer
        // is not re-entered from inside its own call. Functions run in the order they were posted.
        QMetaObject::invokeMethod(poster.get(), std::move(fn), Qt::QueuedConnection);
    }
    void FireChannel(int nResult)
    {
        // Set before posting, so that a request made before the arrival is delivered finds it and
        // posts no second one.
        channelArrivalPending = true;
        Post([this, nResult] {
            // Cleared before the layer is told, so a channel request made from inside that
            // notification gets an arrival of its own.
            channelArrivalPending = false;
            if (layer)
                layer->OnMiscellaneousProcessObjectCreated(nResult, nResult == 0 ? &channel : nullptr);
        });
    }
    void FireServerData(std::vector<BYTE> message)
    {
        Post([this, message] {
            // Checked on delivery, not when fired. An answer fired before a release still gets
            // through if the channel has been asked for again by the time it runs.
            if (dropAnswersWhileReleased && !channelOpen)
                return;
            if (channelFace)
                channelFace->OnRecvServerData(message.data(), DWORD(message.size()));
        });
    }
    void FireNat(int nResult)
    {
        Post([this, nResult] {
            if (layer)
                layer->OnCorvelLogicNatStatusExploreResult(nResult);
        });
    }
    void FireUnit(int nResult)
    {
        Post([this, nResult] {
            if (layer)
                layer->OnP2PControlUnitObjectCreated(nResult, nResult == 0 ? &unit : nullptr);
        });
    }
    void FireUnitLost(int nCode)
    {
        Post([this, nCode] {
            if (layer)
                layer->OnP2PControlUnitObjectLost(nCode);
        });
    }
    void FireConf(int nKind, int nResult)
    {
        // Kind 1 passes confCreate and every other kind passes confJoin; a nonzero result passes
        // null. The notice goes to the layer callback, not to confFace.
        Post([this, nKind, nResult] {
            if (layer)
                layer->OnCorvelLogicP2PConfManageObjectCreated(
                    nKind, nResult, nResult == 0 ? (nKind == 1 ? &confCreate : &confJoin) : nullptr);
        });
    }
    void FireLoginLost(int nCode)
    {
        Post([this, nCode] {
            if (layer)
                layer->OnLoginLost(nCode);
        });
    }

    // ---- ICorvelLogicLayer --------------------------------------------------
    int CorvelLogicInitialize(ICorvelLogicLayerCallback* pCallback) override
    {
        Record("Initialize");
        layer = pCallback;
        return 0;
    }
    // Destroying the old poster discards the functions queued on it, so none runs after the layer
    // has gone. A new one is made so that Post stays usable, and clearing layer silences later
    // notices that go through it.
    int CorvelLogicUninitialize() override
    {
        Record("Uninitialize");
        poster = std::make_unique<QObject>(); // drops every undelivered notification
        layer = nullptr;
        return 0;
    }
    int CorvelLogicReserved2() override { return 0; }
    int CorvelLogicSetMyGlobalID(LOGICGLOBALID id) override
    {
        Record("SetMyGlobalID", {id.nUnitType, id.nClusterId, id.nUnitID});
        return 0;
    }
    int CorvelLogicReserved4() override { return 0; }
    int CorvelLogicReserved5() override { return 0; }
    int CorvelLogicReserved6() override { return 0; }
    int CorvelLogicReserved7() override { return 0; }
    int CorvelLogicCreateMiscellaneousProcessObject(LPCTSTR addr, unsigned short port,
                                                    ICorvelLogicMiscellaneousProcessObjectCallback* face) override
    {
        Record("CreateChannel", {port}, addr);
        channelFace = face;
        channelOpen = true;
        // No arrival is posted when the script says not to answer, or when one is already on its
        // way and will serve this request too.
        if (channelResult != -999 && !channelArrivalPending)
            FireChannel(channelResult);
        return 0;
    }
    int CorvelLogicReleaseMiscellaneousProcessObject() override
    {
        Record("ReleaseChannel");
        // An arrival already posted is left in the queue, so the layer can be given a channel
        // after it has released it.
        channelOpen = false;
        return 0;
    }
    int CorvelLogicNatStatusExplore(LPCTSTR addr, unsigned short port) override
    {
        Record("NatExplore", {port}, addr);
        if (natResult != -999)
            FireNat(natResult);
        return 0;
    }
    int CorvelLogicReleaseNatStatusExplore() override
    {
        Record("ReleaseNat");
        return 0;
    }
    int CorvelLogicCreateP2PControlUnitObject(LPCTSTR addr, unsigned short port, const BYTE* blob, DWORD len,
                                              int p1, int p2, ICorvelLogicP2PControlUnitObjectCallback* face) override
    {
        Record("CreateP2PUnit", {port, p1, p2}, addr, blob, len);
        p2pFace = face;
        if (unitResult != -999)
            FireUnit(unitResult);
        return 0;
    }
    int CorvelLogicReleaseP2PControlUnitObject() override
    {
        Record("ReleaseP2PUnit");
        return 0;
    }
    int CorvelLogicCreateP2PConfManageObject(int kind, LPCTSTR addr, unsigned short port,
                                             ICorvelLogicP2PConfManageObjectCallback* face, LPCTSTR, LPCTSTR,
                                             const BYTE* blob, DWORD len, const CLogicGlobalIDArray& ids) override
    {
        // Keeps the number of IDs rather than the IDs, and leaves out the two unnamed text
        // arguments.
        Record("CreateConf", {kind, port, (long long)ids.size()}, addr, blob, len);
        confFace = face;
        if (confResult != -999)
            FireConf(kind, confResult);
        return 0;
    }
    int CorvelLogicReleaseP2PConfManageObject(int kind) override
    {
        Record("ReleaseConf", {kind});
        return 0;
    }

private:
    // Owned by the core, so destroying the core also discards the queued functions that capture
    // its address.
    std::unique_ptr<QObject> poster;
};

// The message is recorded before the hook runs, so the hook already finds it in the record. The
// hook runs inside the layer's send; an answer should go through a Fire method so that it arrives
// after the send has returned.
inline int FakeServerChannel::SendData(const BYTE* pData, DWORD dwLength)
{
    m_core->Record("ChannelSend", {}, nullptr, pData, dwLength);
    std::vector<BYTE> message(pData, pData + dwLength);
    m_core->serverMessages.push_back(message);
    if (m_core->onServerMessage)
        m_core->onServerMessage(message);
    return 0;
}

inline int FakeP2PUnit::P2PControlUnitReserved0() { return 0; }
inline int FakeP2PUnit::SendP2PData(int nDiffFlag, const BYTE* pData, DWORD dwLength, LOGICGLOBALID r)
{
    m_core->Record("UnitSend", {nDiffFlag, r.nUnitType, r.nClusterId, r.nUnitID}, nullptr, pData, dwLength);
    if (m_core->onUnitSend)
        m_core->onUnitSend(nDiffFlag, std::vector<BYTE>(pData, pData + dwLength), r);
    return 0;
}

inline int FakeConference::P2PConfSetParticipants(int nMaxMembers, int nParam, const CORVELCONFPARTICIPANT* pRecords,
                                                  int nCount)
{
    m_core->Record("ConfSetParticipants", {m_kind, nMaxMembers, nParam, nCount});
    // A zero or negative count empties the list, while the record keeps the raw number: with
    // nCount = -1, ints ends in -1 and participants is empty.
    participants.assign(pRecords, pRecords + (nCount > 0 ? nCount : 0));
    if (m_core->onConfCall)
        m_core->onConfCall("SetParticipants", *this);
    return 0;
}
inline int FakeConference::P2PConfEndSession(int nMaxMembers, unsigned short nPort, LOGICSESSIONID sid, int nParam)
{
    // Keeps only the first element of the session ID; "ConfJoin" records four.
    m_core->Record("ConfEnd", {m_kind, nMaxMembers, nPort, sid.nID[0], nParam});
    if (m_core->onConfCall)
        m_core->onConfCall("End", *this);
    return 0;
}
inline int FakeConference::P2PConfJoinSession(LPCTSTR lpszAddr, unsigned short nPort, LOGICSESSIONID sid,
                                              ICorvelLogicP2PConfManageObject_Assist_Callback* pCallback)
{
    m_core->Record("ConfJoin", {m_kind, nPort, sid.nID[0], sid.nID[1], sid.nID[2], sid.nID[3]}, lpszAddr);
    // Stored before the hook is called, so a hook that handles "Join" can answer through assist at
    // once.
    assist = pCallback;
    if (m_core->onConfCall)
        m_core->onConfCall("Join", *this);
    return 0;
}
inline int FakeConference::P2PConfLeaveSession(LOGICSESSIONID sid, int nParam)
{
    m_core->Record("ConfLeave", {m_kind, sid.nID[0], nParam});
    if (m_core->onConfCall)
        m_core->onConfCall("Leave", *this);
    return 0;
}
inline int FakeP2PUnit::SetMyPresence(int nPresence)
{
    m_core->Record("UnitPresence", {nPresence});
    return 0;
}
inline int FakeP2PUnit::UpdateMyProfile(const BYTE* pData, DWORD dwLength)
{
    m_core->Record("UnitProfile", {}, nullptr, pData, dwLength);
    return 0;
}
inline int FakeP2PUnit::WatchUser(LOGICGLOBALID u)
{
    m_core->Record("UnitWatch", {u.nUnitType, u.nClusterId, u.nUnitID});
    return 0;
}
inline int FakeP2PUnit::UnwatchUser(LOGICGLOBALID u)
{
    m_core->Record("UnitUnwatch", {u.nUnitType, u.nClusterId, u.nUnitID});
    return 0;
}

// Entry points of the fake library besides the two the layer resolves.
extern "C" {
// Function pointer types for symbols looked up at run time. The surrounding extern "C" gives them
// C linkage, as suits entry points found by their plain names.
typedef FakeCorvelCore* (*PFN_FakeCoreLast)();
typedef int (*PFN_FakeCoreCreatedCount)();
typedef const std::vector<std::string>* (*PFN_FakeCoreLifecycle)();
}

} // namespace fakecore
