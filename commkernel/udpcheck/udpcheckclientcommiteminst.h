// A UDP check client (comm item kind 4): one check against a check server,
// run as a step machine on timer 301 (every 500 ms) over four UDP sockets,
// finding whether the host is behind a NAT, how the NAT maps and filters UDP,
// and the host's public address.
//
// The result is announced at every timer run once the machine reaches a
// final state, until the owner stops the item: as command 2106 to the owner
// queue (connection index, check number, result, and on success the NAT
// status word and the public address, big-endian words) and to the result
// callback. Receivers must treat repeats as the same result.
//
// NAT status word: 0x1000000 when two servers saw different public
// addresses; otherwise presence (0x10 no NAT, 0x20 behind NAT) + mapping
// class m x 0x100 (1 to 5) + protection level p x 0x10000 (1 to 4).
#pragma once

#include "commkernel/udpcheck/udpcheckcommitembase.h"
#include "commkernel/udpcheck/udpcheckpdu.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace commkernel {

class CUDPCheckClientCommItemInst : public CUDPCheckCommItemBase {
public:
    static constexpr int SOCKETNUMBER_MAIN = 0;
    static constexpr int SOCKETNUMBER_1 = 1;
    static constexpr int SOCKETNUMBER_2 = 2;
    static constexpr int SOCKETNUMBER_5 = 5;
    static constexpr uint32_t TIMER_PERIOD_MS = 500;

    // Result codes announced.
    enum : int32_t {
        RESULT_OK = 0,
        RESULT_NO_RESOURCE = -10,
        RESULT_NO_WANCHECK = -20,
        RESULT_DIFFIP_FAILED = -30,
        RESULT_OTHERCHECK0_FAILED = -35,
        RESULT_OTHERCHECK1_FAILED = -45,
        RESULT_SECONDCHECK_OR_EXTCHECK_FAILED = -55,
        RESULT_NO_VALID_STATUS = -1000,
    };

    // The step machine's states, in the order the check moves through them
    // (the machine only ever moves forward).
    enum class CheckState : int {
        STATE_NONE = 0,
        STATE_RESOURCE = 1,
        STATE_RESOURCE_FAILED = 2,
        STATE_WANCHECK = 3,
        STATE_WANCHECK_FAILED = 4,
        STATE_SECONDCHECK = 5,
        STATE_SECONDCHECK_FAILED = 6,
        STATE_THIRDCHECK = 7,
        STATE_THIRDCHECK_FAILED = 8,
        STATE_DIFFIPCHECK = 9,
        STATE_DIFFIPCHECK_FAILED = 10,
        STATE_OTHERCHECK0 = 11,
        STATE_OTHERCHECK0_FAILED = 12,
        STATE_OTHERCHECK1 = 13,
        STATE_OTHERCHECK1_FAILED = 14,
        STATE_EXTCHECK_SCOUT = 15,
        STATE_EXTCHECK_GETWANPORT = 16,
        STATE_EXTCHECK_FAILED = 17,
        STATE_COMPLETE = 69,
    };
    using enum CheckState;

    // Result, NAT status word (-1 on failure), public address and port of
    // the main socket in network order (0 on failure). Called on the item's
    // queue thread.
    using ResultCallback = std::function<void(int32_t result, int32_t natStatus, uint32_t wanAddrNetOrder,
        uint16_t wanPortNetOrder)>;

    CUDPCheckClientCommItemInst(OwnIdentityBlock* identity, IKernelClock* clock = nullptr);
    ~CUDPCheckClientCommItemInst() override;

    // Builds and opens a check client with its queue thread running; the
    // owner then starts it. The server's dotted address and port (host
    // order). Null when a socket cannot be made.
    static std::unique_ptr<CUDPCheckClientCommItemInst> CreateNewUDPCheckClientCommItem(OwnIdentityBlock* identity,
        const std::string& serverAddress, uint16_t serverPort, IKernelClock* clock = nullptr);

