// The IP-call gateway's wire protocol, named once for both ends: the IP-call
// module's call logic and node probing, and the gateway stand-in. Every
// message is one application-data send of the simple-call library: 32-bit
// big-endian integers and NUL-terminated UTF-8 texts, the message type first.
#pragma once

#include <cstdint>

namespace darvic::gateway {

enum MessageType : int32_t {
    MSG_CARD_CHECK = 7,     // logic -> server: 0, 0, 0, 1, 134, number
    MSG_NODE_LIST = 8,      // server -> logic: 3 unused, N, N items
    MSG_CALL_REQUEST = 10,  // logic -> node: account, password, number, show number
    MSG_DTMF = 11,          // logic -> node: session number, digits
    MSG_CALL_RESULT = 12,   // node -> logic: result, session number
    MSG_HANG_UP = 13,       // logic -> node: session number
    MSG_ANSWER = 15,        // node -> logic: answered flag, text
    MSG_FAR_HANG_UP = 16,   // node -> logic: one integer, text
    MSG_VOICE_CHANNEL = 46, // node -> logic: voice group id, voice stream id
    MSG_PROBE = 47,         // probe -> node: 1, then 29 zero bytes
    MSG_PROBE_ANSWER = 48,  // node -> probe: reported value
};

// The constant words of the card check, as the module writes them.
constexpr int32_t CARD_CHECK_WORDS[5] = { 0, 0, 0, 1, 134 };
// The node-list item of a message 8; any other tag is one integer alone.
constexpr int32_t NODE_LIST_TAG = 135;

// Largest message of each kind the module sends (its send buffers).
constexpr int32_t MAX_CARD_CHECK_BYTES = 64;
constexpr int32_t MAX_NODE_MESSAGE_BYTES = 128; // messages 10, 11 and 13
constexpr int32_t PROBE_BYTES = 34;
constexpr int32_t PROBE_ANSWER_BYTES = 8;
constexpr int32_t HANG_UP_BYTES = 8;

// Texts as the module keeps them, in UTF-16 units without the NUL.
constexpr int32_t MAX_TEXT_CHARS = 255;
constexpr int32_t MAX_NODE_ADDRESS_CHARS = 31;
// Call-command fields (longer values are cut by the module).
constexpr int32_t MAX_SERVER_CHARS = 31;
constexpr int32_t MAX_ACCOUNT_CHARS = 31;
constexpr int32_t MAX_PASSWORD_CHARS = 11;
constexpr int32_t MAX_NUMBER_CHARS = 255;

// Bounds on a node list from the wire: a message naming more is refused.
constexpr int32_t MAX_NODE_LIST_ITEMS = 64;
constexpr int32_t MAX_NODES_PER_ITEM = 32;

// Ports: the server's, and the voice/probe sessions' offset from a node's port.
constexpr int GATEWAY_SERVER_PORT = 10001;
constexpr int VOICE_PORT_OFFSET = 1000;
// Probe sessions use this stream id; the node list item's value is their group.
constexpr int32_t PROBE_STREAM_ID = 1000;

// Result codes a node sends in message 12 (and the module reports as events).
enum CallResultCode : int32_t {
    RESULT_CONNECTED = 0,
    RESULT_CARD_QUERY_FAILED = 4,
    RESULT_CARD_LOCKED = 5,
    RESULT_CARD_UNKNOWN = 6,
    RESULT_WRONG_PASSWORD = 7,
    RESULT_NO_BALANCE = 8,
    RESULT_PORT_BUSY = 10,
    RESULT_NO_FREE_PORT = 11,
    RESULT_NO_ANSWER = 12,
    RESULT_NO_SHOW_NUMBER = 14,
    RESULT_NUMBER_BLOCKED = 18,
};

} // namespace darvic::gateway
