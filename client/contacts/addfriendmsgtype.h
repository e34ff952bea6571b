// The add-friend window's type. The same numbers travel as the message type of
// the friend-verification peer message (4 and 5 requests; 6, 7 and 8
// answers) and as the answer codes the window hands to its owner.
#pragma once

enum AddFriendMsgType {
    AFM_WAIT_PRIVACY = 0,             // own request, waiting for the peer's add policy
    AFM_NEED_VERIFY = 1,              // own request; the peer wants a verification text
    AFM_ADD_DIRECT = 2,               // own request; the peer lets anyone add him
    AFM_REFUSE_ALL = 3,               // own request; the peer refuses everyone
    AFM_RECV_REQUEST = 4,             // a request with a verification text
    AFM_RECV_ADDED = 5,               // the peer added the user
    AFM_RECV_REJECTED = 6,            // the peer rejected the user's request
    AFM_RECV_AGREED = 7,              // the peer agreed
    AFM_RECV_AGREED_ADDED = 8,        // the peer agreed and added the user
    AFM_RECV_REQUEST_FROM_FRIEND = 9, // 4 from a contact; as an answer: agreed (sent on as 8)
    AFM_RECV_ADDED_BY_FRIEND = 10,    // 5 from a contact
};
