// A stand-alone connection's face to its caller: valid until the connection
// is destroyed or reported closed.
#pragma once

#include <cstdint>

// Parameters a stand-alone TCP server takes through DealwithConnectionData:
// big-endian words, the first naming the parameter.
// - ADMISSION: peers not vouched for per source address, slots kept free
//   for newcomers (the oldest peer not vouched for is closed to keep them
//   free), ms a started frame may take to complete, ms a peer not vouched
//   for may stay; optionally two more: peers one holder may have vouched
//   for at once (past it, the holder's oldest is no longer vouched for),
//   and ms a peer that delivered a frame is spared while its owner reads it
//   (the owner then says whether a request of it is in progress). 0 turns a
//   rule off.
// - TRUST_PEER: peer slot the owner vouches for (it signed in), optionally
//   with its holder (the account, card or member it was vouched for; 0 for
//   none).
// - DISTRUST_PEER: peer slot the owner no longer vouches for (its sign-in
//   ended); the rules for peers not vouched for apply to it again.
// - DISTRUST_HOLDER: every peer vouched for the holder is no longer.
// - PEER_IN_PROGRESS: peer slot, 1 or 0: a request of the peer is being
//   worked on (a password check): it is not idle and does not give way to
//   newcomers of its address, up to half the table per address.
// - PEER_BACKLOG: peer slot; answers the bytes of what it was sent that
//   wait for it to read (past what the system buffers), -1 when the slot is
//   not in use. A peer whose waiting bytes would pass its bound is closed.
// - PEER_UNREAD: peer slot; answers the bytes of what it was sent that it
//   has not acknowledged yet: those waiting past what the system buffers
//   and those the system holds for it; -1 when the slot is not in use.
// - PEER_UNTAKEN: peer slot; answers the bytes the peer sent that wait to be
//   read here (what the system holds for this side); -1 when the slot is
//   not in use.
// - PEER_OWE_READS: peer slot, frames: the owner sent the peer that many
//   frames it answers; as many frames of the peer are read ahead of a busy
//   port's turns (a bounded number a turn, a bounded number owed); frames
//   taken as signed, a negative count cancels as many. Answers the reads
//   owed now, -1 when the slot is not in use.
constexpr uint32_t CONNDATA_SERVER_ADMISSION = 31;
constexpr uint32_t CONNDATA_SERVER_TRUST_PEER = 32;
constexpr uint32_t CONNDATA_SERVER_DISTRUST_PEER = 33;
constexpr uint32_t CONNDATA_SERVER_DISTRUST_HOLDER = 34;
constexpr uint32_t CONNDATA_SERVER_PEER_IN_PROGRESS = 35;
constexpr uint32_t CONNDATA_SERVER_PEER_BACKLOG = 36;
constexpr uint32_t CONNDATA_SERVER_PEER_UNREAD = 37;
constexpr uint32_t CONNDATA_SERVER_PEER_UNTAKEN = 38;
constexpr uint32_t CONNDATA_SERVER_PEER_OWE_READS = 39;

class IBaseCommItemFuncComponent {
public:
    // Pass parameters to the connection.
    virtual int DealwithConnectionData(const uint8_t* pData, uint32_t dwLength) = 0;
    // Sends an application-data frame of a type of 10000 or more (-3
    // otherwise). UDP: to the address and port (network order), or the
    // connection's peer when both are 0. TCP: to the peer slot (0 for a
    // client).
    virtual int SendApplicationData(uint32_t dwApplicationType, const uint8_t* pData, uint32_t dwLength,
        int nPeerSlot, uint32_t ulDestAddress, uint16_t nDestPort) = 0;

protected:
    ~IBaseCommItemFuncComponent() = default;
};
