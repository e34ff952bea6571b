/*
 * Carries the logic layer's requests to the communication kernel and the kernel's frames back to
 * the layer. A Create call checks its arguments, records an object and posts the opening; the
 * result then goes to the layer's callback, and most received frames are posted on in the same
 * way. The service channel, the control unit and the two conferences share one kernel host and the
 * session token, which arrives on the channel and is needed by the others. Released objects wait
 * in retired lists until the tasks that may still point at them have run. CorvelLogicInitialize
 * must come first.
 */
#include "outside/corelogic/corvellogiclayer.h"

#include "interfaces/ibasecommitemfunccomponent.h"
#include "interfaces/icorvellogiclayercallback.h"
#include "interfaces/icorvellogicmiscellaneousprocessobjectcallback.h"
#include "interfaces/icorvellogicp2pcontrolunitobjectcallback.h"
#include "outside/corelogic/kernelframes.h"
#include "outside/corelogic/p2pconfmanageobject.h"
#include "outside/corelogic/p2pcontrolunitobject.h"
#include "outside/corelogic/servicechannelobject.h"
#include "platform/wintext.h"

#include <QObject>
#include <QTimer>
#include <QtEndian>

namespace {

// Every opening starts the kernel with this number; the first one makes the object and the later
// ones find it running.
constexpr int KERNEL_CONNECTIONS = 16;
constexpr int CHANNEL_REFUSED = -10;
// How long a released service channel stays connected, ready for a new request to the same address
// and port.
constexpr int CHANNEL_GRACE_MS = 30000;
constexpr int NAT_FAILED = -1;
constexpr int NAT_WAIT_MS = 20000;
constexpr int UNIT_FAILED = -1;
constexpr int UNIT_LOST_CONNECTION = -10;
constexpr int UNIT_LOST_SILENT = -20;
constexpr int KERNEL_LOST_SILENT = 2; // the kernel's "nothing received in time"
constexpr int CONFERENCE_UNAVAILABLE = -1;
constexpr int FAULT_DROP_MS = 500;
constexpr int FAULT_DELAY_MS = 300;
// This and the next are compared with the first four bytes of a message, read high byte first.
constexpr quint32 CHAT_ARRIVED = serviceprotocol::ToWire(serviceprotocol::MessageType::P2PChatArrived);
constexpr quint32 GET_OFFLINE = serviceprotocol::ToWire(serviceprotocol::MessageType::GetOfflineMsg);
// Notice word of a watched user's new profile (with its length).
constexpr int PEER_PROFILE_CHANGED = serviceprotocol::PEER_NOTICE_PROFILE_CHANGED;

std::u16string Wide(const QString& text) { return text.toStdU16String(); }

} // namespace

CorvelLogicLayer::CorvelLogicLayer() = default;

CorvelLogicLayer::~CorvelLogicLayer() { CorvelLogicUninitialize(); }

// A second call without an uninitialisation in between returns -5 and leaves the first callback in
// place. The kernel is not started here but by the first opening that needs it, so the handlers
// below are set before anything can call them.
int CorvelLogicLayer::CorvelLogicInitialize(ICorvelLogicLayerCallback* pCallback)
{
    if (!pCallback)
        return -1;
    if (m_pContext)
        return -5;
    m_pFace = pCallback;
    m_pContext = std::make_unique<TaskQueue>();
    m_faults.Load();
    m_kernel.onConnectionClosed = [this](int reason, int connection, int checkNum) {
        OnConnectionClosed(reason, connection, checkNum);
    };
    m_kernel.onUDPCheckResult = [this](int, int, uint32_t) {
        // One result per exploration: whichever of the answer and the timeout comes first clears
        // the flag, and the other then finds nothing to do.
        if (!m_bNatPending)
            return;
        // Any answer of the check server is enough to go on: the service
        // needs no particular NAT class on one machine.
        m_bNatPending = false;
        m_natTimer.reset();
        Post([this] { m_pFace->OnCorvelLogicNatStatusExploreResult(0); });
    };
    m_kernel.onSessionPrepared = [this](int result, int key, const int* id, IBaseSessionEntityFuncComponent* session) {
        // Both conferences may be alive at once, so the session's key and id decide which of them
        // hears of it.
        for (P2PConfManageObject* conference : m_conferences)
            if (conference && conference->OwnsSession(key, id))
                conference->OnSessionPrepared(result, session);
    };
    m_kernel.onSessionClosed = [this](int key, const int* id, int) {
        for (P2PConfManageObject* conference : m_conferences)
            if (conference && conference->OwnsSession(key, id))
                conference->OnSessionClosed();
    };
    return 0;
}

