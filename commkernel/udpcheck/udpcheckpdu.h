// Payloads of the UDP check PDUs (1401-1423, 1901/1902) and of the member
// announcement pair 1301/1302 as check servers use it to link to each other.
//
// Addresses and ports are kept in network order, as the socket layer hands
// them over, and written as big-endian words like every other value: on the
// wire their bytes are therefore reversed (10.1.2.3 goes out as 03 02 01 0A).
// The writers and readers below do that byte reversal explicitly, so the
// layout does not depend on the host's byte order.
//
// Every reader takes the payload after the type word with its length and
// answers false when the payload is too short; it never reads past it.
#pragma once

#include "commkernel/globalid.h"
#include "commkernel/sessionid.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace commkernel {

class CUDPCheckPdu {
public:
    // An address (network order) and a port (network order) as a pair.
    struct Endpoint {
        uint32_t addr = 0;
        uint16_t port = 0;
        friend bool operator==(const Endpoint&, const Endpoint&) = default;
    };

    // 1402.
    struct ResourceResponse {
        int32_t result = 0;
        Endpoint udpCheck;
        Endpoint otherUdpCheck;
        Endpoint diffIpUdpCheck;
    };
    // 1404, 1406, 1408: the source the server saw.
    struct SeenSourceResponse {
        Endpoint seen;
    };
    // 1409, 1412, 1414, 1416: the try number.
    struct TryRequest {
        uint32_t tryNumber = 0;
    };
    // 1410.
    struct TellDiffIpSendResponse {
        uint32_t tryNumber = 0;
        Endpoint client;
        Endpoint answerTo;
    };
    // 1411, 1413, 1415.
    struct ProtectLevelResponse {
        int32_t result = 0;
        uint32_t tryNumber = 0;
        Endpoint client;
    };
    // 1417.
    struct SendScoutRequest {
        int32_t socketNumber = 0;
        uint32_t tryNumber = 0;
        uint32_t peerAddr = 0;
        Endpoint client;
    };
    // 1419.
    struct SendScoutResponse {
        int32_t socketNumber = 0;
        uint32_t tryNumber = 0;
        uint32_t peerAddr = 0;
        uint16_t scoutPort = 0;
        Endpoint client;
        Endpoint firstServer;
    };
    // 1420.
    struct TellSendScoutResponse {
        int32_t result = 0;
        uint32_t tryNumber = 0;
        Endpoint client;       // as the first server saw the 1416
        Endpoint peerScout;    // the second server's scout socket
        Endpoint firstLink;    // the first server's link socket
        int32_t socketNumber = 0;
    };
    // 1421.
    struct GetWanPortRequest {
        uint32_t tryNumber = 0;
        Endpoint firstLink;
        int32_t socketNumber = 0;
        Endpoint client;       // as the first server saw it
    };
    // 1422.
    struct GetWanPortInfo {
        uint32_t tryNumber = 0;
        int32_t socketNumber = 0;
        Endpoint clientAtFirst;
        Endpoint clientAtPeer;
    };
    // 1423.
    struct GetWanPortResponse {
        uint32_t tryNumber = 0;
        Endpoint clientAtPeer;
    };
    // 1901 and 1902: the echo words are the asker's record of the peer
    // (its GlobalID) and that record's index.
    struct ServerPorts {
        uint32_t first = 2;
        uint32_t echo[4] = {0, 0, 0, 0};
        std::vector<uint16_t> ports; // 1902 only, network order
    };
    // 1301 and 1302 as the check servers use them.
    struct LinkAnnounce {
        SessionID sessionID;
        GlobalID sender;
        int32_t memberIndex = -1;
        int32_t word1 = 0;
        int32_t word2 = 0;
    };
    struct LinkAnswer {
        int32_t result = 0;
        SessionID sessionID;
        int32_t memberIndex = -1;
        int32_t checkNumber = 0;
        GlobalID server;
        int32_t word1 = 0;
        int32_t word2 = 0;
        int32_t lastWord = 0;
    };

    // A 1902 carries at most this many ports; more could not fit a datagram.
    static constexpr uint32_t MAX_SERVER_PORTS = 512;

