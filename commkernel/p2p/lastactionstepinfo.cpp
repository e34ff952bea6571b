/*
 * Keeps one set-up step together with the key of the attempt it belongs to, and decides whether a
 * new step may be taken. A step for the stored key may stay or advance; a step for another key
 * goes in only when a passive end is still at step 0 or when the key belongs to the member who
 * waits. Reset installs a key at step 0, ChangeOrReplace moves on from there, and Get hands out a
 * copy, all under one mutex so that step and key are read as a pair.
 */
#include "commkernel/p2p/lastactionstepinfo.h"

#include "commkernel/kernellog.h"

namespace commkernel {

namespace {
constexpr int P2P_LOG_LEVEL = 3569;
}

void CLastActionStepInfo::Reset(const GlobalIDPasswd& key, uint32_t now)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_info.nActionStep = STEP_NONE;
    m_info.nTick = now;
    m_info.key = key;
}

int CLastActionStepInfo::ChangeOrReplace(int newStep, const GlobalIDPasswd& key, const Parties& parties, uint32_t now)
{
    std::lock_guard<std::mutex> guard(m_lock);
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
        "************************Enter ChangeOrReplaceLastActionStep and nLastActionStep=%d--GlobalIDPasswd(%d,%d,%d,%d)",
        newStep, key.id.nUnitType, key.id.nClusterID, key.id.nUnitID, key.nTick);
    if (key == m_info.key) {
        // An equal step passes, so a repeated PDU at step 6 is accepted again, while step 4
        // arriving at step 6 gets -10.
        if (newStep < m_info.nActionStep)
            return -10;
        m_info.nActionStep = newStep;
        m_info.nTick = now;
        return 0;
    }
    // A passive end that has not begun takes the first key that comes, without asking who waits.
    if (m_info.nActionStep == STEP_NONE && parties.nSetupMode == 2) {
        m_info.nActionStep = newStep;
        m_info.key = key;
        return 0;
    }
    const int c = parties.nCompareLevel;
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
        "************************ChangeOrReplaceLastActionStep----Call CompareConnectionLevel--return "
        "%d--MyGlobalIDPasswd(%d,%d,%d,%d)--DestUserGlobalIDPasswd(%d,%d,%d,%d)--MyGlobalIDPasswd(%d,%d,%d,%d)",
        c, parties.own.nUnitType, parties.own.nClusterID, parties.own.nUnitID, 0, parties.peer.nUnitType,
        parties.peer.nClusterID, parties.peer.nUnitID, 0, key.id.nUnitType, key.id.nClusterID, key.id.nUnitID,
        key.nTick);
    // Only the waiter's attempt may go on.
    GlobalID waiter;
    int refusal;
    if (c > 0) {
        waiter = parties.peer;
        refusal = -20;
    } else if (c < 0) {
        waiter = parties.own;
        refusal = -30;
    } else if (parties.own < parties.peer) {
        waiter = parties.own;
        refusal = -40;
    } else {
        waiter = parties.peer;
        refusal = -50;
    }
    // With own code 52 and peer code 12, c is 1 and the peer waits, so a key with this end's own
    // id gets -20.
    if (key.id != waiter) {
        if (refusal == -30)
            WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
                "************************ChangeOrReplaceLastActionStep return -30 and nLastActionStep=%d--"
                "m_LastActionStepInfo.nActionStep=%d--m_LastActionStepInfo.GlobalIDPasswd(%d,%d,%d,%d)",
                newStep, m_info.nActionStep, m_info.key.id.nUnitType, m_info.key.id.nClusterID,
                m_info.key.id.nUnitID, m_info.key.nTick);
        return refusal;
    }
    m_info.nActionStep = newStep;
    m_info.key = key;
    m_info.nTick = now;
    return 0;
}

CLastActionStepInfo::Snapshot CLastActionStepInfo::Get() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_info;
}

} // namespace commkernel
