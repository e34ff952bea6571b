// Encoders and decoders of every gateway message (gatewayprotocol.h), for
// both ends. An encoder returns the message bytes, or an empty vector when
// the message would not fit its limit (a cut text could dial a wrong
// number). A decoder checks the type and reads within the given length; it
// fails on a short or truncated message, a text without its NUL and counts
// beyond the bytes present or the protocol's bounds. Texts are cut to the
// module's field sizes. Plain functions, any thread.
#pragma once

#include "darvic/gatewayprotocol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace darvic::gateway {

using Bytes = std::vector<uint8_t>;

struct CardCheck {
    std::u16string number;
};

struct NodeRecord {
    std::u16string address;
    int32_t port = 0;
    int32_t weight = 0;
};

// One item of a node list: tag 135 carries the probe group and the nodes;
// any other tag carries nothing more.
struct NodeListItem {
    int32_t tag = NODE_LIST_TAG;
    int32_t value = 0;
    std::vector<NodeRecord> nodes;
};

struct NodeList {
    int32_t unused[3] = { 0, 0, 0 };
    std::vector<NodeListItem> items;
};

struct CallRequest {
    std::u16string account, password, number, showNumber;
};

struct Dtmf {
    int32_t session = 0;
    std::u16string digits;
};

struct CallResult {
    int32_t result = 0;
    int32_t session = 0;
};

struct HangUp {
    int32_t session = 0;
};

struct Answer {
    int32_t answered = 0;
    std::u16string text;
};

struct FarEndHangUp {
    int32_t value = 0;
    std::u16string text;
};

struct VoiceChannel {
    int32_t group = 0;
    int32_t stream = 0;
};

struct Probe {
};

struct ProbeAnswer {
    int32_t value = 0;
};

// The message type, or -1 when fewer than 4 bytes came.
int32_t PeekType(const uint8_t* data, int32_t length);

Bytes Encode(const CardCheck& m);
Bytes Encode(const NodeList& m);
Bytes Encode(const CallRequest& m);
Bytes Encode(const Dtmf& m);
Bytes Encode(const CallResult& m);
Bytes Encode(const HangUp& m);
Bytes Encode(const Answer& m);
Bytes Encode(const FarEndHangUp& m);
Bytes Encode(const VoiceChannel& m);
Bytes Encode(const Probe& m);
Bytes Encode(const ProbeAnswer& m);

bool Decode(const uint8_t* data, int32_t length, CardCheck* m);
bool Decode(const uint8_t* data, int32_t length, NodeList* m);
bool Decode(const uint8_t* data, int32_t length, CallRequest* m);
bool Decode(const uint8_t* data, int32_t length, Dtmf* m);
bool Decode(const uint8_t* data, int32_t length, CallResult* m);
bool Decode(const uint8_t* data, int32_t length, HangUp* m);
bool Decode(const uint8_t* data, int32_t length, Answer* m);
bool Decode(const uint8_t* data, int32_t length, FarEndHangUp* m);
bool Decode(const uint8_t* data, int32_t length, VoiceChannel* m);
bool Decode(const uint8_t* data, int32_t length, Probe* m);
bool Decode(const uint8_t* data, int32_t length, ProbeAnswer* m);

} // namespace darvic::gateway
