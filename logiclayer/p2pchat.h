// Chat, data and presence between clients, through the keep-alive unit.
// Every peer message carries the sender's id; the core vouches for who sent
// it, and a message claiming somebody else is dropped. Chat of 900 bytes or
// more goes in pieces that the receiver joins again. Runs on the call
// object's thread.
#pragma once

#include "interfaces/logicrecords.h"
#include "interfaces/serviceprotocol.h"
#include "logiclayer/bytestream.h"
#include "logiclayer/chatreassembly.h"
#include "logiclayer/logiccontext.h"

namespace logiclayer {

class CP2PChat
{
public:
    explicit CP2PChat(CLogicContext& context);

    int SetMyStatus(int nPresence);
    int SendChatDataToCertainUser(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize, const LOGICGLOBALID& receiver);
    int SendDataToCertainUser(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize, const LOGICGLOBALID& receiver);

    // Keep-alive unit notifications.
    int OnRecvP2PData(int nSenderUnitType, int nSenderClusterId, int nSenderUnitID, int nDiffFlag,
                      const BYTE* pData, DWORD dwLength);
    int OnP2PSendFailed(int nValueA, int nValueB);
    int OnP2PPeerStatus(const LOGICGLOBALID& peer, int nPresence);
    int OnP2PPeerNotice(const LOGICGLOBALID& peer, int nValue1, int nValue2);

    // Drops the chats still being joined (the session they belong to ended).
    void Clear() { m_ChatReassembly.Clear(); }

private:
    friend struct SendalMainCallObjectProbe; // white-box tests

    using MessageType = serviceprotocol::MessageType;

    int SendP2PMessage(MessageType type, int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                       const LOGICGLOBALID& receiver);
    void SendChatData(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize, const LOGICGLOBALID& receiver);
    void SendChatDataFragmented(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize, const LOGICGLOBALID& receiver);
    void SendArriveResponse(MessageType type, int nEchoedDiffFlag, const LOGICGLOBALID& receiver);
    void OnRecvChatDataPacket(const LOGICGLOBALID& sender, int nDiffFlag, CByteStream& body);
    void OnRecvDataPacket(const LOGICGLOBALID& sender, int nDiffFlag, CByteStream& body);
    void OnRecvArriveResponse(const LOGICGLOBALID& sender, MessageType type, CByteStream& body);

    CLogicContext& m_Context;
    CChatReassembly m_ChatReassembly;
    // Tick of the last chat sent in pieces; each new one takes a later tick.
    DWORD m_dwLastChatTick = 0;
    bool m_bChatTickUsed = false;
};

} // namespace logiclayer