// The retiring calls need the kernel object to close their connections, so the kernel stops after
// them. With the context gone, the sweeps they post are dropped, which is why the retired lists
// are emptied by hand. A second call, such as the destructor's, returns at once.
int CorvelLogicLayer::CorvelLogicUninitialize()
{
    if (!m_pContext)
        return 0;
    // Dropping the context cancels every notification not yet delivered.
    m_pContext.reset();
    m_natTimer.reset();
    StopNat();
    RetireChannel();
    RetireParked();
    RetireUnit();
    RetireConference(1);
    RetireConference(2);
    m_retiredChannels.clear();
    m_retiredUnits.clear();
    m_retiredConferences.clear();
    m_kernel.Stop();
    m_kernel.onConnectionClosed = nullptr;
    m_kernel.onUDPCheckResult = nullptr;
    m_kernel.onSessionPrepared = nullptr;
    m_kernel.onSessionClosed = nullptr;
    m_pFace = nullptr;
    m_token.clear();
    m_myID = LOGICGLOBALID();
    return 0;
}

int CorvelLogicLayer::CorvelLogicSetMyGlobalID(LOGICGLOBALID myGlobalID)
{
    m_myID = myGlobalID;
    // Without a running kernel the id is just kept; a conference passes it on when it asks for the
    // kernel.
    if (m_kernel.Object())
        m_kernel.Object()->CommFuncSetOwnGlobalID(m_myID.nUnitType, m_myID.nClusterId, m_myID.nUnitID);
    return 0;
}

// Without a context the task is dropped silently, so nothing may depend on a posted task running
// once uninitialisation has begun.
void CorvelLogicLayer::Post(std::function<void()> task)
{
    if (!m_pContext)
        return;
    m_pContext->Post(std::move(task));
}

bool CorvelLogicLayer::ReadAddress(LPCTSTR text, QString* address)
{
    if (!text)
        return false;
    const size_t n = platform::WideLengthBounded(text, 17);
    if (n == 0 || n > 15)
        return false;
    const QString a = platform::FromWide(text, n + 1);
    for (QChar c : a)
        if (!(c.isDigit() && c.unicode() < 128) && c != u'.')
            return false;
    *address = a;
    return true;
}

// Tries three ways in turn: a channel the layer still holds takes the new callback, a parked one
// is taken up again, and otherwise a new one is made and its opening posted. A return of 0 means
// only that an answer will follow through OnMiscellaneousProcessObjectCreated.
int CorvelLogicLayer::CorvelLogicCreateMiscellaneousProcessObject(
    LPCTSTR lpszSvrAddr, unsigned short nSvrPort, ICorvelLogicMiscellaneousProcessObjectCallback* pCallback)
{
    QString address;
    if (!m_pContext || !pCallback || nSvrPort == 0 || !ReadAddress(lpszSvrAddr, &address))
        return -1;
    if (m_pChannel && !m_pChannel->released && !m_pChannel->closed) {
        ServiceChannelObject* channel = m_pChannel;
        channel->face = pCallback;
        if (channel->component) {
            // The epoch is noted now so that the task can tell whether the channel was released in
            // the meantime.
            const uint64_t epoch = channel->epoch;
            Post([this, channel, epoch] {
                if (Holds(channel, epoch))
                    m_pFace->OnMiscellaneousProcessObjectCreated(0, channel);
            });
        } else {
            // Still opening: the request is only counted, and OpenChannel answers it. Two requests
            // before the opening give two arrivals.
            ++channel->pendingArrivals;
        }
        return 0;
    }
    // What may still stand in the slot here is a channel that closed or was refused; it must go
    // before another takes its place.
    RetireChannel();
    if (ServiceChannelObject* reused = UnparkChannel(address, nSvrPort, pCallback)) {
        const uint64_t epoch = reused->epoch;
        Post([this, reused, epoch] {
            if (Holds(reused, epoch))
                m_pFace->OnMiscellaneousProcessObjectCreated(0, reused);
        });
        return 0;
    }
    auto* channel = new ServiceChannelObject(pCallback, address, nSvrPort);
    channel->withhold = [this](const BYTE* data, DWORD length) { return WithholdRequest(data, length); };
    channel->pendingArrivals = 1;
    // The raw pointer may outlast the layer's interest in the channel, so OnChannelFrame first
    // checks that it is still the current one.
    channel->receiver.onFrame = [this, channel](uint32_t type, const QByteArray& payload, int) {
        OnChannelFrame(channel, type, payload);
    };
    m_pChannel = channel;
    Post([this, channel] { OpenChannel(channel); });
    return 0;
}