    int GetCommItemKind() const override { return COMMITEM_UDPCHECKCLIENT; }
    // -1 not UDP, -5 main socket, -10 socket 1, -15 socket 2, -20 a server
    // address that is not dotted IPv4 text. The local address and port are
    // not used: every socket takes any address and a free port.
    int CreateNewHighSocketLayerInst(int socketKind, const char* localAddress, uint16_t localPort,
        const char* serverAddress, uint16_t serverPort);
    // The comm-item form: the server is the remote address and port.
    int CreateNewHighSocketLayerInst(int socketType, const char* localAddress, uint16_t localPort, int reportFlag,
        int itemValue, const char* remoteAddress, uint16_t remotePort) override;
    int StartCommItemInstanceAction() override;
    int StopCommItemInstanceAction() override;
    int HandleParticularControlLevelPDU(uint32_t pduType, const uint8_t* payload, uint32_t length, int socketNumber,
        uint32_t sourceAddress, uint16_t sourcePort, int peerSlot) override;
    // The step machine.
    int HandleCommItemTimer() override;

    void SetResultCallback(ResultCallback callback);
    // Stores the server (network order) without opening sockets.
    void SetServer(uint32_t addrNetOrder, uint16_t portNetOrder);

    // Findings so far, for hosts and tests.
    CheckState State() const;
    int32_t BuildNatStatus() const;
    uint32_t WanAddress() const { return m_wan.addr; }
    uint16_t WanPort() const { return m_wan.port; }

protected:
    CHighSocketUDP* SocketByNumber(int socketNumber) override;
    // Makes socket 5 unless it exists; 0, or -1 when it cannot be made.
    virtual int MakeExtCheckSocket();

private:
    // Moves forward to `s` only; a late answer never moves the machine back.
    void MoveTo(CheckState s);
    // An answer is taken only while the machine waits for it (or has just
    // given up on it).
    bool AcceptIn(CheckState from, CheckState to) const;
    void DoCallbackToDoAnnouncement(int32_t result);
    uint32_t TryNumber() const { return uint32_t(m_tries + 1); }

    void DealwithResourceResponse(const uint8_t* p, uint32_t n);
    void DealwithWanCheckResponse(const uint8_t* p, uint32_t n);
    void DealwithSecondCheckResponse(const uint8_t* p, uint32_t n);
    void DealwithThirdCheckResponse(const uint8_t* p, uint32_t n);
    void DealwithDiffIpResponse(const uint8_t* p, uint32_t n);
    void DealwithOtherCheck0Response(const uint8_t* p, uint32_t n);
    void DealwithOtherCheck1Response(const uint8_t* p, uint32_t n);
    void DealwithExtCheckTellResponse(const uint8_t* p, uint32_t n);
    void DealwithExtCheckGetWanPortResponse(const uint8_t* p, uint32_t n);

    std::unique_ptr<CHighSocketUDP> m_socket1;
    std::unique_ptr<CHighSocketUDP> m_socket2;
    std::unique_ptr<CHighSocketUDP> m_socket5;

    mutable std::mutex m_stepLock;
    CheckState m_state = STATE_NONE;
    int m_tries = 0;
    int m_waitTicks = 0;

    CUDPCheckPdu::Endpoint m_server;
    CUDPCheckPdu::Endpoint m_udpCheck;
    CUDPCheckPdu::Endpoint m_otherUdpCheck;
    CUDPCheckPdu::Endpoint m_diffIpUdpCheck;
    CUDPCheckPdu::Endpoint m_wan;
    uint16_t m_portSeenByDiffIp = 0;
    uint16_t m_portSeenByOther = 0;
    uint16_t m_socket1PortDiffIp = 0;
    uint16_t m_socket1PortOther = 0;

    std::mutex m_extCheckLock;
    CUDPCheckPdu::Endpoint m_ExtCheck_A_MyWANInfoNetOrder;
    CUDPCheckPdu::Endpoint m_extPeerScout;
    CUDPCheckPdu::Endpoint m_extFirstLink;
    int32_t m_extSocketNumber = 0;
    bool m_extDataArrived = false;

    int m_addressDiffers = 0;
    int m_natPresence = 0;
    int m_mappingClass = 0;
    int m_protectLevel = 0;

    std::mutex m_callbackLock;
    ResultCallback m_callback;
};

} // namespace commkernel
