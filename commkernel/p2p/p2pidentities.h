// The small identity records that P2P set-up PDUs carry: a member as the
// conference session knows it, the key of one set-up attempt, and the words
// that both ends of one P2P session share.
#pragma once

#include "commkernel/globalid.h"
#include "commkernel/sessionid.h"

#include <cstdint>

namespace commkernel {

// A member's GlobalID and its index in the conference session.
struct GlobalIDExt {
    GlobalID id;
    int32_t nExtInfo = -1;
    friend bool operator==(const GlobalIDExt&, const GlobalIDExt&) = default;
};

// One set-up attempt: whose attempt it is and the tick its comm item was
// made at. Not a secret despite the name.
struct GlobalIDPasswd {
    GlobalID id;
    int32_t nTick = 0;
    friend bool operator==(const GlobalIDPasswd&, const GlobalIDPasswd&) = default;
};

// nSessionKey and SessionID of the P2P session entity.
struct P2PSessionCheckWords {
    int32_t nSessionKey = 0;
    SessionID sessionID;
    friend bool operator==(const P2PSessionCheckWords&, const P2PSessionCheckWords&) = default;
};

} // namespace commkernel
