/*
 * Turns messages of the service channel into client callbacks. OnRecvServerData splits off the
 * message type and passes the rest on: the login answer to the login stages, other answers to a
 * handler here that reads the result code and the request's flag first, then the payload. A body
 * that cannot be read in full is reported as ANSWER_MALFORMED with its payload blanked, so the
 * client still hears about its request. After the callback the handler gives back the channel use,
 * once per answer and not per message. Friend list, search and phone book answers may span
 * messages, and their parts wait in members between calls.
 */
#include "logiclayer/serviceanswers.h"

#include "logiclayer/commonlog.h"
#include "logiclayer/servicerecords.h"

#include <string>
#include <vector>

namespace logiclayer {

using namespace serviceprotocol;
using namespace servicerecords;

namespace {

// Room for the own profile that the keep-alive unit hands to watchers.
constexpr DWORD OWN_PROFILE_CAPACITY = 1026;

// One entry of an offline message answer, held until the whole answer has been read. The client
// gets pointers into it, which stay valid while the handler runs.
struct OfflineMessage
{
    CLogicGlobalIDArray receivers;
    WCHAR szTime[TIME_BYTES] = {};
    LOGICGLOBALID sender;
    std::u16string text;
};

// One entry of a verification message answer, held like OfflineMessage. The sender is filled in
// part: login ID, nickname, picture index and global ID come from the answer, and the other fields
// keep their defaults.
struct VerifyMessage
{
    WCHAR szTime[TIME_BYTES] = {};
    std::u16string text;
    int32_t nValue = 0;
    StructFriendInfo sender;
};

} // namespace

// Keeps references, so the context, the queue and the login stages must outlive this object.
// CSendalMainCallObject ensures it by declaring them ahead of m_Answers, since members are
// destroyed in reverse order.
CServiceAnswers::CServiceAnswers(CLogicContext& context, CRequestQueue& queue, CLoginStages& login)
    : m_Context(context)
    , m_Queue(queue)
    , m_Login(login)
{
}

// Handles one message within the call, so the client's callback has returned before this does.
// LOGIC_OK also goes back for dropped and malformed messages; errors in an answer reach the client
// through its callback instead.
int CServiceAnswers::OnRecvServerData(const BYTE* pData, DWORD dwLength)
{
    CByteStream s(pData, dwLength, true);
    DWORD dwType = 0;
    // A message too short for the type names no request that could be reported, so it ends here
    // without touching the channel use.
    if (!s.ReadDWORD(dwType))
        return LOGIC_OK;
    const auto type = MessageType(dwType);
    // Until the login is complete the channel carries the login answer only.
    // The core may hand a new login the channel kept from a session that has
    // just ended, with that session's answers still ahead of the login
    // answer: they answer nothing of this login and must not reach the client
    // or let the channel go before the login answer has come.
    if (!m_Context.IsSignedIn() && type != MessageType::LoginResponse) {
        WriteCommonLog(nullptr, 1000, "OnRecvServerData, answer %u dropped in login state %d", unsigned(dwType),
                       int(m_Context.status));
        return LOGIC_OK;
    }
    // The second stream starts behind the type, so a handler's first read is the result code, and
    // its checks of the bytes left cover the payload alone.
    CByteStream body(s.GetCurrent(), s.GetRemaining(), true);
    switch (type) {
    case MessageType::LoginResponse: m_Login.OnLoginResponse(body); break;
    case MessageType::GetFriendListResponse: OnGetFriendListResponse(body); break;
    case MessageType::GetUserInfoByGlobalIDResponse:
    case MessageType::GetUserInfoByLoginIDResponse: OnUserRecordResponse(body, type); break;
    case MessageType::SearchUserByLoginIDResponse: OnSearchUserResponse(body); break;
    case MessageType::UpdateProfileResponse:
    case MessageType::UpdatePasswdResponse:
    case MessageType::DelPhoneNumberResponse:
    case MessageType::UpdateNumberInfoResponse:
    case MessageType::SaveOfflineMsgResponse:
    case MessageType::SetUserPrivacyResponse:
    case MessageType::SendVerifyOfflineMsgResponse: OnResultOnlyResponse(body, type); break;
    case MessageType::CheckBalanceResponse: OnCheckBalanceResponse(body); break;
    case MessageType::AddContactResponse: OnAddContactResponse(body); break;
    case MessageType::RemoveFriendResponse: OnRemoveFriendResponse(body); break;
    case MessageType::AdvancedSearchResponse: OnAdvancedSearchResponse(body); break;
    case MessageType::GetGroupListResponse: OnGetGroupListResponse(body); break;
    case MessageType::CreateNewGroupResponse:
    case MessageType::RenameGroupResponse: OnGroupNameResponse(body, type); break;
    case MessageType::DelGroupResponse: OnDelGroupResponse(body); break;
    case MessageType::ChangeUserGroupResponse: OnChangeUserGroupResponse(body); break;
    case MessageType::QueryCertainUserResponse:
    case MessageType::AddPhoneNumberResponse: OnValueResponse(body, type); break;
    case MessageType::GetPhoneBookResponse: OnGetPhoneBookResponse(body); break;
    case MessageType::GetOfflineMsgResponse: OnGetOfflineMsgResponse(body); break;
    case MessageType::QueryPersonalUrlResponse:
    case MessageType::GetSystemBroadcastResponse: OnTextResponse(body, type); break;
    case MessageType::GetUserPrivacyResponse: OnGetPrivacyResponse(body); break;
    case MessageType::GetVerifyOfflineMsgResponse: OnGetVerifyOfflineMsgResponse(body); break;
    case MessageType::GetServiceCenterResponse: OnGetServiceCenterResponse(body); break;
    case MessageType::CheckIsContactResponse: OnCheckIsContactResponse(body); break;
    default: break; // not an answer of ours: dropped, not counted
    }
    return LOGIC_OK;
}

// Drops the parts of lists that were still waiting for further messages. Without it, a list cut
// off halfway would be continued by the messages of a later answer.
void CServiceAnswers::ResetCollectingLists()
{
    m_FriendListCollect.Clear();
    m_SearchCollect.Clear();
    m_PhoneBookCollect.Clear();
}

// Takes the friend list in either of two forms: one message with all records, or several messages
// whose records are gathered in m_FriendListCollect. The client hears of the list once, when it is
// complete or has failed.
void CServiceAnswers::OnGetFriendListResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0;
    DWORD dwTotal = 0, dwPackets = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    // A refusal is complete after the result and the flag; the total follows on success alone, and
    // the message count only when the total is above zero.
    if (body.IsGood() && nResult == 0)
        body.ReadDWORD(dwTotal);
    CFriendInfoArray friends;
    if (body.IsGood() && nResult == 0 && dwTotal > 0) {
        // Skipping past the end is how this handler fails the stream on purpose: a bad header then
        // takes the same path as a body that is too short. In the single message form, with 100
        // bytes left and a record minimum of, say, 20, a total of 5 passes and a total of 6 is
        // refused before any record is read.
        body.ReadDWORD(dwPackets);
        if (dwPackets == 1) {
            // The count is the announced total, checked against what came.
            if (dwTotal > body.GetRemaining() / FRIEND_RECORD_MIN)
                body.Skip(body.GetRemaining() + 1);
            for (DWORD i = 0; i < dwTotal && body.IsGood(); ++i) {
                StructFriendInfo info;
                if (ReadFriendRecord(body, info))
                    friends.Add(info);
            }
        } else if (dwPackets == 0) {
            body.Skip(body.GetRemaining() + 1); // would never complete
        } else {
            // Here n counts the records of this message, while dwTotal is the size of the whole
            // list. A list of 250 friends in 3 messages may come as 100, 100 and 50.
            DWORD n = 0;
            CFriendInfoArray part;
            if (ReadCount(body, FRIEND_RECORD_MIN, n)) {
                for (DWORD i = 0; i < n && body.IsGood(); ++i) {
                    StructFriendInfo info;
                    if (ReadFriendRecord(body, info))
                        part.Add(info);
                }
            }
            // Every friend the service announces is taken, however many.
            if (body.IsGood() && !m_FriendListCollect.Take(part, dwTotal))
                body.Skip(body.GetRemaining() + 1);
            if (body.IsGood()) {
                // With 3 messages announced, the first two return here without a callback and
                // without releasing the channel, which must stay for the rest. The third goes on
                // with the joined list.
                if (m_FriendListCollect.Messages() < dwPackets)
                    return; // more messages of this answer follow
                friends = m_FriendListCollect.Finish();
            }
        }
    }
    // Read errors and refused headers meet here. The records read so far are discarded, so the
    // client does not take a part for the whole list.
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        friends.RemoveAll();
    }
    // A failed answer must not leave its parts behind, or the next friend list would start with
    // them.
    if (nResult != 0)
        m_FriendListCollect.Clear();
    // Friends are put under watch before the client sees the list. Without a peer control unit the
    // list is still reported, just with nobody watched.
    if (nResult == 0 && m_Context.pP2PControlUnit)
        for (const StructFriendInfo& info : friends)
            m_Context.pP2PControlUnit->WatchUser(info.globalID);
    if (m_Context.pCallback)
        m_Context.pCallback->OnGetFriendList(nDiffFlag, nResult, &friends);
    m_Queue.ReleaseChannelUse();
}

