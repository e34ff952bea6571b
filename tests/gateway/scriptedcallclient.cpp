/*
 * Plays a caller against a live server and its nodes, one scripted step at a time. CheckCard
 * fetches the node list over TCP, ProbeAndChoose measures those nodes over UDP, and RequestCall
 * opens a TCP connection to one node and asks for the call. Node replies arrive through callbacks
 * and are stored in members, from which OpenVoice, SendDtmf and HangUp take the channel and
 * session numbers. The steps therefore depend on this order, with waits for the replies in
 * between.
 */
#include "tests/gateway/scriptedcallclient.h"

#include "platform/tick.h"
#include "service/gateway/voicecodec.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace darvic::gateway;

namespace {

constexpr int PROBE_PERIOD_MS = 20;
// At one probe per 20 ms this allows about 50 probes per node, so the choice's limit of more than
// 20 answers asks for roughly two in five to come back.
constexpr int PROBE_SECOND_MS = 1000;
constexpr int VOICE_CHANNEL = 5;
constexpr int TO_SERVER_FLAGS = 1;

// One main object with its callbacks turned into functions.
struct Object : IWendmarkSimpleCallback,
                IWendmarkSimpleCallConnectionAboutCallback,
                IWendmarkSimpleCallSessionAboutCallback {
    // Receives both connection and session data; while it is empty, incoming data is dropped.
    std::function<void(const uint8_t*, uint32_t)> onData;
    std::function<void(int, IWendmarkSimpleCallSessionAboutSendComponent*)> onPrepared;
    std::atomic<bool> closed { false };

    int FuncCommNewSessionPreparedOK(int, int, int, int, int, int nResult,
        IWendmarkSimpleCallSessionAboutSendComponent* pSend) override
    {
        if (onPrepared)
            onPrepared(nResult, pSend);
        return 0;
    }
    int FuncCommSessionClosed(int, int, int, int, int, int) override { return 0; }
    int FuncCommConnectionClosed(int, int, int) override
    {
        // Stays true once set, so a test can look at it long after the event.
        closed = true;
        return 0;
    }
    int FuncCommConnectionData(const uint8_t* pData, uint32_t dwLength, int, uint32_t, uint16_t) override
    {
        if (onData)
            onData(pData, dwLength);
        return 0;
    }
    int FuncCommSessionMemberEvent(int, int, int, int, int) override { return 0; }
    int FuncCommSessionData(const uint8_t* pData, uint32_t dwLength, int, int, int, int, int) override
    {
        if (onData)
            onData(pData, dwLength);
        return 0;
    }
};

} // namespace

// Owns one main object holding one TCP connection. The library keeps a pointer to callbacks, so
// the Channel must stay at a fixed address while the object lives.
struct ScriptedCallClient::Channel {
    SimpleCallLibrary& library;
    Object callbacks;
    IWendmarkSimpleCall* object = nullptr;
    IWendmarkSimpleCallConnectionAboutSendComponent* send = nullptr;
    int key1 = -1, key2 = -1;

    explicit Channel(SimpleCallLibrary& l)
        : library(l)
    {
    }
    ~Channel()
    {
        // Runs before the members are destroyed, so callbacks still exists while the library takes
        // the object down.
        if (object)
            library.destroy(object);
    }
    // From `local` when it is not empty.
    bool Connect(const std::u16string& address, int port, const std::u16string& local = {})
    {
        object = library.create();
        if (!object || object->FuncInitialize(0, 0, 0, &callbacks, 1) != 0)
            return false;
        send = object->FuncCreateAloneConnection(0, SIMPLECALL_TCP, local.empty() ? nullptr : local.c_str(), 0,
            address.c_str(), port, &callbacks, &key1, &key2);
        return send != nullptr;
    }
    // False without a connection or for an empty message, and otherwise true only when SendData
    // returns 0.
    bool Send(const Bytes& m) { return send && !m.empty() && send->SendData(m.data(), uint32_t(m.size()), 0, 0, 0) == 0; }
};

