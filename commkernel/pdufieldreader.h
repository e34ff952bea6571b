// Sequential reader of PDU fields: big-endian words, byte-reversed
// network-order addresses and ports, GlobalIDs and SessionIDs. The bytes
// come from peers: an overrun marks the reader failed and every later read
// gives zeros, so a caller reads field after field and tests Ok() once.
#pragma once

#include "commkernel/bytestream.h"
#include "commkernel/globalid.h"
#include "commkernel/netorderfield.h"
#include "commkernel/sessionid.h"

#include <cstddef>
#include <cstdint>

namespace commkernel {

class CPduFieldReader {
public:
    CPduFieldReader(const uint8_t* p, size_t n)
        : m_s(p ? p : reinterpret_cast<const uint8_t*>(""), p ? n : 0)
    {
    }
    uint32_t U32()
    {
        uint32_t v = 0;
        m_s.ReadDWORD(v);
        return v;
    }
    int32_t I32() { return int32_t(U32()); }
    uint16_t U16()
    {
        uint16_t v = 0;
        m_s.ReadWORD(v);
        return v;
    }
    uint32_t Addr()
    {
        uint8_t w[4] = {};
        m_s.ReadBytes(w, 4);
        return NetOrderField::AddrFromWire(w);
    }
    uint16_t Port()
    {
        uint8_t w[2] = {};
        m_s.ReadBytes(w, 2);
        return NetOrderField::PortFromWire(w);
    }
    GlobalID Global()
    {
        GlobalID g;
        g.nUnitType = I32();
        g.nClusterID = I32();
        g.nUnitID = I32();
        return g;
    }
    SessionID Session()
    {
        SessionID s;
        for (auto& w : s.w)
            w = I32();
        return s;
    }
    bool Ok() const { return !m_s.IsFailed(); }
    size_t Remaining() const { return m_s.Remaining(); }
    size_t Pos() const { return m_s.GetCurPos(); }
    void Skip(size_t n) { m_s.Skip(n); }

private:
    CByteStream m_s;
};

} // namespace commkernel
