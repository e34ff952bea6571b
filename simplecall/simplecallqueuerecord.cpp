/*
 * Packs session events, session data and connection data into flat byte records and unpacks them
 * again. Both session records share one 40-byte head, written and read by a matching pair of
 * helpers, so a change to one side needs the same change to the other. The readers return false on
 * a length that does not fit.
 */
#include "simplecall/simplecallqueuerecord.h"

#include <cstddef>

namespace SimpleCallQueueRecord {

namespace {

void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(uint8_t(v >> 24));
    b.push_back(uint8_t(v >> 16));
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

// Each byte is widened before the shift; a plain byte of 128 or more shifted by 24 would overflow
// a signed int.
uint32_t Get32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void PutSessionHead(std::vector<uint8_t>& b, int32_t key, const std::array<int, 4>& id, const int32_t (&words)[5])
{
    Put32(b, uint32_t(key));
    for (int w : id)
        Put32(b, uint32_t(w));
    for (int32_t w : words)
        Put32(b, uint32_t(w));
}

// Offsets follow PutSessionHead: key at 0, id words at 4 to 16, the five words at 20 to 36, ending
// at 40. The caller checks that 40 bytes are there.
void GetSessionHead(const uint8_t* p, Session* out)
{
    out->key = int32_t(Get32(p));
    for (int i = 0; i < 4; ++i)
        out->id[std::size_t(i)] = int(Get32(p + 4 + 4 * i));
    for (int i = 0; i < 5; ++i)
        out->words[i] = int32_t(Get32(p + 20 + 4 * i));
}

} // namespace

std::vector<uint8_t> MemberEvent(int32_t key, const std::array<int, 4>& id, const int32_t (&words)[5])
{
    std::vector<uint8_t> b;
    b.reserve(MEMBER_EVENT_BYTES);
    PutSessionHead(b, key, id, words);
    return b;
}

std::vector<uint8_t> SessionData(int32_t key, const std::array<int, 4>& id, const int32_t (&words)[5],
    const uint8_t* payload, uint32_t length)
{
    std::vector<uint8_t> b;
    b.reserve(SESSION_DATA_HEADER_BYTES + length);
    PutSessionHead(b, key, id, words);
    Put32(b, length);
    if (payload && length)
        b.insert(b.end(), payload, payload + length);
    return b;
}

std::vector<uint8_t> ConnectionData(const Connection& c)
{
    std::vector<uint8_t> b;
    b.reserve(CONNECTION_DATA_HEADER_BYTES + c.length);
    Put32(b, uint32_t(c.key1));
    Put32(b, uint32_t(c.key2));
    Put32(b, uint32_t(c.peerSlot));
    Put32(b, c.address);
    b.push_back(uint8_t(c.port >> 8));
    b.push_back(uint8_t(c.port));
    Put32(b, c.length);
    if (c.payload && c.length)
        b.insert(b.end(), c.payload, c.payload + c.length);
    return b;
}

bool ReadMemberEvent(const uint8_t* record, uint32_t length, Session* out)
{
    if (!record || length != MEMBER_EVENT_BYTES)
        return false;
    GetSessionHead(record, out);
    return true;
}

bool ReadSessionData(const uint8_t* record, uint32_t length, Session* out)
{
    if (!record || length < SESSION_DATA_HEADER_BYTES)
        return false;
    GetSessionHead(record, out);
    out->length = Get32(record + 40);
    // The stored length has to match exactly: a 50-byte record must say 6. The check above keeps
    // the subtraction from wrapping.
    if (out->length != length - SESSION_DATA_HEADER_BYTES)
        return false;
    // Points into the record without copying, so it is good only as long as the record is.
    out->payload = record + SESSION_DATA_HEADER_BYTES;
    return true;
}

bool ReadConnectionData(const uint8_t* record, uint32_t length, Connection* out)
{
    if (!record || length < CONNECTION_DATA_HEADER_BYTES)
        return false;
    out->key1 = int32_t(Get32(record));
    out->key2 = int32_t(Get32(record + 4));
    out->peerSlot = int32_t(Get32(record + 8));
    out->address = Get32(record + 12);
    // The port takes two bytes, so the length that follows starts at 18 and is not 4-byte aligned;
    // reading it byte by byte avoids the problem.
    out->port = uint16_t((uint16_t(record[16]) << 8) | record[17]);
    out->length = Get32(record + 18);
    if (out->length != length - CONNECTION_DATA_HEADER_BYTES)
        return false;
    out->payload = record + CONNECTION_DATA_HEADER_BYTES;
    return true;
}

} // namespace SimpleCallQueueRecord
