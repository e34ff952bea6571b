/*
 * Turns each gateway message into wire bytes and back through CByteStream. Every Encode hands a
 * field writer to Build, except the one for the fixed-size probe. Every Decode checks the type
 * with Open, then reads the fields in the order its Encode wrote them, so the two must be changed
 * together. Decoders with data to return fill a local first, which leaves the caller's object
 * untouched on failure. Bytes after the last field are ignored, save for the probe, whose length
 * must match exactly.
 */
#include "darvic/gatewaymessages.h"

#include "darvic/bytestream.h"

namespace darvic::gateway {

namespace {

// A node list is not limited by the module; this bounds what we build.
constexpr int32_t MAX_NODE_LIST_BYTES = 16 * 1024;
// Each node takes at least an empty address (its NUL), a port and a weight.
constexpr int32_t MIN_NODE_BYTES = 9;

// Failure is tested once, after all fields are written, so the writers need no checks of their
// own. The position gives the bytes really used, not the capacity.
template <typename Writer>
Bytes Build(int32_t capacity, int32_t type, Writer write)
{
    CByteStream s(capacity);
    s.WriteInt(type);
    write(s);
    if (s.IsFailed())
        return {};
    return Bytes(s.Data(), s.Data() + s.GetPosition());
}

// Reads the type of a received message; false when it is not `type` or the
// bytes are too short for one.
bool Open(CByteStream& s, int32_t type)
{
    int32_t t = 0;
    return s.ReadInt(&t) && t == type;
}

} // namespace

// Reads through a stream of its own, so the caller can hand the same bytes to Decode afterwards. A
// message whose type really is -1 looks the same as a short one.
int32_t PeekType(const uint8_t* data, int32_t length)
{
    CByteStream s(data, length);
    int32_t type = -1;
    return s.ReadInt(&type) ? type : -1;
}

// The type and the five words take 24 of the 64 bytes, leaving 40 for the number with its NUL: 39
// digits fit, and a 40th gives an empty result, by which CLogic refuses the call.
Bytes Encode(const CardCheck& m)
{
    return Build(MAX_CARD_CHECK_BYTES, MSG_CARD_CHECK, [&](CByteStream& s) {
        for (int32_t w : CARD_CHECK_WORDS)
            s.WriteInt(w);
        s.WriteText(m.number);
    });
}

Bytes Encode(const NodeList& m)
{
    return Build(MAX_NODE_LIST_BYTES, MSG_NODE_LIST, [&](CByteStream& s) {
        for (int32_t w : m.unused)
            s.WriteInt(w);
        s.WriteInt(int32_t(m.items.size()));
        for (const NodeListItem& item : m.items) {
            s.WriteInt(item.tag);
            // Any other tag is written alone and its value and nodes are dropped, as Decode
            // expects nothing more after it.
            if (item.tag != NODE_LIST_TAG)
                continue;
            s.WriteInt(item.value);
            s.WriteInt(int32_t(item.nodes.size()));
            for (const NodeRecord& n : item.nodes) {
                s.WriteText(n.address);
                s.WriteInt(n.port);
                s.WriteInt(n.weight);
            }
        }
    });
}

Bytes Encode(const CallRequest& m)
{
    // Of the 128 bytes the type takes 4 and the four NULs another 4, so the texts share 120 bytes
    // of UTF-8. The number goes before the show number here, the reverse of the call command.
    return Build(MAX_NODE_MESSAGE_BYTES, MSG_CALL_REQUEST, [&](CByteStream& s) {
        s.WriteText(m.account);
        s.WriteText(m.password);
        s.WriteText(m.number);
        s.WriteText(m.showNumber);
    });
}

Bytes Encode(const Dtmf& m)
{
    return Build(MAX_NODE_MESSAGE_BYTES, MSG_DTMF, [&](CByteStream& s) {
        s.WriteInt(m.session);
        s.WriteText(m.digits);
    });
}

Bytes Encode(const CallResult& m)
{
    return Build(12, MSG_CALL_RESULT, [&](CByteStream& s) {
        s.WriteInt(m.result);
        s.WriteInt(m.session);
    });
}

Bytes Encode(const HangUp& m)
{
    return Build(HANG_UP_BYTES, MSG_HANG_UP, [&](CByteStream& s) { s.WriteInt(m.session); });
}

Bytes Encode(const Answer& m)
{
    // These 1024 bytes hold the longest text Decode keeps: 255 UTF-16 units need at most 765 bytes
    // of UTF-8, plus the NUL, the type and the flag.
    return Build(MAX_NODE_MESSAGE_BYTES * 8, MSG_ANSWER, [&](CByteStream& s) {
        s.WriteInt(m.answered);
        s.WriteText(m.text);
    });
}

Bytes Encode(const FarEndHangUp& m)
{
    return Build(MAX_NODE_MESSAGE_BYTES * 8, MSG_FAR_HANG_UP, [&](CByteStream& s) {
        s.WriteInt(m.value);
        s.WriteText(m.text);
    });
}

Bytes Encode(const VoiceChannel& m)
{
    return Build(12, MSG_VOICE_CHANNEL, [&](CByteStream& s) {
        s.WriteInt(m.group);
        s.WriteInt(m.stream);
    });
}

Bytes Encode(const Probe&)
{
    Bytes b(size_t(PROBE_BYTES), 0);
    CByteStream s(b.data(), PROBE_BYTES);
    s.WriteInt(MSG_PROBE);
    // The 1 is a single byte, not an integer: 4 type bytes, this one and 29 zeros make the 34.
    b[4] = 1;
    return b;
}

Bytes Encode(const ProbeAnswer& m)
{
    return Build(PROBE_ANSWER_BYTES, MSG_PROBE_ANSWER, [&](CByteStream& s) { s.WriteInt(m.value); });
}

bool Decode(const uint8_t* data, int32_t length, CardCheck* m)
{
    CByteStream s(data, length);
    CardCheck out;
    if (!Open(s, MSG_CARD_CHECK))
        return false;
    // The five constant words are skipped without being compared.
    for (int i = 0; i < 5; ++i)
        s.ReadInt(nullptr);
    s.ReadText(&out.number, MAX_NUMBER_CHARS);
    if (s.IsFailed())
        return false;
    *m = std::move(out);
    return true;
}

bool Decode(const uint8_t* data, int32_t length, NodeList* m)
{
    CByteStream s(data, length);
    NodeList out;
    if (!Open(s, MSG_NODE_LIST))
        return false;
    for (int32_t& w : out.unused)
        s.ReadInt(&w);
    // Dividing the remaining bytes avoids the overflow that multiplying the count could cause:
    // with 40 bytes left, at most 10 items are accepted.
    int32_t count = -1;
    // Every item is at least its tag.
    if (!s.ReadInt(&count) || count < 0 || count > MAX_NODE_LIST_ITEMS || count > s.Remaining() / 4)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        NodeListItem item;
        if (!s.ReadInt(&item.tag))
            return false;
        if (item.tag == NODE_LIST_TAG) {
            // The same bound holds for nodes at 9 bytes each: 40 bytes left allow 4.
            int32_t nodes = -1;
            if (!s.ReadInt(&item.value) || !s.ReadInt(&nodes) || nodes < 0 || nodes > MAX_NODES_PER_ITEM
                || nodes > s.Remaining() / MIN_NODE_BYTES)
                return false;
            for (int32_t n = 0; n < nodes; ++n) {
                NodeRecord r;
                s.ReadText(&r.address, MAX_NODE_ADDRESS_CHARS);
                s.ReadInt(&r.port);
                // Only the last read is tested, which relies on the stream staying failed once the
                // address or the port could not be read.
                if (!s.ReadInt(&r.weight))
                    return false;
                item.nodes.push_back(std::move(r));
            }
        }
        out.items.push_back(std::move(item));
    }
    *m = std::move(out);
    return true;
}