// A UDP client session to a node's port + 1000, delivered at once.
struct SessionToNode {
    SimpleCallLibrary& library;
    Object callbacks;
    IWendmarkSimpleCall* object = nullptr;
    std::atomic<IWendmarkSimpleCallSessionAboutSendComponent*> session { nullptr };
    std::atomic<int> prepared { 0 }; // 0 waiting, 1 ready, -1 failed
    int stream = 0;

    explicit SessionToNode(SimpleCallLibrary& l)
        : library(l)
    {
    }
    ~SessionToNode()
    {
        if (object)
            library.destroy(object);
    }
    bool Open(const std::u16string& address, int nodePort, int group, int streamID)
    {
        stream = streamID;
        object = library.create();
        // Set before the session is requested, so that an early result finds its handler.
        callbacks.onPrepared = [this](int result, IWendmarkSimpleCallSessionAboutSendComponent* send) {
            // The pointer is stored before the state, so whoever sees prepared == 1 also finds
            // session filled.
            session = result == 0 ? send : nullptr;
            prepared = result == 0 ? 1 : -1;
        };
        // True means only that the request was accepted; the outcome comes later through prepared.
        return object && object->FuncInitialize(int(platform::GetTickCount()), group, streamID, &callbacks, 1) == 0
            && object->FuncCreateClientSession(0, 0, 0, 0, streamID, SIMPLECALL_UDP, SIMPLECALL_DELIVER_AT_ONCE_VOICE,
                   nullptr, 0, address.c_str(), nodePort + VOICE_PORT_OFFSET, &callbacks)
            == 0;
    }
    int Send(const Bytes& m)
    {
        IWendmarkSimpleCallSessionAboutSendComponent* s = session;
        return s ? s->SendSessionData(m.data(), uint32_t(m.size()), nullptr, 0, VOICE_CHANNEL, TO_SERVER_FLAGS) : -1;
    }
};

// Counts the answers that decode and keeps the value of the latest one.
struct ScriptedCallClient::Probe : SessionToNode {
    using SessionToNode::SessionToNode;
    std::atomic<int> answers { 0 };
    std::atomic<int> value { 0 };
};

struct ScriptedCallClient::Voice : SessionToNode {
    using SessionToNode::SessionToNode;
    std::atomic<int> packetsBack { 0 };
    std::atomic<int> badPacketsBack { 0 };
    // Encodes on the owner thread; the other decodes on the kernel's.
    std::unique_ptr<VoiceCodec> codec = VoiceCodec::Make();
    std::unique_ptr<VoiceCodec> decoder = VoiceCodec::Make();
};

ScriptedCallClient::ScriptedCallClient(SimpleCallLibrary& library)
    : m_library(library)
{
}

ScriptedCallClient::~ScriptedCallClient()
{
    // Left to the implicit member destruction, these objects would go only after the wait below.
    m_voice.reset();
    m_probes.clear();
    m_node.reset();
    m_server.reset();
    // Destroyed main objects let their windows go at the next loop turn.
    Settle(20);
}

bool ScriptedCallClient::CheckCard(const std::u16string& server, int port, const std::u16string& number)
{
    m_server = std::make_unique<Channel>(m_library);
    bool got = false;
    m_server->callbacks.onData = [&](const uint8_t* d, uint32_t n) {
        got = Decode(d, int32_t(n), &m_nodes);
    };
    if (!m_server->Connect(server, port) || !m_server->Send(Encode(CardCheck { number })))
        return false;
    const bool ok = WaitUntil([&] { return got; }, 10000);
    // The handler writes to a local variable, while m_server stays open after this return for
    // SendRawToServer.
    m_server->callbacks.onData = nullptr;
    return ok;
}

bool ScriptedCallClient::SendRawToServer(const Bytes& bytes)
{
    return m_server && m_server->Send(bytes);
}