// Serves both single user lookups, whose answers have the same body; the type merely picks the
// callback. On an error the client gets a pointer to a default record, not null. The record is a
// local, so the pointer ends with the callback.
void CServiceAnswers::OnUserRecordResponse(CByteStream& body, MessageType type)
{
    int32_t nResult = 0, nDiffFlag = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    StructFriendInfo info;
    if (body.IsGood() && nResult == 0)
        ReadUserRecord(body, info);
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        info = StructFriendInfo();
    }
    if (m_Context.pCallback) {
        if (type == MessageType::GetUserInfoByGlobalIDResponse)
            m_Context.pCallback->OnGetCertainUserInfoByGlobalID(nDiffFlag, nResult, &info);
        else
            m_Context.pCallback->OnGetCertainUserInfoByLoginID(nDiffFlag, nResult, &info);
    }
    m_Queue.ReleaseChannelUse();
}

// Gathers a result that comes one record per message, each message repeating the result, the flag
// and the total. For a total of 3, two messages return early and the third leads to the callback.
void CServiceAnswers::OnSearchUserResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0;
    DWORD dwTotal = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    if (body.IsGood() && nResult == 0)
        body.ReadDWORD(dwTotal);
    CFriendInfoArray results;
    if (body.IsGood() && nResult == 0 && dwTotal > 0
        && !m_SearchCollect.TakeOneOfTotal(body, dwTotal, ReadUserRecord, results))
        return; // one record per message: more follow
    // Reached when the result is complete, empty or failed. Clearing in all three cases lets the
    // next search start from nothing.
    m_SearchCollect.Clear();
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        results.RemoveAll();
    }
    // The total passed to the client must agree with the list: a failed or empty search reports 0,
    // whatever number the message announced.
    if (nResult != 0 || results.empty())
        dwTotal = 0;
    if (m_Context.pCallback)
        m_Context.pCallback->OnSearchUserByLoginID(nDiffFlag, nResult, &results, int(dwTotal));
    m_Queue.ReleaseChannelUse();
}

