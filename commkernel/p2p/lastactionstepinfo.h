// The set-up step a P2P comm item is in and the key of the attempt it
// follows, with the rules by which a step change or another member's attempt
// is accepted. Guarded by its own lock (the item's step lock).
#pragma once

#include "commkernel/globalid.h"
#include "commkernel/p2p/p2pidentities.h"

#include <cstdint>
#include <mutex>

namespace commkernel {

class CLastActionStepInfo {
public:
    // Steps of the set-up.
    static constexpr int STEP_NONE = 0;
    static constexpr int STEP_ASKED_WAITER_INFO = 2;
    static constexpr int STEP_SHOWED_MY_INFO = 4;
    static constexpr int STEP_CONNECTING = 6;
    static constexpr int STEP_ANNOUNCING = 14;
    static constexpr int STEP_DONE = 16;

    // What the conflict rules need to know of the two members.
    struct Parties {
        GlobalID own;
        GlobalID peer;
        int nSetupMode = 1;       // 1 active, 2 passive
        int nCompareLevel = 0;    // CompareConnectionLevel(own, peer)
    };

    struct Snapshot {
        int nActionStep = STEP_NONE;
        uint32_t nTick = 0;
        GlobalIDPasswd key;
    };

    // Step 0 with `key`, changed at `now`.
    void Reset(const GlobalIDPasswd& key, uint32_t now);
    // 0 accepted; -10 the same attempt going back; -20/-30/-40/-50 another
    // attempt refused (the connector's attempt never replaces the waiter's).
    int ChangeOrReplace(int newStep, const GlobalIDPasswd& key, const Parties& parties, uint32_t now);
    Snapshot Get() const;

private:
    mutable std::mutex m_lock;
    Snapshot m_info;
};

} // namespace commkernel
