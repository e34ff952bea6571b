// Reads the service's answers. OnRecvServerData reads the type and hands the
// body to the answer's reader. A reader reads with the bounded stream; when
// the stream failed it reports the answer refused (ANSWER_MALFORMED, empty
// values) rather than dropping it. Items are read whole before any callback,
// so a broken answer never reports half of its items. Every answer gives its
// channel use back to the request queue. Runs on the call object's thread.
#pragma once

#include "interfaces/logicrecords.h"
#include "interfaces/serviceprotocol.h"
#include "logiclayer/answercollector.h"
#include "logiclayer/bytestream.h"
#include "logiclayer/logiccontext.h"
#include "logiclayer/loginstages.h"
#include "logiclayer/requestqueue.h"

namespace logiclayer {

class CServiceAnswers
{
public:
    CServiceAnswers(CLogicContext& context, CRequestQueue& queue, CLoginStages& login);

    int OnRecvServerData(const BYTE* pData, DWORD dwLength);
    // Drops the half-received answers (the session they belong to ended).
    void ResetCollectingLists();

private:
    friend struct SendalMainCallObjectProbe; // white-box tests

    using MessageType = serviceprotocol::MessageType;

    void OnGetFriendListResponse(CByteStream& body);
    void OnUserRecordResponse(CByteStream& body, MessageType type);
    void OnSearchUserResponse(CByteStream& body);
    void OnResultOnlyResponse(CByteStream& body, MessageType type);
    void OnCheckBalanceResponse(CByteStream& body);
    void OnAddContactResponse(CByteStream& body);
    void OnRemoveFriendResponse(CByteStream& body);
    void OnAdvancedSearchResponse(CByteStream& body);
    void OnGetGroupListResponse(CByteStream& body);
    void OnGroupNameResponse(CByteStream& body, MessageType type);
    void OnDelGroupResponse(CByteStream& body);
    void OnChangeUserGroupResponse(CByteStream& body);
    void OnValueResponse(CByteStream& body, MessageType type);
    void OnGetPhoneBookResponse(CByteStream& body);
    void OnGetOfflineMsgResponse(CByteStream& body);
    void OnTextResponse(CByteStream& body, MessageType type);
    void OnGetPrivacyResponse(CByteStream& body);
    void OnGetVerifyOfflineMsgResponse(CByteStream& body);
    void OnGetServiceCenterResponse(CByteStream& body);
    void OnCheckIsContactResponse(CByteStream& body);
    // Hands the profile the service has just taken to the keep-alive unit,
    // which tells the peers.
    void SendOwnProfileToP2PUnit();

    CLogicContext& m_Context;
    CRequestQueue& m_Queue;
    CLoginStages& m_Login;
    // Answers that arrive in several messages.
    CAnswerCollector<CFriendInfoArray> m_FriendListCollect;
    CAnswerCollector<CFriendInfoArray> m_SearchCollect;
    CAnswerCollector<CPhoneBookItemArray> m_PhoneBookCollect;
};

} // namespace logiclayer