// Serves the answers that carry nothing beyond result and flag. The type selects the callback, so
// a type added to this group in OnRecvServerData needs a case here as well, or its result would be
// lost silently.
void CServiceAnswers::OnResultOnlyResponse(CByteStream& body, MessageType type)
{
    int32_t nResult = 0, nDiffFlag = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    if (body.IsFailed())
        nResult = ANSWER_MALFORMED;
    if (ISendalLogicObjectCallback* cb = m_Context.pCallback) {
        switch (type) {
        case MessageType::UpdateProfileResponse: cb->OnModifiedMyInfo(nDiffFlag, nResult); break;
        case MessageType::UpdatePasswdResponse: cb->OnModifiedPassword(nDiffFlag, nResult); break;
        case MessageType::DelPhoneNumberResponse: cb->OnDelPhoneNumber(nDiffFlag, nResult); break;
        case MessageType::UpdateNumberInfoResponse: cb->OnUpdateCertainNumberInfo(nDiffFlag, nResult); break;
        case MessageType::SaveOfflineMsgResponse: cb->OnSaveOfflineMsg(nDiffFlag, nResult); break;
        case MessageType::SetUserPrivacyResponse: cb->OnSetPrivacy(nDiffFlag, nResult); break;
        case MessageType::SendVerifyOfflineMsgResponse: cb->OnSendOfflineVerifyMsg(nDiffFlag, nResult); break;
        default: break;
        }
    }
    // The profile goes to the peer side only once the service has accepted it. This does not
    // depend on a client callback being set.
    if (type == MessageType::UpdateProfileResponse && nResult == 0)
        SendOwnProfileToP2PUnit();
    m_Queue.ReleaseChannelUse();
}

