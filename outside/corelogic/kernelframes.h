// Application-data frame types between the core-logic library and the local
// service, carried by the kernel's stand-alone TCP connections (the kernel
// frames and bounds every message, so a type and a payload is all we add).
#pragma once

#include "interfaces/serviceprotocol.h"

#include <cstdint>

namespace corelink {

// Service channel (port 18987).
constexpr uint32_t FRAME_LOGIC_MESSAGE = 10001; // a logic-layer message, byte for byte
constexpr uint32_t FRAME_SESSION_TOKEN = 10002; // service -> core: the token of a new sign-in
constexpr uint32_t FRAME_PRESENT_TOKEN = 10003; // core -> service: the token, first on every later channel

// Relay (port 18998).
constexpr uint32_t FRAME_RELAY_REGISTER = 10020;   // core -> service: token
constexpr uint32_t FRAME_RELAY_REGISTERED = 10021; // service -> core: u32 result (0 accepted)
constexpr uint32_t FRAME_RELAY_LOST = 10022;       // service -> core: u32 loss code (-15 elsewhere or shutting down)
// core -> service: receiver id (type, cluster, unit), u32 tag, message bytes
constexpr uint32_t FRAME_RELAY_SEND = 10023;
// service -> core: sender id as the service knows it, u32 tag, message bytes
constexpr uint32_t FRAME_RELAY_DELIVER = 10024;
constexpr uint32_t FRAME_RELAY_FAILED = 10025;   // service -> core: u32 tag, u32 code (-20 receiver offline)
constexpr uint32_t FRAME_RELAY_PRESENCE = 10026; // core -> service: u32 own presence
constexpr uint32_t FRAME_RELAY_PROFILE = 10027;  // core -> service: own profile bytes
constexpr uint32_t FRAME_RELAY_WATCH = 10028;    // core -> service: id
constexpr uint32_t FRAME_RELAY_UNWATCH = 10029;  // core -> service: id
constexpr uint32_t FRAME_RELAY_STATUS = 10030;   // service -> core: id, u32 presence

constexpr uint32_t FRAME_RELAY_PROFILE_NOTICE = 10031; // service -> core: id, u32 profile length
// service -> core: u32 1. Messages were left with the service for the user
// while he is signed in (a relayed one was refused for want of room, or its
// sender thought him gone): he may ask for them (15148) now. One notice
// until he asks again; the core hands it to the layer as a peer notice from
// the service's id.
constexpr uint32_t FRAME_RELAY_MESSAGES_WAIT = 10032;

// Conferences. Creating and ending go over the relay registration; each
// conference is a kernel session of the service's pure server on the
// conference port (TCP), whose 4-word id is the conference's 16 random bytes.
constexpr uint32_t FRAME_CONF_CREATE = 10040;  // core -> service (relay): nothing
constexpr uint32_t FRAME_CONF_CREATED = 10041; // service -> core (relay): u32 result, session id
constexpr uint32_t FRAME_CONF_JOIN = 10042;    // member -> service (session): token, nickname blob
constexpr uint32_t FRAME_CONF_JOINED = 10043;  // service -> member (session): u32 result
constexpr uint32_t FRAME_CONF_MEMBER = 10044;  // service -> member: u32 event (1 came, 2 left), id, nickname blob
constexpr uint32_t FRAME_CONF_LEAVE = 10045;   // member -> service (session): nothing
constexpr uint32_t FRAME_CONF_END = 10046;     // core -> service (relay): session id (its creator only)
constexpr uint32_t FRAME_CONF_BROKEN = 10047;  // service -> member: u32 code
constexpr uint32_t FRAME_CONF_VOICE = 10048;   // member -> service: u32 sequence, bytes;
                                               // service -> member: sender id, u32 sequence, bytes
// The service's own id in conference sessions: members take data only from it.
constexpr int SERVICE_UNIT_TYPE = 2;
constexpr int SERVICE_CLUSTER = 1;
constexpr int SERVICE_UNIT_ID = 1;
// Session channel and transfer kind both sides use (reliable stream).
constexpr int CONF_SESSION_CHANNEL = 1;
constexpr int CONF_TRANSFER_STREAM = 1;
constexpr int CONF_SOCKET_TCP = 8;
constexpr int SESSION_ID_BYTES = 16;
constexpr int CONF_ENDED = -1;
constexpr int CONF_BROKEN = -200;
constexpr int MAX_CONF_MEMBERS = 100;
constexpr int MAX_NICKNAME_BLOB = 512;
constexpr int MAX_PROFILE_BYTES = 2048;
constexpr uint32_t MAX_VOICE_PACKET = 4096;

constexpr int SERVICE_PORT = 18987;
constexpr int RELAY_PORT = 18998;
constexpr int UDP_CHECK_PORT = 22186;
constexpr int CONFERENCE_PORT = 19990;

// How long the core waits for the relay to accept its registration (past
// it the sign-in fails with the keep-alive code). The service answers a
// registration at once, whatever sign-ins it is checking meanwhile, so this
// covers the way there and back; the relay benchmark holds it to that.
constexpr int RELAY_REGISTER_WAIT_MS = 10000;

constexpr int TOKEN_BYTES = 24;
constexpr int PRESENCE_OFFLINE = serviceprotocol::PRESENCE_OFFLINE;
// Ids of the service's users: unit id the account's.
constexpr int USER_UNIT_TYPE = serviceprotocol::USER_UNIT_TYPE;
constexpr int USER_CLUSTER = serviceprotocol::USER_CLUSTER;
// The check number the kernel gives a stand-alone server's peer that closed.
constexpr int PEER_CLOSED_MARK = -100;
constexpr int RELAY_RECEIVER_OFFLINE = -20;
// Largest logic-layer message either side accepts: a relayed one travels
// behind 16 bytes of ids and tag, both ways, in one kernel frame of at most
// 65,535 bytes, 84 of them the frame's header and type.
constexpr uint32_t MAX_LOGIC_MESSAGE = 65535 - 84 - 16;

} // namespace corelink
