// Members, a conference server and a transfer unit of P2P sessions for
// tests, each over its own session-group object: a member joins the
// conference session, makes its P2P session, hands it the relayed set-up
// PDUs its conference session delivers (found by the session's check words,
// as a caller does) and records the data it receives.
#pragma once

#include "tests/commkernel/commfunctesthost.h"
#include "commkernel/p2p/netaboutinfo.h"
#include "commkernel/p2p/p2pmainlogicunitsessionentity.h"
#include "commkernel/sessiongroupmgr.h"
#include "commkernel/p2p/transferunitinfo.h"

#include <arpa/inet.h>

#include <string>
#include <vector>

namespace p2ptest {

using commkernel::NetAboutInfo;
using commkernel::TransferUnitInfo;

constexpr int CONF_KEY = 3;
constexpr int CONF_SID[4] = { 1, 2, 3, 4 };
constexpr int P2P_KEY = 9;
constexpr int P2P_SID[4] = { 5, 6, 7, 8 };
constexpr uint32_t APP_TYPE = 10000;

inline void PutBE32(std::vector<uint8_t>& out, uint32_t v)
{
    const uint32_t be = htonl(v);
    const auto* p = reinterpret_cast<const uint8_t*>(&be);
    out.insert(out.end(), p, p + 4);
}
// Network-order addresses and ports go out with their bytes reversed.
inline void PutAddr(std::vector<uint8_t>& out, uint32_t netOrder)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&netOrder);
    out.insert(out.end(), { p[3], p[2], p[1], p[0] });
}
inline void PutPort(std::vector<uint8_t>& out, uint16_t netOrder)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&netOrder);
    out.insert(out.end(), { p[1], p[0] });
}
inline uint32_t Addr(const char* dotted)
{
    in_addr a {};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

struct Peer {
    int unitID = 0;
    int memberIndex = -1;
    NetAboutInfo info;
};

// Command 4: one transfer unit.
inline std::vector<uint8_t> TransferUnitCommand(const TransferUnitInfo& u)
{
    std::vector<uint8_t> c;
    PutBE32(c, 4);
    PutBE32(c, 1);
    PutBE32(c, u.nUnitWord);
    for (int w : u.nIdentity)
        PutBE32(c, uint32_t(w));
    PutAddr(c, u.TransferUnitAddrNetOrder);
    PutPort(c, u.nTransferUnitPort);
    PutBE32(c, u.nFurtherWord);
    for (int w : u.nSessionWords)
        PutBE32(c, uint32_t(w));
    return c;
}

// Command 2: one relation with every peer in the list of the tag.
inline std::vector<uint8_t> RosterCommand(int key, const std::vector<Peer>& peers, uint32_t tag = 1)
{
    std::vector<uint8_t> c;
    PutBE32(c, 2);
    PutBE32(c, 1);
    PutBE32(c, uint32_t(key));
    PutBE32(c, uint32_t(peers.size()));
    for (const auto& p : peers) {
        for (uint32_t w : { tag, 1u, 1u, uint32_t(p.unitID), uint32_t(p.memberIndex), 0u, p.info.nNatStatus })
            PutBE32(c, w);
        PutAddr(c, p.info.ulWANAddrNetOrder);
        PutPort(c, 0);
        PutAddr(c, p.info.ulLANAddrNetOrder);
        PutPort(c, 0);
        PutAddr(c, p.info.ulAddrNetMaskNetOrder);
    }
    return c;
}

// The host of one member: routes relayed set-up PDUs to the P2P session.
class MemberHost : public CommFuncTestHost {
public:
    int OnSessionDirectData(const uint8_t* pData, uint32_t dwLength) override
    {
        CommFuncTestHost::OnSessionDirectData(pData, dwLength);
        // [type][nSessionKey][SessionID][fields from the flags word on]
        if (!p2p || dwLength < 24)
            return 0;
        auto word = [&](size_t at) { return ntohl(*reinterpret_cast<const uint32_t*>(pData + at)); };
        if (int(word(4)) != P2P_KEY)
            return 0;
        for (int i = 0; i < 4; ++i)
            if (int(word(8 + 4 * size_t(i))) != P2P_SID[i])
                return 0;
        std::vector<uint8_t> command;
        PutBE32(command, 7);
        PutBE32(command, word(0));
        command.insert(command.end(), pData + 24, pData + dwLength);
        p2p->DealwithSessionChannelData(command.data(), uint32_t(command.size()));
        return 0;
    }
    IBaseSessionEntityFuncComponent* p2p = nullptr;
};

class MemberNode {
public:
    MemberNode(int unitID, const std::string& local, uint32_t natStatus, uint32_t wanAddr)
        : unitID(unitID)
        , local(local)
    {
        group.CommFuncObjectInitialize(&host, 4, 4);
        group.CommFuncSetOwnGlobalID(1, 1, unitID);
        group.CommFuncSetParameterD(natStatus);
        group.CommFuncSetParameterBC(Addr(local.c_str()), 0xFFFFFFFFu);
        group.CommFuncSetParameterA(wanAddr);
    }
    ~MemberNode() { group.CommFuncObjectUninitialize(); }

    int JoinConference(const std::string& server, uint16_t portHostOrder)
    {
        const std::u16string l(local.begin(), local.end()), s(server.begin(), server.end());
        int r = group.CommFuncCreateNewSession(CONF_KEY, CONF_SID[0], CONF_SID[1], CONF_SID[2], CONF_SID[3], 10, 1, 1, 2,
            0, &host, 2);
        if (r != 0)
            return r;
        return group.CommFuncAttachNewConnectionToSession(CONF_KEY, CONF_SID[0], CONF_SID[1], CONF_SID[2], CONF_SID[3],
            1, l.c_str(), 0, s.c_str(), portHostOrder);
    }
    // The P2P session; it is ready at once.
    int CreateP2P(int transferType)
    {
        const std::u16string l(local.begin(), local.end());
        int r = group.CommFuncCreateNewSession(P2P_KEY, P2P_SID[0], P2P_SID[1], P2P_SID[2], P2P_SID[3], 30,
            transferType, 1, 5, 0, &p2pHost, 2);
        if (r != 0)
            return r;
        // Stream sessions need type-1 sockets, block sessions the others.
        const int socketType = transferType <= 2 ? 1 : 2;
        return group.CommFuncAttachNewConnectionToSession(P2P_KEY, P2P_SID[0], P2P_SID[1], P2P_SID[2], P2P_SID[3],
            socketType, l.c_str(), 0, nullptr, 0);
    }
    IBaseSessionEntityFuncComponent* Component(int key) const
    {
        for (const auto& e : host.Events("prepared"))
            if (e.key == key && e.a == 0)
                return e.component;
        return nullptr;
    }
    // After pumping: the P2P session's component gets the relayed PDUs.
    bool BindP2P()
    {
        host.p2p = Component(P2P_KEY);
        return host.p2p != nullptr;
    }
    int SetParameters(int ownIndex, uint32_t confAddr, uint16_t confPortNetOrder)
    {
        std::vector<uint8_t> c;
        PutBE32(c, 6);
        PutBE32(c, uint32_t(ownIndex));
        PutBE32(c, 0);
        for (int w : CONF_SID)
            PutBE32(c, uint32_t(w));
        PutAddr(c, confAddr);
        PutPort(c, confPortNetOrder);
        return host.p2p->DealwithSessionChannelData(c.data(), uint32_t(c.size()));
    }
    int AddTransferUnit(const TransferUnitInfo& u)
    {
        const auto c = TransferUnitCommand(u);
        return host.p2p->DealwithSessionChannelData(c.data(), uint32_t(c.size()));
    }
    // One relation (key 0) with every peer in list A.
    int Roster(const std::vector<Peer>& peers)
    {
        const auto c = RosterCommand(0, peers);
        return host.p2p->DealwithSessionChannelData(c.data(), uint32_t(c.size()));
    }
    int Send(const std::string& text)
    {
        return host.p2p->SendSessionData(APP_TYPE, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()),
            0, nullptr, 0, 1, 0);
    }
    std::vector<std::string> Received() const
    {
        std::vector<std::string> out;
        for (const auto& e : p2pHost.Events("sessdata"))
            out.push_back(PayloadText(e.data));
        return out;
    }
    bool HasReceived(const std::string& text) const
    {
        for (const auto& t : Received())
            if (t == text)
                return true;
        return false;
    }
    commkernel::CSessionGroupMgr& Group() { return group; }
    commkernel::CP2PMainLogicUnitSessionEntity* P2PEntity() const
    {
        for (int i = 0; i < 4; ++i)
            if (auto* e = group.SessionEntity(i); e && e->GetSessionEntityKind() == commkernel::SESSIONENTITY_P2PMAINLOGIC)
                return static_cast<commkernel::CP2PMainLogicUnitSessionEntity*>(e);
        return nullptr;
    }
    // The ready send link to a peer: 6 direct, 2 through a transfer unit, 0
    // none yet.
    int ReadySendLinkKind(int peerUnit) const
    {
        auto* e = P2PEntity();
        std::vector<commkernel::CP2PMainLogicUnitSessionEntity::P2PLinkEntry> send, recv;
        if (!e || !e->GetMemberLinks(commkernel::GlobalID { 1, 1, peerUnit }, send, recv))
            return 0;
        for (const auto& l : send)
            if (l.nReadyStatus == commkernel::CP2PMainLogicUnitSessionEntity::READYSTATUS_READY)
                return e->CommItemKindOf(l.nCommItemIndex);
        return 0;
    }

    int unitID;
    std::string local;
    MemberHost host;
    // The P2P session's own callback: its data.
    CommFuncTestHost p2pHost;

private:
    commkernel::CSessionGroupMgr group;
};