// The pointer alone is not enough, because one object can be released and taken up again. Parking
// and unparking each raise the epoch: a task noted at epoch 4 finds 6 after such a round and is
// dropped, so the new holder gets nothing meant for the old one.
bool CorvelLogicLayer::Holds(ServiceChannelObject* channel, uint64_t epoch) const
{
    return m_pChannel == channel && !channel->released && channel->epoch == epoch;
}

// Takes the parked channel back if it is still connected and leads to the same address and port.
// One that does not fit is retired instead of being kept for later, and the null result makes the
// caller open a new one.
ServiceChannelObject* CorvelLogicLayer::UnparkChannel(
    const QString& address, int port, ICorvelLogicMiscellaneousProcessObjectCallback* face)
{
    ServiceChannelObject* channel = m_pParked;
    if (!channel)
        return nullptr;
    if (channel->closed || !channel->component || channel->address != address || channel->port != port
        || m_faults.refuseChannel) {
        RetireParked();
        return nullptr;
    }
    m_pParked = nullptr;
    channel->parkTimer->stop();
    channel->released = false;
    channel->face = face;
    ++channel->epoch;
    m_pChannel = channel;
    return channel;
}

// Releases the channel without closing its connection, so that a quick return needs no new one. A
// channel that never opened or has closed is not worth keeping and is retired. At most one is
// parked: an earlier one is retired first.
void CorvelLogicLayer::ParkChannel()
{
    ServiceChannelObject* channel = m_pChannel;
    if (!channel || !channel->component || channel->closed || !m_pContext) {
        RetireChannel();
        return;
    }
    RetireParked();
    m_pChannel = nullptr;
    channel->released = true;
    channel->pendingArrivals = 0;
    // Cuts off the tasks already posted for the holder that is leaving.
    ++channel->epoch;
    m_pParked = channel;
    // The timer is made and connected once per channel and restarted at each parking; connecting
    // it again would run the handler several times.
    if (!channel->parkTimer) {
        channel->parkTimer = std::make_unique<QTimer>();
        channel->parkTimer->setSingleShot(true);
        QObject::connect(channel->parkTimer.get(), &QTimer::timeout, m_pContext.get(), [this, channel] {
            // Retiring only moves the channel to a list, so the timer is not destroyed inside its
            // own timeout.
            if (m_pParked == channel)
                RetireParked();
        });
    }
    channel->parkTimer->start(CHANNEL_GRACE_MS);
}

void CorvelLogicLayer::OpenChannel(ServiceChannelObject* channel)
{
    // The layer may have released or replaced the channel between the request and this task.
    if (m_pChannel != channel || channel->released)
        return;
    QString error;
    if (!m_faults.refuseChannel && m_kernel.Start(KERNEL_CONNECTIONS, &error)) {
        const std::u16string address = Wide(channel->address);
        channel->component = m_kernel.Object()->CommFuncCreateNewAloneConnection(2, 8, nullptr, 0,
            address.c_str(), channel->port, &channel->receiver, &channel->connection, &channel->checkNum);
    } else if (!error.isEmpty()) {
        qWarning("core: %s", qPrintable(error));
    }
    if (!channel->component) {
        // Marking it closed makes the next request open a new channel instead of joining this one.
        // A single refusal answers all requests counted so far.
        channel->closed = true;
        channel->pendingArrivals = 0;
        m_pFace->OnMiscellaneousProcessObjectCreated(CHANNEL_REFUSED, nullptr);
        return;
    }
    // A token from an earlier channel is presented before the layer hears of the new one, so it is
    // sent ahead of the layer's own messages.
    if (!m_token.isEmpty())
        channel->component->SendApplicationData(corelink::FRAME_PRESENT_TOKEN,
            reinterpret_cast<const uint8_t*>(m_token.constData()), uint32_t(m_token.size()), 0, 0, 0);
    // One arrival for each request made while the connection was pending;
    // the layer may release the channel in any of them.
    while (channel->pendingArrivals > 0 && m_pChannel == channel && !channel->released) {
        // Counted down before the call: a release inside the callback sets the count to 0, and
        // lowering it afterwards would leave -1.
        --channel->pendingArrivals;
        m_pFace->OnMiscellaneousProcessObjectCreated(0, channel);
    }
}

