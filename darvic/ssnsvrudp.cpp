/*
 * Runs one UDP voice session. Open registers this object as the callback and requests the session;
 * the outcome comes later through FuncCommNewSessionPreparedOK, which supplies the send component,
 * and until then Send returns -1. The lock guards that component and the open flag, while the
 * owner is called outside it.
 */
#include "darvic/ssnsvrudp.h"

#include "darvic/gatewayprotocol.h"
#include "platform/tick.h"

namespace darvic {

namespace {
constexpr int VOICE_CHANNEL = 5;
constexpr int SEND_FLAGS = 1;
}

CSsnSvrUDP::CSsnSvrUDP(IUDPSink* owner, IWendmarkSimpleCall* mainObject, const std::u16string& address, int port)
    : m_pOwner(owner)
    , m_address(address.substr(0, gateway::MAX_NODE_ADDRESS_CHARS))
    , m_nPort(port)
    , m_pMainObject(mainObject)
{
}

CSsnSvrUDP::~CSsnSvrUDP()
{
    Close();
}

int CSsnSvrUDP::Open(int streamID, int groupID)
{
    if (!m_pMainObject)
        return -1;
    m_identity[0] = int(platform::GetTickCount());
    m_identity[1] = groupID;
    m_identity[2] = streamID;
    // Only the last id word is set and the others stay 0; Close must pass the same four words to
    // destroy this session.
    m_sessionID[3] = streamID;
    if (m_pMainObject->FuncInitialize(m_identity[0], m_identity[1], m_identity[2], this, 1) < 0)
        return -1;
    // A node port of 8000 gives voice port 9000; the mask wraps at 16 bits, so 65000 gives 464.
    const int port = (m_nPort + gateway::VOICE_PORT_OFFSET) & 0xFFFF;
    if (m_pMainObject->FuncCreateClientSession(0, m_sessionID[0], m_sessionID[1], m_sessionID[2], m_sessionID[3],
            SIMPLECALL_UDP, SIMPLECALL_DELIVER_AT_ONCE_VOICE, nullptr, 0, m_address.c_str(), port, this)
        < 0)
        return -1;
    std::lock_guard g(m_lock);
    m_bOpen = true;
    return 0;
}

int CSsnSvrUDP::Send(const uint8_t* data, int length)
{
    std::lock_guard g(m_lock);
    if (!data || length <= 0 || !m_pSend)
        return -1;
    return m_pSend->SendSessionData(data, uint32_t(length), nullptr, 0, VOICE_CHANNEL, SEND_FLAGS);
}

void CSsnSvrUDP::Close()
{
    std::lock_guard g(m_lock);
    m_pSend = nullptr;
    if (m_bOpen && m_pMainObject)
        m_pMainObject->FuncDestroySession(0, m_sessionID[0], m_sessionID[1], m_sessionID[2], m_sessionID[3]);
    m_bOpen = false;
}

bool CSsnSvrUDP::IsReady() const
{
    std::lock_guard g(m_lock);
    return m_pSend != nullptr;
}

int CSsnSvrUDP::FuncCommSessionData(const uint8_t* pData, uint32_t dwLength, int, int, int, int, int)
{
    if (!m_pOwner)
        return -1;
    m_pOwner->OnUDPData(pData, int(dwLength));
    return 0;
}

int CSsnSvrUDP::FuncCommNewSessionPreparedOK(
    int, int, int, int, int, int nResult, IWendmarkSimpleCallSessionAboutSendComponent* pSend)
{
    {
        std::lock_guard g(m_lock);
        // After Close the flag is false, so a late answer neither restores the send component nor
        // reaches the owner.
        if (!m_bOpen)
            return 0;
        m_pSend = nResult == 0 ? pSend : nullptr;
    }
    // Result 0 without a send component is reported as -1, as is a positive result; a negative one
    // passes unchanged.
    if (m_pOwner)
        m_pOwner->OnUDPSessionReady(nResult == 0 && pSend ? 0 : (nResult < 0 ? nResult : -1));
    return 0;
}

} // namespace darvic