int ScriptedCallClient::ProbeAndChoose()
{
    const NodeListItem* item = nullptr;
    // There is no break, so the last tagged item with nodes is the one used.
    for (const NodeListItem& i : m_nodes.items)
        if (i.tag == NODE_LIST_TAG && !i.nodes.empty())
            item = &i;
    if (!item)
        return -1;
    m_probes.clear();
    // Probes are stored in node order, so index i means the same node in m_probes and in
    // item->nodes. A node whose session fails to open keeps its place and simply collects no
    // answers.
    for (const NodeRecord& n : item->nodes) {
        auto p = std::make_unique<Probe>(m_library);
        Probe* raw = p.get();
        // The raw pointer stays valid when the vector grows, because only the unique_ptr moves and
        // not the Probe.
        raw->callbacks.onData = [raw](const uint8_t* d, uint32_t len) {
            ProbeAnswer a;
            if (Decode(d, int32_t(len), &a)) {
                ++raw->answers;
                raw->value = a.value;
            }
        };
        p->Open(n.address, n.port, item->value, PROBE_STREAM_ID);
        m_probes.push_back(std::move(p));
    }
    // A second of probes every 20 ms from each ready session.
    const Bytes probe = Encode(darvic::gateway::Probe {});
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(PROBE_SECOND_MS);
    while (std::chrono::steady_clock::now() < end) {
        for (auto& p : m_probes)
            if (p->prepared == 1)
                p->Send(probe);
        // The condition is never true, so this waits out the full period.
        WaitUntil([] { return false; }, PROBE_PERIOD_MS);
    }
    // Gives answers to the last probes time to be counted.
    Settle(100);
    // The choice: more than 20 answers and a value above 10, smallest weight
    // below 100000; else a value above 10 and the most answers; else the first.
    int best = -1;
    // With answers 45, 30, 15, values of 50 and weights 300, 200, 100, node 0 is taken first, node
    // 1 replaces it as 200 < 300, and node 2 fails on its count despite the lowest weight. Equal
    // weights keep the earlier node.
    for (size_t i = 0; i < m_probes.size(); ++i) {
        const int w = item->nodes[i].weight;
        if (m_probes[i]->answers > 20 && m_probes[i]->value > 10 && w < 100000
            && (best < 0 || w < item->nodes[size_t(best)].weight))
            best = int(i);
    }
    if (best < 0) {
        // Starting from 0 means a node needs at least one answer; counts of 12, 18, 18 give index
        // 1.
        int most = 0;
        for (size_t i = 0; i < m_probes.size(); ++i)
            if (m_probes[i]->value > 10 && m_probes[i]->answers > most) {
                most = m_probes[i]->answers;
                best = int(i);
            }
    }
    return best < 0 ? 0 : best;
}

// Read these counts before RequestCall, which clears the probes and so makes every result 0.
int ScriptedCallClient::ProbeAnswers(size_t node) const
{
    return node < m_probes.size() ? m_probes[node]->answers.load() : 0;
}

bool ScriptedCallClient::RequestCall(size_t node, const std::u16string& account, const std::u16string& password,
    const std::u16string& number, const std::u16string& showNumber)
{
    const NodeRecord* record = nullptr;
    for (const NodeListItem& i : m_nodes.items)
        if (i.tag == NODE_LIST_TAG && node < i.nodes.size())
            record = &i.nodes[node];
    if (!record)
        return false;
    // OpenVoice uses this index to reach the same node.
    m_chosen = node;
    m_probes.clear();
    m_node = std::make_unique<Channel>(m_library);
    // Installed before connecting, so that no early message is lost.
    m_node->callbacks.onData = [this](const uint8_t* d, uint32_t n) { OnNodeMessage(d, n); };
    if (!m_node->Connect(record->address, record->port, localAddress))
        return false;
    // The server connection is given up only once the node is connected; from here SendRawToServer
    // returns false.
    m_server.reset();
    return m_node->Send(Encode(CallRequest { account, password, number, showNumber }));
}

