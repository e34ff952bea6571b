// A member's connection to its server (or a stand-alone client): announces
// the member (1301, up to nine times), confirms it on UDP (1303 until 1304),
// keeps the socket's status reports going and leaves (1306).
#pragma once

#include "commkernel/ibasecommiteminterface.h"

#include <atomic>

namespace commkernel {

class CNormalClientCommItemInst : public IBaseCommItemInterface {
public:
    static constexpr uint32_t JOIN_TIMER_MS = 2000;
    static constexpr int MAX_TRIES = 8;

    explicit CNormalClientCommItemInst(IKernelClock* clock = nullptr);
    ~CNormalClientCommItemInst() override;

    int GetCommItemKind() const override { return COMMITEM_NORMALCLIENT; }
    int CreateNewHighSocketLayerInst(int socketType, const char* localAddress, uint16_t localPort, int reportFlag,
        int itemValue, const char* remoteAddress, uint16_t remotePort) override;
    int StartCommItemInstanceAction() override;
    int HandleParticularControlLevelPDU(uint32_t pduType, const uint8_t* payload, uint32_t length, int socketNumber,
        uint32_t address, uint16_t port, int peerSlot) override;
    int HandleConnectionCloseNotice(int socketNumber, int peerSlot, int reason) override;
    int DealwithStatusReport(const SessionID&, const GlobalID&, int32_t, uint32_t, uint16_t, uint32_t, uint32_t,
        const uint8_t*, uint32_t) override
    {
        return -100;
    }
    int DealwithStatusNotice(const SessionID& sessionID, const GlobalID& sender, int32_t memberIndex,
        uint32_t checkNum, uint32_t roundTripTime, uint32_t thirdWord) override;
    int HandleCommItemTimer() override;
    int DealwithConnectionData(const uint8_t* data, uint32_t length) override;

    int SendMemberInfoAnnouncementRequest();
    int SendIAmOKRequest();
    // Graceful: the answer is awaited (and the request repeated).
    int SendLeaveSessionRequest(int answerWanted);
    int SendCheckWhetherMemberInSessionRequest(const uint8_t* data, uint32_t length);
    bool IsInitActionComplete() const { return m_bInitActionComplete.load(); }

protected:
    bool AcceptSource(uint32_t address, uint16_t port, int peerSlot) const override;

private:
    IBaseSessionEntity* SessionEntity() const;

    std::atomic<int> m_bNeedAnnounce { 0 };
    std::atomic<int> m_bAnnounceAnswered { 0 };
    std::atomic<int> m_nAnnounceTries { 0 };
    std::atomic<bool> m_bInitActionComplete { false };
    std::atomic<int> m_nCheckNumber { 0 };
    std::atomic<int> m_nMemberIndex { -1 };
    // Leaving: not asked, waiting for the server's answer, done (the entity
    // has been told once).
    enum class LeaveState : int { NONE = 0, AWAITING_ANSWER = 1, DONE = 2 };
    std::atomic<LeaveState> m_nLeaveState { LeaveState::NONE };
    std::atomic<int> m_nLeaveTries { 0 };
    std::atomic<bool> m_bPreparedReported { false };
};

} // namespace commkernel
