// Joins chat data that a peer sent in pieces. A sender cuts chat of 900 bytes
// or more into a 16-byte header (9999, tick, piece count, total length) and
// pieces (9998, tick, index, piece length, bytes). Pieces are placed by their
// index, so the order in which they arrive does not matter, and entries are
// keyed by sender and tick, so one peer's pieces never join another's.
//
// Whole chat data travels in the same message and may begin with the same
// words (a chat id of 9998 or 9999): a header is taken only in its exact
// 16-byte form, and a piece only when it belongs to an announced transfer of
// the same sender and has exactly the size its index calls for. Anything else
// is whole data.
//
// The announced total comes from the peer: it is checked against
// MAX_CHAT_TOTAL before any buffer is sized, the table holds a bounded number
// of entries, and entries that never complete expire.
#pragma once

#include "interfaces/logicrecords.h"

#include <cstdint>
#include <vector>

namespace logiclayer {

class CChatReassembly
{
public:
    static constexpr DWORD CHAT_HEADER_MARK = 9999;
    static constexpr DWORD CHAT_PIECE_MARK = 9998;
    static constexpr DWORD CHAT_PIECE_SIZE = 900;
    static constexpr DWORD CHAT_PIECE_PREFIX = 16;
    // Chat data is far smaller than this; a larger announcement is refused.
    static constexpr DWORD MAX_CHAT_TOTAL = 64 * 1024;
    static constexpr size_t MAX_ENTRIES = 64;
    static constexpr size_t MAX_ENTRIES_PER_SENDER = 4;
    static constexpr uint64_t ENTRY_LIFETIME_MS = 60 * 1000;

    enum class Outcome
    {
        WholeData, // not a header or piece: deliver the payload as it is
        Consumed,  // a header or piece, kept (or a refused header): nothing to deliver
        Completed, // the last piece came: the joined data is in `joined`
    };

    Outcome Accept(const LOGICGLOBALID& sender, const BYTE* pPayload, DWORD dwLength, uint64_t nowMs,
                   std::vector<BYTE>& joined);

    void Clear() { m_Entries.clear(); }
    size_t Size() const { return m_Entries.size(); }

    // Number of pieces a chat of dwTotal bytes is cut into.
    static DWORD PieceCount(DWORD dwTotal) { return (dwTotal + CHAT_PIECE_SIZE - 1) / CHAT_PIECE_SIZE; }
    // Length of piece nIndex of a chat of dwTotal bytes.
    static DWORD PieceLength(DWORD dwTotal, DWORD nIndex)
    {
        const DWORD start = nIndex * CHAT_PIECE_SIZE;
        return dwTotal - start < CHAT_PIECE_SIZE ? dwTotal - start : CHAT_PIECE_SIZE;
    }

private:
    struct Entry
    {
        LOGICGLOBALID sender;
        DWORD tick = 0;
        DWORD pieces = 0;
        DWORD total = 0;
        DWORD arrived = 0;
        uint64_t startedMs = 0;
        std::vector<bool> have;
        std::vector<BYTE> buffer;
    };

    Outcome AcceptHeader(const LOGICGLOBALID& sender, DWORD tick, DWORD pieces, DWORD total, uint64_t nowMs);
    Entry* Find(const LOGICGLOBALID& sender, DWORD tick);
    void Expire(uint64_t nowMs);
    void MakeRoomFor(const LOGICGLOBALID& sender);

    std::vector<Entry> m_Entries;
};

} // namespace logiclayer
