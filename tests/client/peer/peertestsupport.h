// Peer-message test tools: a clock the test moves, and a wire that carries
// what one communication manager's logic layer sends to the other
// manager's callback, one message at a time as the real layer would (never
// inside the sender's own call).
#pragma once

#include "../bridge/bridgetestsupport.h"
#include "bytestream.h"
#include "ipeerclock.h"
#include "peermessagecodec.h"
#include "peermessagedispatcher.h"

#include <QPointer>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

// Puts time and message delivery under the test's control, so exchanges between communication
// managers run step by step. A peer message leaves a manager through its WireCallObject, is
// written to the transcript and queued by PeerWire, and reaches the addressed manager's OnRecvData
// only when the test calls Deliver. Delayed tasks wait in the same way until Advance reaches their
// due time. Managers have to be attached before Deliver, because a message whose receiver is
// unknown at that moment is dropped. Sounds and signals go as text into event lists given by the
// test, so their order can be compared.
class FakePeerClock : public IPeerClock
{
public:
    uint64_t NowMs() const override { return m_now; }
    void After(int delayMs, QObject* context, std::function<void()> task) override
    {
        // The due time is absolute: a delay of 300 asked for at 5,000,000 falls due at 5,000,300.
        m_tasks.push_back({m_now + uint64_t(delayMs), context, std::move(task)});
    }
    // Moves the clock and runs every task that falls due, in due order.
    void Advance(uint64_t ms)
    {
        const uint64_t target = m_now + ms;
        // Each round searches the whole list again, because a task may have scheduled another that
        // also falls due within this step. The bound keeps a task that reschedules itself with no
        // delay from hanging the test.
        for (int guard = 0; guard < 1000; ++guard) {
            auto next = m_tasks.end();
            for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it)
                if (it->due <= target && (next == m_tasks.end() || it->due < next->due))
                    next = it;
            if (next == m_tasks.end())
                break;
            // The task is moved out and erased before it runs: it may call After, and the growing
            // vector would invalidate the iterator.
            Task task = std::move(*next);
            m_tasks.erase(next);
            // While a task runs, the clock shows its due time, not the target. With Advance(500),
            // a task due at +200 that asks for 200 more gets +400 and still runs in this call.
            m_now = task.due;
            // A task whose context object has been destroyed, or was null from the start, is
            // dropped without running.
            if (task.context)
                task.task();
        }
        m_now = target;
    }
    // Also counts tasks whose context is already gone; they leave the list only when they fall
    // due.
    size_t Pending() const { return m_tasks.size(); }

private:
    struct Task
    {
        uint64_t due;
        QPointer<QObject> context;
        std::function<void()> task;
    };
    uint64_t m_now = 5'000'000;
    std::vector<Task> m_tasks;
};

inline LOGICGLOBALID PeerId(int unitId)
{
    LOGICGLOBALID id;
    id.nUnitType = 1;
    id.nClusterId = 1;
    id.nUnitID = unitId;
    return id;
}

// The text form of a peer message on the wire: its type, and the text of
// the forwarding steps.
inline std::string DescribePayload(const QByteArray& payload)
{
    // The stream wants a writable pointer; data() on this copy detaches it, so the caller's bytes
    // stay untouched.
    QByteArray copy = payload;
    CByteStream in(reinterpret_cast<LPBYTE>(copy.data()), DWORD(copy.size()), true);
    DWORD type = 0;
    in.ReadDWORD(type);
    std::string text = std::to_string(type);
    QString step;
    // The step's text is read from where the type ended, so this must follow ReadDWORD. If it
    // can't be read, the line keeps the type alone.
    if (type >= PEERMSG_FORWARD_CHOICE && type <= PEERMSG_FORWARD_NUMBER && PeerMessageCodec::ReadForwardText(in, step))
        text += " \"" + step.toStdString() + "\"";
    return text;
}

class PeerWire;

// One client's logic layer on the wire: records like the bridge tests'
// call object, and hands peer messages to the wire.
class WireCallObject : public RecordingCallObject
{
public:
    WireCallObject(PeerWire* wire, std::string name, LOGICGLOBALID ownId)
        : RecordingCallObject(&m_calls)
        , m_wire(wire)
        , m_name(std::move(name))
        , m_ownId(ownId)
    {
    }
    int SendDataToCertainUser(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize, LOGICGLOBALID receiver) override;

    const std::string& Name() const { return m_name; }
    LOGICGLOBALID OwnId() const { return m_ownId; }

private:
    std::vector<std::string> m_calls;
    // Not owned; the wire has to outlive any send made through this object.
    PeerWire* m_wire;
    std::string m_name;
    LOGICGLOBALID m_ownId;
};

class PeerWire
{
public:
    struct Envelope
    {
        std::string from;
        LOGICGLOBALID fromId;
        LOGICGLOBALID to;
        QByteArray payload;
    };

    explicit PeerWire(std::vector<std::string>* transcript)
        : m_transcript(transcript)
    {
    }

    void Attach(const LOGICGLOBALID& id, const std::string& name, CommMgr* mgr)
    {
        // Attaching an id again replaces its name and manager. The manager isn't owned and must
        // still be alive when Deliver runs.
        m_clients[Key(id)] = {name, mgr};
    }