// Session tokens are kept here and not shown to the layer; one of the wrong length is ignored and
// the old token stays. Logic messages are posted to the channel's callback, and other types are
// dropped. A parked channel is no longer the current one, so its frames end at the first check.
void CorvelLogicLayer::OnChannelFrame(ServiceChannelObject* channel, uint32_t type, const QByteArray& payload)
{
    if (m_pChannel != channel || channel->released)
        return;
    if (type == corelink::FRAME_SESSION_TOKEN) {
        if (payload.size() == corelink::TOKEN_BYTES)
            m_token = payload;
        return;
    }
    if (type != corelink::FRAME_LOGIC_MESSAGE || payload.isEmpty())
        return;
    const uint64_t epoch = channel->epoch;
    // The captured payload keeps the bytes alive until the task runs; the callback gets a pointer
    // that holds only for the length of the call.
    Post([this, channel, epoch, payload] {
        if (Holds(channel, epoch) && channel->face)
            channel->face->OnRecvServerData(reinterpret_cast<const BYTE*>(payload.constData()), DWORD(payload.size()));
    });
}

int CorvelLogicLayer::CorvelLogicReleaseMiscellaneousProcessObject()
{
    ParkChannel();
    return 0;
}

void CorvelLogicLayer::RetireChannel()
{
    ServiceChannelObject* channel = m_pChannel;
    // The slot is emptied before the connection is closed, so a close report that comes meanwhile
    // matches no channel.
    m_pChannel = nullptr;
    Retire(channel);
}

void CorvelLogicLayer::RetireParked()
{
    ServiceChannelObject* channel = m_pParked;
    m_pParked = nullptr;
    Retire(channel);
}

// Accepts null, for an empty slot. A null component means the connection is already gone or was
// never made, and then there is nothing to close. The object itself is not freed here, since
// posted tasks may still hold its address.
void CorvelLogicLayer::Retire(ServiceChannelObject* channel)
{
    if (!channel)
        return;
    if (channel->parkTimer)
        channel->parkTimer->stop();
    channel->released = true;
    channel->pendingArrivals = 0;
    if (channel->component && m_kernel.Object())
        m_kernel.Object()->CommFuncDestroyCertainConnection(channel->connection, channel->checkNum);
    channel->component = nullptr;
    // Stamped with the number that SweepLater is about to take, so that the sweep posted next
    // covers this entry.
    m_retiredChannels.emplace_back(m_nRetireSerial + 1, std::unique_ptr<ServiceChannelObject>(channel));
    SweepLater();
}

void CorvelLogicLayer::SweepLater()
{
    // Tasks already queued for the retired objects look at them once more;
    // free them after those tasks.
    const uint64_t upTo = ++m_nRetireSerial;
    // With the serial at 4, an object is stamped 5 and this sweep frees everything up to 5; one
    // retired later gets 6 and waits for its own sweep. Stamps rise along each list, so looking at
    // the front is enough.
    Post([this, upTo] {
        while (!m_retiredChannels.empty() && m_retiredChannels.front().first <= upTo)
            m_retiredChannels.pop_front();
        while (!m_retiredUnits.empty() && m_retiredUnits.front().first <= upTo)
            m_retiredUnits.pop_front();
        while (!m_retiredConferences.empty() && m_retiredConferences.front().first <= upTo)
            m_retiredConferences.pop_front();
    });
}

// The result comes by callback: a failure at once if the check connection cannot be made, success
// when the check server answers, or a failure after 20 seconds of silence. StopNat first ends any
// exploration still in progress.
int CorvelLogicLayer::CorvelLogicNatStatusExplore(LPCTSTR lpszSvrAddr, unsigned short nSvrPort)
{
    QString address;
    if (!m_pContext || nSvrPort == 0 || !ReadAddress(lpszSvrAddr, &address))
        return -1;
    StopNat();
    m_bNatPending = true;
    const int port = nSvrPort;
    Post([this, address, port] {
        if (!m_bNatPending)
            return;
        int result = -1;
        if (!m_faults.failNat && m_kernel.Start(KERNEL_CONNECTIONS)) {
            const std::u16string a = Wide(address);
            result = m_kernel.Object()->CommFuncCreateNewAloneUDPCheckClientConnection(
                nullptr, 0, a.c_str(), port, &m_nNatConnection, &m_nNatCheckNum);
        }
        if (result != 0) {
            m_bNatPending = false;
            // No connection was made, and -1 keeps StopNat from trying to close one.
            m_nNatConnection = -1;
            m_pFace->OnCorvelLogicNatStatusExploreResult(NAT_FAILED);
            return;
        }
        m_natTimer = std::make_unique<QTimer>();
        m_natTimer->setSingleShot(true);
        QObject::connect(m_natTimer.get(), &QTimer::timeout, m_pContext.get(), [this] {
            if (!m_bNatPending)
                return;
            m_bNatPending = false;
            m_pFace->OnCorvelLogicNatStatusExploreResult(NAT_FAILED);
        });
        m_natTimer->start(NAT_WAIT_MS);
    });
    return 0;
}

