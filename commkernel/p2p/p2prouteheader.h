// The route header that P2P session data carries as its extra data: the
// member that wrote it and up to four next hops. It comes from peers, so the
// reader checks every count against the bytes it has.
#pragma once

#include "commkernel/globalid.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace commkernel {

class CP2PRouteHeader {
public:
    static constexpr uint32_t MAX_HOPS = 4;
    static constexpr size_t ITEM_SIZE = 16;
    static constexpr size_t HOP_SIZE = 24;

    struct Hop {
        uint32_t tag = 1;      // 1, 2 or 3: how the hop relays further
        GlobalID member;
        int32_t indexOnTransferUnit = 0; // 0 for a direct link
        friend bool operator==(const Hop&, const Hop&) = default;
    };

    // Items a header may carry in front (the writer here never makes any).
    std::vector<std::vector<uint8_t>> items;
    GlobalID origin { 0, 0, 0 };
    std::vector<Hop> hops;

    // 20 + 24 l bytes (plus 16 per item); empty with more than four hops.
    std::vector<uint8_t> Write() const;
    // False when the bytes are shorter than the counts say, or name more than
    // four hops or none.
    bool Read(const uint8_t* p, size_t n);
    // The first hop that names `own`, or -1.
    int FindHop(const GlobalID& own) const;
};

} // namespace commkernel
