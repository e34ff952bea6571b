// The records a simple-call main object queues for its own tick (kernel
// thread -> owner thread), integers big-endian:
//   3001 member event:     session key, 4 id words, 5 event words (40 bytes)
//   3002 session data:     session key, 4 id words, 5 data words, length, payload (44-byte header)
//   3003 connection data:  key 1, key 2, peer slot, peer address, peer port (16 bits), length, payload (22-byte header)
// Readers check the length they are given.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace SimpleCallQueueRecord {

constexpr int32_t COMMAND_MEMBER_EVENT = 3001;
constexpr int32_t COMMAND_SESSION_DATA = 3002;
constexpr int32_t COMMAND_CONNECTION_DATA = 3003;
constexpr uint32_t MEMBER_EVENT_BYTES = 40;
constexpr uint32_t SESSION_DATA_HEADER_BYTES = 44;
constexpr uint32_t CONNECTION_DATA_HEADER_BYTES = 22;

struct Session {
    int32_t key = 0;
    std::array<int, 4> id {};
    int32_t words[5] = {};
    const uint8_t* payload = nullptr;
    uint32_t length = 0;
};

struct Connection {
    int32_t key1 = 0, key2 = 0, peerSlot = 0;
    uint32_t address = 0;
    uint16_t port = 0;
    const uint8_t* payload = nullptr;
    uint32_t length = 0;
};

std::vector<uint8_t> MemberEvent(int32_t key, const std::array<int, 4>& id, const int32_t (&words)[5]);
std::vector<uint8_t> SessionData(int32_t key, const std::array<int, 4>& id, const int32_t (&words)[5],
    const uint8_t* payload, uint32_t length);
std::vector<uint8_t> ConnectionData(const Connection& c);

bool ReadMemberEvent(const uint8_t* record, uint32_t length, Session* out);
bool ReadSessionData(const uint8_t* record, uint32_t length, Session* out);
bool ReadConnectionData(const uint8_t* record, uint32_t length, Connection* out);

} // namespace SimpleCallQueueRecord
