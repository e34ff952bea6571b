/*
 * Builds and parses the payloads of the P2P set-up messages. For the families with several
 * layouts, a size function first decides whether a type is served: 0 turns it away before any
 * field is written or read. Writers then chain their fields through one output helper, and readers
 * take the same fields in the same order. Each reader fills a local value and copies it out only
 * when every field was present, so a refused payload leaves the caller's struct as it was. A
 * layout change must therefore reach the size, the writer and the reader together.
 */
#include "commkernel/p2p/p2ppdu.h"

#include "commkernel/bytestream.h"
#include "commkernel/framedefs.h"
#include "commkernel/netorderfield.h"
#include "commkernel/p2p/p2pfieldreader.h"

#include <cstring>

namespace commkernel {

namespace {

// Sequential writer over a zeroed buffer of the PDU's exact size.
class Out {
public:
    // The size is fixed here, before any field is known, so it must equal the total of the fields
    // chained afterwards.
    explicit Out(size_t size)
        : m_s(size)
    {
    }
    Out& U32(uint32_t v)
    {
        m_s.WriteDWORD(v);
        return *this;
    }
    // The cast keeps the bit pattern, so a member index of -1 goes out as FF FF FF FF and I32() in
    // the reader restores it.
    Out& I32(int32_t v) { return U32(uint32_t(v)); }
    // Network-order values: their memory bytes go out reversed.
    Out& Addr(uint32_t netOrder)
    {
        uint8_t r[4];
        NetOrderField::AddrToWire(netOrder, r);
        m_s.WriteBytes(r, 4);
        return *this;
    }
    Out& Port(uint16_t netOrder)
    {
        uint8_t r[2];
        NetOrderField::PortToWire(netOrder, r);
        m_s.WriteBytes(r, 2);
        return *this;
    }
    Out& Global(const GlobalID& g) { return I32(g.nUnitType).I32(g.nClusterID).I32(g.nUnitID); }
    Out& Ext(const GlobalIDExt& g) { return Global(g.id).I32(g.nExtInfo); }
    Out& Key(const GlobalIDPasswd& k) { return Global(k.id).I32(k.nTick); }
    Out& Session(const SessionID& s)
    {
        for (int32_t w : s.w)
            I32(w);
        return *this;
    }
    // Takes 20 bytes: the key word and 16 bytes of session ID. RelayedPdu and ReadRelayed both
    // count on this length.
    Out& Check(const P2PSessionCheckWords& c) { return I32(c.nSessionKey).Session(c.sessionID); }
    // Both ports of a set-up block are always sent as 0.
    Out& Info(const NetAboutInfo& i)
    {
        // Ports held in the struct are dropped, but their two bytes each still go out, which keeps
        // the block at 20 bytes.
        return U32(i.nNatStatus).Addr(i.ulWANAddrNetOrder).Port(0).Addr(i.ulLANAddrNetOrder).Port(0).Addr(
            i.ulAddrNetMaskNetOrder);
    }
    // Writes 4 + 12 + 4 + 2 + 4 + 16 = 42 bytes, which must stay equal to
    // TransferUnitInfo::WIRE_SIZE because RelayedSize adds that constant.
    Out& Unit(const TransferUnitInfo& u)
    {
        U32(u.nUnitWord);
        for (int32_t w : u.nIdentity)
            I32(w);
        Addr(u.TransferUnitAddrNetOrder).Port(u.nTransferUnitPort).U32(u.nFurtherWord);
        for (int32_t w : u.nSessionWords)
            I32(w);
        return *this;
    }
    std::vector<uint8_t> Take() const
    {
        const uint8_t* p = m_s.GetData();
        return std::vector<uint8_t>(p, p + m_s.GetSize());
    }

private:
    CByteStream m_s;
};

// Tells whether a relayed type ends in a key or in a transfer unit. RelayedPdu and
// ReadRelayedFromFlags both ask here, so they choose the same tail. An unknown type also gives
// false and would pass for a unit, so RelayedSize has to refuse it first.
bool IsKeyedRelayed(uint32_t type)
{
    return type == PDUTYPE_P2PCONNECTION_GIVETHATMANYOURINFO_REQUEST
        || type == PDUTYPE_P2PCONNECTION_CONNECTTOTHATMAN_REQUEST
        || type == PDUTYPE_P2PCONNECTION_SUCCESSANNOUNCEMENTBYCONFSVR_NOTICE;
}

} // namespace

// The common block is 4 type + 16 session + 16 addressee + 20 check words + 4 flags + 16 sender +
// 20 address info = 96 bytes. A 16-byte key makes 112, an assist flag and port after it 118, and a
// 42-byte unit instead of the key 138.
size_t CP2PPdu::SetupRequestSize(uint32_t type)
{
    switch (type) {
    case PDUTYPE_P2PCONNECTION_TELLMEYOURINFOANDIWANTTOCONNECTYOU_REQUEST:
    case PDUTYPE_P2PCONNECTION_SUCCESSANNOUNCEMENTBYCONFSVR_REQUEST:
        return 112;
    case PDUTYPE_P2PCONNECTION_SHOWYOUMYINFOANDIWAITYOURCONNECTION_REQUEST:
        return 118;
    case PDUTYPE_P2PCONNECTION_CONSULTTRANSFERUNITINFO_REQUEST:
    case PDUTYPE_P2PCONNECTION_CONSULTTRANSFERUNITINFO_RESPONSE:
        return 138;
    default:
        return 0;
    }
}

// Counts neither the type word nor the check words: 4 flags + 16 sender + 20 address info = 40,
// then a 16-byte key makes 56. The flag and two ports of the connect request add 8 more.
size_t CP2PPdu::RelayedSize(uint32_t type)
{
    switch (type) {
    case PDUTYPE_P2PCONNECTION_GIVETHATMANYOURINFO_REQUEST:
    case PDUTYPE_P2PCONNECTION_SUCCESSANNOUNCEMENTBYCONFSVR_NOTICE:
        return 56;
    case PDUTYPE_P2PCONNECTION_CONNECTTOTHATMAN_REQUEST:
        return 64;
    case PDUTYPE_P2PCONNECTION_USETHISTRANSFERSVR_APPLY:
    case PDUTYPE_P2PCONNECTION_USETHISTRANSFERSVR_RESPONSE:
        return 40 + TransferUnitInfo::WIRE_SIZE;
    default:
        return 0;
    }
}

// Type, check words and sender take 40 bytes. The scout adds one mode word, the others a 16-byte
// key, and the success requests a further assist flag.
size_t CP2PPdu::DirectSize(uint32_t type)
{
    switch (type) {
    case PDUTYPE_P2PCONNECTION_CONNECTTOYOUNOW_REQUEST:
        return 56;
    case PDUTYPE_P2PCONNECTION_CRAZYSCOUTCONNECT:
        return 44;
    case PDUTYPE_P2PCONNECTION_SUCCESSANNOUNCEMENTDIRECTLY_REQUEST:
    case PDUTYPE_P2PCONNECTION_SUCCESSDIRECTLY_REQUEST:
        return 60;
    default:
        return 0;
    }
}

// The size lookup serves as the membership test, so the pairing is asked only for set-up types and
// other paired messages give 0.
uint32_t CP2PPdu::RelayedTypeOf(uint32_t requestType)
{
    return SetupRequestSize(requestType) != 0 ? PairedPduType(requestType) : 0;
}

std::vector<uint8_t> CP2PPdu::AnyDataPdu()
{
    return Out(4).U32(PDUTYPE_P2PCONNECTION_ANYDATA).Take();
}

std::vector<uint8_t> CP2PPdu::AboutResponsePdu(const GlobalIDExt& addressee)
{
    return Out(ABOUT_RESPONSE_SIZE).U32(PDUTYPE_P2PCONNECTION_ABOUT_RESPONSE).Ext(addressee).Take();
}

std::vector<uint8_t> CP2PPdu::SetupRequestPdu(const SetupRequest& r)
{
    const size_t size = SetupRequestSize(r.type);
    if (size == 0)
        return {};
    Out o(size);
    o.U32(r.type).Session(r.confSessionID).Ext(r.dest).Check(r.check).U32(r.flags).Ext(r.sender).Info(r.info);
    // The size stands in for the layout here: 138 means a unit tail. A new keyed type that came to
    // the same total would wrongly take this branch, in ReadSetupRequest too.
    if (size == 138) {
        o.Unit(r.unit);
    } else {
        o.Key(r.key);
        if (r.type == PDUTYPE_P2PCONNECTION_SHOWYOUMYINFOANDIWAITYOURCONNECTION_REQUEST)
            o.U32(r.nAssistFlag).Port(r.nLocalPortNetOrder);
    }
    return o.Take();
}

std::vector<uint8_t> CP2PPdu::RelayedPdu(const P2PSessionCheckWords& check, const Relayed& r)
{
    const size_t size = RelayedSize(r.type);
    if (size == 0)
        return {};
    // RelayedSize starts at the flags word, so the type word and 20 bytes of check words are
    // added: the connect request is 4 + 20 + 64 = 88 bytes.
    Out o(4 + 20 + size);
    o.U32(r.type).Check(check).U32(r.flags).Ext(r.sender);
    // The relayed block keeps the ports the sender wrote (always 0).
    o.U32(r.info.nNatStatus).Addr(r.info.ulWANAddrNetOrder).Port(r.info.nWANPortNetOrder);
    o.Addr(r.info.ulLANAddrNetOrder).Port(r.info.nLANPortNetOrder).Addr(r.info.ulAddrNetMaskNetOrder);
    if (IsKeyedRelayed(r.type))
        o.Key(r.key);
    else
        o.Unit(r.unit);
    if (r.type == PDUTYPE_P2PCONNECTION_CONNECTTOTHATMAN_REQUEST)
        o.U32(r.nAssistFlag).Port(r.nLocalPortNetOrder).Port(r.nSeenPortNetOrder);
    return o.Take();
}

std::vector<uint8_t> CP2PPdu::DirectPdu(const Direct& r)
{
    const size_t size = DirectSize(r.type);
    if (size == 0)
        return {};
    Out o(size);
    o.U32(r.type).Check(r.check).Ext(r.sender);
    if (r.type == PDUTYPE_P2PCONNECTION_CRAZYSCOUTCONNECT) {
        o.U32(r.nMode);
    } else {
        o.Key(r.key);
        // Of the keyed types, only those of 60 bytes carry the flag; the 56-byte one ends with its
        // key.
        if (size == 60)
            o.U32(r.nAssistFlag);
    }
    return o.Take();
}

std::vector<uint8_t> CP2PPdu::InSessionRequestPdu(const InSessionRequest& r)
{
    return Out(INSESSION_REQUEST_SIZE)
        .U32(PDUTYPE_P2PCONNECTION_ISTHISUSERINSESSION_REQUEST)
        .Session(r.sessionID)
        .Global(r.asked)
        .Take();
}

std::vector<uint8_t> CP2PPdu::InSessionResponsePdu(const InSessionResponse& r)
{
    return Out(INSESSION_RESPONSE_SIZE)
        .U32(PDUTYPE_P2PCONNECTION_ISTHISUSERINSESSION_RESPONSE)
        .I32(r.result)
        .Global(r.asked)
        .I32(r.memberIndex)
        .Take();
}

bool CP2PPdu::ReadAboutResponse(const uint8_t* p, size_t n, GlobalIDExt& out)
{
    CP2PFieldReader in(p, n);
    GlobalIDExt v = in.Ext();
    if (!in.Ok())
        return false;
    out = v;
    return true;
}

bool CP2PPdu::ReadSetupRequest(uint32_t type, const uint8_t* p, size_t n, SetupRequest& out)
{
    const size_t size = SetupRequestSize(type);
    // The type word was already taken off, so 4 is added back before comparing: a 112-byte request
    // needs n of at least 108.
    if (size == 0 || n + 4 < size)
        return false;
    CP2PFieldReader in(p, n);
    SetupRequest v;
    v.type = type;
    v.confSessionID = in.Session();
    v.dest = in.Ext();
    v.check = in.Check();
    v.flags = in.U32();
    v.sender = in.Ext();
    v.info = in.Info();
    if (size == 138) {
        v.unit = in.Unit();
    } else {
        v.key = in.Key();
        if (type == PDUTYPE_P2PCONNECTION_SHOWYOUMYINFOANDIWAITYOURCONNECTION_REQUEST) {
            v.nAssistFlag = in.U32();
            v.nLocalPortNetOrder = in.Port();
        }
    }
    if (!in.Ok())
        return false;
    out = v;
    return true;
}

bool CP2PPdu::ReadRelayedFromFlags(uint32_t type, const uint8_t* p, size_t n, Relayed& out)
{
    const size_t size = RelayedSize(type);
    // No 4 is added here, unlike in the other readers, because this size already leaves out the
    // type word.
    if (size == 0 || n < size)
        return false;
    CP2PFieldReader in(p, n);
    Relayed v;
    v.type = type;
    v.flags = in.U32();
    v.sender = in.Ext();
    v.info = in.Info();
    if (IsKeyedRelayed(type))
        v.key = in.Key();
    else
        v.unit = in.Unit();
    if (type == PDUTYPE_P2PCONNECTION_CONNECTTOTHATMAN_REQUEST) {
        v.nAssistFlag = in.U32();
        v.nLocalPortNetOrder = in.Port();
        v.nSeenPortNetOrder = in.Port();
    }
    if (!in.Ok())
        return false;
    out = v;
    return true;
}

bool CP2PPdu::ReadRelayed(uint32_t type, const uint8_t* p, size_t n, P2PSessionCheckWords& check, Relayed& out)
{
    // Both tests must come before p + 20 and n - 20 below: a shorter length would wrap round to a
    // huge one.
    if (!p || n < 20)
        return false;
    // The reader is given just the check words; the rest is parsed by a second reader that starts
    // at the flags word.
    CP2PFieldReader in(p, 20);
    P2PSessionCheckWords c = in.Check();
    Relayed v;
    if (!in.Ok() || !ReadRelayedFromFlags(type, p + 20, n - 20, v))
        return false;
    // Assigned only after both parts parsed, so the caller never gets new check words beside old
    // fields.
    check = c;
    out = v;
    return true;
}

bool CP2PPdu::ReadDirect(uint32_t type, const uint8_t* p, size_t n, Direct& out)
{
    const size_t size = DirectSize(type);
    if (size == 0 || n + 4 < size)
        return false;
    CP2PFieldReader in(p, n);
    Direct v;
    v.type = type;
    v.check = in.Check();
    v.sender = in.Ext();
    // The scout carries no key, so v.key keeps its default; for the other types nMode stays 0.
    if (type == PDUTYPE_P2PCONNECTION_CRAZYSCOUTCONNECT) {
        v.nMode = in.U32();
    } else {
        v.key = in.Key();
        if (size == 60)
            v.nAssistFlag = in.U32();
    }
    if (!in.Ok())
        return false;
    out = v;
    return true;
}

// With a single fixed layout there is no size lookup: Ok() alone refuses a payload under 28 bytes.
bool CP2PPdu::ReadInSessionRequest(const uint8_t* p, size_t n, InSessionRequest& out)
{
    CP2PFieldReader in(p, n);
    InSessionRequest v;
    v.sessionID = in.Session();
    v.asked = in.Global();
    if (!in.Ok())
        return false;
    out = v;
    return true;
}

// Needs 20 bytes after the type word, and again relies on Ok() to catch a short one.
bool CP2PPdu::ReadInSessionResponse(const uint8_t* p, size_t n, InSessionResponse& out)
{
    CP2PFieldReader in(p, n);
    InSessionResponse v;
    v.result = in.I32();
    v.asked = in.Global();
    v.memberIndex = in.I32();
    if (!in.Ok())
        return false;
    out = v;
    return true;
}

} // namespace commkernel
