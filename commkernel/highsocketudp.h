// A UDP high socket: a receive loop on its worker thread and, with the
// keep-alive option, status reports to its peer and the dead-peer check.
#pragma once

#include "commkernel/basehighsocketlayer.h"
#include "commkernel/pumpsocketset.h"
#include "commkernel/udpsendbatch.h"

#include <atomic>
#include <memory>

namespace commkernel {

class CHighSocketUDP : public IBaseHighSocketLayer {
public:
    enum StartFlags : uint32_t {
        UDPFLAG_KEEPALIVE = 0x1,
        UDPFLAG_ACCEPTREPORTDATA = 0x10,
        UDPFLAG_TYPE1 = 0x100,
        UDPFLAG_LARGERECVBUFFER = 0x1000,
    };

    static constexpr uint32_t REPORT_INTERVAL_MS = 6698;
    static constexpr uint32_t DEAD_PEER_MS = 34999;

    explicit CHighSocketUDP(IKernelClock* clock = nullptr);
    ~CHighSocketUDP() override;

    int GetSocketKind() const override { return SOCKETKIND_UDP; }
    int CreateSocket(const char* address, uint16_t port) override;
    int StartSocket(uint32_t flags) override;
    int SendFrame(const uint8_t* data, uint32_t length, uint32_t address, uint16_t port, int peerSlot) override;
    int StartKeepAliveTimers() override;
    int StopKeepAliveTimers() override;
    int OnReportTimer() override;
    int OnDeadPeerTimer() override;
    int WorkerLoop() override;
    int CloseSocket() override;

    // One received datagram, as the worker handles it. Anything that is not
    // a whole, well-formed frame is dropped.
    void HandleDatagram(const uint8_t* data, size_t length, uint32_t sourceAddress, uint16_t sourcePort);

    // Datagrams read with one call, and the room for each.
    static constexpr unsigned RECV_BURST = 16;
    static constexpr size_t RECV_SLOT = 65536;
    // Room for one burst (not zeroed: only the pages datagrams land in are
    // ever touched).
    static std::unique_ptr<uint8_t[]> MakeBurstBuffer();
    // The size of each datagram a received buffer holds coalesced (all but
    // the last), or 0 for a buffer of one datagram.
    static size_t CoalescedSegmentSize(const msghdr& message);
    // Reads what waits on the socket, a few bursts at most, and handles it;
    // the caller makes sure no other thread does so at the same time.
    // Answers the datagrams handled.
    int ReadBurst(uint8_t* buffer);

    // Before StartSocket: the caller's pump reads this socket too (see
    // CPumpSocketSet); the worker then reads only while the pump is late.
    void SetPumpSocketSet(std::shared_ptr<CPumpSocketSet> set) { m_pumpSet = std::move(set); }
    // The pump hands its sockets back: the worker looks again at once.
    void WakeForPumpRelease() { WakeWorker(); }

private:
    std::shared_ptr<CPumpSocketSet> m_pumpSet;
    std::shared_ptr<PumpSocketEntry> m_pumpEntry;
    // The descriptor as send batches of other threads see it.
    std::shared_ptr<UDPSocketGuard> m_guard = std::make_shared<UDPSocketGuard>();
    std::atomic<bool> m_keepAlive { false };
    std::atomic<bool> m_acceptReportData { false };
    std::atomic<bool> m_type1 { false };
    std::atomic<uint32_t> m_lastReportSent { 0 };
    std::atomic<uint32_t> m_lastNoticeRecv { 0 };
};

} // namespace commkernel
