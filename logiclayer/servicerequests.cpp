/*
 * Turns each client operation into one binary message and passes it to the request queue, whose
 * result goes back to the caller. Operations whose body is just the head, one id or a ready-made
 * block go through the three Send...Request helpers; the rest write their fields themselves
 * because their layout differs. The signed-in check comes before anything is written, since most
 * messages carry the user's own id from the shared context. Write order is the wire format, and
 * the capacity given to each stream must cover all that is written after it.
 */
#include "logiclayer/servicerequests.h"

namespace logiclayer {

using namespace serviceprotocol;

namespace {

// The fixed part of a request that stores a message for later: OWN,
// nDiffFlag, chat id, receiver count, sender id, and the room for the time
// and the text; the receivers' ids come on top.
constexpr DWORD SAVE_OFFLINE_FIXED_BYTES = OWN_REQUEST_HEAD_BYTES + WORD_BYTES + WORD_BYTES + ID_BYTES
                                           + STORED_MESSAGE_ROOM;
// OWN, nDiffFlag, receiver id, message type, and the room for time and text.
constexpr DWORD VERIFY_OFFLINE_BYTES = OWN_REQUEST_HEAD_BYTES + ID_BYTES + WORD_BYTES + STORED_MESSAGE_ROOM;

} // namespace

// Keeps references only, so the context and the queue must outlive this object.
CServiceRequests::CServiceRequests(CLogicContext& context, CRequestQueue& queue)
    : m_Context(context)
    , m_Queue(queue)
{
}

// Serves the requests that need nothing beyond the head. `nKind` goes to the queue alone and
// `type` into the message alone, so a caller has to pass a matching pair.
int CServiceRequests::SendSimpleRequest(int nKind, MessageType type, int nDiffFlag)
{
    if (!m_Context.IsSignedIn())
        return LOGIC_WRONG_STATE;
    CByteStream s(OWN_REQUEST_HEAD_BYTES, true);
    s.WriteDWORD(ToWire(type));
    m_Context.WriteOwnID(s);
    s.WriteInt(nDiffFlag);
    return m_Queue.Submit(nKind, s);
}

// Puts the id of the user asked about after the head, in the stream's default id order; a request
// that needs the cluster first can't use this helper.
int CServiceRequests::SendIdRequest(int nKind, MessageType type, int nDiffFlag, const LOGICGLOBALID& id)
{
    if (!m_Context.IsSignedIn())
        return LOGIC_WRONG_STATE;
    CByteStream s(OWN_REQUEST_HEAD_BYTES + ID_BYTES, true);
    s.WriteDWORD(ToWire(type));
    m_Context.WriteOwnID(s);
    s.WriteInt(nDiffFlag);
    s.WriteID(id);
    return m_Queue.Submit(nKind, s);
}

// Sends a block that the caller has already encoded, without looking inside it. An empty block is
// allowed, even with a null pointer, and gives a message of the head alone.
int CServiceRequests::SendBlockRequest(int nKind, MessageType type, int nDiffFlag, const BYTE* lpData,
                                       DWORD dwDataSize, bool bOwnID)
{
    if (!m_Context.IsSignedIn())
        return LOGIC_WRONG_STATE;
    // The head is shorter without the own id, so the largest block allowed depends on `bOwnID`.
    // Subtracting the head from the limit, rather than adding it to `dwDataSize`, keeps a huge
    // size from wrapping round and passing the check.
    const DWORD head = bOwnID ? OWN_REQUEST_HEAD_BYTES : REQUEST_HEAD_BYTES;
    // The block's length is not written: missing bytes would shift what the
    // service reads, so a block that is not there or too large is refused.
    if ((!lpData && dwDataSize > 0) || dwDataSize > MAX_MESSAGE_BYTES - head)
        return LOGIC_REFUSED_INPUT;
    // The check above keeps this sum within MAX_MESSAGE_BYTES, so it can't overflow.
    CByteStream s(dwDataSize + head, true);
    s.WriteDWORD(ToWire(type));
    if (bOwnID)
        m_Context.WriteOwnID(s);
    s.WriteInt(nDiffFlag);
    s.WriteBytes(lpData, dwDataSize);
    return m_Queue.Submit(nKind, s);
}

int CServiceRequests::GetFriendList(int nDiffFlag)
{
    return SendSimpleRequest(REQ_GET_FRIEND_LIST, MessageType::GetFriendList, nDiffFlag);
}

int CServiceRequests::GetGroupList(int nDiffFlag)
{
    return SendSimpleRequest(REQ_GET_GROUP_LIST, MessageType::GetGroupList, nDiffFlag);
}

// Has the same fields as SendSimpleRequest but writes the own id cluster first, which is why it
// builds the message itself.
int CServiceRequests::CheckBalance(int nDiffFlag)
{
    if (!m_Context.IsSignedIn())
        return LOGIC_WRONG_STATE;
    CByteStream s(OWN_REQUEST_HEAD_BYTES, true);
    s.WriteDWORD(ToWire(MessageType::CheckBalance));
    m_Context.WriteOwnID(s, IdOrder::ClusterFirst);
    s.WriteInt(nDiffFlag);
    return m_Queue.Submit(REQ_CHECK_BALANCE, s);
}

// Carries no own id, only the id asked about, and that one cluster first, so SendIdRequest doesn't
// fit. The signed-in check still applies although nothing of the user is sent.
int CServiceRequests::GetCertainUserInfoByGlobalID(int nDiffFlag, const LOGICGLOBALID& globalID)
{
    if (!m_Context.IsSignedIn())
        return LOGIC_WRONG_STATE;
    CByteStream s(REQUEST_HEAD_BYTES + ID_BYTES, true);
    s.WriteDWORD(ToWire(MessageType::GetUserInfoByGlobalID));
    s.WriteInt(nDiffFlag);
    s.WriteID(globalID, IdOrder::ClusterFirst);
    return m_Queue.Submit(REQ_GET_USER_INFO_BY_GLOBAL_ID, s);
}

// The text gets a fixed room rather than one measured from its length; an ID too long for it
// overruns the stream's capacity and is turned down by the queue, not here.
int CServiceRequests::SearchUserByLoginID(int nDiffFlag, LPCTSTR lpszLoginID)
{
    if (!m_Context.IsSignedIn())
        return LOGIC_WRONG_STATE;
    CByteStream s(REQUEST_HEAD_BYTES + SEARCH_LOGIN_ID_ROOM, true);
    s.WriteDWORD(ToWire(MessageType::SearchUserByLoginID));
    s.WriteInt(nDiffFlag);
    s.WriteString(lpszLoginID);
    return m_Queue.Submit(REQ_SEARCH_USER_BY_LOGIN_ID, s);
}

// Same layout as SearchUserByLoginID, but with its own message type, request kind and text room.
int CServiceRequests::GetCertainUserInfoByLoginID(int nDiffFlag, LPCTSTR lpszLoginID)
{
    if (!m_Context.IsSignedIn())
        return LOGIC_WRONG_STATE;
    CByteStream s(REQUEST_HEAD_BYTES + LOOKUP_LOGIN_ID_ROOM, true);
    s.WriteDWORD(ToWire(MessageType::GetUserInfoByLoginID));
    s.WriteInt(nDiffFlag);
    s.WriteString(lpszLoginID);
    return m_Queue.Submit(REQ_GET_USER_INFO_BY_LOGIN_ID, s);
}

// Here nDiffFlag comes before the own id, the reverse of the helpers' order, so SendIdRequest
// can't be used. The own id goes first and the new contact second; swapping them would change who
// adds whom.
int CServiceRequests::AddContact(int nDiffFlag, const LOGICGLOBALID& globalID)
{
    if (!m_Context.IsSignedIn())
        return LOGIC_WRONG_STATE;
    CByteStream s(REQUEST_HEAD_BYTES + ID_BYTES + ID_BYTES, true);
    s.WriteDWORD(ToWire(MessageType::AddContact));
    s.WriteInt(nDiffFlag);
    m_Context.WriteOwnID(s);
    s.WriteID(globalID);
    return m_Queue.Submit(REQ_ADD_CONTACT, s);
}

// Uses the layout of AddContact: nDiffFlag, own id, then the friend to remove.
int CServiceRequests::RemoveCertainFriend(int nDiffFlag, const LOGICGLOBALID& globalID)
{
    if (!m_Context.IsSignedIn())
        return LOGIC_WRONG_STATE;
    CByteStream s(REQUEST_HEAD_BYTES + ID_BYTES + ID_BYTES, true);
    s.WriteDWORD(ToWire(MessageType::RemoveFriend));
    s.WriteInt(nDiffFlag);
    m_Context.WriteOwnID(s);
    s.WriteID(globalID);
    return m_Queue.Submit(REQ_REMOVE_FRIEND, s);
}

// Takes the new profile twice: as the encoded block for the service and as a record for the peers.
// Both must describe the same profile, since nothing here compares them.
int CServiceRequests::UpdateProfile(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                                    const StructFriendInfo& newProfile)
{
    if (!m_Context.IsSignedIn())
        return LOGIC_WRONG_STATE;
    // Repeats the checks of SendBlockRequest on purpose: they must come before the profile is
    // kept, or a refused block would replace `pendingProfile` with one that was never sent. The
    // limit uses the head with the own id, matching the `true` passed below.
    if ((!lpData && dwDataSize > 0) || dwDataSize > MAX_MESSAGE_BYTES - OWN_REQUEST_HEAD_BYTES)
        return LOGIC_REFUSED_INPUT;
    // Kept before the request goes (or waits): the answer hands it to peers.
    m_Context.pendingProfile = newProfile;
    return SendBlockRequest(REQ_UPDATE_PROFILE, MessageType::UpdateProfile, nDiffFlag, lpData, dwDataSize, true);
}

// Both passwords share one room, so their combined length decides whether the message fits. The
// old one must be written first.
int CServiceRequests::UpdatePasswd(int nDiffFlag, LPCTSTR lpszOldPasswd, LPCTSTR lpszNewPasswd)
{
    if (!m_Context.IsSignedIn())
        return LOGIC_WRONG_STATE;
    CByteStream s(OWN_REQUEST_HEAD_BYTES + PASSWORDS_ROOM, true);
    s.WriteDWORD(ToWire(MessageType::UpdatePasswd));
    m_Context.WriteOwnID(s);
    s.WriteInt(nDiffFlag);
    s.WriteString(lpszOldPasswd);
    s.WriteString(lpszNewPasswd);
    return m_Queue.Submit(REQ_UPDATE_PASSWD, s);
}

int CServiceRequests::CreateNewGroup(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize)
{
    return SendBlockRequest(REQ_CREATE_NEW_GROUP, MessageType::CreateNewGroup, nDiffFlag, lpData, dwDataSize, true);
}

// The index travels as one word after the head, which is the extra WORD_BYTES in the capacity.
int CServiceRequests::DelGroup(int nDiffFlag, int nGroupIndex)
{
    if (!m_Context.IsSignedIn())
        return LOGIC_WRONG_STATE;
    CByteStream s(OWN_REQUEST_HEAD_BYTES + WORD_BYTES, true);
    s.WriteDWORD(ToWire(MessageType::DelGroup));
    m_Context.WriteOwnID(s);
    s.WriteInt(nDiffFlag);
    s.WriteInt(nGroupIndex);
    return m_Queue.Submit(REQ_DEL_GROUP, s);
}

int CServiceRequests::RenameGroup(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize)
{
    return SendBlockRequest(REQ_RENAME_GROUP, MessageType::RenameGroup, nDiffFlag, lpData, dwDataSize, true);
}

// Both values go out unchecked in the order given, ahead of the id of the user concerned.
int CServiceRequests::ChangeUserGroup(int nDiffFlag, int nValue1, int nValue2, const LOGICGLOBALID& globalID)
{
    if (!m_Context.IsSignedIn())
        return LOGIC_WRONG_STATE;
    CByteStream s(OWN_REQUEST_HEAD_BYTES + WORD_BYTES + WORD_BYTES + ID_BYTES, true);
    s.WriteDWORD(ToWire(MessageType::ChangeUserGroup));
    m_Context.WriteOwnID(s);
    s.WriteInt(nDiffFlag);
    s.WriteInt(nValue1);
    s.WriteInt(nValue2);
    s.WriteID(globalID);
    return m_Queue.Submit(REQ_CHANGE_USER_GROUP, s);
}

int CServiceRequests::QueryCertainUser(int nDiffFlag, const LOGICGLOBALID& globalID)
{
    return SendIdRequest(REQ_QUERY_CERTAIN_USER, MessageType::QueryCertainUser, nDiffFlag, globalID);
}

// The only block request sent without the own id, so its block may be larger by the difference
// between the two heads.
int CServiceRequests::AdvancedSearch(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize)
{
    return SendBlockRequest(REQ_ADVANCED_SEARCH, MessageType::AdvancedSearch, nDiffFlag, lpData, dwDataSize, false);
}

int CServiceRequests::GetPhoneBook(int nDiffFlag)
{
    return SendSimpleRequest(REQ_GET_PHONE_BOOK, MessageType::GetPhoneBook, nDiffFlag);
}

int CServiceRequests::AddPhoneNumber(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize)
{
    return SendBlockRequest(REQ_ADD_PHONE_NUMBER, MessageType::AddPhoneNumber, nDiffFlag, lpData, dwDataSize, true);
}

// Same layout as DelGroup, with the index of the phone number in place of the group's.
int CServiceRequests::DelPhoneNumber(int nDiffFlag, int nIndex)
{
    if (!m_Context.IsSignedIn())
        return LOGIC_WRONG_STATE;
    CByteStream s(OWN_REQUEST_HEAD_BYTES + WORD_BYTES, true);
    s.WriteDWORD(ToWire(MessageType::DelPhoneNumber));
    m_Context.WriteOwnID(s);
    s.WriteInt(nDiffFlag);
    s.WriteInt(nIndex);
    return m_Queue.Submit(REQ_DEL_PHONE_NUMBER, s);
}

int CServiceRequests::UpdateCertainNumberInfo(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize)
{
    return SendBlockRequest(REQ_UPDATE_NUMBER_INFO, MessageType::UpdateNumberInfo, nDiffFlag, lpData, dwDataSize,
                            true);
}

int CServiceRequests::GetOfflineMsg(int nDiffFlag)
{
    return SendSimpleRequest(REQ_GET_OFFLINE_MSG, MessageType::GetOfflineMsg, nDiffFlag);
}

// Stores one message for several receivers. `globalID` is the sender's id and is written in
// addition to the own id in the head. An empty receiver list isn't refused and goes out with a
// count of zero.
int CServiceRequests::SaveOfflineMsg(int nDiffFlag, int nChatID, const CLogicGlobalIDArray& receivers,
                                     LPCTSTR lpszTime, const LOGICGLOBALID& globalID, LPCTSTR lpszText)
{
    if (!m_Context.IsSignedIn())
        return LOGIC_WRONG_STATE;
    // Divides the room left after the fixed part by the size of an id, so the largest number
    // accepted still fits within MAX_MESSAGE_BYTES. This must precede the cast to DWORD below,
    // which then loses nothing.
    if (receivers.size() > (MAX_MESSAGE_BYTES - SAVE_OFFLINE_FIXED_BYTES) / ID_BYTES)
        return LOGIC_REFUSED_INPUT;
    CByteStream s(DWORD(ID_BYTES * receivers.size() + SAVE_OFFLINE_FIXED_BYTES), true);
    s.WriteDWORD(ToWire(MessageType::SaveOfflineMsg));
    m_Context.WriteOwnID(s);
    s.WriteInt(nDiffFlag);
    s.WriteInt(nChatID);
    // The count goes before the ids because nothing else marks where the list ends; for three
    // receivers the message holds 3, then three ids, then the time.
    s.WriteDWORD(DWORD(receivers.size()));
    for (const LOGICGLOBALID& id : receivers)
        s.WriteID(id);
    // The sender's id stands between the two texts. Time and text share STORED_MESSAGE_ROOM, so a
    // long time leaves less for the text.
    s.WriteString(lpszTime);
    s.WriteID(globalID);
    s.WriteString(lpszText);
    return m_Queue.Submit(REQ_SAVE_OFFLINE_MSG, s);
}

int CServiceRequests::QueryPersonalUrl(int nDiffFlag)
{
    return SendSimpleRequest(REQ_QUERY_PERSONAL_URL, MessageType::QueryPersonalUrl, nDiffFlag);
}

int CServiceRequests::GetSystemBroadcast(int nDiffFlag)
{
    return SendSimpleRequest(REQ_GET_SYSTEM_BROADCAST, MessageType::GetSystemBroadcast, nDiffFlag);
}

// Both settings are sent together, so a caller that changes one must also pass the current value
// of the other.
int CServiceRequests::SetUserPrivacy(int nDiffFlag, int nInfoVisibility, int nVerifyIdentity)
{
    if (!m_Context.IsSignedIn())
        return LOGIC_WRONG_STATE;
    CByteStream s(OWN_REQUEST_HEAD_BYTES + WORD_BYTES + WORD_BYTES, true);
    s.WriteDWORD(ToWire(MessageType::SetUserPrivacy));
    m_Context.WriteOwnID(s);
    s.WriteInt(nDiffFlag);
    s.WriteInt(nInfoVisibility);
    s.WriteInt(nVerifyIdentity);
    return m_Queue.Submit(REQ_SET_USER_PRIVACY, s);
}

int CServiceRequests::GetUserPrivacy(int nDiffFlag, const LOGICGLOBALID& globalID)
{
    return SendIdRequest(REQ_GET_USER_PRIVACY, MessageType::GetUserPrivacy, nDiffFlag, globalID);
}

// The wire order differs from the parameters: the receiver goes before the time, and the message
// type comes last, after both texts. Unlike SaveOfflineMsg, it takes a single receiver and writes
// no count.
int CServiceRequests::SendVerifyIdentifyOfflineMsg(int nDiffFlag, LPCTSTR lpszTime, const LOGICGLOBALID& receiver,
                                                   LPCTSTR lpszMsgContent, int nMsgType)
{
    if (!m_Context.IsSignedIn())
        return LOGIC_WRONG_STATE;
    CByteStream s(VERIFY_OFFLINE_BYTES, true);
    s.WriteDWORD(ToWire(MessageType::SendVerifyOfflineMsg));
    m_Context.WriteOwnID(s);
    s.WriteInt(nDiffFlag);
    s.WriteID(receiver);
    s.WriteString(lpszTime);
    s.WriteString(lpszMsgContent);
    s.WriteInt(nMsgType);
    return m_Queue.Submit(REQ_SEND_VERIFY_OFFLINE_MSG, s);
}

int CServiceRequests::GetVerifyIdentifyOfflineMsg(int nDiffFlag)
{
    return SendSimpleRequest(REQ_GET_VERIFY_OFFLINE_MSG, MessageType::GetVerifyOfflineMsg, nDiffFlag);
}

int CServiceRequests::GetServiceCenter(int nDiffFlag)
{
    return SendSimpleRequest(REQ_GET_SERVICE_CENTER, MessageType::GetServiceCenter, nDiffFlag);
}

// The own id in the head and `globalID` after it form the pair the question is about.
int CServiceRequests::CheckIsCertainUserContact(int nDiffFlag, const LOGICGLOBALID& globalID)
{
    return SendIdRequest(REQ_CHECK_IS_CONTACT, MessageType::CheckIsContact, nDiffFlag, globalID);
}

} // namespace logiclayer
