// The service protocol: the messages the client logic layer and the local
// service exchange over the service channel, and the peer messages that the
// service relays between two logic layers without reading them. Both ends
// include this header; a message type, a layout size or a text limit is
// written here once and nowhere else.
//
// Every message is a big-endian u32 type followed by its fields: u32/i32
// words, ids (three words), str (UTF-8 and one 0 byte) and lstr (a u32 byte
// count and the UTF-8 bytes). Requests are even; each answer is its request
// + 1 and starts with i32 nResult, then (all but the login answer) the
// request's echoed nDiffFlag.
#pragma once

#include <cstdint>

namespace serviceprotocol {

enum class MessageType : uint32_t
{
    Login = 15100,
    LoginResponse = Login + 1,
    GetFriendList = 15102,
    GetFriendListResponse = GetFriendList + 1,
    GetUserInfoByGlobalID = 15104,
    GetUserInfoByGlobalIDResponse = GetUserInfoByGlobalID + 1,
    SearchUserByLoginID = 15106,
    SearchUserByLoginIDResponse = SearchUserByLoginID + 1,
    GetUserInfoByLoginID = 15108,
    GetUserInfoByLoginIDResponse = GetUserInfoByLoginID + 1,
    UpdateProfile = 15110,
    UpdateProfileResponse = UpdateProfile + 1,
    UpdatePasswd = 15112,
    UpdatePasswdResponse = UpdatePasswd + 1,
    CheckBalance = 15114,
    CheckBalanceResponse = CheckBalance + 1,
    AddContact = 15116,
    AddContactResponse = AddContact + 1,
    RemoveFriend = 15118,
    RemoveFriendResponse = RemoveFriend + 1,

    // Peer messages: sent through the keep-alive unit to another client,
    // relayed by the service as opaque bytes.
    P2PChat = 15120,
    P2PChatArrived = P2PChat + 1,
    P2PData = 15122,
    P2PDataArrived = P2PData + 1,

