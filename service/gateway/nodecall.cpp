/*
 * Carries the voice of one call. A received packet is decoded, counted, recorded and, unless the
 * scenario plays a prompt, encoded again and sent back. A prompt is cut into packets by a timer
 * instead. Both ways out meet in Send, which drops the packet until a voice session is set and a
 * member is known.
 */
#include "service/gateway/nodecall.h"

#include <cmath>

namespace {

// One packet holds 640 samples, which last 40 ms at 16000 a second. Another interval would send
// the prompt faster or slower than it plays.
constexpr int PACKET_MS = 40;
constexpr int VOICE_CHANNEL = 5;

} // namespace

NodeCall::NodeCall(int peerSlot, int sessionNumber, int streamID, CallScenario scenario)
    : m_nPeerSlot(peerSlot)
    , m_nSessionNumber(sessionNumber)
    , m_nStreamID(streamID)
    , m_scenario(scenario)
    , m_codec(VoiceCodec::Make())
{
    // Qt's default coarse timer may be off by 5 percent, 2 ms here.
    m_promptTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_promptTimer, &QTimer::timeout, &m_timers, [this] { SendPromptPacket(); });
}

NodeCall::~NodeCall() { m_wav.Close(); }

bool NodeCall::StartRecording(const QString& path, QString* error)
{
    return m_wav.Open(path, VoiceCodec::SAMPLE_RATE, error);
}

void NodeCall::StartPrompt(std::vector<int16_t> samples)
{
    m_prompt = std::move(samples);
    m_promptPosition = 0;
    if (!m_prompt.empty())
        m_promptTimer.start(PACKET_MS);
}

int NodeCall::FuncCommSessionMemberEvent(int nEventKind, int nUnitType, int nClusterID, int nUnitID, int)
{
    // Any kind but 1 clears the member only if it names the current one, so a late event about an
    // earlier member leaves the newer one in place.
    if (nEventKind == 1)
        m_member = CommFuncMemberEntry { nUnitType, nClusterID, nUnitID, -1 };
    else if (m_member && m_member->nUnitType == nUnitType && m_member->nClusterID == nClusterID
        && m_member->nUnitID == nUnitID)
        m_member.reset();
    return 0;
}

int NodeCall::FuncCommSessionData(const uint8_t* pData, uint32_t dwLength, int, int nSenderUnitType,
    int nSenderClusterID, int nSenderUnitID, int)
{
    // The sender becomes the one to answer, so an echo needs no member event first.
    m_member = CommFuncMemberEntry { nSenderUnitType, nSenderClusterID, nSenderUnitID, -1 };
    std::vector<int16_t> pcm;
    if (!m_codec->Decode(pData, int(dwLength), &pcm)) {
        ++m_badPacketsIn;
        return 0;
    }
    ++m_packetsIn;
    for (int16_t s : pcm)
        m_sumSquares += double(s) * double(s);
    m_samplesIn += qint64(pcm.size());
    m_wav.Append(pcm);
    if (m_scenario != CallScenario::AnswerPrompt)
        Send(pcm, 0);
    return 0;
}

void NodeCall::Send(const std::vector<int16_t>& pcm, size_t offset)
{
    if (!m_session || !m_member || pcm.size() < offset + VoiceCodec::SAMPLES_PER_PACKET)
        return;
    const std::vector<uint8_t> packet = m_codec->Encode(pcm.data() + offset, uint32_t(m_nStreamID));
    if (m_session->SendSessionData(packet.data(), uint32_t(packet.size()), &*m_member, 1, VOICE_CHANNEL, 0) == 0)
        ++m_packetsOut;
}

// With 1500 samples, packets start at 0 and 640. At 1280 a full packet would end at 1920, so the
// position returns to 0 and the last 220 samples are not sent. The position moves on even when
// Send drops the packet.
void NodeCall::SendPromptPacket()
{
    // The prompt repeats until the call ends.
    if (m_promptPosition + VoiceCodec::SAMPLES_PER_PACKET > m_prompt.size())
        m_promptPosition = 0;
    Send(m_prompt, m_promptPosition);
    m_promptPosition += VoiceCodec::SAMPLES_PER_PACKET;
}

QJsonObject NodeCall::Summary() const
{
    // Without samples the division would be 0/0, which JSON cannot hold as a number.
    const double rms = m_samplesIn ? std::sqrt(m_sumSquares / double(m_samplesIn)) : 0.0;
    return QJsonObject {
        { QStringLiteral("session"), m_nSessionNumber },
        { QStringLiteral("stream"), m_nStreamID },
        { QStringLiteral("scenario"), NumberingPlan::NameOf(m_scenario) },
        { QStringLiteral("voice_packets_in"), m_packetsIn },
        { QStringLiteral("voice_bad_packets_in"), m_badPacketsIn },
        { QStringLiteral("voice_packets_out"), m_packetsOut },
        { QStringLiteral("voice_rms"), std::round(rms * 10) / 10 },
        { QStringLiteral("recorded_samples"), m_wav.SampleCount() },
    };
}