// Packs the pending profile from the context and hands it to the peer control unit; without a unit
// there is nothing to do. It reads pendingProfile at the time of the answer, so that record must
// still hold the accepted profile.
void CServiceAnswers::SendOwnProfileToP2PUnit()
{
    if (!m_Context.pP2PControlUnit)
        return;
    const StructFriendInfo& p = m_Context.pendingProfile;
    CByteStream s(OWN_PROFILE_CAPACITY, true);
    // Fields of the client's record may be full without a terminator.
    const auto field = [&s](const WCHAR* text, size_t units) { s.WriteString(text, DWORD(-1), units); };
    // The order of these writes is the message layout: ten texts, three numbers, then the own ID
    // with the cluster first. The fields carry no tags, so moving one shifts what a reader finds
    // in those after it.
    field(p.szLoginID, LOGIN_ID_LEN);
    field(p.szNickName, NICKNAME_LEN);
    field(p.szCountry, AREA_LEN);
    field(p.szProvince, AREA_LEN);
    field(p.szCity, AREA_LEN);
    field(p.szEmail, LONG_FIELD_LEN);
    field(p.szHomepage, LONG_FIELD_LEN);
    field(p.szIntro, INTRO_LEN);
    field(p.szPhone, LONG_FIELD_LEN);
    field(p.szCellphone, LONG_FIELD_LEN);
    s.WriteInt(p.nPictureIndex);
    s.WriteInt(p.nAge);
    s.WriteInt(p.nGender);
    m_Context.WriteOwnID(s, IdOrder::ClusterFirst);
    // A profile too large for its message is not sent rather than cut.
    if (s.IsGood())
        m_Context.pP2PControlUnit->UpdateMyProfile(s.GetBuffer(), s.GetLength());
}

// Reads balance and price whatever the result says, so a refusal has to carry both numbers too.
// One that ends after the flag is reported as ANSWER_MALFORMED in place of the service's own code.
void CServiceAnswers::OnCheckBalanceResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0, nCurBalance = 0, nPrice = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    body.ReadInt(nCurBalance);
    body.ReadInt(nPrice);
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        nCurBalance = nPrice = 0;
    }
    if (m_Context.pCallback)
        m_Context.pCallback->OnCheckBalance(nDiffFlag, nResult, nCurBalance, nPrice);
    m_Queue.ReleaseChannelUse();
}