int CorvelLogicLayer::CorvelLogicReleaseNatStatusExplore()
{
    StopNat();
    return 0;
}

// Clearing the flag first silences a timeout or an answer that is still to come.
void CorvelLogicLayer::StopNat()
{
    m_bNatPending = false;
    if (m_natTimer) {
        m_natTimer->stop();
        // May be running its own timeout: let it finish first.
        QTimer* t = m_natTimer.release();
        if (m_pContext)
            Post([t] { delete t; });
        else
            delete t;
    }
    // Neither the answer nor the timeout closes the check connection; that happens here, at the
    // release or before the next exploration.
    if (m_nNatConnection >= 0 && m_kernel.Object())
        m_kernel.Object()->CommFuncDestroyCertainConnection(m_nNatConnection, m_nNatCheckNum);
    m_nNatConnection = -1;
    m_nNatCheckNum = -1;
}

int CorvelLogicLayer::CorvelLogicCreateP2PControlUnitObject(LPCTSTR lpszSvrAddr, unsigned short nSvrPort,
    const BYTE* pBlob, DWORD dwBlobLen, int, int, ICorvelLogicP2PControlUnitObjectCallback* pCallback)
{
    QString address;
    if (!m_pContext || !pCallback || nSvrPort == 0 || !ReadAddress(lpszSvrAddr, &address))
        return -1;
    if (!pBlob || dwBlobLen == 0 || dwBlobLen > 166)
        return -1;
    // There is one control unit at a time: asking for a new one retires the old one without a loss
    // report.
    RetireUnit();
    auto* unit = new P2PControlUnitObject(pCallback);
    unit->post = [this](std::function<void()> task) { Post(std::move(task)); };
    // The hook is set only when one of these faults is on, so ordinary sends do not pass through
    // it.
    if (m_faults.repeatPeer || m_faults.delayPeer || m_faults.reorderPeer)
        unit->sendHook = [this, unit](const QByteArray& frame) { return HookPeerSend(unit, frame); };
    unit->receiver.onFrame = [this, unit](uint32_t type, const QByteArray& payload, int) {
        OnUnitFrame(unit, type, payload);
    };
    m_pUnit = unit;
    const int port = nSvrPort;
    Post([this, unit, address, port] { OpenUnit(unit, address, port); });
    return 0;
}

// Connects and then registers with the session token, so a token must already have come over the
// service channel. Success is not reported here: the unit counts as created once the registration
// answer arrives in OnUnitFrame.
void CorvelLogicLayer::OpenUnit(P2PControlUnitObject* unit, QString address, int port)
{
    if (m_pUnit != unit || unit->released)
        return;
    if (!m_faults.failKeepAlive && !m_token.isEmpty() && m_kernel.Start(KERNEL_CONNECTIONS)) {
        const std::u16string a = Wide(address);
        unit->component = m_kernel.Object()->CommFuncCreateNewAloneConnection(
            2, 8, nullptr, 0, a.c_str(), port, &unit->receiver, &unit->connection, &unit->checkNum);
    }
    if (!unit->component) {
        m_pFace->OnP2PControlUnitObjectCreated(UNIT_FAILED, nullptr);
        return;
    }
    unit->component->SendApplicationData(corelink::FRAME_RELAY_REGISTER,
        reinterpret_cast<const uint8_t*>(m_token.constData()), uint32_t(m_token.size()), 0, 0, 0);
    // An owned timer, not a single-shot one: nothing of ours may outlive the
    // uninitialisation in the event dispatcher.
    unit->registerTimer = std::make_unique<QTimer>();
    unit->registerTimer->setSingleShot(true);
    QObject::connect(unit->registerTimer.get(), &QTimer::timeout, m_pContext.get(), [this, unit] {
        // The timer is not stopped by a registration, so the flags decide whether its timeout
        // still means anything.
        if (m_pUnit != unit || unit->registered || unit->released || unit->lost)
            return;
        // Set before the report so that a registration answer arriving later is ignored and the
        // layer does not get a second result.
        unit->lost = true;
        m_pFace->OnP2PControlUnitObjectCreated(UNIT_FAILED, nullptr);
    });
    unit->registerTimer->start(corelink::RELAY_REGISTER_WAIT_MS);
}

