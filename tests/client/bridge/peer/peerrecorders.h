// Recorders shared by the peer-message tests: a clock the test moves, the
// peer-message signals and sounds of a communication manager written as
// lines of text. Free of any byte-stream header, so tests that also hold the
// logic layer's own headers can use it.
#pragma once

#include "tests/client/bridge/bridgetestsupport.h"
#include "client/bridge/ipeerclock.h"

#include <QPointer>

#include <functional>
#include <string>
#include <vector>

// A clock whose time moves only in Advance, which also runs the waiting tasks inside the caller's
// own call. No event loop or real delay is involved.
class FakePeerClock : public IPeerClock
{
public:
    uint64_t NowMs() const override { return m_now; }
    void After(int delayMs, QObject* context, std::function<void()> task) override
    {
        // Stores the absolute due time: with the clock at 5,000,000 a delay of 300 is due at
        // 5,000,300.
        m_tasks.push_back({m_now + uint64_t(delayMs), context, std::move(task)});
    }
    // Moves the clock and runs every task that falls due, in due order.
    void Advance(uint64_t ms)
    {
        const uint64_t target = m_now + ms;
        // The bound ends the loop even if a task keeps scheduling itself again with no delay.
        for (int guard = 0; guard < 1000; ++guard) {
            // Searches for the earliest task due by the target. The strict comparison keeps the
            // first one found, so tasks due at the same time run in the order they were added.
            auto next = m_tasks.end();
            for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it)
                if (it->due <= target && (next == m_tasks.end() || it->due < next->due))
                    next = it;
            if (next == m_tasks.end())
                break;
            // Taken out of the list before it runs, because the task may call After, and the
            // growing vector would invalidate the iterator.
            Task task = std::move(*next);
            m_tasks.erase(next);
            // Time stands at the task's own due moment while it runs. In Advance(300), a task due
            // after 100 that asks for another 100 is due at 200 and still runs in the same call.
            m_now = task.due;
            // A task whose context object has been destroyed, or that was given none, is dropped
            // without running.
            if (task.context)
                task.task();
        }
        // Covers the rest of the way after the last task, or the whole way if none was due.
        m_now = target;
    }
    // Still counts tasks whose context is gone, until their due time removes them.
    size_t Pending() const { return m_tasks.size(); }

private:
    struct Task
    {
        uint64_t due;
        // Becomes null by itself when the object is destroyed, which is how Advance notices it.
        QPointer<QObject> context;
        std::function<void()> task;
    };
    uint64_t m_now = 5'000'000;
    std::vector<Task> m_tasks;
};

// Unit type and cluster are fixed at 1, so PeerId(9) appears in the recorded lines as "1/1/9".
inline LOGICGLOBALID PeerId(int unitId)
{
    LOGICGLOBALID id;
    id.nUnitType = 1;
    id.nClusterId = 1;
    id.nUnitID = unitId;
    return id;
}

// Notices that write each sound into an event list, so its order against
// the signals shows.
class SoundNotices : public RecordingNotices
{
public:
    // The event list is borrowed and must outlive the notices; the prefix tells two clients apart
    // in a shared list.
    SoundNotices(std::vector<std::string>* events, std::string prefix)
        : RecordingNotices(events)
        , m_events(events)
        , m_prefix(std::move(prefix))
    {
    }
    void PlaySound(const QString& path) override
    {
        // The base class keeps its own record of the path; the event list gets just the part after
        // the last slash, so ".../sound/tip6.wav" becomes "sound tip6.wav".
        RecordingNotices::PlaySound(path);
        m_events->push_back(m_prefix + "sound " + path.section(QLatin1Char('/'), -1).toStdString());
    }

private:
    std::vector<std::string>* m_events;
    std::string m_prefix;
};

