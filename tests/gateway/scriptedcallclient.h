// A scripted caller of the gateway stand-in on the simple-call library, the
// way the IP-call module talks to a gateway: card check with the server,
// probes of every node for a second, the node chosen by the probe rules, the
// call request, the voice session, DTMF and hang-up. Each step is driven by
// the test; what comes back is recorded. Owner thread only, except the
// counters that voice and probe sessions (delivered at once on kernel
// threads) update.
#pragma once

#include "darvic/gatewaymessages.h"
#include "interfaces/iwendmarksimplecall.h"
#include "tests/simplecall/simplecalltestsupport.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class ScriptedCallClient
{
public:
    struct Probe;
    struct Channel;
    struct Voice;

    explicit ScriptedCallClient(SimpleCallLibrary& library);
    ~ScriptedCallClient();

    // Card check: message 7 to the server; true once a node list came.
    bool CheckCard(const std::u16string& server, int port, const std::u16string& number);
    const darvic::gateway::NodeList& Nodes() const { return m_nodes; }
    // Any bytes to the server while its connection is open.
    bool SendRawToServer(const darvic::gateway::Bytes& bytes);
    // Probes every node of the list for a second; returns the index of the
    // node the probe rules choose, -1 when there is none.
    int ProbeAndChoose();
    int ProbeAnswers(size_t node) const;
    // Connects to the node, closes the server connection, sends message 10.
    bool RequestCall(size_t node, const std::u16string& account, const std::u16string& password,
        const std::u16string& number, const std::u16string& showNumber);
    // The node's messages as they came (their types), and the last of each.
    std::vector<int32_t> ReceivedTypes() const;
    bool Has(int32_t type) const;
    darvic::gateway::CallResult LastResult() const { return m_result; }
    darvic::gateway::Answer LastAnswer() const { return m_answer; }
    // Opens the voice session that message 46 named; true when it is ready.
    bool OpenVoice();
    // Sends `packets` voice packets of a tone, one every 40 ms.
    void SendVoice(int packets);
    // Voice packets that came back, and those of them that did not decode.
    int VoicePacketsBack() const;
    int VoiceBadPacketsBack() const;
    bool SendDtmf(const std::u16string& digits);
    bool HangUp();
    bool NodeConnectionClosed() const;

    // The loopback address the node connection comes from (empty: any).
    std::u16string localAddress;

private:
    void OnNodeMessage(const uint8_t* data, uint32_t length);

    SimpleCallLibrary& m_library;
    std::unique_ptr<Channel> m_server;
    std::unique_ptr<Channel> m_node;
    std::vector<std::unique_ptr<Probe>> m_probes;
    std::unique_ptr<Voice> m_voice;
    darvic::gateway::NodeList m_nodes;
    std::vector<int32_t> m_types;
    darvic::gateway::CallResult m_result;
    darvic::gateway::Answer m_answer;
    darvic::gateway::VoiceChannel m_voiceChannel;
    size_t m_chosen = 0;
};
