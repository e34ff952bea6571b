/*
 * Pairs the TCP connection to a call node with the voice session to the same node, and forwards
 * received voice and the session's result to the owner. Connect remembers the address and port for
 * OpenVoice, which refuses to run unless the connection is up.
 */
#include "darvic/ssnnode.h"

#include "platform/debugoutput.h"

namespace darvic {

CSsnNode::CSsnNode(IWendmarkSimpleCall* connectionObject, IWendmarkSimpleCall* voiceObject, ISsnSink* owner)
    : CSsnConnection(connectionObject, owner)
    , m_pVoiceObject(voiceObject)
    , m_pVoiceOwner(owner)
{
}

CSsnNode::~CSsnNode()
{
    CloseAll();
}

int CSsnNode::Connect(const std::u16string& address, int port)
{
    m_address = address;
    m_nPort = port;
    return CSsnConnection::Connect(address, port);
}

int CSsnNode::OpenVoice(int groupID, int streamID)
{
    std::lock_guard g(m_lock);
    if (!m_pSend)
        return -1;
    if (m_voice)
        m_voice->Close();
    m_voice = std::make_unique<CSsnSvrUDP>(this, m_pVoiceObject, m_address, m_nPort);
    // Open takes the stream id first, the reverse of this method's own order.
    return m_voice->Open(streamID, groupID);
}

int CSsnNode::SendVoice(const uint8_t* data, int length)
{
    std::lock_guard g(m_lock);
    return m_voice ? m_voice->Send(data, length) : -1;
}

void CSsnNode::CloseAll()
{
    CSsnSvrUDP* voice = nullptr;
    {
        std::lock_guard g(m_lock);
        voice = m_voice.get();
        // The voice callbacks read this atomic without the lock: one that starts after this point
        // finds no owner, even before the session below is closed.
        m_pVoiceOwner = nullptr;
    }
    // Out of the lock, as in Close; the voice session stays until this node
    // goes, in case this runs inside one of its callbacks.
    if (voice)
        voice->Close();
    Close();
}

void CSsnNode::OnUDPData(const uint8_t* data, int length)
{
    if (ISsnSink* owner = m_pVoiceOwner)
        owner->OnVoiceData(data, length);
}

void CSsnNode::OnUDPSessionReady(int result)
{
    if (ISsnSink* owner = m_pVoiceOwner)
        owner->OnVoiceSessionCreated(result);
}

void CSsnNode::OnClosed(ISsnSink* owner)
{
    platform::DebugOutput("CSsnNode::FuncCommConnectionClosed\n");
    owner->OnNodeClosed();
}

} // namespace darvic