// A server session on a pure server connection: the conference server, or
// a transfer unit (whose session carries the P2P session's words).
class ServerNode {
public:
    ServerNode(int unitID, const std::string& local)
    {
        group.CommFuncObjectInitialize(&host, 4, 4);
        group.CommFuncSetOwnGlobalID(1, 1, unitID);
        const std::u16string l(local.begin(), local.end());
        group.CommFuncCreateNewPureServerConnection(1, l.c_str(), 0, 2, &index, &check);
        group.CommFuncGetConnectionLocalPort(index, check, &port);
    }
    ~ServerNode() { group.CommFuncObjectUninitialize(); }
    int AddSession(int key, const int sid[4], int transferType)
    {
        return group.CommFuncAttachSessionToPureServerConnection(key, sid[0], sid[1], sid[2], sid[3], 10, transferType,
            1, 0, &host, 2, index, check);
    }
    // Index the server gave the member with that unit id, -1 when none yet.
    int MemberIndex(int unitID) const
    {
        for (const auto& e : host.Events("member"))
            if (e.unitID == unitID && e.a == 1)
                return e.memberIndex;
        return -1;
    }
    uint16_t PortHostOrder() const { return ntohs(port); }
    uint16_t PortNetOrder() const { return port; }
    commkernel::CSessionGroupMgr& Group() { return group; }
    CommFuncTestHost host;

private:
    commkernel::CSessionGroupMgr group;
    int index = -1, check = -1;
    uint16_t port = 0;
};

} // namespace p2ptest