// The contact record is read for refusals as well, so the client can learn which user a failed
// request was about.
void CServiceAnswers::OnAddContactResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    StructFriendInfo info;
    if (body.IsGood())
        ReadContactRecord(body, info);
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        info = StructFriendInfo();
    }
    // This relies on ANSWER_MALFORMED being nonzero: otherwise the blank ID set above would be put
    // under watch.
    if (nResult == 0 && m_Context.pP2PControlUnit)
        m_Context.pP2PControlUnit->WatchUser(info.globalID);
    if (m_Context.pCallback)
        m_Context.pCallback->OnAddNewFriend(nDiffFlag, nResult, &info);
    m_Queue.ReleaseChannelUse();
}

// Reads the login ID and global ID with any result and passes both to the client, which can then
// tell whose entry the answer concerns.
void CServiceAnswers::OnRemoveFriendResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0;
    WCHAR szLoginID[REMOVED_LOGIN_ID_BYTES] = {};
    LOGICGLOBALID id;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    body.ReadString(szLoginID, REMOVED_LOGIN_ID_BYTES, REMOVED_LOGIN_ID_BYTES);
    body.ReadID(id);
    // The ID is used for the peer side only when the body was read to its end; a malformed answer
    // blanks both IDs and leaves the watches alone.
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        szLoginID[0] = 0;
        id = LOGICGLOBALID();
    } else if (m_Context.pP2PControlUnit) {
        m_Context.pP2PControlUnit->UnwatchUser(id);
    }
    if (m_Context.pCallback)
        m_Context.pCallback->OnRemoveCertainFriend(nDiffFlag, nResult, id, szLoginID);
    m_Queue.ReleaseChannelUse();
}

// Unlike the login ID search, this answer brings its records in one message behind a count, so
// nothing is kept between calls. The reported total is the number of records actually delivered.
void CServiceAnswers::OnAdvancedSearchResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    CFriendInfoArray results;
    DWORD dwCount = 0;
    // ReadCount is given the smallest size of a record so the count can be held against the bytes
    // left before reserve acts on it.
    if (body.IsGood() && nResult == 0 && ReadCount(body, SEARCH_RECORD_MIN, dwCount)) {
        results.reserve(dwCount);
        for (DWORD i = 0; i < dwCount && body.IsGood(); ++i) {
            StructFriendInfo info;
            if (ReadSearchRecord(body, info))
                results.Add(info);
        }
    }
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        results.RemoveAll();
    }
    if (m_Context.pCallback)
        m_Context.pCallback->OnAdvancedSearch(nDiffFlag, nResult, &results, results.GetSize());
    m_Queue.ReleaseChannelUse();
}

// Reads the groups of a single message. A count of zero gives an empty list with a good result,
// which the client can tell from a failure by the code.
void CServiceAnswers::OnGetGroupListResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    CGroupInfoArray groups;
    DWORD dwCount = 0;
    if (body.IsGood() && nResult == 0 && ReadCount(body, GROUP_RECORD_MIN, dwCount)) {
        groups.reserve(dwCount);
        for (DWORD i = 0; i < dwCount && body.IsGood(); ++i) {
            StructGroupInfo group;
            body.ReadInt(group.nGroupIndex);
            body.ReadLString(group.szGroupName, GROUP_NAME_LEN, GROUP_NAME_BYTES);
            // The group is added without a check of its reads. That is harmless because a failed
            // read ends the loop and the whole list is emptied below.
            groups.Add(group);
        }
    }
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        groups.RemoveAll();
    }
    if (m_Context.pCallback)
        m_Context.pCallback->OnGetGroupList(nDiffFlag, nResult, &groups);
    m_Queue.ReleaseChannelUse();
}

