// The IP-call module's event codes and their texts (the module's string
// table, simplified Chinese).
#pragma once

#include <string>

namespace darvic {

enum DarvicEvent : int {
    EVENT_CARD_CHECKED = 0,
    EVENT_NO_FREE_PORT = 11,
    EVENT_NODE_LIST_FAILED = 100,
    EVENT_SOUND_CLOSE_FAILED = 103,
    EVENT_PARSE_ERROR = 104,
    EVENT_LIBRARY_FAILED = 105,
    EVENT_CONNECT_FAILED = 106,
    EVENT_CHECKING_CARD = 107,
    EVENT_EMPTY_FIELDS = 108,
    EVENT_DIALLING = 109,
    EVENT_ANSWERED = 110,
    EVENT_NOT_ANSWERED = 111,
    EVENT_HUNG_UP = 112,
    EVENT_STOPPED = 113,
    EVENT_SLOT_BUSY = 114,
    EVENT_CONNECTION_LOST = 115,
    EVENT_REQUEST_SENT = 116,
};

class DarvicEvents
{
public:
    // The text of an event code; empty for a code without one.
    static std::u16string Text(int code);
};

} // namespace darvic
