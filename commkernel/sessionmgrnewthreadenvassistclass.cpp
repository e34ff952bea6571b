/*
 * Keeps a list of sessions and runs one kind of work for them on a single thread that exists only
 * while the list is non-empty. Adding the first session starts the thread and removing the last
 * one stops it. Each pass goes through the list, has the session group do the work, and returns
 * how long the thread may sleep. One lock guards the list and is held for the whole pass, so
 * adding or removing from another thread waits for a running pass to end.
 */
#include "commkernel/sessionmgrnewthreadenvassistclass.h"

#include "commkernel/framedefs.h"
#include "commkernel/kernellog.h"

#include <algorithm>

namespace commkernel {

CSessionMgrNewThreadEnvAssistClass::CSessionMgrNewThreadEnvAssistClass(int kind, int priorityCode,
    ISessionsNewThreadEnvAssist* group, IKernelClock* clock)
    : IMsgQueueManage(clock)
    , m_nKind(kind)
    , m_nPriorityCode(priorityCode)
    , m_group(group)
{
}

CSessionMgrNewThreadEnvAssistClass::~CSessionMgrNewThreadEnvAssistClass()
{
    // Must happen here, while this class's overrides and members still exist, because the thread
    // uses them.
    StopEnvironment();
}

int CSessionMgrNewThreadEnvAssistClass::HandleMessageOnCommand(int32_t command, int32_t subValue, const uint8_t*,
    uint32_t, const uint8_t*, uint32_t)
{
    // The timer path makes the same pass but drops the returned wait.
    if (command == MSGQUEUE_COMMANDID_TIMER && uint32_t(subValue) == TIMER_ASSISTENV)
        RunSessions();
    return 0;
}

uint32_t CSessionMgrNewThreadEnvAssistClass::RunSessions()
{
    std::lock_guard g(m_lock);
    ++m_nPasses;
    // Upper bound of the sleep, and the result when the list is empty.
    uint32_t wait = IDLE_WAIT_MS;
    for (const auto& r : m_records) {
        m_group->DealwithSessionAssistAction(m_nKind, r.nSessionIndex, r.sessionID);
        // Asked after the action, so the answer reflects the work just done. Sessions answering 40
        // and 0 give 0, which RunAttachedWork raises to 1.
        wait = std::min(wait, m_group->SessionAssistWaitMs(m_nKind, r.nSessionIndex, r.sessionID));
    }
    return wait;
}

uint32_t CSessionMgrNewThreadEnvAssistClass::RunAttachedWork()
{
    // At least a millisecond: work that keeps answering "due now" without
    // doing anything must not spin the thread.
    return std::max<uint32_t>(RunSessions(), 1);
}

int CSessionMgrNewThreadEnvAssistClass::NewThreadEnvAssistAddNewSessionEntityInstance(int sessionIndex,
    const SessionID& sessionID)
{
    std::lock_guard g(m_lock);
    // Listed before the thread starts, so its first pass finds the session. Duplicates are not
    // checked: a session added twice runs twice per pass and needs two removals.
    m_records.push_back(AssistEntityRecord { sessionIndex, sessionID });
    WriteCommonLog(nullptr, 888, "+++++++++++++++++++++++NewThreadEnvAssistAddNewSessionEntityInstance--m_bIsWorking=%d",
        int(m_bIsWorking));
    if (!m_bIsWorking) {
        WriteCommonLog(nullptr, 888, "+++++++++++++++++++++++NewThreadEnvAssistAddNewSessionEntityInstance-------------------");
        m_bIsWorking = true;
        if (StartMessageQueueThread(m_nPriorityCode) == 0)
            WriteCommonLog(LOGFILE_FINALERROR, 10000, "FinalError--------IBaseThreadManage::CreateTheNewThread");
    }
    // The thread works out its next wait again with the new session.
    NotifyWork();
    return 0;
}

int CSessionMgrNewThreadEnvAssistClass::NewThreadEnvAssistRemoveCertainSessionEntityInstance(int sessionIndex,
    const SessionID& sessionID)
{
    bool stop = false;
    {
        std::lock_guard g(m_lock);
        for (auto it = m_records.begin(); it != m_records.end(); ++it) {
            // Both index and ID must match; an unknown session removes nothing.
            if (it->nSessionIndex == sessionIndex && it->sessionID == sessionID) {
                m_records.erase(it);
                break;
            }
        }
        WriteCommonLog(nullptr, 888, "+++++++++++++++++++++++NewThreadEnvAssistRemoveCertainSessionEntityInstance--nCount=%d",
            int(m_records.size()));
        if (m_records.empty() && m_bIsWorking) {
            WriteCommonLog(nullptr, 888,
                "+++++++++++++++++++++++NewThreadEnvAssistRemoveCertainSessionEntityInstance------------");
            m_bIsWorking = false;
            stop = true;
        }
    }
    // Joined outside the lock: the thread may be waiting for it.
    if (stop)
        StopAllThreads();
    return 0;
}

void CSessionMgrNewThreadEnvAssistClass::StopEnvironment()
{
    // Joined before the lock is taken, since a pass in progress needs that lock to finish.
    StopAllThreads();
    std::lock_guard g(m_lock);
    m_records.clear();
    m_bIsWorking = false;
}

bool CSessionMgrNewThreadEnvAssistClass::IsWorking() const
{
    std::lock_guard g(m_lock);
    return m_bIsWorking;
}

size_t CSessionMgrNewThreadEnvAssistClass::SessionCount() const
{
    std::lock_guard g(m_lock);
    return m_records.size();
}

} // namespace commkernel
