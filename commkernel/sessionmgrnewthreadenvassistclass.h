// An assist thread environment: one thread (while it serves a session) that
// asks the session group to run each listed session's work of this
// environment's kind. It sleeps until the earliest session's work is due or
// a session announces new work (its NotifyWork), never on a fixed tick.
#pragma once

#include "commkernel/msgqueuemanage.h"
#include "commkernel/sessionid.h"
#include "commkernel/sessionsnewthreadenvassist.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace commkernel {

class CSessionMgrNewThreadEnvAssistClass : public IMsgQueueManage {
public:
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
    // How often the thread has run its sessions' work.
    uint64_t Passes() const { return m_nPasses.load(); }

protected:
    uint32_t RunAttachedWork() override;

private:
    // Runs every listed session's work; answers when it is due again.
    uint32_t RunSessions();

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
    std::atomic<uint64_t> m_nPasses { 0 };
};

} // namespace commkernel
