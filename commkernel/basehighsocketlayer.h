// One operating-system socket with its worker thread: receives frames,
// checks their headers, answers status reports and acknowledgement requests
// by itself and hands every other frame to its owner. Its own queue runs the
// keep-alive timers 401 (report) and 402 (dead-peer check).
#pragma once

#include "commkernel/commitemcallbackforhighsocket.h"
#include "commkernel/msgqueuemanage.h"
#include "commkernel/ownidentityblock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace commkernel {

class IBaseHighSocketLayer : public IMsgQueueManage {
public:
    enum SocketKind { SOCKETKIND_TCP = 1, SOCKETKIND_UDP = 2 };

    static constexpr uint32_t KEEPALIVE_TIMER_PERIOD = 1000;

    explicit IBaseHighSocketLayer(IKernelClock* clock = nullptr);
    ~IBaseHighSocketLayer() override;

    int HandleMessageOnCommand(int32_t command, int32_t subValue, const uint8_t* data1, uint32_t length1,
        const uint8_t* data2, uint32_t length2) override;

    virtual int GetSocketKind() const = 0;
    // Binds to the dotted address (any address when null or empty) and the
    // port in host order (0: any free port).
    virtual int CreateSocket(const char* address, uint16_t port) = 0;
    virtual int StartSocket(uint32_t flags) = 0;
    // Address and port in network order.
    virtual int SendFrame(const uint8_t* data, uint32_t length, uint32_t address, uint16_t port, int peerSlot) = 0;
    virtual int StartKeepAliveTimers() = 0;
    virtual int StopKeepAliveTimers() = 0;
    virtual int OnReportTimer() = 0;
    virtual int OnDeadPeerTimer() = 0;
    virtual int WorkerLoop() = 0;
    virtual int CloseSocket() = 0;

    // Stores the owner and starts the socket's queue thread.
    int SetOwner(OwnIdentityBlock* identity, ICommItemCallbackForHighSocket* owner, int socketNumber);
    // Network order; -1 when either is 0.
    int SetPeer(uint32_t address, uint16_t port);
    uint32_t GetPeerAddressWord() const { return m_peerAddress.load(); }
    uint16_t GetPeerPortWord() const { return m_peerPort.load(); }
    // At most 256 bytes (-5 otherwise); carried by every status report.
    int SetReportData2(uint32_t length, const uint8_t* data);

    void SetSessionID(const SessionID& id);
    SessionID GetSessionID() const;
    void SetMemberIndex(int32_t index) { m_memberIndex.store(index); }
    void SetMemberCheckNum(uint32_t checkNum) { m_memberCheckNum.store(checkNum); }

    // Network order; 0 without socket or on failure.
    uint32_t GetLocalAddress() const;
    uint16_t GetLocalPort() const;
    // Netmask of the interface holding the local address; 255.255.255.255
    // when the interface reports none; 0 when no interface holds it.
    uint32_t GetNetmask() const;
    uint32_t GetRoundTripTime() const { return m_roundTripTime.load(); }
    bool IsDead() const { return m_dead.load(); }
    int GetSocketHandle() const { return m_socket.load(); }

    // Stops the timers and every thread, then closes the socket.
    int ShutdownHighSocket();

    // Class-4 report to the address/port (UDP) or peer slot (TCP).
    int SendStatusReportFrame(uint32_t address, uint16_t port, int peerSlot);
    // Class-5 notice answering a report with the copied tick.
    int SendNoticeFrame(uint32_t address, uint32_t copiedTick, uint16_t port, int peerSlot);
    // Class-7 acknowledgement of a received class-3 header (80 bytes).
    int SendBlockAckFrame(const uint8_t* header, uint32_t address, uint16_t port);

protected:
    ThreadHandle StartWorkerThread();
    // Waits until the worker's loop has returned (the caller made it end).
    void WaitWorkerEnded();
    // The worker sleeps on its socket, the stop event and this event: raise
    // it when the worker has something to look at besides its socket.
    void WakeWorker() { m_workerWake.Raise(); }
    platform::WakeEvent m_workerWake;
    GlobalID OwnGlobalID() const;
    uint32_t Now() const { return Clock()->NowMs(); }
    ICommItemCallbackForHighSocket* Owner() const { return m_owner.load(); }
    int SocketNumber() const { return m_socketNumber.load(); }
    void SetRoundTripTime(uint32_t rtt) { m_roundTripTime.store(rtt); }

    std::atomic<int> m_socket { -1 };
    std::atomic<bool> m_dead { false };
    ThreadHandle m_workerThread = 0;

private:
    std::atomic<ICommItemCallbackForHighSocket*> m_owner { nullptr };
    std::atomic<OwnIdentityBlock*> m_identity { nullptr };
    std::atomic<int> m_socketNumber { -1 };
    bool m_queueStarted = false;
    bool m_shutDown = false;

    mutable std::mutex m_sessionLock;
    SessionID m_sessionID;
    std::atomic<int32_t> m_memberIndex { -1 };
    std::atomic<uint32_t> m_memberCheckNum { 0 };

    std::atomic<uint32_t> m_peerAddress { 0 };
    std::atomic<uint16_t> m_peerPort { 0 };
    std::atomic<uint32_t> m_roundTripTime { 5 };

    std::mutex m_reportData1Lock;
    std::vector<uint8_t> m_reportData1; // stays empty
    std::mutex m_reportData2Lock;
    std::vector<uint8_t> m_reportData2;

    std::mutex m_workerLock;
    std::condition_variable m_workerEndedCv;
    bool m_workerRunning = false;
};

} // namespace commkernel
