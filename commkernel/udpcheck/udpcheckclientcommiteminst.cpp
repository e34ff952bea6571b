/*
 * Finds out, as a client, how the network in front of it rewrites addresses and ports and what it
 * lets in, by asking check servers step by step. The timer drives it: each run looks at the
 * current state, sends that step's request and counts the try, or announces the result once a
 * final state is reached. Answers arrive separately through HandleParticularControlLevelPDU, whose
 * handlers store what they learned and move the state on. State, tries and findings are shared
 * under m_stepLock, the data of the ext check under m_extCheckLock. Sockets must exist before the
 * queue thread starts.
 */
#include "commkernel/udpcheck/udpcheckclientcommiteminst.h"

#include "commkernel/bytestream.h"
#include "commkernel/framedefs.h"
#include "commkernel/highsocketudp.h"
#include "commkernel/kernellog.h"

#include <arpa/inet.h>

namespace commkernel {

namespace {
constexpr int LOGLEVEL = 100;
using Pdu = CUDPCheckPdu;

using CheckState = CUDPCheckClientCommItemInst::CheckState;

// Example with limit 4 and wait 3: the request goes out on timer runs 1, 5, 9 and 13, and run 17
// gives up. Two rules do not lead to a failed state, because there silence is itself a finding: an
// unanswered STATE_DIFFIPCHECK goes on to STATE_OTHERCHECK0, and that one unanswered ends in
// STATE_COMPLETE.
struct StepRule {
    CheckState state;
    int limit;          // sends before giving up
    int wait;           // timer runs skipped after each send
    CheckState onLimit; // state after the last unanswered send
};

// States that send a request, with their limits.
constexpr StepRule STEP_RULES[] = {
    { CUDPCheckClientCommItemInst::STATE_RESOURCE, 4, 3, CUDPCheckClientCommItemInst::STATE_RESOURCE_FAILED },
    { CUDPCheckClientCommItemInst::STATE_WANCHECK, 4, 3, CUDPCheckClientCommItemInst::STATE_WANCHECK_FAILED },
    { CUDPCheckClientCommItemInst::STATE_SECONDCHECK, 4, 3, CUDPCheckClientCommItemInst::STATE_SECONDCHECK_FAILED },
    { CUDPCheckClientCommItemInst::STATE_THIRDCHECK, 4, 3, CUDPCheckClientCommItemInst::STATE_THIRDCHECK_FAILED },
    { CUDPCheckClientCommItemInst::STATE_DIFFIPCHECK, 5, 2, CUDPCheckClientCommItemInst::STATE_OTHERCHECK0 },
    { CUDPCheckClientCommItemInst::STATE_OTHERCHECK0, 5, 2, CUDPCheckClientCommItemInst::STATE_COMPLETE },
    { CUDPCheckClientCommItemInst::STATE_OTHERCHECK1, 4, 3, CUDPCheckClientCommItemInst::STATE_OTHERCHECK1_FAILED },
    { CUDPCheckClientCommItemInst::STATE_EXTCHECK_SCOUT, 4, 6, CUDPCheckClientCommItemInst::STATE_EXTCHECK_FAILED },
    { CUDPCheckClientCommItemInst::STATE_EXTCHECK_GETWANPORT, 4, 3, CUDPCheckClientCommItemInst::STATE_EXTCHECK_FAILED },
};

// Null means the state sends nothing, such as STATE_NONE; the timer then does nothing on that run.
const StepRule* FindRule(CheckState state)
{
    for (const auto& r : STEP_RULES) {
        if (r.state == state)
            return &r;
    }
    return nullptr;
}
} // namespace

CUDPCheckClientCommItemInst::CUDPCheckClientCommItemInst(OwnIdentityBlock* identity, IKernelClock* clock)
    : CUDPCheckCommItemBase(identity, COMMITEM_UDPCHECKCLIENT, clock)
{
}

CUDPCheckClientCommItemInst::~CUDPCheckClientCommItemInst()
{
    // Must run here, while the sockets of this class still exist: the queue thread uses them and
    // has to end before the members are destroyed.
    StopCommItemInstanceAction();
}

// Returns null when the address is not dotted IPv4 or a socket cannot be made. The check itself
// does not begin until StartCommItemInstanceAction is called.
std::unique_ptr<CUDPCheckClientCommItemInst> CUDPCheckClientCommItemInst::CreateNewUDPCheckClientCommItem(
    OwnIdentityBlock* identity, const std::string& serverAddress, uint16_t serverPort, IKernelClock* clock)
{
    auto item = std::make_unique<CUDPCheckClientCommItemInst>(identity, clock);
    if (item->CreateNewHighSocketLayerInst(SOCKETTYPE_UDP, nullptr, 0, serverAddress.c_str(), serverPort) != 0)
        return nullptr;
    // Last, so the queue thread finds every socket in place.
    item->StartQueueThread();
    return item;
}

// Answers 0, or -1 for a socket kind other than UDP, -20 for a bad server address, and -5, -10 or
// -15 when the main socket, socket 1 or socket 2 cannot be made. The local address and port are
// ignored. A socket that already exists is kept, so a repeated call makes just the ones still
// absent.
int CUDPCheckClientCommItemInst::CreateNewHighSocketLayerInst(int socketKind, const char*, uint16_t,
    const char* serverAddress, uint16_t serverPort)
{
    if (socketKind != SOCKETTYPE_UDP)
        return -1;
    in_addr a {};
    if (!serverAddress || inet_pton(AF_INET, serverAddress, &a) != 1)
        return -20;
    if (!MainUdpSocket() && !MakeMainSocket(nullptr, 0, SOCKETNUMBER_MAIN))
        return -5;
    // inet_pton already gives network order, while the port comes in host order and is converted
    // here; endpoints are kept in network order throughout.
    SetServer(a.s_addr, htons(serverPort));
    if (!m_socket1 && !(m_socket1 = MakeSocket(nullptr, 0, SOCKETNUMBER_1)))
        return -10;
    if (!m_socket2 && !(m_socket2 = MakeSocket(nullptr, 0, SOCKETNUMBER_2)))
        return -15;
    return 0;
}

// Drops the two int parameters and leaves the work to the shorter overload.
int CUDPCheckClientCommItemInst::CreateNewHighSocketLayerInst(int socketType, const char* localAddress,
    uint16_t localPort, int, int, const char* remoteAddress, uint16_t remotePort)
{
    return CreateNewHighSocketLayerInst(socketType, localAddress, localPort, remoteAddress, remotePort);
}

void CUDPCheckClientCommItemInst::SetServer(uint32_t addrNetOrder, uint16_t portNetOrder)
{
    // The timer copies the server endpoint under this same lock, so it cannot see a new address
    // with an old port.
    std::lock_guard g(m_stepLock);
    m_server = { addrNetOrder, portNetOrder };
}

void CUDPCheckClientCommItemInst::SetResultCallback(ResultCallback callback)
{
    std::lock_guard g(m_callbackLock);
    m_callback = std::move(callback);
}

int CUDPCheckClientCommItemInst::StartCommItemInstanceAction()
{
    {
        std::lock_guard g(m_stepLock);
        // Only a check that has not begun is set to the first step. Called again later, this keeps
        // the state and its tries and merely clears the pause, so the next timer run acts at once.
        if (m_state <= STATE_NONE) {
            m_state = STATE_RESOURCE;
            m_tries = 0;
        }
        m_waitTicks = 0;
    }
    SetTimer(TIMER_PERIOD_MS, TIMER_COMMITEM, 1);
    return 0;
}

// The destructor calls this too, so it can run a second time after an explicit stop; resetting an
// empty pointer does nothing.
int CUDPCheckClientCommItemInst::StopCommItemInstanceAction()
{
    KillTimer(TIMER_COMMITEM);
    // The queue thread first, as it sends through the sockets.
    StopAllThreads();
    m_socket5.reset();
    m_socket2.reset();
    m_socket1.reset();
    ShutdownMainSocket();
    return 0;
}

// The pointer is borrowed: the item owns the socket, and it is gone after
// StopCommItemInstanceAction. Null for an unknown number or a socket not made yet, as with socket
// 5 until the ext check needs it.
CHighSocketUDP* CUDPCheckClientCommItemInst::SocketByNumber(int socketNumber)
{
    switch (socketNumber) {
    case SOCKETNUMBER_MAIN:
        return MainUdpSocket();
    case SOCKETNUMBER_1:
        return m_socket1.get();
    case SOCKETNUMBER_2:
        return m_socket2.get();
    case SOCKETNUMBER_5:
        return m_socket5.get();
    default:
        return nullptr;
    }
}

int CUDPCheckClientCommItemInst::MakeExtCheckSocket()
{
    if (!m_socket5)
        m_socket5 = MakeSocket(nullptr, 0, SOCKETNUMBER_5);
    return m_socket5 ? 0 : -1;
}

CUDPCheckClientCommItemInst::CheckState CUDPCheckClientCommItemInst::State() const
{
    std::lock_guard g(m_stepLock);
    return m_state;
}

// States only move to higher values; a move to the same or a lower one is ignored, so a repeated
// answer neither sets the check back nor renews its tries. A new state therefore has to be placed
// in the enum after those that lead to it. This takes m_stepLock itself, which is why callers
// leave their own locked scope first.
void CUDPCheckClientCommItemInst::MoveTo(CheckState s)
{
    std::lock_guard g(m_stepLock);
    if (m_state < s) {
        m_state = s;
        // Each step starts with its full number of tries and without a pause left over from the
        // step before.
        m_tries = 0;
        m_waitTicks = 0;
    }
}

// Both ends count. With a step's failed state as the upper end, an answer that comes in after the
// last try was given up is still taken.
bool CUDPCheckClientCommItemInst::AcceptIn(CheckState from, CheckState to) const
{
    std::lock_guard g(m_stepLock);
    return m_state >= from && m_state <= to;
}

// Packs the findings into one word: presence in steps of 0x10, mapping class in steps of 0x100,
// protect level in steps of 0x10000. Presence 2, class 3 and level 1 give 0x20 + 0x300 + 0x10000 =
// 0x10320. A negative answer names the first finding that is unset or out of range: -5 presence,
// -10 class, -15 level.
int32_t CUDPCheckClientCommItemInst::BuildNatStatus() const
{
    std::lock_guard g(m_stepLock);
    // Comes first because a differing address ends the check early, when class and level may still
    // be unset.
    if (m_addressDiffers)
        return 0x1000000;
    int32_t word = 0;
    if (m_natPresence == 1)
        word += 0x10;
    else if (m_natPresence == 2)
        word += 0x20;
    else
        return -5;
    if (m_mappingClass < 1 || m_mappingClass > 5)
        return -10;
    word += m_mappingClass * 0x100;
    if (m_protectLevel < 1 || m_protectLevel > 4)
        return -15;
    return word + m_protectLevel * 0x10000;
}

int CUDPCheckClientCommItemInst::HandleCommItemTimer()
{
    // The pause after a send is counted in timer runs, not in milliseconds; MoveTo clears it, so
    // the next step need not sit it out.
    if (m_waitTicks > 0) {
        --m_waitTicks;
        return 0;
    }
    CheckState state = STATE_NONE;
    int tries = 0;
    Pdu::Endpoint server, udpCheck, otherUdpCheck, diffIp;
    {
        // Everything the run needs is copied at once, so the state and endpoints belong together
        // and nothing is sent while the lock is held.
        std::lock_guard g(m_stepLock);
        state = m_state;
        tries = m_tries;
        server = m_server;
        udpCheck = m_udpCheck;
        otherUdpCheck = m_otherUdpCheck;
        diffIp = m_diffIpUdpCheck;
    }

    switch (state) {
    case STATE_RESOURCE_FAILED:
        DoCallbackToDoAnnouncement(RESULT_NO_RESOURCE);
        return 0;
    case STATE_WANCHECK_FAILED:
        DoCallbackToDoAnnouncement(RESULT_NO_WANCHECK);
        return 0;
    case STATE_SECONDCHECK_FAILED:
    // Four unanswered third checks end the check as a failed second check
    // would; the caller is told instead of waiting for ever.
    case STATE_THIRDCHECK_FAILED:
        DoCallbackToDoAnnouncement(RESULT_SECONDCHECK_OR_EXTCHECK_FAILED);
        return 0;
    case STATE_DIFFIPCHECK_FAILED:
        DoCallbackToDoAnnouncement(RESULT_DIFFIP_FAILED);
        return 0;
    case STATE_OTHERCHECK0_FAILED:
        DoCallbackToDoAnnouncement(RESULT_OTHERCHECK0_FAILED);
        return 0;
    case STATE_OTHERCHECK1_FAILED:
        WriteCommonLog(nullptr, LOGLEVEL, "------CUDPCheckClientCommItemInst::DoCallbackToDoAnnouncement------(-45)");
        DoCallbackToDoAnnouncement(RESULT_OTHERCHECK1_FAILED);
        return 0;
    case STATE_EXTCHECK_FAILED:
        WriteCommonLog(nullptr, LOGLEVEL, "------CUDPCheckClientCommItemInst::DoCallbackToDoAnnouncement------(-55)");
        DoCallbackToDoAnnouncement(RESULT_SECONDCHECK_OR_EXTCHECK_FAILED);
        return 0;
    case STATE_COMPLETE:
        WriteCommonLog(nullptr, LOGLEVEL, "------CUDPCheckClientCommItemInst::DoCallbackToDoAnnouncement------(0)");
        DoCallbackToDoAnnouncement(RESULT_OK);
        return 0;
    default:
        break;
    }

    const StepRule* rule = FindRule(state);
    if (!rule)
        return 0;
    // Reached one pause after the last send, so the final request has as long to be answered as
    // the earlier ones.
    if (tries >= rule->limit) {
        if (state == STATE_DIFFIPCHECK) {
            std::lock_guard g(m_stepLock);
            // A class found by the second or third check stays; 0 means the mapping port differed
            // there, or that those checks were skipped because presence is 1.
            if (m_mappingClass == 0)
                m_mappingClass = 4;
        } else if (state == STATE_OTHERCHECK0) {
            int mapping = 0;
            {
                std::lock_guard g(m_stepLock);
                // Silence on all five sends gives level 3, whereas an answer gives level 2 in
                // DealwithOtherCheck0Response. It is set before the ext check starts, as
                // BuildNatStatus needs a level whichever way that check completes.
                m_protectLevel = 3;
                mapping = m_mappingClass;
            }
            // Only class 1 is examined further: the ext check may still turn it into class 2.
            // Other classes complete right away through the rule.
            if (mapping == 1) {
                MakeExtCheckSocket();
                MoveTo(STATE_EXTCHECK_SCOUT);
                return 0;
            }
        }
        MoveTo(rule->onLimit);
        return 0;
    }

    // m_tries counts finished sends from 0, so the first request carries number 1.
    const uint32_t tryNumber = uint32_t(tries + 1);
    switch (state) {
    case STATE_RESOURCE:
        SendPdu(SOCKETNUMBER_MAIN, Pdu::ResourceRequest(), server.addr, server.port);
        break;
    case STATE_WANCHECK:
        WriteCommonLog(nullptr, LOGLEVEL, "------CUDPCheckClientCommItemInst::SendWANIPCheckRequest");
        SendPdu(SOCKETNUMBER_MAIN, Pdu::PlainRequest(PDUTYPE_UDPCHECK_WANIPCHECK_REQUEST), udpCheck.addr,
            udpCheck.port);
        break;
    case STATE_SECONDCHECK:
        // Sent from the main socket like the WAN check, but to another endpoint: a change in the
        // seen port then comes from the destination and not from the sender.
        SendPdu(SOCKETNUMBER_MAIN, Pdu::PlainRequest(PDUTYPE_UDPCHECK_SECONDCHECK_REQUEST), diffIp.addr, diffIp.port);
        break;
    case STATE_THIRDCHECK:
        SendPdu(SOCKETNUMBER_MAIN, Pdu::PlainRequest(PDUTYPE_UDPCHECK_THIRDCHECK_REQUEST), otherUdpCheck.addr,
            otherUdpCheck.port);
        break;
    case STATE_DIFFIPCHECK:
        WriteCommonLog(nullptr, LOGLEVEL, "------CUDPCheckClientCommItemInst::SendNatProtectLevelDiffIPUDPCheckRequest");
        // Socket 1 is used here and again in STATE_OTHERCHECK1, so that the ports seen in the two
        // answers can be compared.
        SendPdu(SOCKETNUMBER_1, Pdu::TryRequestPdu(PDUTYPE_UDPCHECK_NATPROTECTLEVEL_DIFFIPUDPCHECK_REQUEST, tryNumber),
            udpCheck.addr, udpCheck.port);
        break;
    case STATE_OTHERCHECK0:
        WriteCommonLog(nullptr, LOGLEVEL, "------CUDPCheckClientCommItemInst::SendNatProtectLevelOtherUDPCheckRequest_0");
        // Goes from socket 2, which no other step uses, so earlier traffic of the check from
        // socket 1 has no part in the outcome.
        SendPdu(SOCKETNUMBER_2, Pdu::TryRequestPdu(PDUTYPE_UDPCHECK_NATPROTECTLEVEL_OTHERUDPCHECK0_REQUEST, tryNumber),
            udpCheck.addr, udpCheck.port);
        break;
    case STATE_OTHERCHECK1:
        WriteCommonLog(nullptr, LOGLEVEL, "------CUDPCheckClientCommItemInst::SendNatProtectLevelOtherUDPCheckRequest_1");
        SendPdu(SOCKETNUMBER_1, Pdu::TryRequestPdu(PDUTYPE_UDPCHECK_NATPROTECTLEVEL_OTHERUDPCHECK1_REQUEST, tryNumber),
            udpCheck.addr, udpCheck.port);
        break;
    case STATE_EXTCHECK_SCOUT:
        SendPdu(SOCKETNUMBER_5, Pdu::ScoutTellRequest(tryNumber), udpCheck.addr, udpCheck.port);
        break;
    case STATE_EXTCHECK_GETWANPORT: {
        std::lock_guard g(m_extCheckLock);
        // The state moves to this step just before the answer's data is stored, so a run may find
        // nothing to send yet. It still counts as a try.
        if (m_extDataArrived) {
            Pdu::GetWanPortRequest r { tryNumber, m_extFirstLink, m_extSocketNumber, m_ExtCheck_A_MyWANInfoNetOrder };
            SendPdu(SOCKETNUMBER_5, Pdu::GetWanPortRequestPdu(r), m_extPeerScout.addr, m_extPeerScout.port);
        }
        break;
    }
    default:
        return 0;
    }
    {
        std::lock_guard g(m_stepLock);
        // An answer may have moved the state on during the send. Counting then would charge this
        // send to the new step and leave it one try short, three instead of four.
        if (m_state == state)
            ++m_tries;
    }
    m_waitTicks = rule->wait;
    return 0;
}

// Picks the handler by PDU type; unknown types are ignored and also answer 0. Each handler drops
// an answer that cannot be read or does not fit the current step.
int CUDPCheckClientCommItemInst::HandleParticularControlLevelPDU(uint32_t pduType, const uint8_t* p, uint32_t n, int,
    uint32_t, uint16_t, int)
{
    switch (pduType) {
    case PDUTYPE_UDPCHECK_RESOURCE_RESPONSE:
        DealwithResourceResponse(p, n);
        break;
    case PDUTYPE_UDPCHECK_WANIPCHECK_RESPONSE:
        DealwithWanCheckResponse(p, n);
        break;
    case PDUTYPE_UDPCHECK_SECONDCHECK_RESPONSE:
        DealwithSecondCheckResponse(p, n);
        break;
    case PDUTYPE_UDPCHECK_THIRDCHECK_RESPONSE:
        DealwithThirdCheckResponse(p, n);
        break;
    case PDUTYPE_UDPCHECK_NATPROTECTLEVEL_DIFFIPUDPCHECK_RESPONSE:
        DealwithDiffIpResponse(p, n);
        break;
    case PDUTYPE_UDPCHECK_NATPROTECTLEVEL_OTHERUDPCHECK0_RESPONSE:
        DealwithOtherCheck0Response(p, n);
        break;
    case PDUTYPE_UDPCHECK_NATPROTECTLEVEL_OTHERUDPCHECK1_RESPONSE:
        DealwithOtherCheck1Response(p, n);
        break;
    case PDUTYPE_UDPCHECK_EXTCHECK_TELLDIFFIPUDPCHECKTOSENDSCOUT_RESPONSE:
        DealwithExtCheckTellResponse(p, n);
        break;
    case PDUTYPE_UDPCHECK_EXTCHECK_GETWANPORTAFTERSCOUT_RESPONSE:
        DealwithExtCheckGetWanPortResponse(p, n);
        break;
    default:
        break;
    }
    return 0;
}

void CUDPCheckClientCommItemInst::DealwithResourceResponse(const uint8_t* p, uint32_t n)
{
    Pdu::ResourceResponse r;
    if (!Pdu::ReadResourceResponse(p, n, r) || !AcceptIn(STATE_RESOURCE, STATE_RESOURCE_FAILED))
        return;
    // A refusal ends the step at once, without using up the remaining tries.
    if (r.result != 0) {
        MoveTo(STATE_RESOURCE_FAILED);
        return;
    }
    {
        // The endpoints are stored before the move, so a timer run that sees STATE_WANCHECK also
        // finds the address to send to.
        std::lock_guard g(m_stepLock);
        m_udpCheck = r.udpCheck;
        m_otherUdpCheck = r.otherUdpCheck;
        m_diffIpUdpCheck = r.diffIpUdpCheck;
    }
    MoveTo(STATE_WANCHECK);
}

void CUDPCheckClientCommItemInst::DealwithWanCheckResponse(const uint8_t* p, uint32_t n)
{
    Pdu::SeenSourceResponse r;
    if (!Pdu::ReadSeenSource(p, n, r) || !AcceptIn(STATE_WANCHECK, STATE_WANCHECK_FAILED))
        return;
    // Without an identity this is 0, so a real seen address then counts as presence 2.
    const uint32_t own = Identity() ? Identity()->GetB() : 0;
    CheckState next = STATE_SECONDCHECK;
    {
        std::lock_guard g(m_stepLock);
        m_wan = r.seen;
        // Presence 1 means the server saw the very address held locally, 2 that it was changed on
        // the way. With 1 there is no mapping to compare, so the second and third checks are
        // skipped and the class stays 0 until a later step fills it in.
        m_natPresence = r.seen.addr == own ? 1 : 2;
        if (m_natPresence == 1)
            next = STATE_DIFFIPCHECK;
    }
    MoveTo(next);
}

void CUDPCheckClientCommItemInst::DealwithSecondCheckResponse(const uint8_t* p, uint32_t n)
{
    Pdu::SeenSourceResponse r;
    if (!Pdu::ReadSeenSource(p, n, r) || !AcceptIn(STATE_SECONDCHECK, STATE_SECONDCHECK_FAILED))
        return;
    CheckState next = STATE_THIRDCHECK;
    {
        std::lock_guard g(m_stepLock);
        m_portSeenByDiffIp = r.seen.port;
        // Two servers seeing different addresses settles the outcome: the check completes with
        // status 0x1000000 and no further step.
        if (r.seen.addr != m_wan.addr) {
            m_addressDiffers = 1;
            next = STATE_COMPLETE;
        } else if (r.seen.port == m_wan.port) {
            m_mappingClass = 1;
            next = STATE_DIFFIPCHECK;
        }
    }
    MoveTo(next);
}

void CUDPCheckClientCommItemInst::DealwithThirdCheckResponse(const uint8_t* p, uint32_t n)
{
    Pdu::SeenSourceResponse r;
    if (!Pdu::ReadSeenSource(p, n, r) || !AcceptIn(STATE_THIRDCHECK, STATE_THIRDCHECK_FAILED))
        return;
    CheckState next = STATE_DIFFIPCHECK;
    {
        std::lock_guard g(m_stepLock);
        m_portSeenByOther = r.seen.port;
        if (r.seen.addr != m_wan.addr) {
            m_addressDiffers = 1;
            next = STATE_COMPLETE;
        } else if (r.seen.port == m_wan.port) {
            m_mappingClass = 3;
        }
    }
    MoveTo(next);
}

// An answer here leads to STATE_OTHERCHECK1, while silence leads through the timer to
// STATE_OTHERCHECK0, so a check goes through one of the two.
void CUDPCheckClientCommItemInst::DealwithDiffIpResponse(const uint8_t* p, uint32_t n)
{
    Pdu::ProtectLevelResponse r;
    if (!Pdu::ReadDiffIpResponse(p, n, r) || !AcceptIn(STATE_DIFFIPCHECK, STATE_DIFFIPCHECK_FAILED))
        return;
    CheckState next = STATE_OTHERCHECK1;
    {
        std::lock_guard g(m_stepLock);
        if (r.result != 0) {
            next = STATE_DIFFIPCHECK_FAILED;
        } else if (r.client.addr != m_wan.addr) {
            m_addressDiffers = 1;
            next = STATE_COMPLETE;
        } else {
            // Kept for DealwithOtherCheck1Response, which compares it with the port socket 1 shows
            // there.
            m_socket1PortDiffIp = r.client.port;
        }
    }
    MoveTo(next);
}

void CUDPCheckClientCommItemInst::DealwithOtherCheck0Response(const uint8_t* p, uint32_t n)
{
    Pdu::ProtectLevelResponse r;
    if (!Pdu::ReadOtherCheckResponse(p, n, r) || !AcceptIn(STATE_OTHERCHECK0, STATE_OTHERCHECK0_FAILED))
        return;
    if (r.result == 0) {
        {
            std::lock_guard g(m_stepLock);
            // Level 2 means the first check went unanswered but this one got through. The class is
            // already set by then: the timer fills it in before entering this step.
            m_protectLevel = 2;
        }
        MoveTo(STATE_COMPLETE);
        return;
    }
    MoveTo(STATE_OTHERCHECK0_FAILED);
}

void CUDPCheckClientCommItemInst::DealwithOtherCheck1Response(const uint8_t* p, uint32_t n)
{
    Pdu::ProtectLevelResponse r;
    if (!Pdu::ReadOtherCheckResponse(p, n, r) || !AcceptIn(STATE_OTHERCHECK1, STATE_OTHERCHECK1_FAILED))
        return;
    if (r.result != 0) {
        MoveTo(STATE_OTHERCHECK1_FAILED);
        return;
    }
    {
        std::lock_guard g(m_stepLock);
        m_socket1PortOther = r.client.port;
        if (r.client.addr != m_wan.addr) {
            // Class and level can stay as they are, since BuildNatStatus answers for a differing
            // address before it reads them.
            m_addressDiffers = 1;
        } else if (r.client.port == m_socket1PortDiffIp) {
            if (m_mappingClass == 0)
                m_mappingClass = 4;
            m_protectLevel = 1;
        } else {
            if (m_mappingClass == 0)
                m_mappingClass = 5;
            m_protectLevel = 4;
        }
    }
    MoveTo(STATE_COMPLETE);
}

void CUDPCheckClientCommItemInst::DealwithExtCheckTellResponse(const uint8_t* p, uint32_t n)
{
    Pdu::TellSendScoutResponse r;
    // Accepted in this one state only, so a repeated answer cannot replace the data the next step
    // is already using.
    if (!Pdu::ReadTellSendScoutResponse(p, n, r) || !AcceptIn(STATE_EXTCHECK_SCOUT, STATE_EXTCHECK_SCOUT))
        return;
    if (r.result != 0) {
        MoveTo(STATE_EXTCHECK_FAILED);
        return;
    }
    MoveTo(STATE_EXTCHECK_GETWANPORT);
    // The timer reads these fields under this lock and sends nothing until m_extDataArrived is
    // set, so it sees the whole set or none of it.
    std::lock_guard g(m_extCheckLock);
    m_ExtCheck_A_MyWANInfoNetOrder = r.client;
    m_extPeerScout = r.peerScout;
    m_extFirstLink = r.firstLink;
    m_extSocketNumber = r.socketNumber;
    m_extDataArrived = true;
}

void CUDPCheckClientCommItemInst::DealwithExtCheckGetWanPortResponse(const uint8_t* p, uint32_t n)
{
    Pdu::GetWanPortResponse r;
    if (!Pdu::ReadGetWanPortResponse(p, n, r) || !AcceptIn(STATE_EXTCHECK_GETWANPORT, STATE_EXTCHECK_FAILED))
        return;
    Pdu::Endpoint mine;
    {
        std::lock_guard g(m_extCheckLock);
        if (!m_extDataArrived)
            return;
        mine = m_ExtCheck_A_MyWANInfoNetOrder;
    }
    // The peer must see the same address as the earlier answer did, or the two ports cannot be
    // compared and the ext check fails.
    if (r.clientAtPeer.addr != mine.addr) {
        MoveTo(STATE_EXTCHECK_FAILED);
        return;
    }
    WriteCommonLog(LOGFILE_P2PABOUT, LOGLEVEL,
        "0000000 DealwithRecvExtCheckForMapDestAllAndProtectIPPortResponse_Stage1 and m_ExtCheck_A_MyWANInfoNetOrder.nPortNetOrder=%u and nWANPortCheckNetOrder=%u",
        unsigned(mine.port), unsigned(r.clientAtPeer.port));
    // Class 1 was a precondition for coming here. An equal port confirms it; a different one shows
    // that the mapping does change for some destinations, which is class 2.
    if (r.clientAtPeer.port != mine.port) {
        std::lock_guard g(m_stepLock);
        m_mappingClass = 2;
    }
    MoveTo(STATE_COMPLETE);
}

// Called from the timer, not from the answer handlers. Success holds only if the findings form a
// valid status word; otherwise it is reported as RESULT_NO_VALID_STATUS. The owner's queue and the
// callback are both told, each only if present.
void CUDPCheckClientCommItemInst::DoCallbackToDoAnnouncement(int32_t result)
{
    int32_t status = 0;
    if (result == RESULT_OK) {
        status = BuildNatStatus();
        if (status < 0)
            result = RESULT_NO_VALID_STATUS;
    }
    if (result != RESULT_OK)
        status = 0;
    WriteCommonLog(nullptr, LOGLEVEL, "------CUDPCheckClientCommItemInst::DoCallbackToDoAnnouncement and nMyNatStatus=%d",
        status);
    Pdu::Endpoint wan;
    {
        std::lock_guard g(m_stepLock);
        wan = m_wan;
    }
    if (IMsgQueueManage* owner = OwnerQueue()) {
        // Room for exactly five 4-byte values. A failure writes three of them, 12 bytes, so a
        // reader must check the result before it reads on for status and address.
        uint8_t record[20];
        CByteStream s(record, sizeof record);
        s.WriteInt(ConnectionIndex());
        s.WriteInt(ConnectionCheckNum());
        s.WriteInt(result);
        if (result == RESULT_OK) {
            s.WriteInt(status);
            s.WriteDWORD(wan.addr);
        }
        owner->AddEventToMessageQueue(MSGQUEUE_COMMANDID_UDPCHECKRESULT, record, uint32_t(s.GetCurPos()), nullptr, 0);
    }
    // Copied under the lock and called after its release, so the callback may itself call
    // SetResultCallback.
    ResultCallback callback;
    {
        std::lock_guard g(m_callbackLock);
        callback = m_callback;
    }
    if (callback) {
        if (result == RESULT_OK)
            callback(result, status, wan.addr, wan.port);
        else
            callback(result, -1, 0, 0);
    }
}

} // namespace commkernel