// Serves creating and renaming a group, which answer alike with index and name. Both are present
// on success alone; on an error the client gets index 0 and an empty name.
void CServiceAnswers::OnGroupNameResponse(CByteStream& body, MessageType type)
{
    int32_t nResult = 0, nDiffFlag = 0, nGroupIndex = 0;
    WCHAR szGroupName[GROUP_NAME_ANSWER_BYTES] = {};
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    if (body.IsGood() && nResult == 0) {
        body.ReadInt(nGroupIndex);
        body.ReadString(szGroupName, GROUP_NAME_ANSWER_BYTES, GROUP_NAME_ANSWER_BYTES);
    }
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        nGroupIndex = 0;
        szGroupName[0] = 0;
    }
    if (m_Context.pCallback) {
        if (type == MessageType::CreateNewGroupResponse)
            m_Context.pCallback->OnCreateCustomGroup(nDiffFlag, nResult, nGroupIndex, szGroupName);
        else
            m_Context.pCallback->OnRenameGroup(nDiffFlag, nResult, nGroupIndex, szGroupName);
    }
    m_Queue.ReleaseChannelUse();
}

// The group index follows only a good result, so a refusal reaches the client with index 0. That 0
// says nothing about a group; the result has to be looked at first.
void CServiceAnswers::OnDelGroupResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0, nGroupIndex = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    if (body.IsGood() && nResult == 0)
        body.ReadInt(nGroupIndex);
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        nGroupIndex = 0;
    }
    if (m_Context.pCallback)
        m_Context.pCallback->OnDelGroup(nDiffFlag, nResult, nGroupIndex);
    m_Queue.ReleaseChannelUse();
}

// The user's ID and both values are expected with any result, and a refusal passes them on as they
// came. They are blanked together when the body is too short.
void CServiceAnswers::OnChangeUserGroupResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0, nValue1 = 0, nValue2 = 0;
    LOGICGLOBALID id;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    body.ReadID(id);
    body.ReadInt(nValue1);
    body.ReadInt(nValue2);
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        id = LOGICGLOBALID();
        nValue1 = nValue2 = 0;
    }
    if (m_Context.pCallback)
        m_Context.pCallback->OnChangeUserGroup(nDiffFlag, nResult, &id, nValue1, nValue2);
    m_Queue.ReleaseChannelUse();
}

// Serves two answers that end in a single number, which is read even from a refusal. The type
// decides which callback gets it.
void CServiceAnswers::OnValueResponse(CByteStream& body, MessageType type)
{
    int32_t nResult = 0, nDiffFlag = 0, nValue = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    body.ReadInt(nValue);
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        nValue = 0;
    }
    if (m_Context.pCallback) {
        if (type == MessageType::QueryCertainUserResponse)
            m_Context.pCallback->OnQueryCertainUser(nDiffFlag, nResult, nValue);
        else
            m_Context.pCallback->OnAddPhoneNumber(nDiffFlag, nResult, nValue);
    }
    m_Queue.ReleaseChannelUse();
}

// Works like the login ID search: one item per message, gathered until the announced total is
// reached. The early return keeps the channel in use for the messages to come.
void CServiceAnswers::OnGetPhoneBookResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0;
    DWORD dwTotal = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    if (body.IsGood() && nResult == 0)
        body.ReadDWORD(dwTotal);
    CPhoneBookItemArray items;
    if (body.IsGood() && nResult == 0 && dwTotal > 0
        && !m_PhoneBookCollect.TakeOneOfTotal(body, dwTotal, ReadPhoneBookItem, items))
        return; // one item per message: more follow
    m_PhoneBookCollect.Clear();
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        items.RemoveAll();
    }
    if (m_Context.pCallback)
        m_Context.pCallback->OnGetPhonebook(nDiffFlag, nResult, &items);
    m_Queue.ReleaseChannelUse();
}