// Records the peer-message signals of one manager as "<prefix>Name(args)".
inline void RecordPeerSignals(CommMgr* m, std::vector<std::string>* events, const std::string& prefix)
{
    // Copied into each connection below, prefix included, as the connections outlive this
    // function. The list is held by pointer and must exist for as long as the manager can emit.
    auto s = [events, prefix](const std::string& t) { events->push_back(prefix + t); };
    using std::to_string;
    using Call = RecordingCallObject;
    // Writes address, port, the four session words in index order, the participant count and then
    // each participant as login:nickname:picture:initiator:identity. Words 0x11 and 0x22 appear in
    // decimal, as 17 and 34.
    QObject::connect(m, &CommMgr::signal_OnGetIncomingCall,
                     [s](LPTSTR address, unsigned short port, LOGICSESSIONID id, CParticipantsArray list) {
                         std::string line = "IncomingCall(" + Call::Text(address) + "," + to_string(port);
                         for (uint32_t w : id.nID)
                             line += "," + to_string(w);
                         line += "," + to_string(list.size());
                         for (const CONCISEINFO& p : list)
                             line += "," + Call::Text(p.szLoginID) + ":" + Call::Text(p.szNickName) + ":"
                                     + to_string(p.nPictureIndex) + ":" + to_string(p.nInitiator) + ":"
                                     + Call::Id(p.globalID);
                         s(line + ")");
                     });
    QObject::connect(m, &CommMgr::signal_OnRecvBusyResponse, [s](LOGICGLOBALID id, LPTSTR nick) {
        s("Busy(" + Call::Id(id) + "," + Call::Text(nick) + ")");
    });
    QObject::connect(m, &CommMgr::signal_OnGetCertainUserHangup, [s](LOGICGLOBALID id) { s("Hangup(" + Call::Id(id) + ")"); });
    QObject::connect(m, &CommMgr::signal_OnGetCertainUserBeKickedOut, [s](LOGICGLOBALID by, LOGICGLOBALID who) {
        s("KickedOut(" + Call::Id(by) + "," + Call::Id(who) + ")");
    });
    // Each participant is shortened to login and identity, so nickname, picture and initiator are
    // not checked through this line.
    QObject::connect(m, &CommMgr::signal_OnGetAddParticipants, [s](LOGICGLOBALID from, CParticipantsArray list) {
        std::string line = "AddParticipants(" + Call::Id(from) + "," + to_string(list.size());
        for (const CONCISEINFO& p : list)
            line += "," + Call::Text(p.szLoginID) + ":" + Call::Id(p.globalID);
        s(line + ")");
    });
    QObject::connect(m, &CommMgr::signal_RecvShowInputNowTip, [s](LOGICGLOBALID id) { s("Typing(" + Call::Id(id) + ")"); });
    QObject::connect(m, &CommMgr::signal_FlashScreen, [s](StructFriendInfo card, int value) {
        s("FlashScreen(" + Call::Text(card.szLoginID) + "," + Call::Text(card.szNickName) + ","
          + to_string(card.nPictureIndex) + "," + Call::Id(card.globalID) + "," + to_string(value) + ")");
    });
    QObject::connect(m, &CommMgr::signal_OnRecvVerifyIdentifyRequest, [s](StructFriendInfo card, QString text, int kind) {
        s("VerifyRequest(" + Call::Text(card.szLoginID) + "," + Call::Text(card.szNickName) + ","
          + to_string(card.nPictureIndex) + "," + Call::Id(card.globalID) + "," + text.toStdString() + ","
          + to_string(kind) + ")");
    });
    QObject::connect(m, &CommMgr::signal_DoPrepareForwardOperation, [s](LOGICGLOBALID id, LPTSTR nick) {
        s("Prepare(" + Call::Id(id) + "," + Call::Text(nick) + ")");
    });
    // The kind comes before the identity, as in the signal: 0 is the automatic forwarding
    // password, 1 the manual one.
    QObject::connect(m, &CommMgr::signal_DoNeedForwardPasswd, [s](int kind, LOGICGLOBALID id) {
        s("NeedPasswd(" + to_string(kind) + "," + Call::Id(id) + ")");
    });
    QObject::connect(m, &CommMgr::signal_DoNeedManualNumber, [s](LOGICGLOBALID id) { s("NeedNumber(" + Call::Id(id) + ")"); });
    QObject::connect(m, &CommMgr::signal_DoCallForwardPhoneNumber, [s](QString n) { s("Dial(" + n.toStdString() + ")"); });
    QObject::connect(m, &CommMgr::signal_DoEndForwardSession, [s] { s("EndForwardSession"); });
}

