// A caller of the session-group object for tests: records every callback
// with the thread it came on, and pumps one or more objects until a
// condition holds (bounded in time).
#pragma once

#include "interfaces/icommfuncobjectcall.h"

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Turns callbacks into a list that a test can search. Each recording callback fills one HostEvent
// and hands it to Add, which stamps the calling thread and appends it under the lock; Events and
// Count then read the list back by kind. PumpUntil drives the objects on the test's own thread and
// checks the test's condition after each round. The helpers at the end build and split payloads
// that start with a four-byte big-endian type.
struct HostEvent {
    std::string kind; // "prepared", "closed", "connclosed", "conndata", "sessdata", "member", "direct"
    // Their meaning depends on the kind: "closed" keeps its reason in a, "connclosed" uses a, b
    // and c for reason, connection and check, and "udpcheck" puts the result in a and the NAT
    // status in b.
    int a = 0, b = 0, c = 0;
    int key = 0;
    int sid0 = 0;
    std::vector<uint8_t> data;
    uint32_t address = 0;
    uint16_t port = 0;
    // Stays -1 for kinds that do not set it, so that index 0 still reads as a real member.
    int memberIndex = -1;
    int unitID = 0;
    int channel = -1;
    // The raw pointer from the "prepared" callback; the event does not own or release it.
    IBaseSessionEntityFuncComponent* component = nullptr;
    std::thread::id thread;
};

class CommFuncTestHost : public ICommFuncCallback,
                         public IMainCommItemChannelCallback,
                         public IMainSessionEntityChannelCallback {
public:
    CommFuncTestHost() = default;
    CommFuncTestHost(const CommFuncTestHost&) = delete;
    CommFuncTestHost& operator=(const CommFuncTestHost&) = delete;
    virtual ~CommFuncTestHost() = default;

    int CommFuncNewSessionPreparedOK(int nResult, int nSessionKey, int s0, int, int, int,
        IBaseSessionEntityFuncComponent* pComponent) override
    {
        HostEvent e;
        e.kind = "prepared";
        e.a = nResult;
        e.key = nSessionKey;
        e.sid0 = s0;
        e.component = pComponent;
        Add(std::move(e));
        return 0;
    }
    int CommFuncSessionClosed(int nSessionKey, int s0, int, int, int, int nReason) override
    {
        HostEvent e;
        e.kind = "closed";
        e.key = nSessionKey;
        e.sid0 = s0;
        e.a = nReason;
        Add(std::move(e));
        return 0;
    }
    int CommFuncConnectionClosed(int nReason, int nConnection, int nCheck) override
    {
        HostEvent e;
        e.kind = "connclosed";
        e.a = nReason;
        e.b = nConnection;
        e.c = nCheck;
        Add(std::move(e));
        return 0;
    }
    int CommFuncUDPCheckResult(int nResult, int nNatStatus, uint32_t ulAddress) override
    {
        HostEvent e;
        e.kind = "udpcheck";
        e.a = nResult;
        e.b = nNatStatus;
        e.address = ulAddress;
        Add(std::move(e));
        return 0;
    }

    int OnCommItemChannelRecvDataCallback(const uint8_t* pData, uint32_t dwLength, int nPeerSlot,
        uint32_t ulPeerAddress, uint16_t nPeerPort) override
    {
        HostEvent e;
        e.kind = "conndata";
        // The bytes are copied, so the event stays readable whatever happens to the caller's
        // buffer after the return.
        e.data.assign(pData, pData + dwLength);
        e.a = nPeerSlot;
        e.address = ulPeerAddress;
        e.port = nPeerPort;
        Add(std::move(e));
        return 0;
    }
    // Answers 0 and records nothing, so a test cannot wait for this callback through Count.
    int OnCommItemChannelReserved(int, int) override { return 0; }

    int OnSessionRecvData(const uint8_t* pData, uint32_t dwLength, int nChannel, int nPriority, int, int,
        int nSenderUnitID, int) override
    {
        HostEvent e;
        e.kind = "sessdata";
        e.data.assign(pData, pData + dwLength);
        e.channel = nChannel;
        e.a = nPriority;
        e.unitID = nSenderUnitID;
        Add(std::move(e));
        return 0;
    }
    int OnSessionDataError(int, const uint8_t*, uint32_t) override { return 0; }
    int OnSessionMemberEvent(int nEventKind, int, int, int nUnitID, int nMemberIndex, int nMemberValue,
        const int32_t*, int, const uint8_t* pExtra, uint32_t dwExtraLength) override
    {
        HostEvent e;
        e.kind = "member";
        e.a = nEventKind;
        e.unitID = nUnitID;
        e.memberIndex = nMemberIndex;
        e.b = nMemberValue;
        // With a null pointer the length is ignored and the event's data stays empty.
        if (pExtra)
            e.data.assign(pExtra, pExtra + dwExtraLength);
        Add(std::move(e));
        return 0;
    }
    int OnSessionMemberData(const uint8_t*, uint32_t) override { return 0; }
    int OnSessionDirectData(const uint8_t* pData, uint32_t dwLength) override
    {
        HostEvent e;
        e.kind = "direct";
        e.data.assign(pData, pData + dwLength);
        Add(std::move(e));
        return 0;
    }

    // Hands out copies in order of arrival, so the caller can look through them without the lock
    // while another thread adds more.
    std::vector<HostEvent> Events(const std::string& kind) const
    {
        std::lock_guard g(m_lock);
        std::vector<HostEvent> out;
        for (const auto& e : m_events)
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }
    size_t Count(const std::string& kind) const { return Events(kind).size(); }
    // An empty record also gives true, so a test that relies on this needs to check a count as
    // well.
    bool AllOnThread(std::thread::id id) const
    {
        std::lock_guard g(m_lock);
        for (const auto& e : m_events)
            if (e.thread != id)
                return false;
        return true;
    }
    void Clear()
    {
        std::lock_guard g(m_lock);
        m_events.clear();
    }

private:
    void Add(HostEvent e)
    {
        // Must run on the thread that made the callback, since that is the thread recorded.
        e.thread = std::this_thread::get_id();
        std::lock_guard g(m_lock);
        m_events.push_back(std::move(e));
    }
    mutable std::mutex m_lock;
    std::vector<HostEvent> m_events;
};

