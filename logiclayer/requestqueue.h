// The service channel and the requests waiting for it. The channel is asked
// of the core when a request is made and none is there; requests made in the
// meantime wait here and go out in the order they were made when it arrives.
// Every request counts one use of the channel and every answer gives one
// back; the last answer releases it. Runs on the call object's thread.
#pragma once

#include "logiclayer/bytestream.h"
#include "logiclayer/logiccontext.h"

#include <deque>
#include <vector>

namespace logiclayer {

// Kinds of queued requests.
enum RequestKind
{
    REQ_GET_FRIEND_LIST = 1,
    REQ_SEARCH_USER_BY_LOGIN_ID = 2,
    REQ_GET_USER_INFO_BY_LOGIN_ID = 3,
    REQ_ADD_CONTACT = 4,
    REQ_REMOVE_FRIEND = 5,
    REQ_UPDATE_PASSWD = 6,
    REQ_UPDATE_PROFILE = 7,
    REQ_CHECK_BALANCE = 8,
    REQ_GET_GROUP_LIST = 9,
    REQ_CREATE_NEW_GROUP = 10,
    REQ_DEL_GROUP = 11,
    REQ_RENAME_GROUP = 12,
    REQ_CHANGE_USER_GROUP = 13,
    REQ_GET_USER_INFO_BY_GLOBAL_ID = 14,
    REQ_QUERY_CERTAIN_USER = 15,
    REQ_ADVANCED_SEARCH = 16,
    REQ_GET_PHONE_BOOK = 17,
    REQ_ADD_PHONE_NUMBER = 18,
    REQ_DEL_PHONE_NUMBER = 19,
    REQ_UPDATE_NUMBER_INFO = 20,
    REQ_GET_OFFLINE_MSG = 21,
    REQ_SAVE_OFFLINE_MSG = 22,
    REQ_QUERY_PERSONAL_URL = 23,
    REQ_GET_SYSTEM_BROADCAST = 24,
    REQ_SET_USER_PRIVACY = 25,
    REQ_GET_USER_PRIVACY = 26,
    REQ_SEND_VERIFY_OFFLINE_MSG = 27,
    REQ_GET_VERIFY_OFFLINE_MSG = 28,
    REQ_GET_SERVICE_CENTER = 29,
    REQ_CHECK_IS_CONTACT = 30,
};

// A request waiting for the service channel: the message as it will be sent.
struct QueuedRequest
{
    int nKind = 0;
    std::vector<BYTE> message;
};

class CRequestQueue
{
public:
    explicit CRequestQueue(CLogicContext& context);

    // Refuses a message that did not fit its buffer; sends it when the
    // channel is there and queues it otherwise. Either way it counts one
    // channel use.
    int Submit(int nKind, const CByteStream& message);
    // Sends the waiting requests over the channel that has just arrived.
    void Replay();
    // Every answer reader calls this once per answer (not per message of a
    // multi-message answer); the last answer releases the channel.
    void ReleaseChannelUse();
    void RequestServerChannel();
    void ReleaseServerChannel();

    ICorvelLogicMiscellaneousProcessObject* Channel() const { return m_pServerChannel; }
    void SetChannel(ICorvelLogicMiscellaneousProcessObject* pChannel) { m_pServerChannel = pChannel; }
    int UseCount() const { return m_nChannelUseCount; }
    // Requests that will have no answer: dropped, and the uses they counted
    // with them when the caller starts the count again.
    void Clear() { m_RequestQueue.clear(); }
    void ResetUseCount() { m_nChannelUseCount = 0; }
    // The core ended the channel with everything else it handed out.
    void ForgetChannel() { m_pServerChannel = nullptr; }

private:
    friend struct SendalMainCallObjectProbe; // white-box tests

    CLogicContext& m_Context;
    ICorvelLogicMiscellaneousProcessObject* m_pServerChannel = nullptr;
    int m_nChannelUseCount = 0;
    std::deque<QueuedRequest> m_RequestQueue;
};

} // namespace logiclayer