// Reads the whole batch before the first callback, so an error in the last entry cannot follow
// entries already delivered. The client then gets one call per message, with the chat ID shared by
// the batch.
void CServiceAnswers::OnGetOfflineMsgResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0, nChatID = 0;
    DWORD x = 0, n = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    std::vector<OfflineMessage> messages;
    // A zero in x ends the body: no chat ID, count or messages are read after it.
    if (body.IsGood() && nResult == 0 && body.ReadDWORD(x) && x != 0) {
        body.ReadInt(nChatID);
        if (ReadCount(body, OFFLINE_MSG_MIN, n)) {
            messages.resize(n);
            for (OfflineMessage& m : messages) {
                DWORD count = 0;
                if (!ReadCount(body, ID_BYTES, count))
                    break;
                m.receivers.resize(count);
                for (LOGICGLOBALID& id : m.receivers)
                    body.ReadID(id);
                body.ReadString(m.szTime, TIME_BYTES, TIME_BYTES);
                body.ReadID(m.sender);
                WCHAR text[OFFLINE_TEXT_BYTES] = {};
                body.ReadString(text, OFFLINE_TEXT_BYTES, OFFLINE_TEXT_BYTES);
                // The copy is needed because the read buffer lives for one round of the loop,
                // while the text must last until the callbacks below.
                m.text = text;
                if (body.IsFailed())
                    break;
            }
        }
    }
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        messages.clear();
    }
    if (m_Context.pCallback) {
        // An error and an empty answer both make a single call with empty fields and a count of 0,
        // so the client learns that its request is over. The result code tells the two apart.
        if (nResult != 0 || x == 0) {
            CLogicGlobalIDArray none;
            m_Context.pCallback->OnRecvOfflineMsg(nDiffFlag, nResult, 0, &none, u"", LOGICGLOBALID(), u"", 0);
        } else {
            // With 3 messages the client gets three calls, each with the count 3, from which it
            // can tell when the batch is complete.
            for (OfflineMessage& m : messages)
                m_Context.pCallback->OnRecvOfflineMsg(nDiffFlag, nResult, nChatID, &m.receivers, m.szTime, m.sender,
                                                      m.text.c_str(), int(n));
        }
    }
    m_Queue.ReleaseChannelUse();
}

// Serves two answers that hold one text and differ in its size limit and callback. A refusal
// carries no text and is reported with an empty one.
void CServiceAnswers::OnTextResponse(CByteStream& body, MessageType type)
{
    int32_t nResult = 0, nDiffFlag = 0;
    const bool url = type == MessageType::QueryPersonalUrlResponse;
    const DWORD buffer = url ? PERSONAL_URL_BYTES : BROADCAST_BYTES;
    // The buffer starts zeroed, so the client gets a terminated empty string when nothing is read
    // into it.
    std::vector<WCHAR> text(buffer, 0);
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    if (body.IsGood() && nResult == 0)
        body.ReadString(text.data(), buffer, buffer);
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        text[0] = 0;
    }
    if (m_Context.pCallback) {
        if (url)
            m_Context.pCallback->OnQueryPersonalUrl(nDiffFlag, nResult, text.data());
        else
            m_Context.pCallback->OnGetSystemBroadcast(nDiffFlag, nResult, text.data());
    }
    m_Queue.ReleaseChannelUse();
}

// Reports both settings as -1 when they are unknown, which keeps an error apart from a real
// setting of 0.
void CServiceAnswers::OnGetPrivacyResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0, nInfoVisibility = -1, nVerifyIdentity = -1;
    LOGICGLOBALID id;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    if (body.IsGood() && nResult == 0) {
        body.ReadID(id);
        body.ReadInt(nInfoVisibility);
        body.ReadInt(nVerifyIdentity);
    }
    if (body.IsFailed())
        nResult = ANSWER_MALFORMED;
    // Covers the service's refusals and malformed bodies alike. The reset is needed for the
    // latter, where the ID or the first setting may have been read before the stream failed.
    if (nResult != 0) {
        id = LOGICGLOBALID();
        nInfoVisibility = nVerifyIdentity = -1;
    }
    if (m_Context.pCallback)
        m_Context.pCallback->OnGetPrivacy(nDiffFlag, nResult, id, nInfoVisibility, nVerifyIdentity);
    m_Queue.ReleaseChannelUse();
}

