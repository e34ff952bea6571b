// An assist thread environment: one thread (while it serves a session) that
// every 50 ms asks the session group to run each listed session's work of
// this environment's kind.
#pragma once

#include "commkernel/msgqueuemanage.h"
#include "commkernel/sessionid.h"
#include "commkernel/sessionsnewthreadenvassist.h"

#include <mutex>
#include <vector>

namespace commkernel {

class CSessionMgrNewThreadEnvAssistClass : public IMsgQueueManage {
public:
    static constexpr uint32_t ASSIST_TIMER_MS = 20;

    CSessionMgrNewThreadEnvAssistClass(int kind, int priorityCode, ISessionsNewThreadEnvAssist* group,
        IKernelClock* clock);
    ~CSessionMgrNewThreadEnvAssistClass() override;

    int HandleMessageOnCommand(int32_t command, int32_t subValue, const uint8_t*, uint32_t, const uint8_t*,
        uint32_t) override;
    int NewThreadEnvAssistAddNewSessionEntityInstance(int sessionIndex, const SessionID& sessionID);
    int NewThreadEnvAssistRemoveCertainSessionEntityInstance(int sessionIndex, const SessionID& sessionID);
    // Stops the thread and forgets every session.
    void StopEnvironment();
    bool IsWorking() const;
    size_t SessionCount() const;

private:
    struct AssistEntityRecord {
        int nSessionIndex;
        SessionID sessionID;
    };
    int m_nKind;
    int m_nPriorityCode;
    ISessionsNewThreadEnvAssist* m_group;
    // Held while the tick works in a session, so a session taken out here is
    // no longer in use by this thread.
    mutable std::recursive_mutex m_lock;
    std::vector<AssistEntityRecord> m_records;
    bool m_bIsWorking = false;
};

} // namespace commkernel