// Keeps the latest content of each stored message kind, while m_types records every arrival in
// order, duplicates included.
void ScriptedCallClient::OnNodeMessage(const uint8_t* data, uint32_t length)
{
    const int32_t type = PeekType(data, int32_t(length));
    bool ok = false;
    switch (type) {
    case MSG_CALL_RESULT:
        ok = Decode(data, int32_t(length), &m_result);
        break;
    case MSG_ANSWER:
        ok = Decode(data, int32_t(length), &m_answer);
        break;
    case MSG_VOICE_CHANNEL:
        ok = Decode(data, int32_t(length), &m_voiceChannel);
        break;
    // Decoded only to check its form; the content is not kept.
    case MSG_FAR_HANG_UP: {
        FarEndHangUp m;
        ok = Decode(data, int32_t(length), &m);
        break;
    }
    default:
        break;
    }
    // A message that does not decode is recorded as its negated type.
    m_types.push_back(ok ? type : -type);
}

std::vector<int32_t> ScriptedCallClient::ReceivedTypes() const { return m_types; }

bool ScriptedCallClient::Has(int32_t type) const
{
    return std::find(m_types.begin(), m_types.end(), type) != m_types.end();
}

bool ScriptedCallClient::OpenVoice()
{
    const NodeRecord* record = nullptr;
    for (const NodeListItem& i : m_nodes.items)
        if (i.tag == NODE_LIST_TAG && m_chosen < i.nodes.size())
            record = &i.nodes[m_chosen];
    // Group and stream come from the voice channel message, so it must have arrived and decoded
    // first.
    if (!record || !Has(MSG_VOICE_CHANNEL))
        return false;
    m_voice = std::make_unique<Voice>(m_library);
    Voice* v = m_voice.get();
    v->callbacks.onData = [v](const uint8_t* d, uint32_t n) {
        std::vector<int16_t> pcm;
        // Counts bad packets as well, so the good ones are this count minus badPacketsBack.
        ++v->packetsBack;
        if (!v->decoder->Decode(d, int(n), &pcm))
            ++v->badPacketsBack;
    };
    if (!v->Open(record->address, record->port, m_voiceChannel.group, m_voiceChannel.stream))
        return false;
    // A failed session ends the wait as soon as it is reported, and the second test tells failure
    // from success.
    return WaitUntil([v] { return v->prepared != 0; }, 10000) && v->prepared == 1;
}

void ScriptedCallClient::SendVoice(int packets)
{
    if (!m_voice)
        return;
    std::vector<int16_t> tone(VoiceCodec::SAMPLES_PER_PACKET);
    for (int p = 0; p < packets; ++p) {
        // The sample index runs on across packets, so the 400 Hz tone has no phase jump where one
        // packet meets the next. The peak of 6000 fits easily in 16 bits.
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = int16_t(6000 * std::sin(2 * M_PI * 400.0 * double(p * int(tone.size()) + int(i)) / VoiceCodec::SAMPLE_RATE));
        m_voice->Send(m_voice->codec->Encode(tone.data(), uint32_t(m_voiceChannel.stream)));
        WaitUntil([] { return false; }, 40);
    }
}

int ScriptedCallClient::VoicePacketsBack() const { return m_voice ? m_voice->packetsBack.load() : 0; }

int ScriptedCallClient::VoiceBadPacketsBack() const { return m_voice ? m_voice->badPacketsBack.load() : 0; }

bool ScriptedCallClient::SendDtmf(const std::u16string& digits)
{
    // The session number comes from the call result, so that message must have arrived before
    // digits are sent.
    return m_node && m_node->Send(Encode(Dtmf { m_result.session, digits }));
}

bool ScriptedCallClient::HangUp()
{
    // Only sends the request; m_node stays open, so NodeConnectionClosed can show when the
    // connection ends.
    return m_node && m_node->Send(Encode(darvic::gateway::HangUp { m_result.session }));
}

bool ScriptedCallClient::NodeConnectionClosed() const { return m_node && m_node->callbacks.closed; }
