// Gathers the frames one thread sends on TCP connections while a batch is
// open on that thread, and writes each connection's share in one go when the
// outermost batch closes: the answers of one pump, or the acknowledgements of
// one receive burst, leave as one segment instead of one each. Lives on the
// stack of the thread that opens it; a batch opened inside another is part
// of it.
#pragma once

#include <memory>
#include <vector>

namespace commkernel {

struct TCPPeerConnection;

class CTCPSendBatch {
public:
    CTCPSendBatch();
    ~CTCPSendBatch();
    CTCPSendBatch(const CTCPSendBatch&) = delete;
    CTCPSendBatch& operator=(const CTCPSendBatch&) = delete;

    // The batch open on the calling thread, or null.
    static CTCPSendBatch* Current();
    // A connection that now holds frames back for this batch.
    void Enlist(std::shared_ptr<TCPPeerConnection> connection);
    // Writes what the calling thread's batch holds so far; called before the
    // thread blocks waiting for a peer, which may be waiting for those frames.
    static void FlushCurrent();

private:
    void Flush();

    CTCPSendBatch* m_outer;
    std::vector<std::shared_ptr<TCPPeerConnection>> m_connections;
};

} // namespace commkernel
