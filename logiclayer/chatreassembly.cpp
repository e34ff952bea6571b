/*
 * Sorts each payload into header, piece or whole data and fills announced transfers until they are
 * complete. Accept is the way in: it drops expired entries, then lets AcceptHeader open an entry
 * for a header, or copies a piece into its entry. The header must arrive before its pieces, since
 * a piece without an entry is reported as WholeData. Find returns pointers into m_Entries, good
 * only until that vector grows or loses an entry.
 */
#include "logiclayer/chatreassembly.h"

#include <algorithm>
#include <cstring>

namespace logiclayer {

namespace {

DWORD WordAt(const BYTE* p)
{
    return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | DWORD(p[3]);
}

} // namespace

CChatReassembly::Entry* CChatReassembly::Find(const LOGICGLOBALID& sender, DWORD tick)
{
    for (Entry& e : m_Entries)
        if (e.tick == tick && e.sender == sender)
            return &e;
    return nullptr;
}

void CChatReassembly::Expire(uint64_t nowMs)
{
    // startedMs is set by the header and not renewed by pieces, so the whole transfer has 60
    // seconds. nowMs must not run backwards: the unsigned difference would wrap and drop the
    // entry.
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [nowMs](const Entry& e) { return nowMs - e.startedMs > ENTRY_LIFETIME_MS; }),
                    m_Entries.end());
}

void CChatReassembly::MakeRoomFor(const LOGICGLOBALID& sender)
{
    // The oldest entry goes first: of this sender when it has too many, else
    // of anybody when the table is full.
    const auto oldestOf = [this](auto pred) {
        auto oldest = m_Entries.end();
        for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
            if (pred(*it) && (oldest == m_Entries.end() || it->startedMs < oldest->startedMs))
                oldest = it;
        return oldest;
    };
    const size_t mine = size_t(std::count_if(m_Entries.begin(), m_Entries.end(),
                                             [&](const Entry& e) { return e.sender == sender; }));
    if (mine >= MAX_ENTRIES_PER_SENDER) {
        auto it = oldestOf([&](const Entry& e) { return e.sender == sender; });
        if (it != m_Entries.end())
            m_Entries.erase(it);
    }
    // Checked after the sender's own limit: a sender with 4 entries in a full table of 64 has just
    // given one up, so nobody else loses theirs.
    if (m_Entries.size() >= MAX_ENTRIES) {
        auto it = oldestOf([](const Entry&) { return true; });
        if (it != m_Entries.end())
            m_Entries.erase(it);
    }
}

// A total of 2000 calls for exactly 3 pieces, (2000 + 899) / 900 rounded down; a header with
// another count is consumed without opening an entry.
CChatReassembly::Outcome CChatReassembly::AcceptHeader(const LOGICGLOBALID& sender, DWORD tick, DWORD pieces,
                                                       DWORD total, uint64_t nowMs)
{
    // Checked before anything is sized: the numbers are the peer's.
    if (total < CHAT_PIECE_SIZE || total > MAX_CHAT_TOTAL || pieces != PieceCount(total))
        return Outcome::Consumed;
    if (Entry* e = Find(sender, tick)) {
        if (e->pieces == pieces && e->total == total)
            return Outcome::Consumed; // a repeated header keeps what has come
        *e = Entry();
        e->sender = sender;
        e->tick = tick;
    } else {
        MakeRoomFor(sender);
        m_Entries.emplace_back();
        m_Entries.back().sender = sender;
        m_Entries.back().tick = tick;
    }
    Entry& e = *Find(sender, tick);
    e.pieces = pieces;
    e.total = total;
    e.startedMs = nowMs;
    e.have.assign(pieces, false);
    e.buffer.assign(total, 0);
    return Outcome::Consumed;
}

CChatReassembly::Outcome CChatReassembly::Accept(const LOGICGLOBALID& sender, const BYTE* pPayload, DWORD dwLength,
                                                 uint64_t nowMs, std::vector<BYTE>& joined)
{
    joined.clear();
    Expire(nowMs);
    if (!pPayload || dwLength < CHAT_PIECE_PREFIX)
        return Outcome::WholeData;

    const DWORD mark = WordAt(pPayload);
    const DWORD tick = WordAt(pPayload + 4);
    const DWORD third = WordAt(pPayload + 8);
    const DWORD fourth = WordAt(pPayload + 12);

    if (mark == CHAT_HEADER_MARK && dwLength == CHAT_PIECE_PREFIX)
        return AcceptHeader(sender, tick, third, fourth, nowMs);

    if (mark != CHAT_PIECE_MARK)
        return Outcome::WholeData;
    Entry* e = Find(sender, tick);
    const DWORD index = third;
    const DWORD pieceLength = fourth;
    // The index is checked before PieceLength, whose subtraction would wrap for a start beyond the
    // total. For a total of 2000, piece 2 must carry 200 bytes.
    if (!e || index >= e->pieces || pieceLength != PieceLength(e->total, index)
        || dwLength - CHAT_PIECE_PREFIX != pieceLength)
        return Outcome::WholeData;

    // A repeated piece is not counted again; otherwise arrived could reach pieces while a gap is
    // left in the buffer.
    if (!e->have[index]) {
        std::memcpy(e->buffer.data() + size_t(index) * CHAT_PIECE_SIZE, pPayload + CHAT_PIECE_PREFIX, pieceLength);
        e->have[index] = true;
        ++e->arrived;
    }
    if (e->arrived < e->pieces)
        return Outcome::Consumed;

    // Moved out before the erase, which makes e invalid.
    joined = std::move(e->buffer);
    m_Entries.erase(m_Entries.begin() + (e - m_Entries.data()));
    return Outcome::Completed;
}

} // namespace logiclayer