bool Decode(const uint8_t* data, int32_t length, CallRequest* m)
{
    CByteStream s(data, length);
    CallRequest out;
    if (!Open(s, MSG_CALL_REQUEST))
        return false;
    s.ReadText(&out.account, MAX_TEXT_CHARS);
    s.ReadText(&out.password, MAX_TEXT_CHARS);
    s.ReadText(&out.number, MAX_NUMBER_CHARS);
    s.ReadText(&out.showNumber, MAX_NUMBER_CHARS);
    if (s.IsFailed())
        return false;
    *m = std::move(out);
    return true;
}

bool Decode(const uint8_t* data, int32_t length, Dtmf* m)
{
    CByteStream s(data, length);
    Dtmf out;
    if (!Open(s, MSG_DTMF))
        return false;
    s.ReadInt(&out.session);
    s.ReadText(&out.digits, MAX_TEXT_CHARS);
    if (s.IsFailed())
        return false;
    *m = std::move(out);
    return true;
}

bool Decode(const uint8_t* data, int32_t length, CallResult* m)
{
    CByteStream s(data, length);
    CallResult out;
    if (!Open(s, MSG_CALL_RESULT) || !s.ReadInt(&out.result) || !s.ReadInt(&out.session))
        return false;
    *m = out;
    return true;
}

bool Decode(const uint8_t* data, int32_t length, HangUp* m)
{
    CByteStream s(data, length);
    HangUp out;
    if (!Open(s, MSG_HANG_UP) || !s.ReadInt(&out.session))
        return false;
    *m = out;
    return true;
}

bool Decode(const uint8_t* data, int32_t length, Answer* m)
{
    CByteStream s(data, length);
    Answer out;
    if (!Open(s, MSG_ANSWER) || !s.ReadInt(&out.answered) || !s.ReadText(&out.text, MAX_TEXT_CHARS))
        return false;
    *m = std::move(out);
    return true;
}

bool Decode(const uint8_t* data, int32_t length, FarEndHangUp* m)
{
    CByteStream s(data, length);
    FarEndHangUp out;
    if (!Open(s, MSG_FAR_HANG_UP) || !s.ReadInt(&out.value) || !s.ReadText(&out.text, MAX_TEXT_CHARS))
        return false;
    *m = std::move(out);
    return true;
}

bool Decode(const uint8_t* data, int32_t length, VoiceChannel* m)
{
    CByteStream s(data, length);
    VoiceChannel out;
    if (!Open(s, MSG_VOICE_CHANNEL) || !s.ReadInt(&out.group) || !s.ReadInt(&out.stream))
        return false;
    *m = out;
    return true;
}

bool Decode(const uint8_t* data, int32_t length, Probe*)
{
    CByteStream s(data, length);
    // Only the type and the length count; the other bytes are not looked at, and the output
    // argument is unused.
    return length == PROBE_BYTES && Open(s, MSG_PROBE);
}

bool Decode(const uint8_t* data, int32_t length, ProbeAnswer* m)
{
    CByteStream s(data, length);
    ProbeAnswer out;
    // The value must be there: a bare type is not an answer.
    if (!Open(s, MSG_PROBE_ANSWER) || !s.ReadInt(&out.value))
        return false;
    *m = out;
    return true;
}

} // namespace darvic::gateway
