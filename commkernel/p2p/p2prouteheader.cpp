/*
 * Turns the route header into bytes and back, and finds a member among its hops. The layout is an
 * item count and the items, the origin, then a hop count and the hops, all of fixed width, so each
 * count can be checked against the bytes left before memory is taken for it.
 */
#include "commkernel/p2p/p2prouteheader.h"

#include "commkernel/bytestream.h"

namespace commkernel {

std::vector<uint8_t> CP2PRouteHeader::Write() const
{
    if (hops.size() > MAX_HOPS)
        return {};
    // The 20 bytes are two counts and the 12-byte origin; two hops and no items make 68.
    CByteStream s(20 + ITEM_SIZE * items.size() + HOP_SIZE * hops.size());
    s.WriteDWORD(uint32_t(items.size()));
    for (const auto& item : items) {
        uint8_t bytes[ITEM_SIZE] = {};
        // A shorter item is padded with zeros and a longer one cut to 16 bytes.
        for (size_t i = 0; i < item.size() && i < ITEM_SIZE; ++i)
            bytes[i] = item[i];
        s.WriteBytes(bytes, ITEM_SIZE);
    }
    s.WriteInt(origin.nUnitType);
    s.WriteInt(origin.nClusterID);
    s.WriteInt(origin.nUnitID);
    s.WriteDWORD(uint32_t(hops.size()));
    for (const Hop& h : hops) {
        s.WriteDWORD(h.tag);
        s.WriteDWORD(0);
        s.WriteInt(h.member.nUnitType);
        s.WriteInt(h.member.nClusterID);
        s.WriteInt(h.member.nUnitID);
        s.WriteInt(h.indexOnTransferUnit);
    }
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetSize());
}

bool CP2PRouteHeader::Read(const uint8_t* p, size_t n)
{
    if (!p)
        return false;
    CByteStream s(p, n);
    uint32_t h = 0;
    // The product is taken in 64 bits so that a huge count cannot wrap and pass.
    if (!s.ReadDWORD(h) || uint64_t(h) * ITEM_SIZE > s.Remaining())
        return false;
    std::vector<std::vector<uint8_t>> readItems(h, std::vector<uint8_t>(ITEM_SIZE));
    for (auto& item : readItems)
        s.ReadBytes(item.data(), ITEM_SIZE);
    GlobalID from;
    uint32_t l = 0;
    s.ReadInt(from.nUnitType);
    s.ReadInt(from.nClusterID);
    s.ReadInt(from.nUnitID);
    if (!s.ReadDWORD(l) || l == 0 || l > MAX_HOPS || uint64_t(l) * HOP_SIZE > s.Remaining())
        return false;
    std::vector<Hop> readHops(l);
    for (Hop& hop : readHops) {
        uint32_t zero = 0;
        s.ReadDWORD(hop.tag);
        // Read only to step over the word; its value is not checked.
        s.ReadDWORD(zero);
        s.ReadInt(hop.member.nUnitType);
        s.ReadInt(hop.member.nClusterID);
        s.ReadInt(hop.member.nUnitID);
        s.ReadInt(hop.indexOnTransferUnit);
    }
    if (s.IsFailed())
        return false;
    // Members change only from here on, so a refused header leaves the old contents.
    items = std::move(readItems);
    origin = from;
    hops = std::move(readHops);
    return true;
}

int CP2PRouteHeader::FindHop(const GlobalID& own) const
{
    for (size_t i = 0; i < hops.size(); ++i)
        if (hops[i].member == own)
            return int(i);
    return -1;
}

} // namespace commkernel
