// Receive-side interfaces: a receive buffer per sender and channel, the
// consumer it delivers to, and the entity face through which a block buffer
// asks a sender to resend.
#pragma once

#include "commkernel/globalid.h"

#include <cstdint>

namespace commkernel {

struct SessionDataPiece;

class IBufferManageCallback {
public:
    virtual ~IBufferManageCallback() = default;
    virtual int OnCompleteData(const uint8_t* data, uint32_t length, int channel, int priority,
        const GlobalID& source, int extWord)
        = 0;
    virtual int OnError(int errorCode, const uint8_t* data, uint32_t length) = 0;
    // The stream lost frames: what is half read must be dropped.
    virtual void OnStreamGap() {}
};

class IBaseRecvBufferManage {
public:
    virtual ~IBaseRecvBufferManage() = default;
    virtual int FillWithData(const SessionDataPiece& piece) = 0;
    virtual int CheckoutBufferData() = 0;
    virtual int SetNextDataIndex(int previous, int next, int force) = 0;
};

class IBufferManageAssistFunction {
public:
    virtual ~IBufferManageAssistFunction() = default;
    // Sends a resend request (a class-8 frame) to the member whose data is
    // missing; the caller's pacing times come first.
    virtual int SendResendRequest(uint32_t sinceAccepted, uint32_t sinceAttempt, const GlobalID& member,
        int recordIndexHint, int commItemRecordIndex, int32_t word7, int32_t word8, int32_t word13,
        const uint8_t* request, uint32_t length)
        = 0;
};

} // namespace commkernel

namespace commkernel {

// Framing side of a stream reader: a 4-byte big-endian length, then the body.
class ICallbackCheckData {
public:
    virtual ~ICallbackCheckData() = default;
    virtual int OneCompleteDataCheckout(int result, const uint8_t* data, uint32_t length) = 0;
};

} // namespace commkernel
