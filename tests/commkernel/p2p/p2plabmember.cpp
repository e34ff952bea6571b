// One member of the P2P NAT lab: joins the conference, learns its own and
// its peer's conference index from the server's file, sets up its P2P
// session with the peer, then sends numbered messages and waits for the
// peer's. Prints what happens; exit 0 when the peer's messages came exactly
// as sent: each once, in order, none missing and none more.
//
//   p2plab-member --local L --unit U --nat W --wan A --server A:P --peer U:W:WAN:LAN
//                 [--transfer-unit A:Q] --members-file F [--count N] [--duration S]
#include "tests/commkernel/p2p/p2pnode.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace p2ptest;

namespace {

int IndexOf(const std::string& file, int unit)
{
    std::ifstream in(file);
    int u = 0, index = 0;
    while (in >> u >> index)
        if (u == unit)
            return index;
    return -1;
}

std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, sep))
        out.push_back(part);
    return out;
}

std::string Numbered(int i)
{
    return "m" + std::to_string(i);
}

// "ok" when the messages are exactly m0 .. m(count-1) in that order, else
// where they first differ.
std::string CheckOrder(const std::vector<std::string>& got, int count)
{
    for (int i = 0; i < count; ++i) {
        if (i >= int(got.size()))
            return "wrong: only " + std::to_string(got.size()) + " messages";
        if (got[size_t(i)] != Numbered(i))
            return "wrong: message " + std::to_string(i) + " is \"" + got[size_t(i)] + "\"";
    }
    if (int(got.size()) > count)
        return "wrong: " + std::to_string(got.size() - size_t(count)) + " messages more than sent";
    return "ok";
}

} // namespace

int main(int argc, char** argv)
{
    std::string local, wan, server, peer, unit, membersFile = "members.txt";
    int unitID = 0, count = 200, duration = 120;
    uint32_t nat = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--local")
            local = v;
        else if (k == "--unit")
            unitID = std::atoi(v.c_str());
        else if (k == "--nat")
            nat = uint32_t(std::strtoul(v.c_str(), nullptr, 0));
        else if (k == "--wan")
            wan = v;
        else if (k == "--server")
            server = v;
        else if (k == "--peer")
            peer = v;
        else if (k == "--transfer-unit")
            unit = v;
        else if (k == "--members-file")
            membersFile = v;
        else if (k == "--count")
            count = std::atoi(v.c_str());
        else if (k == "--duration")
            duration = std::atoi(v.c_str());
    }
    const auto sv = Split(server, ':');
    const auto pv = Split(peer, ':');
    if (local.empty() || sv.size() != 2 || pv.size() != 4) {
        std::fprintf(stderr, "p2plab-member: bad arguments\n");
        return 2;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(duration);
    auto left = [&] {
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count());
    };
    MemberNode me(unitID, local, nat, Addr(wan.c_str()));
    const uint16_t serverPort = uint16_t(std::atoi(sv[1].c_str()));
    if (me.JoinConference(sv[0], serverPort) != 0 || me.CreateP2P(4) != 0) {
        std::fprintf(stderr, "p2plab-member: cannot make the sessions\n");
        return 1;
    }
    const int peerUnit = std::atoi(pv[0].c_str());
    int ownIndex = -1, peerIndex = -1;
    if (!PumpUntil({ &me.Group() }, [&] {
            ownIndex = IndexOf(membersFile, unitID);
            peerIndex = IndexOf(membersFile, peerUnit);
            return me.BindP2P() && ownIndex >= 0 && peerIndex >= 0;
        }, left())) {
        std::printf("NOJOIN\n");
        return 1;
    }
    std::printf("INDEX %d %d\n", ownIndex, peerIndex);
    std::fflush(stdout);
    me.SetParameters(ownIndex, Addr(sv[0].c_str()), htons(serverPort));
    if (!unit.empty()) {
        const auto uv = Split(unit, ':');
        TransferUnitInfo u;
        u.nUnitWord = 1;
        u.nIdentity[0] = 1;
        u.nIdentity[1] = 1;
        u.nIdentity[2] = 100;
        u.TransferUnitAddrNetOrder = Addr(uv.at(0).c_str());
        u.nTransferUnitPort = htons(uint16_t(std::atoi(uv.at(1).c_str())));
        for (int i = 0; i < 4; ++i)
            u.nSessionWords[i] = P2P_SID[i];
        me.AddTransferUnit(u);
    }
    Peer p;
    p.unitID = peerUnit;
    p.memberIndex = peerIndex;
    p.info.nNatStatus = uint32_t(std::strtoul(pv[1].c_str(), nullptr, 0));
    p.info.ulWANAddrNetOrder = Addr(pv[2].c_str());
    p.info.ulLANAddrNetOrder = Addr(pv[3].c_str());
    p.info.ulAddrNetMaskNetOrder = Addr("255.255.255.0");
    me.Roster({ p });

    int linkKind = 0;
    if (!PumpUntil({ &me.Group() }, [&] { return (linkKind = me.ReadySendLinkKind(peerUnit)) != 0; }, left())) {
        std::printf("NOLINK\n");
        return 1;
    }
    std::printf("LINK %s\n", linkKind == 6 ? "direct" : "relay");
    std::fflush(stdout);
    // Let the peer's link come up too before the data starts.
    PumpUntil({ &me.Group() }, [] { return false; }, 2000);
    std::printf("SENDING %d\n", count);
    std::fflush(stdout);
    int sent = 0;
    const bool ok = PumpUntil({ &me.Group() }, [&] {
        if (sent < count && me.Send(Numbered(sent)) == 0)
            ++sent;
        return sent == count && int(me.Received().size()) >= count;
    }, left());
    // Stay a little so the peer gets its last acknowledgements, and so that
    // a late copy of a message would show.
    PumpUntil({ &me.Group() }, [] { return false; }, 3000);
    const std::vector<std::string> got = me.Received();
    std::printf("SENT %d RECEIVED %d\n", sent, int(got.size()));
    const std::string order = CheckOrder(got, count);
    std::printf("ORDER %s\n", order.c_str());
    std::printf(ok ? "DONE\n" : "INCOMPLETE\n");
    std::fflush(stdout);
    return ok && order == "ok" ? 0 : 1;
}