// Sorts the frames of the unit's connection by type. Whatever goes to the layer is posted, and
// each task checks the unit again, because it may be released or lost before its turn.
void CorvelLogicLayer::OnUnitFrame(P2PControlUnitObject* unit, uint32_t type, const QByteArray& payload)
{
    // Four bytes are the least a frame must bring, since the first word is read before the type is
    // looked at.
    if (m_pUnit != unit || unit->released || unit->lost || payload.size() < 4)
        return;
    // Words are numbered from 0 and read high byte first: word(3) takes bytes 12 to 15, so the
    // branches that use it ask for at least 16 bytes.
    auto word = [&payload](int i) { return int(qFromBigEndian<quint32>(payload.constData() + 4 * i)); };
    const int value = word(0);
    if (type == corelink::FRAME_RELAY_REGISTERED && !unit->registered) {
        if (value == 0) {
            // Set at once and not in the task, so that frames following in the same pump are
            // accepted; their tasks queue up behind the creation report.
            unit->registered = true;
            Post([this, unit] {
                if (m_pUnit == unit && !unit->released && !unit->lost)
                    m_pFace->OnP2PControlUnitObjectCreated(0, unit);
            });
            if (m_faults.dropUnitCode != 0) {
                const int code = m_faults.dropUnitCode;
                // The context object cancels this shot if the layer is uninitialised within the
                // half second.
                QTimer::singleShot(FAULT_DROP_MS, m_pContext.get(), [this, unit, code] {
                    if (m_pUnit == unit)
                        LoseUnit(unit, code);
                });
            }
        } else {
            unit->lost = true;
            Post([this, unit] {
                if (m_pUnit == unit && !unit->released)
                    m_pFace->OnP2PControlUnitObjectCreated(UNIT_FAILED, nullptr);
            });
        }
        return;
    }
    // Until the registration is answered, no other frame counts.
    if (!unit->registered)
        return;
    if (type == corelink::FRAME_RELAY_LOST) {
        LoseUnit(unit, value);
    } else if (type == corelink::FRAME_CONF_CREATED) {
        // Slot 0 holds the conference of kind 1, the one that receives creation answers.
        if (P2PConfManageObject* creator = m_conferences[0])
            creator->OnCreated(payload);
    } else if (type == corelink::FRAME_RELAY_DELIVER && payload.size() > 16) {
        const LOGICGLOBALID sender { word(0), word(1), word(2) };
        const int tag = word(3);
        // The message starts behind the four header words; the check above for more than 16 bytes
        // means it is not empty.
        const QByteArray bytes = payload.mid(16);
        if (m_faults.loseArrival && bytes.size() >= 4 && qFromBigEndian<quint32>(bytes.constData()) == CHAT_ARRIVED)
            return;
        Post([this, unit, sender, tag, bytes] {
            if (m_pUnit == unit && !unit->released && !unit->lost)
                unit->face->OnRecvP2PData(sender.nUnitType, sender.nClusterId, sender.nUnitID, tag,
                    reinterpret_cast<const BYTE*>(bytes.constData()), DWORD(bytes.size()));
        });
    } else if (type == corelink::FRAME_RELAY_FAILED && payload.size() >= 8) {
        const int tag = word(0);
        const int code = word(1);
        // (tag, code): the layer swaps them for the client.
        Post([this, unit, tag, code] {
            if (m_pUnit == unit && !unit->released && !unit->lost)
                unit->face->OnP2PSendFailed(tag, code);
        });
    } else if (type == corelink::FRAME_RELAY_STATUS && payload.size() >= 16) {
        const LOGICGLOBALID peer { word(0), word(1), word(2) };
        const int presence = word(3);
        Post([this, unit, peer, presence] {
            if (m_pUnit == unit && !unit->released && !unit->lost)
                unit->face->OnP2PPeerStatus(peer, presence, 0);
        });
    } else if (type == corelink::FRAME_RELAY_PROFILE_NOTICE && payload.size() >= 16) {
        const LOGICGLOBALID peer { word(0), word(1), word(2) };
        const int length = word(3);
        Post([this, unit, peer, length] {
            if (m_pUnit == unit && !unit->released && !unit->lost)
                unit->face->OnP2PPeerNotice(peer, PEER_PROFILE_CHANGED, length);
        });
    } else if (type == corelink::FRAME_RELAY_MESSAGES_WAIT) {
        // From the service itself: messages wait for this user.
        const LOGICGLOBALID service { corelink::SERVICE_UNIT_TYPE, corelink::SERVICE_CLUSTER, corelink::SERVICE_UNIT_ID };
        Post([this, unit, service] {
            if (m_pUnit == unit && !unit->released && !unit->lost)
                unit->face->OnP2PPeerNotice(service, serviceprotocol::PEER_NOTICE_MESSAGES_WAIT, 0);
        });
    }
}

