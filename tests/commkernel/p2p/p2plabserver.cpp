// The conference server and a transfer unit of the P2P NAT lab: one
// session-group object with a conference session and, on a second port, a
// server session with the P2P session's words. The index the conference
// gives each member is written to a file the members read.
//
//   p2plab-server --address A --conf-port P --unit-port Q --members-file F --duration S
#include "tests/commkernel/p2p/p2pnode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

using namespace p2ptest;

int main(int argc, char** argv)
{
    std::string address = "127.0.0.1", membersFile = "members.txt";
    int confPort = 19990, unitPort = 19991, duration = 120;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--address")
            address = v;
        else if (k == "--conf-port")
            confPort = std::atoi(v.c_str());
        else if (k == "--unit-port")
            unitPort = std::atoi(v.c_str());
        else if (k == "--members-file")
            membersFile = v;
        else if (k == "--duration")
            duration = std::atoi(v.c_str());
    }
    commkernel::CSessionGroupMgr group;
    CommFuncTestHost host;
    // The transfer unit's members are its own: only the conference's indexes
    // go into the members' file.
    CommFuncTestHost unitHost;
    group.CommFuncObjectInitialize(&host, 4, 4);
    group.CommFuncSetOwnGlobalID(1, 1, 100);
    const std::u16string a(address.begin(), address.end());
    int ci = -1, cc = -1, ui = -1, uc = -1;
    if (group.CommFuncCreateNewPureServerConnection(1, a.c_str(), confPort, 2, &ci, &cc) != 0
        || group.CommFuncCreateNewPureServerConnection(2, a.c_str(), unitPort, 2, &ui, &uc) != 0) {
        std::fprintf(stderr, "p2plab-server: cannot listen on %s\n", address.c_str());
        return 1;
    }
    // Conference: stream session over type-1 sockets. Transfer unit: block
    // session with the P2P session's words.
    if (group.CommFuncAttachSessionToPureServerConnection(CONF_KEY, CONF_SID[0], CONF_SID[1], CONF_SID[2], CONF_SID[3], 10,
            1, 1, 0, &host, 2, ci, cc)
            != 0
        || group.CommFuncAttachSessionToPureServerConnection(P2P_KEY, P2P_SID[0], P2P_SID[1], P2P_SID[2], P2P_SID[3], 10,
               4, 1, 0, &unitHost, 2, ui, uc)
            != 0) {
        std::fprintf(stderr, "p2plab-server: cannot make the sessions\n");
        return 1;
    }
    std::printf("LISTENING %s %d %d\n", address.c_str(), confPort, unitPort);
    std::fflush(stdout);
    std::set<std::pair<int, int>> written;
    PumpUntil({ &group }, [&] {
        for (const auto& e : host.Events("member")) {
            if (e.a != 1 || written.count({ e.unitID, e.memberIndex }))
                continue;
            written.insert({ e.unitID, e.memberIndex });
            std::ofstream(membersFile, std::ios::app) << e.unitID << " " << e.memberIndex << "\n";
            std::printf("MEMBER %d %d\n", e.unitID, e.memberIndex);
            std::fflush(stdout);
        }
        return false;
    }, duration * 1000);
    group.CommFuncObjectUninitialize();
    return 0;
}