    AdvancedSearch = 15124,
    AdvancedSearchResponse = AdvancedSearch + 1,
    GetGroupList = 15126,
    GetGroupListResponse = GetGroupList + 1,
    CreateNewGroup = 15128,
    CreateNewGroupResponse = CreateNewGroup + 1,
    DelGroup = 15130,
    DelGroupResponse = DelGroup + 1,
    RenameGroup = 15132,
    RenameGroupResponse = RenameGroup + 1,
    ChangeUserGroup = 15134,
    ChangeUserGroupResponse = ChangeUserGroup + 1,
    QueryCertainUser = 15136,
    QueryCertainUserResponse = QueryCertainUser + 1,
    GetPhoneBook = 15140,
    GetPhoneBookResponse = GetPhoneBook + 1,
    AddPhoneNumber = 15142,
    AddPhoneNumberResponse = AddPhoneNumber + 1,
    DelPhoneNumber = 15144,
    DelPhoneNumberResponse = DelPhoneNumber + 1,
    UpdateNumberInfo = 15146,
    UpdateNumberInfoResponse = UpdateNumberInfo + 1,
    GetOfflineMsg = 15148,
    GetOfflineMsgResponse = GetOfflineMsg + 1,
    SaveOfflineMsg = 15150,
    SaveOfflineMsgResponse = SaveOfflineMsg + 1,
    QueryPersonalUrl = 15152,
    QueryPersonalUrlResponse = QueryPersonalUrl + 1,
    GetSystemBroadcast = 15154,
    GetSystemBroadcastResponse = GetSystemBroadcast + 1,
    SetUserPrivacy = 15156,
    SetUserPrivacyResponse = SetUserPrivacy + 1,
    GetUserPrivacy = 15158,
    GetUserPrivacyResponse = GetUserPrivacy + 1,
    SendVerifyOfflineMsg = 15160,
    SendVerifyOfflineMsgResponse = SendVerifyOfflineMsg + 1,
    GetVerifyOfflineMsg = 15162,
    GetVerifyOfflineMsgResponse = GetVerifyOfflineMsg + 1,
    GetServiceCenter = 15164,
    GetServiceCenterResponse = GetServiceCenter + 1,
    CheckIsContact = 15166,
    CheckIsContactResponse = CheckIsContact + 1,
};

// The type as it goes on the wire.
constexpr uint32_t ToWire(MessageType type)
{
    return static_cast<uint32_t>(type);
}

// ---------------------------------------------------------------------------
// Text fields. Each limit is the size in bytes of the buffer the receiver
// reads the text into, its terminator included: a sender keeps the text at
// least one byte below it, a receiver cuts a longer one there.

constexpr int LOGIN_ID_BYTES = 99;
constexpr int NICKNAME_BYTES = 51;
constexpr int AREA_BYTES = 51;       // country, province, city
constexpr int LONG_FIELD_BYTES = 99; // e-mail, phone, cellphone, home page
constexpr int INTRO_BYTES = 303;
constexpr int GROUP_NAME_BYTES = 51;
// The group name in the create-group and rename-group answers.
constexpr int GROUP_NAME_ANSWER_BYTES = 99;
// The login id of the removed friend in the remove-friend answer.
constexpr int REMOVED_LOGIN_ID_BYTES = 195;
// Phone book items.
constexpr int PHONE_NAME_BYTES = 51;
constexpr int PHONE_NUMBER_BYTES = 99;
constexpr int COUNTRY_KEY_BYTES = 64;
constexpr int COUNTRY_CODE_BYTES = 32;
// Stored messages (offline chat and verification messages).
constexpr int TIME_BYTES = 40;
constexpr int OFFLINE_TEXT_BYTES = 1800;
// The personal-URL base and the broadcast.
constexpr int PERSONAL_URL_BYTES = 200;
constexpr int BROADCAST_BYTES = 2048;
// Account and password of the login request.
constexpr int LOGIN_REQUEST_TEXT_BYTES = 161;
// Each password of the change-password request.
constexpr int PASSWORD_BYTES = 37;

// ---------------------------------------------------------------------------
// Layouts: sizes in bytes of the fixed parts of the messages.

constexpr uint32_t WORD_BYTES = 4; // a u32 or i32
constexpr uint32_t ID_BYTES = 3 * WORD_BYTES;
constexpr uint32_t TYPE_BYTES = WORD_BYTES;
// Type, OWN and nDiffFlag: the head of most requests.
constexpr uint32_t OWN_REQUEST_HEAD_BYTES = TYPE_BYTES + ID_BYTES + WORD_BYTES;
// Type and nDiffFlag: the head of the requests that do not carry OWN first.
constexpr uint32_t REQUEST_HEAD_BYTES = TYPE_BYTES + WORD_BYTES;

// Room the client gives the texts of some requests, terminators included.
constexpr uint32_t SEARCH_LOGIN_ID_ROOM = 51;  // search by login id
constexpr uint32_t LOOKUP_LOGIN_ID_ROOM = 99;  // user record by login id
constexpr uint32_t PASSWORDS_ROOM = 38;        // old and new password together
constexpr uint32_t STORED_MESSAGE_ROOM = 920;  // time and text of a stored message

// Smallest wire size of the items of the list answers: a count of more items
// than the received bytes could hold is refused before anything is kept.
constexpr uint32_t FRIEND_RECORD_MIN = 5 * WORD_BYTES + WORD_BYTES + WORD_BYTES + ID_BYTES;
constexpr uint32_t SEARCH_RECORD_MIN = 2 * WORD_BYTES + WORD_BYTES + ID_BYTES;
constexpr uint32_t GROUP_RECORD_MIN = WORD_BYTES + WORD_BYTES;
constexpr uint32_t OFFLINE_MSG_MIN = WORD_BYTES + 1 + ID_BYTES + 1;
constexpr uint32_t VERIFY_MSG_MIN = 1 + 1 + WORD_BYTES + 1 + 1 + WORD_BYTES + ID_BYTES;
constexpr uint32_t SERVICE_CENTER_MIN = 1 + 1 + WORD_BYTES + 1 + 1 + ID_BYTES;

// Largest message either end sends or takes, requests and peer messages alike.
constexpr uint32_t MAX_MESSAGE_BYTES = 64 * 1024;

// ---------------------------------------------------------------------------
// Peer messages: type, sender id, str nickname, u32 length and the payload;
// the arrival answers: type, echoed nDiffFlag, sender id, str nickname.

// The sender's nickname, in UTF-8 bytes without the terminator (a longer one
// is cut at a character boundary).
constexpr uint32_t P2P_NICKNAME_BYTES = 50;
constexpr uint32_t P2P_DATA_ARRIVED_NICKNAME_BYTES = 62;
// The buffer a received nickname is read into.
constexpr int PEER_NICKNAME_BUFFER = 99;
// Everything of a peer message but its payload.
constexpr uint32_t P2P_MESSAGE_HEAD_BYTES = TYPE_BYTES + ID_BYTES + P2P_NICKNAME_BYTES + 1 + WORD_BYTES;
constexpr uint32_t P2P_CHAT_ARRIVED_BYTES = TYPE_BYTES + WORD_BYTES + ID_BYTES + P2P_NICKNAME_BYTES + 1;
constexpr uint32_t P2P_DATA_ARRIVED_BYTES = TYPE_BYTES + WORD_BYTES + ID_BYTES + P2P_DATA_ARRIVED_NICKNAME_BYTES + 1;

// ---------------------------------------------------------------------------
// Values

// Results the service answers with.
constexpr int32_t RESULT_OK = 0;
constexpr int32_t RESULT_REFUSED = -1;
constexpr int32_t RESULT_EXISTS = -2;             // add contact: already a friend
constexpr int32_t RESULT_WRONG_OLD_PASSWORD = -7; // change password
constexpr int32_t RESULT_UNKNOWN_ACCOUNT = -15;   // login
constexpr int32_t RESULT_WRONG_PASSWORD = -16;    // login
constexpr int32_t RESULT_LOCKED = -44;            // login: too many wrong passwords

// The first value of a peer notice (the P2P control unit's notice, which
// the layer hands to the client as it came): a watched user's profile
// changed (the second value its length); messages were left with the
// service for the signed-in user, to be asked for again (GetOfflineMsg).
constexpr int32_t PEER_NOTICE_PROFILE_CHANGED = 1;
constexpr int32_t PEER_NOTICE_MESSAGES_WAIT = 2;

// Ids of the service's users: unit type 1, cluster 1, a positive unit id.
constexpr int32_t USER_UNIT_TYPE = 1;
constexpr int32_t USER_CLUSTER = 1;

// Group indexes: 0 "My Friends" and 1 the service centres are built into
// the client and never sent; the groups users make start at 2.
constexpr int32_t DEFAULT_GROUP = 0;
constexpr int32_t SERVICE_CENTER_GROUP = 1;
constexpr int32_t FIRST_CUSTOM_GROUP = 2;

// Visibility of a user's record: 0 to all, 1 to the users he lists as
// friends, 2 to nobody (a hidden user is left out of searches). Who may not
// see a record gets it without phone numbers, e-mail and home page.
constexpr int32_t VISIBILITY_ALL = 0;
constexpr int32_t VISIBILITY_FRIENDS = 1;
constexpr int32_t VISIBILITY_HIDDEN = 2;

// The privacy word: its units digit is the add-friend policy (0 anybody may
// add, 1 after verification, 2 nobody), tens digit 1 rejects chats and
// hundreds digit 1 calls with strangers.
constexpr int32_t ADD_POLICY_REJECT_ALL = 2;
constexpr int32_t AddPolicy(int32_t privacyWord) { return privacyWord % 10; }

// Presence a user has when not signed in (answer to QueryCertainUser).
constexpr int32_t PRESENCE_OFFLINE = 1;

} // namespace serviceprotocol