// Returns true when the frame has been dealt with here, at once or later, and false when no fault
// applies. If several are switched on, repeating comes before delaying, and delaying before
// reordering.
bool CorvelLogicLayer::HookPeerSend(P2PControlUnitObject* unit, const QByteArray& frame)
{
    if (m_faults.repeatPeer) {
        unit->SendFrame(corelink::FRAME_RELAY_SEND, frame);
        unit->SendFrame(corelink::FRAME_RELAY_SEND, frame);
        return true;
    }
    if (m_faults.delayPeer) {
        QTimer::singleShot(FAULT_DELAY_MS, m_pContext.get(), [this, unit, frame] {
            if (m_pUnit == unit)
                unit->SendFrame(corelink::FRAME_RELAY_SEND, frame);
        });
        return true;
    }
    if (m_faults.reorderPeer) {
        // Holds every other message and sends it after the next one (or
        // after a while when no next one comes).
        if (m_heldPeerFrame.isEmpty()) {
            m_heldPeerFrame = frame;
            // The serial ties the timer to its own frame. With A, B and C sent quickly, A is held,
            // B goes out followed by A, and C is held under serial 2; A's timer, holding serial 1,
            // then leaves C to its own timer.
            const uint64_t serial = ++m_nHeldSerial;
            QTimer::singleShot(FAULT_DELAY_MS, m_pContext.get(), [this, unit, serial] {
                if (m_pUnit == unit && m_nHeldSerial == serial && !m_heldPeerFrame.isEmpty()) {
                    unit->SendFrame(corelink::FRAME_RELAY_SEND, m_heldPeerFrame);
                    m_heldPeerFrame.clear();
                }
            });
            return true;
        }
        unit->SendFrame(corelink::FRAME_RELAY_SEND, frame);
        unit->SendFrame(corelink::FRAME_RELAY_SEND, m_heldPeerFrame);
        m_heldPeerFrame.clear();
        return true;
    }
    return false;
}

// Only the first loss counts; later ones return at once. The conferences learn of it immediately,
// the layer through a posted task. A unit lost before it was registered is reported as a failed
// creation, since the layer never had it.
void CorvelLogicLayer::LoseUnit(P2PControlUnitObject* unit, int code)
{
    if (unit->lost)
        return;
    unit->lost = true;
    ConferenceControlLost();
    const bool registered = unit->registered;
    Post([this, unit, code, registered] {
        if (m_pUnit != unit || unit->released)
            return;
        if (registered)
            m_pFace->OnP2PControlUnitObjectLost(code);
        else
            m_pFace->OnP2PControlUnitObjectCreated(UNIT_FAILED, nullptr);
    });
}

int CorvelLogicLayer::CorvelLogicReleaseP2PControlUnitObject()
{
    RetireUnit();
    return 0;
}

void CorvelLogicLayer::RetireUnit()
{
    P2PControlUnitObject* unit = m_pUnit;
    if (!unit)
        return;
    m_pUnit = nullptr;
    // A frame held for reordering belongs to the old unit and must not go out through the next
    // one.
    m_heldPeerFrame.clear();
    ConferenceControlLost();
    unit->released = true;
    if (unit->component && m_kernel.Object())
        m_kernel.Object()->CommFuncDestroyCertainConnection(unit->connection, unit->checkNum);
    unit->component = nullptr;
    m_retiredUnits.emplace_back(m_nRetireSerial + 1, std::unique_ptr<P2PControlUnitObject>(unit));
    SweepLater();
}

// Conferences send their control messages through the unit, so both must hear when it is lost or
// released.
void CorvelLogicLayer::ConferenceControlLost()
{
    for (P2PConfManageObject* conference : m_conferences)
        if (conference)
            conference->OnControlLost();
}

// A connection is recognised by its number and its check number together. Clearing the component
// before anything else keeps the later retiring from closing a connection that is already gone.
// The address check's connection is not looked for here: its own timer reports the failure.
void CorvelLogicLayer::OnConnectionClosed(int reason, int connection, int checkNum)
{
    if (m_pChannel && m_pChannel->connection == connection && m_pChannel->checkNum == checkNum) {
        // A channel lost while the layer holds it would keep its requests
        // waiting for good: report it as refused, which ends the sign-in.
        ServiceChannelObject* channel = m_pChannel;
        channel->closed = true;
        channel->component = nullptr;
        const uint64_t epoch = channel->epoch;
        Post([this, channel, epoch] {
            if (Holds(channel, epoch))
                m_pFace->OnMiscellaneousProcessObjectCreated(CHANNEL_REFUSED, nullptr);
        });
    }
    if (m_pParked && m_pParked->connection == connection && m_pParked->checkNum == checkNum) {
        m_pParked->component = nullptr;
        // No holder waits for a parked channel, so it goes without a report.
        RetireParked();
    }
    if (m_pUnit && m_pUnit->connection == connection && m_pUnit->checkNum == checkNum) {
        m_pUnit->component = nullptr;
        // Silence from the service (its keep-alive stopped) and a broken
        // connection reach the client as different losses.
        LoseUnit(m_pUnit, reason == KERNEL_LOST_SILENT ? UNIT_LOST_SILENT : UNIT_LOST_CONNECTION);
    }
}

