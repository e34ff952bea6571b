// A user of a simple-call main object for tests: records every callback
// with the thread it came on, and can run an action inside a chosen callback.
#pragma once

#include "interfaces/iwendmarksimplecall.h"

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Turns every callback of a simple-call main object into one CallEvent, stamps it with the thread
// it came on and appends it to a list under a lock, so callbacks may come from a kernel thread
// while the test reads. Tests poll Count and then take copies through Events. The two data
// callbacks also run a one-shot action after recording, which lets a test close or destroy things
// from inside a callback.
struct CallEvent {
    std::string kind; // "prepared", "closed", "connclosed", "conndata", "sessdata", "member"
    // The meaning depends on kind: a is the result for "prepared", the reason for "closed", the
    // peer slot for "conndata", the channel for "sessdata" and the event kind for "member";
    // "connclosed" puts its two keys in a and b and the reason in c.
    int a = 0, b = 0, c = 0;
    int key = 0;
    uint32_t address = 0;
    uint16_t port = 0;
    int unitType = 0, clusterID = 0, unitID = 0;
    std::string data;
    // Set by "prepared" events alone, as the bare pointer that came in; nothing here owns or frees
    // it.
    IWendmarkSimpleCallSessionAboutSendComponent* session = nullptr;
    std::thread::id thread;
};

class RecordingSimpleCaller : public IWendmarkSimpleCallback,
                              public IWendmarkSimpleCallConnectionAboutCallback,
                              public IWendmarkSimpleCallSessionAboutCallback
{
public:
    virtual ~RecordingSimpleCaller() = default;
    // Runs inside the next data callback (connection or session), once.
    std::function<void()> onData;

    int FuncCommNewSessionPreparedOK(int nSessionKey, int, int, int, int, int nResult,
        IWendmarkSimpleCallSessionAboutSendComponent* pSend) override
    {
        CallEvent e;
        e.kind = "prepared";
        e.key = nSessionKey;
        e.a = nResult;
        e.session = pSend;
        Add(std::move(e));
        return 0;
    }
    int FuncCommSessionClosed(int nSessionKey, int, int, int, int, int nReason) override
    {
        CallEvent e;
        e.kind = "closed";
        e.key = nSessionKey;
        e.a = nReason;
        Add(std::move(e));
        return 0;
    }
    int FuncCommConnectionClosed(int nKey1, int nKey2, int nReason) override
    {
        CallEvent e;
        e.kind = "connclosed";
        e.a = nKey1;
        e.b = nKey2;
        e.c = nReason;
        Add(std::move(e));
        return 0;
    }
    int FuncCommConnectionData(const uint8_t* pData, uint32_t dwLength, int nPeerSlot, uint32_t ulAddress,
        uint16_t nPort) override
    {
        CallEvent e;
        e.kind = "conndata";
        // Copied by length, so zero bytes survive and the event does not need the buffer once the
        // callback has returned.
        e.data.assign(reinterpret_cast<const char*>(pData), dwLength);
        e.a = nPeerSlot;
        e.address = ulAddress;
        e.port = nPort;
        Add(std::move(e));
        // Comes after Add, which has released the lock by then, so the action can itself cause
        // callbacks that record, and the event that triggered it is already in the list.
        RunOnData();
        return 0;
    }
    int FuncCommSessionMemberEvent(int nEventKind, int nUnitType, int nClusterID, int nUnitID, int) override
    {
        CallEvent e;
        e.kind = "member";
        e.a = nEventKind;
        e.unitType = nUnitType;
        e.clusterID = nClusterID;
        e.unitID = nUnitID;
        Add(std::move(e));
        return 0;
    }
    int FuncCommSessionData(const uint8_t* pData, uint32_t dwLength, int nChannel, int nSenderUnitType,
        int nSenderClusterID, int nSenderUnitID, int) override
    {
        CallEvent e;
        e.kind = "sessdata";
        e.data.assign(reinterpret_cast<const char*>(pData), dwLength);
        e.a = nChannel;
        e.unitType = nSenderUnitType;
        e.clusterID = nSenderClusterID;
        e.unitID = nSenderUnitID;
        Add(std::move(e));
        RunOnData();
        return 0;
    }

    // Copies the matches in the order they were recorded, so index 0 is the first of its kind and
    // the result stays valid while callbacks go on adding.
    std::vector<CallEvent> Events(const std::string& kind) const
    {
        std::lock_guard g(m_lock);
        std::vector<CallEvent> out;
        for (const auto& e : m_events)
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }
    size_t Count(const std::string& kind) const { return Events(kind).size(); }

private:
    void Add(CallEvent e)
    {
        e.thread = std::this_thread::get_id();
        std::lock_guard g(m_lock);
        m_events.push_back(std::move(e));
    }
    void RunOnData()
    {
        std::function<void()> f;
        // Emptied before the call, so a data callback that comes while the action runs does not
        // run it again. The lock does not cover onData: set it before the data that should trigger
        // it is sent.
        std::swap(f, onData);
        if (f)
            f();
    }
    mutable std::mutex m_lock;
    std::vector<CallEvent> m_events;
};
