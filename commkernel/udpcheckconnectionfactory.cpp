/*
 * Builds check servers and clients and hands each back behind one connection interface, so a
 * session group can drive both alike. Both create functions return null when the item cannot be
 * made; otherwise a template wrapper takes ownership of the item and forwards queue, start and
 * stop calls to it. The wrapper keeps the local address and port itself, in network order, and
 * answers queries from those copies without asking the item.
 */
#include "commkernel/udpcheckconnectionfactory.h"

#include "commkernel/udpcheck/udpcheckclientcommiteminst.h"
#include "commkernel/udpcheck/udpcheckservercommiteminst.h"

#include <arpa/inet.h>

namespace commkernel {

namespace {

// One check item as a group connection.
template <class Item>
class CheckConnection : public IAloneUDPCheckConnection {
public:
    CheckConnection(std::unique_ptr<Item> item, uint32_t localAddress, uint16_t localPort)
        : m_item(std::move(item))
        , m_address(localAddress)
        , m_port(localPort)
    {
    }
    // The body runs before m_item is destroyed, so the item is stopped while it still exists.
    // After an earlier Stop this call does nothing.
    ~CheckConnection() override { CheckConnection::Stop(); }
    int SetOwnerQueue(IMsgQueueManage* queue, int index, int checkNum) override
    {
        return m_item->SetOwnerQueue(queue, index, checkNum);
    }
    int Start() override { return m_item->StartCommItemInstanceAction(); }
    void Stop() override
    {
        if (!m_stopped) {
            m_stopped = true;
            m_item->StopCommItemInstanceAction();
        }
    }
    int GetLocalAddress(uint32_t& address, uint32_t& netmask) const override
    {
        address = m_address;
        netmask = 0xFFFFFFFFu;
        return 0;
    }
    int GetLocalPort(uint16_t& port) const override
    {
        // Zero stands for a port that is not known, as for clients; the caller's variable is then
        // left untouched.
        if (!m_port)
            return -5;
        port = m_port;
        return 0;
    }

private:
    std::unique_ptr<Item> m_item;
    uint32_t m_address;
    uint16_t m_port;
    bool m_stopped = false;
};

uint32_t DottedToWord(const char* text)
{
    in_addr a {};
    return text && *text && inet_pton(AF_INET, text, &a) == 1 ? a.s_addr : 0;
}

} // namespace

std::unique_ptr<IAloneUDPCheckConnection> CUDPCheckConnectionFactory::CreateServer(OwnIdentityBlock* identity,
    IKernelClock* clock, const char* localAddress, uint16_t mainPort, uint16_t linkPort, uint16_t checkBasePort,
    int checkSocketCount, const std::vector<std::pair<std::string, uint16_t>>& otherServers)
{
    std::vector<CUDPCheckServerCommItemInst::PeerAddress> peers;
    for (const auto& [address, port] : otherServers)
        peers.push_back({ address, port });
    // A null address becomes an empty string because building a std::string from a null pointer is
    // undefined.
    auto item = CUDPCheckServerCommItemInst::CreateNewUDPCheckServerCommItem(identity, localAddress ? localAddress : "",
        mainPort, linkPort, checkBasePort, checkSocketCount, peers, clock);
    if (!item)
        return nullptr;
    // The item took its ports in host order, while the wrapper reports network order, hence htons
    // here.
    return std::make_unique<CheckConnection<CUDPCheckServerCommItemInst>>(std::move(item), DottedToWord(localAddress),
        htons(mainPort));
}

std::unique_ptr<IAloneUDPCheckConnection> CUDPCheckConnectionFactory::CreateClient(OwnIdentityBlock* identity,
    IKernelClock* clock, const char*, uint16_t, const char* serverAddress, uint16_t serverPort)
{
    // The client's sockets take any address and free ports of their own.
    auto item = CUDPCheckClientCommItemInst::CreateNewUDPCheckClientCommItem(identity,
        serverAddress ? serverAddress : "", serverPort, clock);
    if (!item)
        return nullptr;
    // With both values zero, GetLocalAddress reports address 0 and GetLocalPort returns -5.
    return std::make_unique<CheckConnection<CUDPCheckClientCommItemInst>>(std::move(item), 0, 0);
}

} // namespace commkernel
