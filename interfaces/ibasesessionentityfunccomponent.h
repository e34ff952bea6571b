// A session's face to its caller, handed over when the session is ready. It
// stays valid until CommFuncSessionClosed or CommFuncDestroySession.
#pragma once

#include "interfaces/commfuncrecords.h"

#include <cstdint>

// Parameters a server session takes through DealwithSessionChannelData:
// big-endian words, the first naming the parameter (a stand-alone server's
// admission words are handed to the session's connection as they are).
// - GUARD: ms a member may stay in the session before its owner vouches
//   for it. It also makes the session refuse an announcement for an id that
//   another connection holds, and a second id on one connection, and lets
//   the oldest member not vouched for make room for a newcomer. 0: off.
// - VOUCH: the member (3 id words) is who it says: it keeps its id and its
//   connection is spared by the admission rules.
// - DISMISS: the member (3 id words) leaves the session; with its index and
//   check number too (see STAY), only that stay leaves, vouched for or not.
// - ADMIT: (3 id words, claim number) the credentials of a claim (member
//   event SESSIONMEMBER_EVENT_CLAIM) are good: the claimant takes the id
//   from whoever holds it, vouched for.
// - STAY: (3 id words, member index) answers the check number of that
//   member's stay, -1 when the index does not hold it.
// - REJECT: (3 id words, claim number) the credentials of a claim are not
//   good: the claim goes, its announcement unanswered.
// - UNVOUCH: the member (3 id words) is no longer vouched for (it left):
//   its connection is not spared any more, and its stay ends as one never
//   vouched for would.
// - BACKLOG: (3 id words) answers the bytes of what was sent to the
//   member's connection that wait for it to read (as PEER_BACKLOG counts
//   them), -1 when no connection holds the id.
// - A stand-alone server's DISTRUST_HOLDER is handed to the session's
//   connection as it is.
// In a guarded session every frame's sender is the member its connection
// holds, and only a member its owner vouched for is heard by anybody; no
// peer may announce the owner's own id. An announcement whose member data
// carries credentials is answered only once the owner has checked them:
// the session hands them to its owner as a claim (event kind 3: the id, the
// claim number in place of the member index, the member data as extra
// data), one per connection. One without credentials is refused when
// another connection holds the id, else it stays unheard until vouched for.
// A server session attached with the option bit SESSIONOPTION_SERVER_GUARDED
// is guarded from its first moment, with a wait of
// SESSION_SERVER_GUARD_FIRST_MS until its owner's GUARD word sets its own:
// no announcement slips in before the owner can have its say.
constexpr int SESSIONOPTION_SERVER_GUARDED = 0x100;
constexpr uint32_t SESSION_SERVER_GUARD_FIRST_MS = 15000;
constexpr uint32_t SESSIONDATA_SERVER_GUARD = 41;
constexpr uint32_t SESSIONDATA_SERVER_VOUCH = 42;
constexpr uint32_t SESSIONDATA_SERVER_DISMISS = 43;
constexpr uint32_t SESSIONDATA_SERVER_ADMIT = 44;
constexpr uint32_t SESSIONDATA_SERVER_STAY = 45;
constexpr uint32_t SESSIONDATA_SERVER_REJECT = 46;
constexpr uint32_t SESSIONDATA_SERVER_UNVOUCH = 47;
constexpr uint32_t SESSIONDATA_SERVER_BACKLOG = 48;
// Member events: a member came (ready), left, or claims a held id.
constexpr int SESSIONMEMBER_EVENT_CAME = 1;
constexpr int SESSIONMEMBER_EVENT_LEFT = 2;
constexpr int SESSIONMEMBER_EVENT_CLAIM = 3;

class IBaseSessionEntityFuncComponent {
public:
    // New option bits = (old and not mask) or (value and mask).
    virtual int SetSessionOptionBits(int nValue, int nMask) = 0;
    virtual int SessionReserved1(int a, int b, int c, int d, int e) = 0;
    virtual int SessionReserved2(int a, int b, int c, int d, int e) = 0;
    virtual int SessionReserved3(int a, int b, int c, int d, int e, int f) = 0;
    // Pass parameters to the session (word 1: status-report extra data of a
    // member's connection; a server's words above).
    virtual int DealwithSessionChannelData(const uint8_t* pData, uint32_t dwLength) = 0;
    // Public address and port (network order) of a ready member.
    virtual int GetCertainMemberWANAboutInfo(int nUnitType, int nClusterID, int nUnitID, int nMemberIndex,
        uint32_t* pulAddress, uint16_t* pnPort) = 0;
    // Sends data of an application type of 10000 or more (-3 otherwise) to the
    // listed members (all others for an empty list) on channel 1 to 8.
    virtual int SendSessionData(uint32_t dwApplicationType, const uint8_t* pData, uint32_t dwLength,
        int nPriority, const CommFuncMemberEntry* pDests, int nDestCount, int nChannel, int nFlags) = 0;

protected:
    ~IBaseSessionEntityFuncComponent() = default;
};
