/*
 * Turns the UDP check's PDU structures into bytes and back. Builders put the type word first,
 * while readers expect the payload that follows it, so a builder's output cannot go straight into
 * its reader. Nothing but the shared field order ties the two together: a field added or moved in
 * one must change in the other. ControlFrame finally puts the frame header in front of a finished
 * payload.
 */
#include "commkernel/udpcheck/udpcheckpdu.h"

#include "commkernel/bytestream.h"
#include "commkernel/framedefs.h"
#include "commkernel/frameheader.h"
#include "commkernel/netorderfield.h"
#include "commkernel/pdufieldreader.h"

#include <cstring>

namespace commkernel {

namespace {

// Appends fields in call order, starting with the type word that the constructor writes. Calls
// chain because each field method returns the writer.
class PduWriter {
public:
    explicit PduWriter(uint32_t type) { U32(type); }
    PduWriter& U32(uint32_t v)
    {
        // Shifts 24, 16, 8, 0 give big-endian order on any host: 0x01020304 becomes 01 02 03 04.
        for (int shift = 24; shift >= 0; shift -= 8)
            m_bytes.push_back(uint8_t(v >> shift));
        return *this;
    }
    PduWriter& I32(int32_t v) { return U32(uint32_t(v)); }
    PduWriter& U16(uint16_t v)
    {
        m_bytes.push_back(uint8_t(v >> 8));
        m_bytes.push_back(uint8_t(v));
        return *this;
    }
    PduWriter& Addr(uint32_t netOrder)
    {
        uint8_t r[4];
        NetOrderField::AddrToWire(netOrder, r);
        m_bytes.insert(m_bytes.end(), r, r + 4);
        return *this;
    }
    // As with Addr, the port is held in network order; U16 is for host-order values.
    PduWriter& Port(uint16_t netOrder)
    {
        uint8_t r[2];
        NetOrderField::PortToWire(netOrder, r);
        m_bytes.insert(m_bytes.end(), r, r + 2);
        return *this;
    }
    PduWriter& At(const CUDPCheckPdu::Endpoint& e) { return Addr(e.addr).Port(e.port); }
    // Moves the bytes out, so it must be the last call on a writer.
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// Adds endpoints to the field reader. The functions below mostly test Ok() once after the last
// field, which relies on a short read leaving it false.
class PduReader : public CPduFieldReader {
public:
    using CPduFieldReader::CPduFieldReader;
    CUDPCheckPdu::Endpoint At()
    {
        // Separate statements fix the order, address first and then port, to match PduWriter::At.
        CUDPCheckPdu::Endpoint e;
        e.addr = Addr();
        e.port = Port();
        return e;
    }
};

void WriteSession(PduWriter& w, const SessionID& id)
{
    for (int32_t v : id.w)
        w.I32(v);
}

void WriteGlobal(PduWriter& w, const GlobalID& id)
{
    w.I32(id.nUnitType).I32(id.nClusterID).I32(id.nUnitID);
}

} // namespace

std::vector<uint8_t> CUDPCheckPdu::ResourceRequest()
{
    return PduWriter(PDUTYPE_UDPCHECK_RESOURCE_REQUEST).U32(0).Take();
}

// With result 0 three endpoints of 6 bytes follow, making 26 bytes with the type word; any other
// result ends the PDU after 8 bytes.
std::vector<uint8_t> CUDPCheckPdu::ResourceResponsePdu(const ResourceResponse& r)
{
    PduWriter w(PDUTYPE_UDPCHECK_RESOURCE_RESPONSE);
    w.I32(r.result);
    if (r.result == 0)
        w.At(r.udpCheck).At(r.otherUdpCheck).At(r.diffIpUdpCheck);
    return w.Take();
}

std::vector<uint8_t> CUDPCheckPdu::PlainRequest(uint32_t type)
{
    return PduWriter(type).U32(0).Take();
}

std::vector<uint8_t> CUDPCheckPdu::SeenSourcePdu(uint32_t type, const Endpoint& seen)
{
    // The zero word ahead of the endpoint is a placeholder that ReadSeenSource reads and drops.
    return PduWriter(type).U32(0).At(seen).Take();
}

std::vector<uint8_t> CUDPCheckPdu::TryRequestPdu(uint32_t type, uint32_t tryNumber)
{
    // The try number comes first because ReadTryRequest takes just that word and leaves the
    // trailing zero unread.
    return PduWriter(type).U32(tryNumber).U32(0).Take();
}

std::vector<uint8_t> CUDPCheckPdu::ScoutTellRequest(uint32_t tryNumber)
{
    return PduWriter(PDUTYPE_UDPCHECK_EXTCHECK_TELLDIFFIPUDPCHECKTOSENDSCOUT_REQUEST).U32(tryNumber).Take();
}

std::vector<uint8_t> CUDPCheckPdu::TellDiffIpSendPdu(const TellDiffIpSendResponse& r)
{
    return PduWriter(PDUTYPE_UDPCHECK_NATPROTECTLEVEL_TELLDIFFIPUDPCHECKSENDRESPONSE)
        .U32(r.tryNumber)
        .At(r.client)
        .At(r.answerTo)
        .Take();
}

std::vector<uint8_t> CUDPCheckPdu::DiffIpResponsePdu(const ProtectLevelResponse& r)
{
    PduWriter w(PDUTYPE_UDPCHECK_NATPROTECTLEVEL_DIFFIPUDPCHECK_RESPONSE);
    w.I32(r.result);
    // Both branches write the same 14 bytes after the result, since ReadDiffIpResponse reads every
    // field whatever the result is. Dropping the zero filler would make a failure answer
    // unreadable.
    if (r.result == 0)
        w.U32(r.tryNumber).At(r.client);
    else
        w.U32(0).Addr(0).Port(0);
    return w.Take();
}

std::vector<uint8_t> CUDPCheckPdu::OtherCheckResponsePdu(uint32_t type, const ProtectLevelResponse& r)
{
    PduWriter w(type);
    w.I32(r.result);
    // Unlike the DiffIp response, a failure here ends after the result word, and
    // ReadOtherCheckResponse branches the same way.
    if (r.result == 0)
        w.U32(r.tryNumber).At(r.client);
    return w.Take();
}

std::vector<uint8_t> CUDPCheckPdu::SendScoutRequestPdu(const SendScoutRequest& r)
{
    return PduWriter(PDUTYPE_UDPCHECK_EXTCHECK_SENDSCOUTDATATOCERTAINIPPORT_REQUEST)
        .I32(r.socketNumber)
        .U32(r.tryNumber)
        .Addr(r.peerAddr)
        .At(r.client)
        .Take();
}

std::vector<uint8_t> CUDPCheckPdu::ScoutDataPdu(uint32_t tryNumber)
{
    return PduWriter(PDUTYPE_UDPCHECK_EXTCHECK_SCOUTDATA).U32(tryNumber).Take();
}

// The peer's address and scoutPort are written as separate fields, but they give the same 6 bytes
// as an endpoint.
std::vector<uint8_t> CUDPCheckPdu::SendScoutResponsePdu(const SendScoutResponse& r)
{
    return PduWriter(PDUTYPE_UDPCHECK_EXTCHECK_SENDSCOUTDATATOCERTAINIPPORT_RESPONSE)
        .I32(r.socketNumber)
        .U32(r.tryNumber)
        .Addr(r.peerAddr)
        .Port(r.scoutPort)
        .At(r.client)
        .At(r.firstServer)
        .Take();
}

std::vector<uint8_t> CUDPCheckPdu::TellSendScoutResponsePdu(const TellSendScoutResponse& r)
{
    PduWriter w(PDUTYPE_UDPCHECK_EXTCHECK_TELLDIFFIPUDPCHECKTOSENDSCOUT_RESPONSE);
    // The try number is sent on failure too, so the reader must take it before it looks at the
    // result.
    w.I32(r.result).U32(r.tryNumber);
    if (r.result == 0)
        w.At(r.client).At(r.peerScout).At(r.firstLink).I32(r.socketNumber);
    return w.Take();
}

std::vector<uint8_t> CUDPCheckPdu::GetWanPortRequestPdu(const GetWanPortRequest& r)
{
    // Here firstLink comes before the socket number, whereas GetWanPortInfoPdu puts the socket
    // number straight after the try number.
    return PduWriter(PDUTYPE_UDPCHECK_EXTCHECK_GETWANPORTAFTERSCOUT_REQUEST)
        .U32(r.tryNumber)
        .At(r.firstLink)
        .I32(r.socketNumber)
        .At(r.client)
        .Take();
}

std::vector<uint8_t> CUDPCheckPdu::GetWanPortInfoPdu(const GetWanPortInfo& r)
{
    return PduWriter(PDUTYPE_UDPCHECK_EXTCHECK_GETWANPORTAFTERSCOUT_INFOBETWEENNATEXPLORE)
        .U32(r.tryNumber)
        .I32(r.socketNumber)
        .At(r.clientAtFirst)
        .At(r.clientAtPeer)
        .Take();
}

std::vector<uint8_t> CUDPCheckPdu::GetWanPortResponsePdu(const GetWanPortResponse& r)
{
    return PduWriter(PDUTYPE_UDPCHECK_EXTCHECK_GETWANPORTAFTERSCOUT_RESPONSE).U32(r.tryNumber).At(r.clientAtPeer).Take();
}

std::vector<uint8_t> CUDPCheckPdu::ServerPortsRequestPdu(const ServerPorts& r)
{
    PduWriter w(PDUTYPE_UDPCHECK_SERVERPORTS_REQUEST);
    w.U32(r.first);
    for (uint32_t e : r.echo)
        w.U32(e);
    return w.Take();
}

std::vector<uint8_t> CUDPCheckPdu::ServerPortsResponsePdu(const ServerPorts& r)
{
    PduWriter w(PDUTYPE_UDPCHECK_SERVERPORTS_RESPONSE);
    w.U32(r.first);
    for (uint32_t e : r.echo)
        w.U32(e);
    // The count tells the reader how many 2-byte ports follow. ReadServerPortsResponse refuses a
    // count above MAX_SERVER_PORTS, so a longer list would be lost whole.
    w.U32(uint32_t(r.ports.size()));
    for (uint16_t p : r.ports)
        w.Port(p);
    return w.Take();
}

std::vector<uint8_t> CUDPCheckPdu::LinkAnnouncePdu(const GlobalID& own, int32_t memberIndex)
{
    PduWriter w(PDUTYPE_MEMBERINFOANNOUNCE_REQUEST);
    // A default session ID fills the session field, as ReadLinkAnnounce expects those words before
    // the sender.
    WriteSession(w, SessionID {});
    WriteGlobal(w, own);
    // Member index, then the two words that mark a check-server link.
    w.I32(memberIndex).I32(2).I32(2);
    // Member value, an empty role list, and the fixed tail.
    w.U32(0).U32(0).I32(-1).U32(0).U16(0).U32(0).U16(0).U32(0);
    return w.Take();
}

std::vector<uint8_t> CUDPCheckPdu::LinkAnswerPdu(const SessionID& sessionID, const GlobalID& own)
{
    PduWriter w(PDUTYPE_MEMBERINFOANNOUNCE_RESPONSE);
    // Result 0 makes ReadLinkAnswer go on to the remaining fields.
    w.U32(0);
    WriteSession(w, sessionID);
    // Read back as memberIndex -1 and checkNumber 0.
    w.I32(-1).U32(0);
    WriteGlobal(w, own);
    // Read back as word1 -1, word2 2 and lastWord 2; the announcement instead carries 2 and 2 as
    // its word1 and word2.
    w.I32(-1).I32(2).I32(2);
    return w.Take();
}

// True means that the fields could be read, not that the server succeeded: a nonzero result also
// returns true, with the endpoints left at their defaults. Callers must check both.
bool CUDPCheckPdu::ReadResourceResponse(const uint8_t* p, size_t n, ResourceResponse& out)
{
    PduReader r(p, n);
    out = ResourceResponse {};
    out.result = r.I32();
    // Ok() is tested first so that a result word missing from a short payload is not taken for
    // success.
    if (r.Ok() && out.result == 0) {
        out.udpCheck = r.At();
        out.otherUdpCheck = r.At();
        out.diffIpUdpCheck = r.At();
    }
    return r.Ok();
}

bool CUDPCheckPdu::ReadSeenSource(const uint8_t* p, size_t n, SeenSourceResponse& out)
{
    PduReader r(p, n);
    // Skips the word that SeenSourcePdu writes as zero; its value is not checked.
    r.U32();
    out.seen = r.At();
    return r.Ok();
}

bool CUDPCheckPdu::ReadTryRequest(const uint8_t* p, size_t n, TryRequest& out)
{
    PduReader r(p, n);
    out.tryNumber = r.U32();
    return r.Ok();
}

bool CUDPCheckPdu::ReadTellDiffIpSend(const uint8_t* p, size_t n, TellDiffIpSendResponse& out)
{
    PduReader r(p, n);
    out.tryNumber = r.U32();
    out.client = r.At();
    out.answerTo = r.At();
    return r.Ok();
}

// Reads all fields without branching, so on failure the try number and client are the zeros that
// DiffIpResponsePdu filled in.
bool CUDPCheckPdu::ReadDiffIpResponse(const uint8_t* p, size_t n, ProtectLevelResponse& out)
{
    PduReader r(p, n);
    out.result = r.I32();
    out.tryNumber = r.U32();
    out.client = r.At();
    return r.Ok();
}

bool CUDPCheckPdu::ReadOtherCheckResponse(const uint8_t* p, size_t n, ProtectLevelResponse& out)
{
    PduReader r(p, n);
    // Clears leftovers from a reused structure, since a failure answer sets nothing but the
    // result.
    out = ProtectLevelResponse {};
    out.result = r.I32();
    if (r.Ok() && out.result == 0) {
        out.tryNumber = r.U32();
        out.client = r.At();
    }
    return r.Ok();
}

bool CUDPCheckPdu::ReadSendScoutRequest(const uint8_t* p, size_t n, SendScoutRequest& out)
{
    PduReader r(p, n);
    out.socketNumber = r.I32();
    out.tryNumber = r.U32();
    out.peerAddr = r.Addr();
    out.client = r.At();
    return r.Ok();
}

bool CUDPCheckPdu::ReadSendScoutResponse(const uint8_t* p, size_t n, SendScoutResponse& out)
{
    PduReader r(p, n);
    out.socketNumber = r.I32();
    out.tryNumber = r.U32();
    out.peerAddr = r.Addr();
    out.scoutPort = r.Port();
    out.client = r.At();
    out.firstServer = r.At();
    return r.Ok();
}

bool CUDPCheckPdu::ReadTellSendScoutResponse(const uint8_t* p, size_t n, TellSendScoutResponse& out)
{
    PduReader r(p, n);
    out = TellSendScoutResponse {};
    out.result = r.I32();
    // Valid for failures as well, so an answer can be matched to its try either way.
    out.tryNumber = r.U32();
    if (r.Ok() && out.result == 0) {
        out.client = r.At();
        out.peerScout = r.At();
        out.firstLink = r.At();
        out.socketNumber = r.I32();
    }
    return r.Ok();
}

bool CUDPCheckPdu::ReadGetWanPortRequest(const uint8_t* p, size_t n, GetWanPortRequest& out)
{
    PduReader r(p, n);
    out.tryNumber = r.U32();
    out.firstLink = r.At();
    out.socketNumber = r.I32();
    out.client = r.At();
    return r.Ok();
}

bool CUDPCheckPdu::ReadGetWanPortInfo(const uint8_t* p, size_t n, GetWanPortInfo& out)
{
    PduReader r(p, n);
    out.tryNumber = r.U32();
    out.socketNumber = r.I32();
    out.clientAtFirst = r.At();
    out.clientAtPeer = r.At();
    return r.Ok();
}

bool CUDPCheckPdu::ReadGetWanPortResponse(const uint8_t* p, size_t n, GetWanPortResponse& out)
{
    PduReader r(p, n);
    out.tryNumber = r.U32();
    out.clientAtPeer = r.At();
    return r.Ok();
}

bool CUDPCheckPdu::ReadServerPortsRequest(const uint8_t* p, size_t n, ServerPorts& out)
{
    PduReader r(p, n);
    out = ServerPorts {};
    out.first = r.U32();
    // The number of echo words is fixed by the structure, not sent, so both ends must agree on its
    // size.
    for (auto& e : out.echo)
        e = r.U32();
    return r.Ok();
}

bool CUDPCheckPdu::ReadServerPortsResponse(const uint8_t* p, size_t n, ServerPorts& out)
{
    PduReader r(p, n);
    out = ServerPorts {};
    out.first = r.U32();
    for (auto& e : out.echo)
        e = r.U32();
    // A count of 3 needs 6 more bytes, so with 5 remaining the PDU is refused; a count of 0 passes
    // and leaves the list empty. The test stands before reserve, so a huge count cannot cause a
    // huge allocation.
    const uint32_t count = r.U32();
    // The count comes from the peer: it must fit the bytes that follow.
    if (!r.Ok() || count > MAX_SERVER_PORTS || size_t(count) * 2 > r.Remaining())
        return false;
    out.ports.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        out.ports.push_back(r.Port());
    return r.Ok();
}

// Stops after the two link words; the member value, role list and tail that LinkAnnouncePdu adds
// are left unread.
bool CUDPCheckPdu::ReadLinkAnnounce(const uint8_t* p, size_t n, LinkAnnounce& out)
{
    PduReader r(p, n);
    out.sessionID = r.Session();
    out.sender = r.Global();
    out.memberIndex = r.I32();
    out.word1 = r.I32();
    out.word2 = r.I32();
    return r.Ok();
}

bool CUDPCheckPdu::ReadLinkAnswer(const uint8_t* p, size_t n, LinkAnswer& out)
{
    PduReader r(p, n);
    out = LinkAnswer {};
    out.result = r.I32();
    // A refusal carries nothing more that is read here: it returns true with the other fields at
    // their defaults, while a payload too short for the result returns false.
    if (!r.Ok() || out.result != 0)
        return r.Ok();
    out.sessionID = r.Session();
    out.memberIndex = r.I32();
    out.checkNumber = r.I32();
    out.server = r.Global();
    out.word1 = r.I32();
    out.word2 = r.I32();
    out.lastWord = r.I32();
    return r.Ok();
}

// Both length fields count the payload without the header: an 8-byte PlainRequest gives a frame of
// FRAME_HEADER_SIZE + 8 bytes with 8 in each.
std::vector<uint8_t> CUDPCheckPdu::ControlFrame(const std::vector<uint8_t>& payload, const GlobalID& sender)
{
    std::vector<uint8_t> frame(FRAME_HEADER_SIZE + payload.size());
    CFrameHeader h;
    h.SetLengthWord(uint32_t(payload.size()));
    h.SetWord(4, FRAMECLASS_CONTROLPDU);
    h.SetSender(sender);
    h.SetWord(19, uint32_t(payload.size()));
    h.Write(frame.data());
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!payload.empty())
        std::memcpy(frame.data() + FRAME_HEADER_SIZE, payload.data(), payload.size());
    return frame;
}

} // namespace commkernel