// Reads every message before reporting the first, as for offline messages, but here the count
// follows the flag directly and is not passed to the client.
void CServiceAnswers::OnGetVerifyOfflineMsgResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0;
    DWORD n = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    std::vector<VerifyMessage> messages;
    if (body.IsGood() && nResult == 0 && ReadCount(body, VERIFY_MSG_MIN, n)) {
        messages.resize(n);
        // The entries exist already and are filled in place, so a failed read leaves blank ones
        // behind it. They do not get out, because the list is cleared below.
        for (VerifyMessage& m : messages) {
            body.ReadString(m.szTime, TIME_BYTES, TIME_BYTES);
            WCHAR text[OFFLINE_TEXT_BYTES] = {};
            body.ReadString(text, OFFLINE_TEXT_BYTES, OFFLINE_TEXT_BYTES);
            m.text = text;
            body.ReadInt(m.nValue);
            body.ReadString(m.sender.szLoginID, LOGIN_ID_LEN, LOGIN_ID_BYTES);
            body.ReadString(m.sender.szNickName, NICKNAME_LEN, NICKNAME_BYTES);
            body.ReadInt(m.sender.nPictureIndex);
            body.ReadID(m.sender.globalID);
            if (body.IsFailed())
                break;
        }
    }
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        messages.clear();
    }
    if (m_Context.pCallback) {
        // On an error the client gets one call with null pointers for time and text and a value of
        // -1, so it must check the result before using either.
        if (nResult != 0) {
            StructFriendInfo none;
            m_Context.pCallback->OnRecvOfflineVerifyMsg(nDiffFlag, nResult, nullptr, &none, nullptr, -1);
        } else {
            // One call per message; an answer with a count of zero makes none.
            for (VerifyMessage& m : messages)
                m_Context.pCallback->OnRecvOfflineVerifyMsg(nDiffFlag, nResult, m.szTime, &m.sender,
                                                            m.text.c_str(), m.nValue);
        }
    }
    m_Queue.ReleaseChannelUse();
}

// Reads the service centres of one message into the same record type as friends, so the client can
// show and address them alike.
void CServiceAnswers::OnGetServiceCenterResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    CFriendInfoArray centres;
    DWORD dwCount = 0;
    if (body.IsGood() && nResult == 0 && ReadCount(body, SERVICE_CENTER_MIN, dwCount)) {
        centres.reserve(dwCount);
        for (DWORD i = 0; i < dwCount && body.IsGood(); ++i) {
            StructFriendInfo info;
            if (ReadServiceCenterRecord(body, info))
                centres.Add(info);
        }
    }
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        centres.RemoveAll();
    }
    // Service centres are watched like friends. A malformed answer has a nonzero result and an
    // empty list by now, so it adds no watches.
    if (nResult == 0 && m_Context.pP2PControlUnit)
        for (const StructFriendInfo& info : centres)
            m_Context.pP2PControlUnit->WatchUser(info.globalID);
    if (m_Context.pCallback)
        m_Context.pCallback->OnGetServiceCenter(nDiffFlag, nResult, &centres);
    m_Queue.ReleaseChannelUse();
}

// Reads the full body whatever the result, so a refusal needs the ID and the three numbers too.
// Here 0 stands in for values that could not be read, where the privacy answer uses -1; the result
// code must be checked first.
void CServiceAnswers::OnCheckIsContactResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0, nInfoVisibility = 0, nVerifyIdentity = 0, nExist = 0;
    LOGICGLOBALID id;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    body.ReadID(id);
    body.ReadInt(nInfoVisibility);
    body.ReadInt(nVerifyIdentity);
    body.ReadInt(nExist);
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        id = LOGICGLOBALID();
        nInfoVisibility = nVerifyIdentity = nExist = 0;
    }
    if (m_Context.pCallback)
        m_Context.pCallback->OnCheckIsCertainUserContact(nDiffFlag, nResult, id, nInfoVisibility, nVerifyIdentity,
                                                         nExist);
    m_Queue.ReleaseChannelUse();
}

} // namespace logiclayer
