// Peer-message test tools: a wire that carries what one communication
// manager's logic layer sends to the other manager's callback, one message
// at a time as the real layer would (never inside the sender's own call).
#pragma once

#include "client/shell/bytestream.h"
#include "client/bridge/peermessagecodec.h"
#include "tests/client/bridge/peer/peerrecorders.h"
#include "client/bridge/peermessagedispatcher.h"

#include <QPointer>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

// The text form of a peer message on the wire: its type, and the text of
// the forwarding steps.
inline std::string DescribePayload(const QByteArray& payload)
{
    QByteArray copy = payload;
    CByteStream in(reinterpret_cast<LPBYTE>(copy.data()), DWORD(copy.size()), true);
    DWORD type = 0;
    in.ReadDWORD(type);
    std::string text = std::to_string(type);
    QString step;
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
        m_clients[Key(id)] = {name, mgr};
    }

    void Post(const std::string& from, const LOGICGLOBALID& fromId, const LOGICGLOBALID& to, QByteArray payload)
    {
        const auto it = m_clients.find(Key(to));
        const std::string toName = it == m_clients.end() ? RecordingCallObject::Id(to) : it->second.first;
        m_transcript->push_back(from + ">" + toName + " " + DescribePayload(payload));
        m_queue.push_back({from, fromId, to, std::move(payload)});
    }

    // Delivers until nothing is left to deliver (bounded); the results of
    // the receivers' dispatchers, in order.
    std::vector<int> Deliver()
    {
        std::vector<int> results;
        for (int guard = 0; guard < 200 && !m_queue.empty(); ++guard) {
            Envelope e = std::move(m_queue.front());
            m_queue.pop_front();
            const auto it = m_clients.find(Key(e.to));
            if (it == m_clients.end())
                continue;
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
    m_wire->Post(m_name, m_ownId, receiver,
                 QByteArray(reinterpret_cast<const char*>(lpData), qsizetype(lpData ? dwDataSize : 0)));
    return 0;
}

inline QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

inline std::string HexOf(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}
