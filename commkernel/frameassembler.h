// Cuts a TCP byte stream back into frames: an 80-byte header, checked, then
// exactly the payload length it announces. Bytes may arrive in any chunking.
// A header that fails its check or announces more than the largest body
// makes the assembler refuse the stream; its peer is then closed.
#pragma once

#include "commkernel/frameheader.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace commkernel {

class CFrameAssembler {
public:
    enum : int {
        ASSEMBLE_OK = 0,
        ASSEMBLE_BADHEADER = -1,
        ASSEMBLE_TOOLONG = -2,
        ASSEMBLE_STOPPED = -3, // the sink asked to stop
    };

    // Called per complete frame with its header and payload (null when the
    // payload is empty). Answering false stops the feed.
    using FrameSink = std::function<bool(const CFrameHeader& header, const uint8_t* payload, uint32_t length)>;

    explicit CFrameAssembler(uint32_t maxBody = TCP_MAX_BODY);

    // Back to header mode; a refused stream is accepted again.
    void Reset();

    // Where the next received bytes go, and how many fit there now (at most
    // what the current part still needs).
    uint8_t* WritePointer();
    size_t Needed() const;
    // Accounts n bytes written at WritePointer() (n <= Needed()).
    int Commit(size_t n, const FrameSink& sink);

    // Copies and commits any amount of bytes.
    int Feed(const uint8_t* data, size_t length, const FrameSink& sink);

    bool InHeaderMode() const { return m_headerMode; }
    // Between frames: no byte of the next one has arrived.
    bool IsBetweenFrames() const { return m_headerMode && m_received == 0; }
    bool IsRefused() const { return m_refused != ASSEMBLE_OK; }

    // Gives back the room of the frame being read (the stream ended within
    // it); only the thread that reads the stream calls it.
    void GiveBackRoom();
    // Drops the frame whose body is being read: its room goes back now, the
    // rest of its body is read and thrown away, and the frame after it is
    // read as any other. False when no body was being read (a header holds
    // no room). Only the thread that reads the stream calls it.
    bool DropFrame();
    // Counts the bodies begun: the number of the one being read.
    uint64_t BodyNumber() const { return m_bodyNumber; }
    // Bytes of body room held now: only while a frame's body is read, the
    // room that unfinished frame holds.
    uint32_t BodyRoom() const { return m_bodyRoom; }
    // Bytes of the body being read that came so far (0 between bodies).
    uint32_t BodyReceived() const { return m_headerMode ? 0 : uint32_t(m_received); }

private:
    int CompletePart(const FrameSink& sink);

    // Room for the body being read: it starts at a small frame's size at
    // most, grows as a larger body's bytes arrive (a header alone does not
    // claim its announced size) and is given back once the frame is
    // delivered, so a connection between frames holds none, whatever it
    // sent before.
    static constexpr uint32_t SMALL_BODY = 4096;
    bool MakeRoom(uint32_t length);
    // The room is full and the body needs more: doubles it, up to the body.
    bool GrowRoom();

    uint32_t m_maxBody;
    uint8_t m_header[FRAME_HEADER_SIZE] = {};
    std::unique_ptr<uint8_t[]> m_body;
    uint32_t m_bodyRoom = 0;
    CFrameHeader m_parsed;
    bool m_headerMode = true;
    bool m_dropping = false;
    uint64_t m_bodyNumber = 0;
    size_t m_expected = FRAME_HEADER_SIZE;
    size_t m_received = 0;
    int m_refused = ASSEMBLE_OK;
};

} // namespace commkernel
