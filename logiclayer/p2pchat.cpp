#include "logiclayer/p2pchat.h"

#include "logiclayer/commonlog.h"
#include "platform/tick.h"

#include <vector>

namespace logiclayer {

using namespace serviceprotocol;

namespace {

// Room for one header or piece of a chat sent in pieces.
constexpr DWORD CHAT_PIECE_BUFFER = 1024;

// Reads what a chat or data message carries before its payload: the claimed
// sender, the nickname and the payload length. False for a broken head, a
// length beyond the received bytes or a sender other than the one the core
// vouches for.
bool ReadMessageHead(CByteStream& body, const LOGICGLOBALID& sender, WCHAR (&szNickName)[PEER_NICKNAME_BUFFER],
                     DWORD& n)
{
    LOGICGLOBALID claimed;
    body.ReadID(claimed);
    body.ReadString(szNickName, PEER_NICKNAME_BUFFER, PEER_NICKNAME_BUFFER);
    body.ReadDWORD(n);
    return body.IsGood() && n <= body.GetRemaining() && claimed == sender;
}

} // namespace

CP2PChat::CP2PChat(CLogicContext& context)
    : m_Context(context)
{
}

int CP2PChat::SetMyStatus(int nPresence)
{
    if (!m_Context.IsSignedIn())
        return LOGIC_WRONG_STATE;
    if (!m_Context.pP2PControlUnit)
        return LOGIC_NOT_AVAILABLE;
    m_Context.pP2PControlUnit->SetMyPresence(nPresence);
    return LOGIC_OK;
}

int CP2PChat::SendP2PMessage(MessageType type, int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                             const LOGICGLOBALID& receiver)
{
    if (!m_Context.pP2PControlUnit)
        return LOGIC_NOT_AVAILABLE;
    CByteStream s(dwDataSize + P2P_MESSAGE_HEAD_BYTES, true);
    s.WriteDWORD(ToWire(type));
    m_Context.WriteOwnID(s);
    s.WriteString(m_Context.szMyNickName, P2P_NICKNAME_BYTES, MY_NICKNAME_LEN);
    s.WriteDWORD(dwDataSize);
    s.WriteBytes(lpData, dwDataSize);
    if (s.IsFailed())
        return LOGIC_REFUSED_INPUT;
    m_Context.pP2PControlUnit->SendP2PData(nDiffFlag, s.GetBuffer(), s.GetLength(), receiver);
    return LOGIC_OK;
}

int CP2PChat::SendChatDataToCertainUser(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                                        const LOGICGLOBALID& receiver)
{
    if (!m_Context.IsSignedIn())
        return LOGIC_WRONG_STATE;
    if (!m_Context.pP2PControlUnit)
        return LOGIC_NOT_AVAILABLE;
    // Receivers refuse announcements beyond this size: do not send them.
    if (dwDataSize > CChatReassembly::MAX_CHAT_TOTAL)
        return LOGIC_REFUSED_INPUT;
    if (!lpData || dwDataSize == 0)
        return LOGIC_OK;
    if (dwDataSize < CChatReassembly::CHAT_PIECE_SIZE)
        SendChatData(nDiffFlag, lpData, dwDataSize, receiver);
    else
        SendChatDataFragmented(nDiffFlag, lpData, dwDataSize, receiver);
    return LOGIC_OK;
}

void CP2PChat::SendChatData(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize, const LOGICGLOBALID& receiver)
{
    SendP2PMessage(MessageType::P2PChat, nDiffFlag, lpData, dwDataSize, receiver);
}

void CP2PChat::SendChatDataFragmented(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                                      const LOGICGLOBALID& receiver)
{
    // The tick ties the pieces to their header at the receiver: two chats cut
    // within the same millisecond must not share one.
    DWORD tick = platform::GetTickCount();
    if (m_bChatTickUsed && tick - m_dwLastChatTick - 1 >= 0x80000000u)
        tick = m_dwLastChatTick + 1;
    m_dwLastChatTick = tick;
    m_bChatTickUsed = true;

    const DWORD pieces = CChatReassembly::PieceCount(dwDataSize);
    BYTE buffer[CHAT_PIECE_BUFFER];
    CByteStream header(buffer, sizeof(buffer), true);
    header.WriteDWORD(CChatReassembly::CHAT_HEADER_MARK);
    header.WriteDWORD(tick);
    header.WriteDWORD(pieces);
    header.WriteDWORD(dwDataSize);
    SendP2PMessage(MessageType::P2PChat, nDiffFlag, header.GetBuffer(), header.GetLength(), receiver);

    for (DWORD i = 0; i < pieces; ++i) {
        const DWORD length = CChatReassembly::PieceLength(dwDataSize, i);
        CByteStream piece(buffer, sizeof(buffer), true);
        piece.WriteDWORD(CChatReassembly::CHAT_PIECE_MARK);
        piece.WriteDWORD(tick);
        piece.WriteDWORD(i);
        piece.WriteDWORD(length);
        piece.WriteBytes(lpData + size_t(i) * CChatReassembly::CHAT_PIECE_SIZE, length);
        SendP2PMessage(MessageType::P2PChat, nDiffFlag, piece.GetBuffer(), piece.GetLength(), receiver);
    }
}

int CP2PChat::SendDataToCertainUser(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                                    const LOGICGLOBALID& receiver)
{
    if (!m_Context.IsSignedIn())
        return LOGIC_WRONG_STATE;
    if (!m_Context.pP2PControlUnit)
        return LOGIC_NOT_AVAILABLE;
    if ((!lpData && dwDataSize > 0) || dwDataSize > MAX_MESSAGE_BYTES - P2P_MESSAGE_HEAD_BYTES)
        return LOGIC_REFUSED_INPUT;
    SendP2PMessage(MessageType::P2PData, nDiffFlag, lpData, dwDataSize, receiver);
    return LOGIC_OK;
}

void CP2PChat::SendArriveResponse(MessageType type, int nEchoedDiffFlag, const LOGICGLOBALID& receiver)
{
    if (!m_Context.pP2PControlUnit)
        return;
    const bool chat = type == MessageType::P2PChatArrived;
    CByteStream s(chat ? P2P_CHAT_ARRIVED_BYTES : P2P_DATA_ARRIVED_BYTES, true);
    s.WriteDWORD(ToWire(type));
    s.WriteInt(nEchoedDiffFlag);
    m_Context.WriteOwnID(s);
    s.WriteString(m_Context.szMyNickName, chat ? P2P_NICKNAME_BYTES : P2P_DATA_ARRIVED_NICKNAME_BYTES,
                  MY_NICKNAME_LEN);
    if (s.IsGood())
        m_Context.pP2PControlUnit->SendP2PData(-1, s.GetBuffer(), s.GetLength(), receiver);
}

int CP2PChat::OnRecvP2PData(int nSenderUnitType, int nSenderClusterId, int nSenderUnitID, int nDiffFlag,
                            const BYTE* pData, DWORD dwLength)
{
    CByteStream s(pData, dwLength, true);
    DWORD dwType = 0;
    if (!s.ReadDWORD(dwType))
        return LOGIC_OK;
    // The sender as the core knows it; the message's own word is only a claim.
    LOGICGLOBALID sender;
    sender.nUnitType = nSenderUnitType;
    sender.nClusterId = nSenderClusterId;
    sender.nUnitID = nSenderUnitID;
    CByteStream body(s.GetCurrent(), s.GetRemaining(), true);
    const auto type = MessageType(dwType);
    switch (type) {
    case MessageType::P2PChat: OnRecvChatDataPacket(sender, nDiffFlag, body); break;
    case MessageType::P2PData: OnRecvDataPacket(sender, nDiffFlag, body); break;
    case MessageType::P2PChatArrived:
    case MessageType::P2PDataArrived: OnRecvArriveResponse(sender, type, body); break;
    default: break;
    }
    return LOGIC_OK;
}

void CP2PChat::OnRecvChatDataPacket(const LOGICGLOBALID& sender, int nDiffFlag, CByteStream& body)
{
    WCHAR szNickName[PEER_NICKNAME_BUFFER] = {};
    DWORD n = 0;
    // Broken, or claiming a sender the core does not vouch for: no answer.
    if (!ReadMessageHead(body, sender, szNickName, n) || n == 0)
        return;
    const BYTE* payload = body.GetCurrent();

    std::vector<BYTE> data;
    switch (m_ChatReassembly.Accept(sender, payload, n, platform::MonotonicMs(), data)) {
    case CChatReassembly::Outcome::WholeData:
        data.assign(payload, payload + n);
        break;
    case CChatReassembly::Outcome::Completed:
        break;
    case CChatReassembly::Outcome::Consumed:
        data.clear();
        break;
    }
    // The arrival answer tells the sender it may forget the message, so it
    // goes only for a whole message that the client says it has kept. A
    // header or piece on its own is not an arrival: its chat may never be
    // complete. Unanswered, the sender resends or keeps it offline.
    if (data.empty() || !m_Context.pCallback)
        return;
    if (m_Context.pCallback->OnRecvChatData(nDiffFlag, data.data(), DWORD(data.size()), sender, szNickName) != 0)
        return;
    SendArriveResponse(MessageType::P2PChatArrived, nDiffFlag, sender);
    WriteCommonLog(nullptr, 1000, "Tharn --- Send Chat Response GlobalIDDest.nUnitType=%d, nClusterId=%d, nUnitID=%d",
                   sender.nUnitType, sender.nClusterId, sender.nUnitID);
}

void CP2PChat::OnRecvDataPacket(const LOGICGLOBALID& sender, int nDiffFlag, CByteStream& body)
{
    WCHAR szNickName[PEER_NICKNAME_BUFFER] = {};
    DWORD n = 0;
    if (!ReadMessageHead(body, sender, szNickName, n))
        return;
    // The client gets its own copy: the received bytes are the core's.
    std::vector<BYTE> data(body.GetCurrent(), body.GetCurrent() + n);
    if (m_Context.pCallback)
        m_Context.pCallback->OnRecvData(data.empty() ? nullptr : data.data(), n, sender, szNickName);
    SendArriveResponse(MessageType::P2PDataArrived, nDiffFlag, sender);
}

void CP2PChat::OnRecvArriveResponse(const LOGICGLOBALID& sender, MessageType type, CByteStream& body)
{
    int32_t nEchoedDiffFlag = 0;
    LOGICGLOBALID claimed;
    WCHAR szNickName[PEER_NICKNAME_BUFFER] = {};
    body.ReadInt(nEchoedDiffFlag);
    body.ReadID(claimed);
    body.ReadString(szNickName, PEER_NICKNAME_BUFFER, PEER_NICKNAME_BUFFER);
    // An answer in somebody else's name would confirm a delivery that never was.
    if (body.IsFailed() || claimed != sender)
        return;
    if (type == MessageType::P2PChatArrived) {
        WriteCommonLog(nullptr, 1000, "Tharn --- Recv Chat Response from (%d, %d, %d) %s", claimed.nUnitType,
                       claimed.nClusterId, claimed.nUnitID, Utf8(szNickName).c_str());
        if (m_Context.pCallback)
            m_Context.pCallback->OnRecvChatDataArriveResponse(nEchoedDiffFlag, claimed, szNickName);
    } else if (m_Context.pCallback) {
        m_Context.pCallback->OnRecvDataArriveResponse(nEchoedDiffFlag, claimed, szNickName);
    }
}

int CP2PChat::OnP2PSendFailed(int nValueA, int nValueB)
{
    if (m_Context.pCallback)
        m_Context.pCallback->OnSendDataFailed(nValueB, nValueA);
    return LOGIC_OK;
}

int CP2PChat::OnP2PPeerStatus(const LOGICGLOBALID& peer, int nPresence)
{
    if (m_Context.pCallback)
        m_Context.pCallback->OnFriendStatusChanged(peer, nPresence);
    return LOGIC_OK;
}

int CP2PChat::OnP2PPeerNotice(const LOGICGLOBALID& peer, int nValue1, int nValue2)
{
    if (m_Context.pCallback)
        m_Context.pCallback->OnPeerNotice(peer, nValue1, nValue2);
    return LOGIC_OK;
}

} // namespace logiclayer
