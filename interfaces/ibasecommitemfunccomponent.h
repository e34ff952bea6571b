// A stand-alone connection's face to its caller: valid until the connection
// is destroyed or reported closed.
#pragma once

#include <cstdint>

// Parameters a stand-alone TCP server takes through DealwithConnectionData:
// big-endian words, the first naming the parameter.
// - ADMISSION: peers per source address, slots kept free for newcomers (the
//   oldest peer not vouched for is closed to keep them free), ms a started
//   frame may take to complete, ms a peer not vouched for may stay; 0 turns
//   a rule off.
// - TRUST_PEER: peer slot the owner vouches for (it signed in).
// - DISTRUST_PEER: peer slot the owner no longer vouches for (its sign-in
//   ended); the rules for peers not vouched for apply to it again.
constexpr uint32_t CONNDATA_SERVER_ADMISSION = 31;
constexpr uint32_t CONNDATA_SERVER_TRUST_PEER = 32;
constexpr uint32_t CONNDATA_SERVER_DISTRUST_PEER = 33;

class IBaseCommItemFuncComponent {
public:
    // Pass parameters to the connection.
    virtual int DealwithConnectionData(const uint8_t* pData, uint32_t dwLength) = 0;
    // Sends an application-data frame of a type of 10000 or more (-3
    // otherwise). UDP: to the address and port (network order), or the
    // connection's peer when both are 0. TCP: to the peer slot (0 for a
    // client).
    virtual int SendApplicationData(uint32_t dwApplicationType, const uint8_t* pData, uint32_t dwLength,
        int nPeerSlot, uint32_t ulDestAddress, uint16_t nDestPort) = 0;

protected:
    ~IBaseCommItemFuncComponent() = default;
};