    // Writers: the whole payload, type word first.
    static std::vector<uint8_t> ResourceRequest();
    static std::vector<uint8_t> ResourceResponsePdu(const ResourceResponse& r);
    static std::vector<uint8_t> PlainRequest(uint32_t type); // 1403, 1405, 1407
    static std::vector<uint8_t> SeenSourcePdu(uint32_t type, const Endpoint& seen); // 1404, 1406, 1408
    static std::vector<uint8_t> TryRequestPdu(uint32_t type, uint32_t tryNumber); // 1409, 1412, 1414
    static std::vector<uint8_t> ScoutTellRequest(uint32_t tryNumber); // 1416
    static std::vector<uint8_t> TellDiffIpSendPdu(const TellDiffIpSendResponse& r);
    static std::vector<uint8_t> DiffIpResponsePdu(const ProtectLevelResponse& r); // 1411, fields 0 on failure
    static std::vector<uint8_t> OtherCheckResponsePdu(uint32_t type, const ProtectLevelResponse& r); // 1413, 1415
    static std::vector<uint8_t> SendScoutRequestPdu(const SendScoutRequest& r);
    static std::vector<uint8_t> ScoutDataPdu(uint32_t tryNumber);
    static std::vector<uint8_t> SendScoutResponsePdu(const SendScoutResponse& r);
    static std::vector<uint8_t> TellSendScoutResponsePdu(const TellSendScoutResponse& r);
    static std::vector<uint8_t> GetWanPortRequestPdu(const GetWanPortRequest& r);
    static std::vector<uint8_t> GetWanPortInfoPdu(const GetWanPortInfo& r);
    static std::vector<uint8_t> GetWanPortResponsePdu(const GetWanPortResponse& r);
    static std::vector<uint8_t> ServerPortsRequestPdu(const ServerPorts& r);
    static std::vector<uint8_t> ServerPortsResponsePdu(const ServerPorts& r);
    static std::vector<uint8_t> LinkAnnouncePdu(const GlobalID& own, int32_t memberIndex);
    static std::vector<uint8_t> LinkAnswerPdu(const SessionID& sessionID, const GlobalID& own);

    // Readers of the payload after the type word.
    static bool ReadResourceResponse(const uint8_t* p, size_t n, ResourceResponse& out);
    static bool ReadSeenSource(const uint8_t* p, size_t n, SeenSourceResponse& out);
    static bool ReadTryRequest(const uint8_t* p, size_t n, TryRequest& out);
    static bool ReadTellDiffIpSend(const uint8_t* p, size_t n, TellDiffIpSendResponse& out);
    static bool ReadDiffIpResponse(const uint8_t* p, size_t n, ProtectLevelResponse& out);
    static bool ReadOtherCheckResponse(const uint8_t* p, size_t n, ProtectLevelResponse& out);
    static bool ReadSendScoutRequest(const uint8_t* p, size_t n, SendScoutRequest& out);
    static bool ReadSendScoutResponse(const uint8_t* p, size_t n, SendScoutResponse& out);
    static bool ReadTellSendScoutResponse(const uint8_t* p, size_t n, TellSendScoutResponse& out);
    static bool ReadGetWanPortRequest(const uint8_t* p, size_t n, GetWanPortRequest& out);
    static bool ReadGetWanPortInfo(const uint8_t* p, size_t n, GetWanPortInfo& out);
    static bool ReadGetWanPortResponse(const uint8_t* p, size_t n, GetWanPortResponse& out);
    static bool ReadServerPortsRequest(const uint8_t* p, size_t n, ServerPorts& out);
    static bool ReadServerPortsResponse(const uint8_t* p, size_t n, ServerPorts& out);
    static bool ReadLinkAnnounce(const uint8_t* p, size_t n, LinkAnnounce& out);
    static bool ReadLinkAnswer(const uint8_t* p, size_t n, LinkAnswer& out);

    // A class-1 frame around a payload: the 80-byte header (sender GlobalID
    // in words 15 to 17) and the payload.
    static std::vector<uint8_t> ControlFrame(const std::vector<uint8_t>& payload, const GlobalID& sender);
};

} // namespace commkernel
