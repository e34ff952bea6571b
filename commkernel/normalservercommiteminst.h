// The server end of normal sessions (or a stand-alone server): admits
// members (1301), confirms them (1303), lets them leave (1306), answers the
// in-session query (1517) and relays the P2P set-up PDUs between members.
#pragma once

#include "commkernel/ibasecommiteminterface.h"

namespace commkernel {

class CNormalServerCommItemInst : public IBaseCommItemInterface {
public:
    explicit CNormalServerCommItemInst(IKernelClock* clock = nullptr);
    ~CNormalServerCommItemInst() override;

    int GetCommItemKind() const override { return COMMITEM_NORMALSERVER; }
    int CreateNewHighSocketLayerInst(int socketType, const char* localAddress, uint16_t localPort, int reportFlag,
        int itemValue, const char* remoteAddress, uint16_t remotePort) override;
    int HandleParticularControlLevelPDU(uint32_t pduType, const uint8_t* payload, uint32_t length, int socketNumber,
        uint32_t address, uint16_t port, int peerSlot) override;
    int HandleConnectionCloseNotice(int socketNumber, int peerSlot, int reason) override;
    // A listening TCP server (stand-alone, or pure through its sessions)
    // takes its admission rules and the peers its owner vouches for (the
    // words of IBaseCommItemFuncComponent); anything else is ignored.
    int DealwithConnectionData(const uint8_t* data, uint32_t length) override;
    int DealwithStatusReport(const SessionID& sessionID, const GlobalID& sender, int32_t memberIndex,
        uint32_t address, uint16_t port, uint32_t checkNum, uint32_t roundTripTime, const uint8_t* data,
        uint32_t length) override;

    int SendMemberInfoAnnouncementResponse(int result, const SessionID& sessionID, int memberIndex, int checkNum,
        uint32_t address, uint16_t port, int peerSlot);
    int SendIAmOKResponse(int result, const SessionID& sessionID, uint32_t address, uint16_t port, int peerSlot);
    int SendLeaveSessionResponse(int result, const SessionID& sessionID, uint32_t address, uint16_t port,
        int peerSlot);
    int SendMemberCheckNotice(const GlobalID& member, uint32_t address, uint16_t port, int peerSlot);

private:
    // The answer to a request whose answer is its result and the session.
    int SendResultAnswer(uint32_t requestType, int result, const SessionID& sessionID, uint32_t address,
        uint16_t port, int peerSlot);
    int DealwithMemberInfoAnnounceRequest(const uint8_t* payload, uint32_t length, uint32_t address, uint16_t port,
        int peerSlot);
    int DealwithIAmOKRequest(const uint8_t* payload, uint32_t length, uint32_t address, uint16_t port, int peerSlot);
    int DealwithLeaveSessionRequest(const uint8_t* payload, uint32_t length, uint32_t address, uint16_t port,
        int peerSlot);
    int DealwithP2PConnectionIsThisUserInSessionRequest(const uint8_t* payload, uint32_t length, uint32_t address,
        uint16_t port, int peerSlot);
    int DealwithP2PConnectionAboutRequest(uint32_t pduType, const uint8_t* payload, uint32_t length,
        uint32_t address, uint16_t port, int peerSlot);
};

} // namespace commkernel
