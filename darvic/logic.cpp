/*
 * Carries one call from command to hang-up. StartCall checks the command, connects to the server
 * and sends the card check; callbacks drive the rest. A node list starts the checker, whose choice
 * reaches OnBestNodeChosen; that connects to the node, closes the server connection and sends the
 * call request. The node's messages then come in through OnServerMessage as well. Received voice
 * arrives on another thread, so m_sound is read and replaced only under m_soundLock.
 */
#include "darvic/logic.h"

#include "darvic/darvicevents.h"
#include "darvic/gatewaymessages.h"
#include "platform/debugoutput.h"
#include "platform/messagewindow.h"

#include <QString>

namespace darvic {

using namespace gateway;

namespace {
constexpr int SOUND_RATE = 8000;
constexpr int SOUND_STREAM_ID = 1;
constexpr int PLAYBACK_MEMBERS = 2;
// Goes both to BindPlaybackChannel and to ReceiveAudio, so the two stay on one key.
constexpr int RECEIVED_VOICE_KEY = 0;
}

CLogic::CLogic()
    : m_sessions(this)
{
}

CLogic::~CLogic()
{
    m_checker.StopCheck();
    ReleaseSound();
    m_sessions.CloseAll();
}

// The window and the sink get a pointer into a local string, valid only until this returns. Either
// may call Stop in response, which clears m_owner and m_pSink, so each is tested right before its
// use.
void CLogic::Event(int code, bool withText)
{
    const std::u16string text = withText ? DarvicEvents::Text(code) : std::u16string();
    if (m_owner)
        m_owner->SendMessage(platform::WM_USER_MSG, WPARAM(text.c_str()), LPARAM(code));
    if (m_pSink)
        m_pSink->OnEvent(code, text.c_str());
    const QByteArray line = QString::fromStdU16String(text).toUtf8() + '\n';
    platform::DebugOutput(line.constData());
}

void CLogic::EndTowardsCaller()
{
    if (m_owner)
        m_owner->SendMessage(platform::WM_USER_MSG + 1, 0, 0);
    if (m_pSink)
        m_pSink->OnCallEnd();
}

int CLogic::StartCall(DarvicOwnerWindow owner, const char16_t* command, IDarvicSink* sink)
{
    m_owner = owner;
    m_pSink = sink;
    m_call = {};
    m_nServerPort = 0;
    // A call whose messages would not fit is refused: a cut number would
    // dial somebody else.
    if (!DarvicCommand::Parse(command, &m_call) || Encode(CardCheck { m_call.number }).empty()
        || Encode(CallRequest { m_call.account, m_call.password, m_call.number, m_call.showNumber }).empty()) {
        Event(EVENT_PARSE_ERROR);
        return -1;
    }
    m_nServerPort = GATEWAY_SERVER_PORT;
    if (m_sessions.Load() != 0) {
        Event(EVENT_LIBRARY_FAILED);
        return -1;
    }
    if (m_sessions.ConnectServer(m_call.server, m_nServerPort) != 0) {
        Event(EVENT_CONNECT_FAILED);
        return -1;
    }
    Event(EVENT_CHECKING_CARD);
    const Bytes m = Encode(CardCheck { m_call.number });
    // Success means only that the card check went out; the outcome comes later through
    // OnServerMessage.
    return m_sessions.SendToServer(m.data(), int(m.size())) == 0 ? 0 : -1;
}

int CLogic::SendDTMF(const char16_t* digits)
{
    // Digits are refused until a connected result has brought the node's session number, and again
    // after a hang-up.
    if (!m_bConnected || !digits)
        return -1;
    const Bytes m = Encode(Dtmf { m_nSessionNumber, digits });
    if (m.empty())
        return -1;
    m_sessions.SendToNode(m.data(), int(m.size()));
    return 0;
}

void CLogic::StopCall()
{
    m_checker.StopCheck();
    // The hang-up must go out before CloseAll takes the node session away. It is sent for any open
    // node session, even when no call result has come yet.
    if (m_sessions.HasNode()) {
        const Bytes m = Encode(HangUp { m_nSessionNumber });
        m_sessions.SendToNode(m.data(), int(m.size()));
    }
    // Reported while m_owner and m_pSink are still set; they are cleared last.
    Event(EVENT_STOPPED, false);
    // The sound stops first, so no recorded voice meets a closing session.
    ReleaseSound();
    m_sessions.CloseAll();
    m_nSessionNumber = 0;
    m_bConnected = false;
    m_owner = nullptr;
    m_pSink = nullptr;
}

void CLogic::OnServerMessage(const uint8_t* data, int length)
{
    if (!data || length <= 0)
        return;
    switch (PeekType(data, length)) {
    case MSG_NODE_LIST: {
        NodeList list;
        if (!Decode(data, length, &list)) {
            Event(EVENT_NODE_LIST_FAILED);
            return;
        }
        for (const NodeListItem& item : list.items) {
            if (item.tag != NODE_LIST_TAG)
                continue;
            if (item.nodes.empty())
                Event(EVENT_NODE_LIST_FAILED);
            else
                m_checker.StartCheck(this, item.nodes, item.value);
        }
        break;
    }
    case MSG_CALL_RESULT: {
        CallResult m;
        if (!Decode(data, length, &m))
            return;
        m_nSessionNumber = m.session;
        if (m.result == RESULT_CONNECTED) {
            m_bConnected = true;
        } else {
            // A refusal code doubles as the event code: result 8 reports event 8 with its text,
            // then the caller is told that the call is over.
            Event(m.result);
            EndTowardsCaller();
        }
        break;
    }
    case MSG_ANSWER: {
        Answer m;
        if (!Decode(data, length, &m))
            return;
        if (m.answered) {
            // The lock is released before MakeSound, which takes it itself.
            bool haveSound = false;
            {
                std::lock_guard g(m_soundLock);
                haveSound = m_sound != nullptr;
            }
            if (!haveSound)
                MakeSound();
            Event(EVENT_ANSWERED);
        } else {
            Event(EVENT_NOT_ANSWERED);
            EndTowardsCaller();
        }
        break;
    }
    case MSG_FAR_HANG_UP: {
        FarEndHangUp m;
        if (!Decode(data, length, &m))
            return;
        // The sound stops but its holder stays until ReleaseSound; clearing m_bConnected below
        // makes SendDTMF refuse.
        StopSound();
        Event(EVENT_HUNG_UP);
        m_bConnected = false;
        break;
    }
    case MSG_VOICE_CHANNEL: {
        VoiceChannel m;
        if (!Decode(data, length, &m))
            return;
        if (!m_sessions.HasNode() || m_sessions.OpenVoice(m.group, m.stream) != 0)
            Event(EVENT_NO_FREE_PORT);
        break;
    }
    default:
        break;
    }
}

void CLogic::OnBestNodeChosen(const char16_t* address, int port)
{
    // The server is let go only once the node connection stands; if connecting fails, it is left
    // open and event 100 is reported.
    if (address && m_sessions.ConnectNode(address, port) == 0) {
        m_sessions.CloseServer();
        const Bytes m = Encode(CallRequest { m_call.account, m_call.password, m_call.number, m_call.showNumber });
        if (!m.empty() && m_sessions.SendToNode(m.data(), int(m.size())) == 0) {
            Event(EVENT_REQUEST_SENT, false);
            return;
        }
    }
    Event(EVENT_NODE_LIST_FAILED);
}

void CLogic::OnVoiceData(const uint8_t* data, int length)
{
    if (!data || length <= 0)
        return;
    // Held through ReceiveAudio, so ReleaseSound cannot take the sound away in the middle of that
    // call.
    std::lock_guard g(m_soundLock);
    if (m_sound && m_sound->sound)
        m_sound->sound->ReceiveAudio(data, length, RECEIVED_VOICE_KEY);
}

void CLogic::OnServerClosed()
{
    Event(EVENT_CONNECTION_LOST, false);
}

void CLogic::OnNodeClosed()
{
    Event(EVENT_CONNECTION_LOST, false);
}

void CLogic::OnVoiceSessionCreated(int result)
{
    if (result < 0) {
        Event(EVENT_CONNECT_FAILED);
        platform::DebugOutput(QStringLiteral("CreateSsnError:%1\n").arg(result).toUtf8().constData());
        return;
    }
    platform::DebugOutput("OnCreateUDP ok\n");
    // MakeSound overwrites m_sound, so an earlier sound must be brought down first.
    ReleaseSound();
    MakeSound();
    {
        std::lock_guard g(m_soundLock);
        if (m_sound && m_sound->sound) {
            m_sound->sound->Start(0, 0, SOUND_RATE, SOUND_STREAM_ID);
            m_sound->sound->BindPlaybackChannel(PLAYBACK_MEMBERS, 1, RECEIVED_VOICE_KEY);
        }
    }
    Event(EVENT_DIALLING);
}

void CLogic::OnRecordedData(const void* data, int length)
{
    if (data && length > 0)
        m_sessions.SendVoice(static_cast<const uint8_t*>(data), length);
}

// Prefers the sink's own sound and falls back to a library loaded from this module's directory.
// The holder is stored even when neither gave a sound, so users of m_sound must test the inner
// pointer too.
void CLogic::MakeSound()
{
    auto holder = std::make_unique<SoundHolder>();
    holder->sound = m_pSink ? m_pSink->GetSoundPointer() : nullptr;
    if (holder->sound) {
        holder->sound->Stop();
        holder->sound->Uninit();
    } else {
        // Static, so that its address lies in this module and not on the stack.
        static const int here = 0;
        if (holder->library.Load("Molvane.dll", platform::ModuleDirOf(&here))) {
            auto create = reinterpret_cast<PFN_create_sound>(holder->library.Symbol("create_sound"));
            holder->sound = create ? create() : nullptr;
            holder->owner = true;
        }
    }
    // Initialised before it is published in m_sound, so OnVoiceData cannot reach it any earlier.
    if (holder->sound)
        holder->sound->Init(this, 1, 1);
    std::lock_guard g(m_soundLock);
    m_sound = std::move(holder);
}

void CLogic::StopSound()
{
    std::lock_guard g(m_soundLock);
    if (m_sound && m_sound->sound)
        m_sound->sound->Stop();
}

void CLogic::ReleaseSound()
{
    std::unique_ptr<SoundHolder> holder;
    {
        // Moving the holder out cuts OnVoiceData off at once and makes a second release do
        // nothing.
        std::lock_guard g(m_soundLock);
        holder = std::move(m_sound);
    }
    if (!holder)
        return;
    // Out of the lock: stopping waits for the kit's threads, which may be
    // handing recorded voice to us.
    if (holder->sound) {
        holder->sound->Stop();
        holder->sound->Uninit();
    }
    // Set only when MakeSound loaded the library; a sound from the sink is stopped and
    // uninitialised but not destroyed here. The destroy function lives in the library, so it must
    // run before Unload.
    if (holder->owner) {
        if (auto destroy = reinterpret_cast<PFN_destroy_sound>(holder->library.Symbol("destroy_sound")))
            destroy();
        holder->library.Unload();
    }
}

} // namespace darvic