// Kind 1 or 2 picks the slot, and a conference of the same kind already there is retired. The
// nickname may be missing, but a null pointer with a length is refused.
int CorvelLogicLayer::CorvelLogicCreateP2PConfManageObject(int nKind, LPCTSTR lpszSvrAddr, unsigned short nSvrPort,
    ICorvelLogicP2PConfManageObjectCallback* pCallback, LPCTSTR, LPCTSTR, const BYTE* pBlob, DWORD dwBlobLen,
    const CLogicGlobalIDArray&)
{
    QString address;
    if (!m_pContext || !pCallback || (nKind != 1 && nKind != 2) || nSvrPort == 0
        || !ReadAddress(lpszSvrAddr, &address) || dwBlobLen > DWORD(corelink::MAX_NICKNAME_BLOB)
        || (!pBlob && dwBlobLen > 0))
        return -1;
    RetireConference(nKind);
    // Copies the bytes, so the caller's buffer is free again once this call returns.
    const QByteArray nickname(reinterpret_cast<const char*>(pBlob), qsizetype(dwBlobLen));
    auto* conference = new P2PConfManageObject(nKind, pCallback, address, nSvrPort, m_token, nickname);
    conference->post = [this](std::function<void()> task) { Post(std::move(task)); };
    conference->failEntity = m_faults.failEntity;
    conference->loseJoinAnswer = m_faults.loseJoinAnswer;
    conference->voiceLossPercent = m_faults.voiceLossPercent;
    // Looks up the unit at each call instead of keeping it, so a conference follows a replaced
    // unit and gets false while there is none.
    conference->sendControl = [this](uint32_t type, const QByteArray& payload) {
        return m_pUnit && m_pUnit->SendFrame(type, payload);
    };
    conference->kernel = [this]() -> ICommFuncObjectCall* {
        if (!m_kernel.Start(KERNEL_CONNECTIONS))
            return nullptr;
        // Set each time, because the id may have been given before the kernel was running.
        m_kernel.Object()->CommFuncSetOwnGlobalID(m_myID.nUnitType, m_myID.nClusterId, m_myID.nUnitID);
        return m_kernel.Object();
    };
    m_conferences[nKind - 1] = conference;
    Post([this, conference] { OpenConference(conference); });
    return 0;
}

void CorvelLogicLayer::OpenConference(P2PConfManageObject* conference)
{
    if (m_conferences[conference->kind - 1] != conference || conference->released)
        return;
    if (m_faults.refuseConference || m_token.isEmpty() || !m_kernel.Start(KERNEL_CONNECTIONS)) {
        const int kind = conference->kind;
        // Retired before the report: if the layer asks for the same kind again inside the
        // callback, retiring afterwards would hit the new conference.
        RetireConference(kind);
        m_pFace->OnCorvelLogicP2PConfManageObjectCreated(kind, CONFERENCE_UNAVAILABLE, nullptr);
        return;
    }
    m_pFace->OnCorvelLogicP2PConfManageObjectCreated(conference->kind, 0, conference);
}

int CorvelLogicLayer::CorvelLogicReleaseP2PConfManageObject(int nKind)
{
    if (nKind != 1 && nKind != 2)
        return -1;
    RetireConference(nKind);
    return 0;
}

// The kind is used as an index without a check, so callers must pass 1 or 2.
void CorvelLogicLayer::RetireConference(int kind)
{
    P2PConfManageObject* conference = m_conferences[kind - 1];
    if (!conference)
        return;
    m_conferences[kind - 1] = nullptr;
    // A joined member released without leaving leaves with its connection.
    conference->Release();
    m_retiredConferences.emplace_back(m_nRetireSerial + 1, std::unique_ptr<P2PConfManageObject>(conference));
    SweepLater();
}

// Only offline-message requests are counted, as the test above returns first for others. With a
// setting of 2, the first gives false, the second true and the third false again. The count
// belongs to the layer and so runs on when the channel is replaced.
bool CorvelLogicLayer::WithholdRequest(const BYTE* data, DWORD length)
{
    if (m_faults.holdOfflineAsk <= 0 || length < 4 || qFromBigEndian<quint32>(data) != GET_OFFLINE)
        return false;
    return ++m_offlineAsks == m_faults.holdOfflineAsk;
}
