/*
 * Runs a two-state machine over a received stream: header bytes fill a fixed array, body bytes a
 * buffer that grows with them. A reader asks Needed(), writes that many bytes at WritePointer()
 * and reports them to Commit(), which switches state and calls the sink; Feed() does the same for
 * bytes already in memory. A refusal sticks until Reset().
 */
#include "commkernel/frameassembler.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace commkernel {

namespace {

// Where the bytes of a dropped body go: nobody reads them.
constexpr size_t DROP_SCRATCH = 16384;
// One buffer per thread, so assemblers dropping bodies on different threads do not write to the
// same memory.
uint8_t* DropScratch()
{
    thread_local uint8_t scratch[DROP_SCRATCH];
    return scratch;
}

} // namespace

CFrameAssembler::CFrameAssembler(uint32_t maxBody)
    : m_maxBody(maxBody)
{
}

void CFrameAssembler::Reset()
{
    m_headerMode = true;
    m_expected = FRAME_HEADER_SIZE;
    m_received = 0;
    m_refused = ASSEMBLE_OK;
    m_dropping = false;
}

bool CFrameAssembler::MakeRoom(uint32_t length)
{
    // A small body's own size; a larger body's room starts at a small
    // frame's and grows as it arrives.
    const uint32_t room = std::min(length, std::min(SMALL_BODY, m_maxBody));
    if (room <= m_bodyRoom)
        return true;
    m_body.reset(new (std::nothrow) uint8_t[room]);
    m_bodyRoom = m_body ? room : 0;
    return m_body != nullptr;
}

// For a body of 10000 bytes the room goes 4096, 8192, 10000. The old buffer is released only after
// the new one is allocated and filled.
bool CFrameAssembler::GrowRoom()
{
    const auto room = uint32_t(std::min<size_t>(m_expected, std::max<size_t>(size_t(m_bodyRoom) * 2, SMALL_BODY)));
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[room]);
    if (!grown)
        return false;
    if (m_received > 0)
        std::memcpy(grown.get(), m_body.get(), m_received);
    m_body = std::move(grown);
    m_bodyRoom = room;
    return true;
}

void CFrameAssembler::GiveBackRoom()
{
    m_body.reset();
    m_bodyRoom = 0;
}

// m_expected and m_received stay as they are, so the count still finds the next header: 3000 of
// 10000 bytes received leaves 7000 to throw away.
bool CFrameAssembler::DropFrame()
{
    if (m_headerMode || m_refused != ASSEMBLE_OK)
        return false;
    GiveBackRoom();
    m_dropping = true;
    return true;
}

uint8_t* CFrameAssembler::WritePointer()
{
    // No offset is added: each read overwrites the scratch from its start, and Needed() caps it at
    // the scratch size.
    if (m_dropping)
        return DropScratch();
    return (m_headerMode ? m_header : m_body.get()) + m_received;
}

size_t CFrameAssembler::Needed() const
{
    if (m_refused != ASSEMBLE_OK)
        return 0;
    if (m_dropping)
        return std::min(m_expected - m_received, DROP_SCRATCH);
    return (m_headerMode ? m_expected : std::min<size_t>(m_expected, m_bodyRoom)) - m_received;
}

int CFrameAssembler::Commit(size_t n, const FrameSink& sink)
{
    if (m_refused != ASSEMBLE_OK)
        return m_refused;
    n = std::min(n, Needed());
    m_received += n;
    if (m_dropping) {
        if (m_received == m_expected) {
            m_dropping = false;
            m_headerMode = true;
            m_expected = FRAME_HEADER_SIZE;
            m_received = 0;
        }
        return ASSEMBLE_OK;
    }
    if (m_received < m_expected) {
        // Must grow now: with the room full and the body unfinished, Needed() would answer 0 and
        // Feed() would loop without progress.
        if (!m_headerMode && m_received == m_bodyRoom && !GrowRoom())
            m_refused = ASSEMBLE_TOOLONG;
        return m_refused;
    }
    return CompletePart(sink);
}

int CFrameAssembler::CompletePart(const FrameSink& sink)
{
    if (m_headerMode) {
        if (!CheckFrameHeader(m_header)) {
            m_refused = ASSEMBLE_BADHEADER;
            return m_refused;
        }
        m_parsed.Parse(m_header, FRAME_HEADER_SIZE);
        const uint32_t bodyLength = m_parsed.PayloadLength();
        // Refused on the announced length alone, before any body room is claimed.
        if (bodyLength > m_maxBody) {
            m_refused = ASSEMBLE_TOOLONG;
            return m_refused;
        }
        if (bodyLength > 0) {
            if (!MakeRoom(bodyLength)) {
                m_refused = ASSEMBLE_TOOLONG;
                return m_refused;
            }
            m_headerMode = false;
            ++m_bodyNumber;
            m_expected = bodyLength;
            m_received = 0;
            return ASSEMBLE_OK;
        }
        // No body: delivered at once, and no zero-length read is asked for.
    }
    const uint32_t length = m_headerMode ? 0 : uint32_t(m_expected);
    // The state is already set for the next header when the sink runs, so after a stop the
    // assembler can go on with the following frame.
    m_headerMode = true;
    m_expected = FRAME_HEADER_SIZE;
    m_received = 0;
    const bool goOn = !sink || sink(m_parsed, length ? m_body.get() : nullptr, length);
    // The payload pointer given to the sink ends here; a sink that needs the bytes later must copy
    // them.
    GiveBackRoom();
    // A stop is not stored in m_refused, unlike the other errors, so a later call is not refused.
    return goOn ? ASSEMBLE_OK : ASSEMBLE_STOPPED;
}

int CFrameAssembler::Feed(const uint8_t* data, size_t length, const FrameSink& sink)
{
    size_t used = 0;
    while (used < length) {
        if (m_refused != ASSEMBLE_OK)
            return m_refused;
        const size_t n = std::min(Needed(), length - used);
        std::memcpy(WritePointer(), data + used, n);
        used += n;
        const int r = Commit(n, sink);
        if (r != ASSEMBLE_OK)
            return r;
    }
    return m_refused;
}

} // namespace commkernel
