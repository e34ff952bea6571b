// One call at a call node of the gateway stand-in: its voice session (a
// server session on the node's UDP port), the voice it records to WAV, the
// voice it sends back (echo, or a prompt at 25 packets a second), and its
// scenario timers. Owned by its CallNode; owner thread only (the session
// delivers in the simple-call tick).
#pragma once

#include "interfaces/iwendmarksimplecall.h"
#include "service/gateway/numberingplan.h"
#include "service/gateway/voicecodec.h"
#include "service/gateway/wavwriter.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class NodeCall : public IWendmarkSimpleCallSessionAboutCallback
{
public:
    NodeCall(int peerSlot, int sessionNumber, int streamID, CallScenario scenario);
    virtual ~NodeCall();

    int PeerSlot() const { return m_nPeerSlot; }
    int SessionNumber() const { return m_nSessionNumber; }
    int StreamID() const { return m_nStreamID; }
    CallScenario Scenario() const { return m_scenario; }
    // Context of the call's timers: they die with the call.
    QObject* TimerContext() { return &m_timers; }

    // Records received voice into the file; a failure is logged by the caller.
    bool StartRecording(const QString& path, QString* error);
    void SetVoiceSession(IWendmarkSimpleCallSessionAboutSendComponent* session) { m_session = session; }
    bool HasVoiceSession() const { return m_session != nullptr; }
    // Starts sending the prompt's samples back, a packet every 40 ms.
    void StartPrompt(std::vector<int16_t> samples);
    // What the call heard and sent, for the log.
    QJsonObject Summary() const;

    // IWendmarkSimpleCallSessionAboutCallback
    int FuncCommSessionMemberEvent(int nEventKind, int nUnitType, int nClusterID, int nUnitID, int) override;
    int FuncCommSessionData(const uint8_t* pData, uint32_t dwLength, int, int nSenderUnitType, int nSenderClusterID,
        int nSenderUnitID, int) override;

private:
    void Send(const std::vector<int16_t>& pcm, size_t offset);
    void SendPromptPacket();

    const int m_nPeerSlot;
    const int m_nSessionNumber;
    const int m_nStreamID;
    const CallScenario m_scenario;
    QObject m_timers;
    std::unique_ptr<VoiceCodec> m_codec;
    WavWriter m_wav;
    IWendmarkSimpleCallSessionAboutSendComponent* m_session = nullptr;
    std::optional<CommFuncMemberEntry> m_member;
    std::vector<int16_t> m_prompt;
    size_t m_promptPosition = 0;
    QTimer m_promptTimer;
    qint64 m_packetsIn = 0, m_badPacketsIn = 0, m_packetsOut = 0;
    double m_sumSquares = 0;
    qint64 m_samplesIn = 0;
};
