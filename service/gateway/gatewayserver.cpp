/*
 * Listens on one TCP address and answers each card check that decodes with the same list of call
 * nodes, built from the options. Start creates the main object through the binding and then opens
 * the listening connection on it; what arrives there comes back through this object's callbacks,
 * and replies leave through the send component Start kept. Options, binding and log are held by
 * reference, so they must outlive the server.
 */
#include "service/gateway/gatewayserver.h"

#include "darvic/gatewaymessages.h"
#include "service/gateway/gatewayeventlog.h"
#include "service/gateway/simplecallbinding.h"

#include <QJsonArray>

using namespace darvic::gateway;

namespace {

constexpr int SERVER_UNIT_TYPE = 87;
constexpr int PEER_SLOT_KEY = -100;

} // namespace

GatewayServer::GatewayServer(const GatewayOptions& options, SimpleCallBinding& binding, GatewayEventLog& log)
    : m_options(options)
    , m_binding(binding)
    , m_log(log)
{
}

// Also releases the main object of a Start that failed at listening, since that path leaves it in
// place.
GatewayServer::~GatewayServer() { m_binding.Destroy(m_pObject); }

bool GatewayServer::Start(QString* error)
{
    m_pObject = m_binding.Create(SERVER_UNIT_TYPE, m_options.groupID, 0, 1, this, error);
    if (!m_pObject)
        return false;
    const std::u16string address = m_options.serverAddress.toStdU16String();
    int key1 = -1, key2 = -1;
    m_pSend = m_pObject->FuncCreateAloneConnection(
        1, SIMPLECALL_TCP, address.c_str(), m_options.serverPort, nullptr, 0, this, &key1, &key2);
    if (!m_pSend) {
        *error = QStringLiteral("cannot listen on TCP %1:%2").arg(m_options.serverAddress).arg(m_options.serverPort);
        return false;
    }
    m_log.Write(QStringLiteral("server"), QStringLiteral("listening"),
        { { QStringLiteral("address"), m_options.serverAddress }, { QStringLiteral("port"), m_options.serverPort } });
    return true;
}

int GatewayServer::FuncCommConnectionClosed(int nKey1, int nKey2, int nReason)
{
    // Only with this marker in the second key is the first key taken as a peer slot; other
    // closings are not logged.
    if (nKey2 == PEER_SLOT_KEY)
        m_log.Write(QStringLiteral("server"), QStringLiteral("peer_closed"),
            { { QStringLiteral("peer"), nKey1 }, { QStringLiteral("reason"), nReason } });
    return 0;
}

int GatewayServer::FuncCommConnectionData(const uint8_t* pData, uint32_t dwLength, int nPeerSlot, uint32_t, uint16_t)
{
    // Capped before the cast: a length above INT32_MAX would otherwise turn negative for Decode
    // and PeekType.
    const int32_t length = int32_t(std::min<uint32_t>(dwLength, INT32_MAX));
    CardCheck check;
    if (!Decode(pData, length, &check)) {
        m_log.Write(QStringLiteral("server"), QStringLiteral("unexpected"),
            { { QStringLiteral("peer"), nPeerSlot }, { QStringLiteral("type"), PeekType(pData, length) },
                { QStringLiteral("length"), qint64(dwLength) } });
        return 0;
    }
    m_log.Write(QStringLiteral("server"), QStringLiteral("message"),
        { { QStringLiteral("dir"), QStringLiteral("in") }, { QStringLiteral("peer"), nPeerSlot },
            { QStringLiteral("type"), MSG_CARD_CHECK }, { QStringLiteral("number"), QString::fromStdU16String(check.number) } });
    // The list does not depend on the number sent: nodes go out in the order configured, each with
    // its weight, and the card itself is checked at the node called.
    NodeListItem item { NODE_LIST_TAG, m_options.groupID, {} };
    QJsonArray logged;
    for (const NodeOptions& n : m_options.nodes) {
        item.nodes.push_back(NodeRecord { n.address.toStdU16String(), n.port, n.weight });
        logged.append(QJsonObject { { QStringLiteral("address"), n.address }, { QStringLiteral("port"), n.port },
            { QStringLiteral("weight"), n.weight } });
    }
    NodeList list;
    list.items.push_back(std::move(item));
    const Bytes answer = Encode(list);
    const int r = m_pSend->SendData(answer.data(), uint32_t(answer.size()), nPeerSlot, 0, 0);
    m_log.Write(QStringLiteral("server"), QStringLiteral("message"),
        { { QStringLiteral("dir"), QStringLiteral("out") }, { QStringLiteral("peer"), nPeerSlot },
            { QStringLiteral("type"), MSG_NODE_LIST }, { QStringLiteral("group"), m_options.groupID },
            { QStringLiteral("nodes"), logged }, { QStringLiteral("send_result"), r } });
    return 0;
}