// Pumps the objects every 10 ms until `done` holds or `limitMs` passes.
inline bool PumpUntil(const std::vector<ICommFuncObjectCall*>& objects, const std::function<bool()>& done,
    int limitMs = 10000, const std::function<void()>& eachRound = {})
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // The order within a round is pump, eachRound, done, so the condition sees what both have just
    // caused.
    while (std::chrono::steady_clock::now() < end) {
        for (auto* o : objects)
            o->CommFuncObjectTimerPump();
        if (eachRound)
            eachRound();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last pump picks up what arrived during the final sleep. With a limit of 0 the loop is
    // skipped and this is the only round; eachRound is not called here.
    for (auto* o : objects)
        o->CommFuncObjectTimerPump();
    return done();
}

inline std::vector<uint8_t> TypedPayload(uint32_t type, const std::string& text)
{
    // Type 1301 with text "hi" gives 00 00 05 15 68 69, with no terminating zero.
    std::vector<uint8_t> out(4);
    const uint32_t be = htonl(type);
    std::memcpy(out.data(), &be, 4);
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

inline std::string PayloadText(const std::vector<uint8_t>& data)
{
    return data.size() > 4 ? std::string(data.begin() + 4, data.end()) : std::string();
}

inline uint32_t PayloadType(const std::vector<uint8_t>& data)
{
    // A payload too short to hold a type reads as 0, the same as a real type 0.
    if (data.size() < 4)
        return 0;
    uint32_t be = 0;
    std::memcpy(&be, data.data(), 4);
    return ntohl(be);
}
