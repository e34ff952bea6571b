// Check server and client whose sends are recorded instead of sent, so a
// test can drive their handlers and timers directly and see what goes out.
#pragma once

#include "commkernel/udpcheck/udpcheckclientcommiteminst.h"
#include "commkernel/udpcheck/udpcheckservercommiteminst.h"

#include <arpa/inet.h>
#include <cstdint>
#include <mutex>
#include <vector>

// One recorded send, as SendPdu below was given it. The address and port stay in network byte
// order, so tests compare them with what Ip and Port return.
struct SentPdu {
    int socketNumber = -1;
    uint32_t type = 0;
    std::vector<uint8_t> payload; // with the type word
    uint32_t addr = 0;
    uint16_t port = 0;
    const uint8_t* Body() const { return payload.size() > 4 ? payload.data() + 4 : nullptr; }
    // Needs a payload of at least the 4-byte type word, since the subtraction is unsigned.
    uint32_t BodyLength() const { return uint32_t(payload.size() - 4); }
};

// Gives the address in network byte order, the form the PDU structs and handlers here take.
inline uint32_t Ip(const char* text)
{
    in_addr a {};
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

inline uint16_t Port(uint16_t hostOrder) { return htons(hostOrder); }

template <class Base>
class Recording : public Base {
public:
    using Base::Base;
    // Swaps the list out under the lock, so each send is handed out once and the next call starts
    // from an empty list.
    std::vector<SentPdu> Take()
    {
        std::lock_guard g(m_lock);
        std::vector<SentPdu> out;
        out.swap(m_sent);
        return out;
    }
    // Feeds a whole payload (type word first) as if a socket delivered it.
    void Feed(const std::vector<uint8_t>& payload, int socketNumber, uint32_t addr, uint16_t port)
    {
        // Big-endian type word: the bytes 00 00 05 7C give 1404. The payload must hold at least
        // these 4 bytes.
        const uint32_t type = (uint32_t(payload[0]) << 24) | (uint32_t(payload[1]) << 16) | (uint32_t(payload[2]) << 8)
            | payload[3];
        // The handler is a member of a template parameter's class, so the call needs this-> to be
        // looked up there.
        this->HandleParticularControlLevelPDU(type, payload.size() > 4 ? payload.data() + 4 : nullptr,
            uint32_t(payload.size() - 4), socketNumber, addr, port, -1);
    }

protected:
    int SendPdu(int socketNumber, const std::vector<uint8_t>& payload, uint32_t addr, uint16_t port) override
    {
        SentPdu s;
        s.socketNumber = socketNumber;
        s.type = (uint32_t(payload[0]) << 24) | (uint32_t(payload[1]) << 16) | (uint32_t(payload[2]) << 8) | payload[3];
        s.payload = payload;
        s.addr = addr;
        s.port = port;
        // The record is built first, so the lock is held just for the append.
        std::lock_guard g(m_lock);
        m_sent.push_back(std::move(s));
        return 0;
    }

private:
    std::mutex m_lock;
    std::vector<SentPdu> m_sent;
};

class RecordingClient : public Recording<commkernel::CUDPCheckClientCommItemInst> {
public:
    using Recording::Recording;

protected:
    // Opens no socket and returns 0, so the steps that want one can go on in a test without a
    // network.
    int MakeExtCheckSocket() override { return 0; }
};

using RecordingServer = Recording<commkernel::CUDPCheckServerCommItemInst>;
