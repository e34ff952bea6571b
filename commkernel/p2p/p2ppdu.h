// Payloads of the P2P set-up PDUs 1501-1518.
//
// Addresses, ports and masks are kept in network order and written as
// big-endian values like every other field, so their bytes appear reversed on
// the wire (10.1.2.3 goes out as 03 02 01 0A, port 0x1234 as 34 12). The
// writers and readers reverse them explicitly, so the layout does not depend
// on the host's byte order.
//
// Writers return the whole payload, type word first; an unknown type gives an
// empty vector. Readers take the bytes after the type word with their length,
// refuse (false) a payload shorter than the type's layout or a type that the
// reader does not serve, and never read past the given length. Trailing bytes
// are ignored.
#pragma once

#include "commkernel/p2p/netaboutinfo.h"
#include "commkernel/p2p/p2pidentities.h"
#include "commkernel/p2p/transferunitinfo.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace commkernel {

class CP2PPdu {
public:
    // 1503, 1505, 1510, 1513 and 1515 as a member sends them to the
    // conference server: the 96-byte block and the type's tail.
    struct SetupRequest {
        uint32_t type = 0;
        SessionID confSessionID;
        GlobalIDExt dest;               // the addressee
        P2PSessionCheckWords check;
        uint32_t flags = 0;
        GlobalIDExt sender;
        NetAboutInfo info;              // both ports go out as 0
        GlobalIDPasswd key;             // 1503, 1505, 1510
        uint32_t nAssistFlag = 0;       // 1505
        uint16_t nLocalPortNetOrder = 0; // 1505
        TransferUnitInfo unit;          // 1513, 1515
    };

    // 1504, 1506, 1511, 1514 and 1516: what the server forwards, from the
    // flags word on (the check words in front are read separately).
    struct Relayed {
        uint32_t type = 0;
        uint32_t flags = 0;
        GlobalIDExt sender;
        NetAboutInfo info;
        GlobalIDPasswd key;             // 1504, 1506, 1511
        TransferUnitInfo unit;          // 1514, 1516
        uint32_t nAssistFlag = 0;       // 1506
        uint16_t nLocalPortNetOrder = 0; // 1506: the sender's own idea
        uint16_t nSeenPortNetOrder = 0; // 1506: as the server saw it
    };

    // 1507, 1508, 1509 and 1512, member to member.
    struct Direct {
        uint32_t type = 0;
        P2PSessionCheckWords check;
        GlobalIDExt sender;
        GlobalIDPasswd key;             // 1507, 1509, 1512
        uint32_t nMode = 0;             // 1508
        uint32_t nAssistFlag = 0;       // 1509, 1512
    };

    // 1517 and 1518, between a member and a transfer unit.
    struct InSessionRequest {
        SessionID sessionID;
        GlobalID asked;
    };
    struct InSessionResponse {
        int32_t result = 0;
        GlobalID asked;
        int32_t memberIndex = -1;
    };

    // Whole sizes, type word included.
    static constexpr size_t SETUP_BLOCK_SIZE = 96;
    static size_t SetupRequestSize(uint32_t type);  // 0 for another type
    static size_t RelayedSize(uint32_t type);       // from the flags word; 0 for another type
    static size_t DirectSize(uint32_t type);        // 0 for another type
    static constexpr size_t ABOUT_RESPONSE_SIZE = 20;
    static constexpr size_t INSESSION_REQUEST_SIZE = 32;
    static constexpr size_t INSESSION_RESPONSE_SIZE = 24;
    // The type a request becomes when the server relays it (0 for another).
    static uint32_t RelayedTypeOf(uint32_t requestType);

    static std::vector<uint8_t> AnyDataPdu();
    static std::vector<uint8_t> AboutResponsePdu(const GlobalIDExt& addressee);
    static std::vector<uint8_t> SetupRequestPdu(const SetupRequest& r);
    // The relayed form as it leaves the server: type, check words, then the
    // fields from the flags word on.
    static std::vector<uint8_t> RelayedPdu(const P2PSessionCheckWords& check, const Relayed& r);
    static std::vector<uint8_t> DirectPdu(const Direct& r);
    static std::vector<uint8_t> InSessionRequestPdu(const InSessionRequest& r);
    static std::vector<uint8_t> InSessionResponsePdu(const InSessionResponse& r);

    static bool ReadAboutResponse(const uint8_t* p, size_t n, GlobalIDExt& out);
    static bool ReadSetupRequest(uint32_t type, const uint8_t* p, size_t n, SetupRequest& out);
    // The relayed PDU as received: check words, then the fields.
    static bool ReadRelayed(uint32_t type, const uint8_t* p, size_t n, P2PSessionCheckWords& check, Relayed& out);
    // The fields from the flags word on, as the session entity passes them.
    static bool ReadRelayedFromFlags(uint32_t type, const uint8_t* p, size_t n, Relayed& out);
    static bool ReadDirect(uint32_t type, const uint8_t* p, size_t n, Direct& out);
    static bool ReadInSessionRequest(const uint8_t* p, size_t n, InSessionRequest& out);
    static bool ReadInSessionResponse(const uint8_t* p, size_t n, InSessionResponse& out);
};

} // namespace commkernel