    void Post(const std::string& from, const LOGICGLOBALID& fromId, const LOGICGLOBALID& to, QByteArray payload)
    {
        const auto it = m_clients.find(Key(to));
        // An unattached receiver is shown by its id, and the message is queued all the same, since
        // it may be attached before Deliver.
        const std::string toName = it == m_clients.end() ? RecordingCallObject::Id(to) : it->second.first;
        m_transcript->push_back(from + ">" + toName + " " + DescribePayload(payload));
        m_queue.push_back({from, fromId, to, std::move(payload)});
    }

    // Delivers until nothing is left to deliver (bounded); the results of
    // the receivers' dispatchers, in order.
    std::vector<int> Deliver()
    {
        std::vector<int> results;
        // Replies posted during a delivery join the back of this queue and go out in the same
        // call. The bound ends an exchange in which two managers keep answering each other.
        for (int guard = 0; guard < 200 && !m_queue.empty(); ++guard) {
            // Taken off the queue before the callback, so the payload stays alive in this local
            // whatever the receiver posts.
            Envelope e = std::move(m_queue.front());
            m_queue.pop_front();
            const auto it = m_clients.find(Key(e.to));
            // A dropped message adds no result, so the results can be fewer than the messages
            // posted.
            if (it == m_clients.end())
                continue;
            // Widens each char to one UTF-16 unit, which suits ASCII names, and gives the callback
            // a writable, terminated buffer.
            std::u16string nickname(e.from.begin(), e.from.end());
            results.push_back(it->second.second->OnRecvData(reinterpret_cast<LPBYTE>(e.payload.data()),
                                                            DWORD(e.payload.size()), e.fromId, nickname.data()));
        }
        return results;
    }

private:
    using IdKey = std::tuple<int, int, int>;
    static IdKey Key(const LOGICGLOBALID& id) { return {id.nUnitType, id.nClusterId, id.nUnitID}; }

    std::vector<std::string>* m_transcript;
    std::map<IdKey, std::pair<std::string, CommMgr*>> m_clients;
    std::deque<Envelope> m_queue;
};

inline int WireCallObject::SendDataToCertainUser(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                                                 LOGICGLOBALID receiver)
{
    RecordingCallObject::SendDataToCertainUser(nDiffFlag, lpData, dwDataSize, receiver);
    // The bytes are copied, so the sender may reuse its buffer at once. Null data becomes an empty
    // payload whatever size is given.
    m_wire->Post(m_name, m_ownId, receiver,
                 QByteArray(reinterpret_cast<const char*>(lpData), qsizetype(lpData ? dwDataSize : 0)));
    // The sender gets 0 even if the receiver isn't attached.
    return 0;
}

// Notices that write each sound into an event list, so its order against
// the signals shows.
class SoundNotices : public RecordingNotices
{
public:
    SoundNotices(std::vector<std::string>* events, std::string prefix)
        : RecordingNotices(events)
        , m_events(events)
        , m_prefix(std::move(prefix))
    {
    }
    void PlaySound(const QString& path) override
    {
        RecordingNotices::PlaySound(path);
        // Only the part after the last slash is kept, so "/a/b/ring.wav" gives "sound ring.wav"
        // after the prefix, wherever the files are installed.
        m_events->push_back(m_prefix + "sound " + path.section(QLatin1Char('/'), -1).toStdString());
    }

private:
    std::vector<std::string>* m_events;
    std::string m_prefix;
};

// Records the peer-message signals of one manager as "<prefix>Name(args)".
inline void RecordPeerSignals(CommMgr* m, std::vector<std::string>* events, const std::string& prefix)
{
    // Every connection below keeps its own copy of this lambda: the prefix is copied, but the list
    // is held by pointer and must outlive the manager's last signal.
    auto s = [events, prefix](const std::string& t) { events->push_back(prefix + t); };
    using std::to_string;
    using Call = RecordingCallObject;
    // Connected without a context object, so the lambda runs directly inside the emit and turns
    // pointer arguments into text before the emitter can release them.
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
    QObject::connect(m, &CommMgr::signal_OnGetAddParticipants, [s](CParticipantsArray list) {
        std::string line = "AddParticipants(" + to_string(list.size());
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
    QObject::connect(m, &CommMgr::signal_DoNeedForwardPasswd, [s](int kind, LOGICGLOBALID id) {
        s("NeedPasswd(" + to_string(kind) + "," + Call::Id(id) + ")");
    });
    QObject::connect(m, &CommMgr::signal_DoNeedManualNumber, [s](LOGICGLOBALID id) { s("NeedNumber(" + Call::Id(id) + ")"); });
    QObject::connect(m, &CommMgr::signal_DoCallForwardPhoneNumber, [s](QString n) { s("Dial(" + n.toStdString() + ")"); });
    QObject::connect(m, &CommMgr::signal_DoEndForwardSession, [s] { s("EndForwardSession"); });
}

inline QByteArray Hex(const char* text)
{
    // fromHex skips characters that aren't hex digits, so "01 00 ff" may be written with spaces
    // and gives three bytes.
    return QByteArray::fromHex(QByteArray(text));
}

inline std::string HexOf(const QByteArray& bytes)
{
    // Lower-case pairs parted by spaces, a form that Hex reads back to the same bytes.
    return bytes.toHex(' ').toStdString();
}
