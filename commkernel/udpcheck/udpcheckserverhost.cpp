// udpcheck-server: runs one UDP check server until it is stopped (SIGINT or
// SIGTERM) or, with --duration, for that many seconds.
//
//   udpcheck-server --address A [--main-port P] [--link-port L]
//       [--base-port B] [--count N] [--peer ADDR:LINKPORT]... [--unit-id N]
//       [--duration S]
//
// Prints "listening ..." once its sockets are open and "peers ready N"
// whenever the number of linked peers with a known port list changes.
#include "commkernel/udpcheck/udpcheckservercommiteminst.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace commkernel;

namespace {
// The signal handler only stores to this flag, and the loop in main polls it, so stopping and
// printing happen on the main thread and not inside the handler.
std::atomic<bool> g_stop { false };

void OnSignal(int) { g_stop = true; }

void Usage()
{
    std::fprintf(stderr,
        "usage: udpcheck-server --address A [--main-port P] [--link-port L] [--base-port B] [--count N]\n"
        "                       [--peer ADDR:LINKPORT]... [--unit-id N] [--duration S]\n");
}

// Writes out only on success, so a rejected text leaves the caller's value alone. The end pointer
// must reach the terminator: "19301" passes, while "80x", "0", "65536" and an empty text fail.
bool ParsePort(const char* text, uint16_t& out)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!text[0] || *end || v < 1 || v > 65535)
        return false;
    out = uint16_t(v);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    std::string address;
    uint16_t mainPort = 19301, linkPort = 19302, basePort = 19310;
    int count = 2, unitId = 1;
    long duration = 0;
    std::vector<CUDPCheckServerCommItemInst::PeerAddress> peers;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // An option given last has no value, so it matches none of the branches below and ends in
        // the usage message, like an unknown option.
        bool ok = value != nullptr;
        if (arg == "--address" && ok) {
            address = value;
        } else if (arg == "--main-port" && ok) {
            ok = ParsePort(value, mainPort);
        } else if (arg == "--link-port" && ok) {
            ok = ParsePort(value, linkPort);
        } else if (arg == "--base-port" && ok) {
            ok = ParsePort(value, basePort);
        } else if (arg == "--count" && ok) {
            count = std::atoi(value);
        } else if (arg == "--unit-id" && ok) {
            unitId = std::atoi(value);
        } else if (arg == "--duration" && ok) {
            duration = std::atol(value);
        } else if (arg == "--peer" && ok) {
            const char* colon = std::strrchr(value, ':');
            CUDPCheckServerCommItemInst::PeerAddress peer;
            ok = colon && ParsePort(colon + 1, peer.linkPort);
            if (ok)
                peer.address.assign(value, size_t(colon - value));
            peers.push_back(peer);
        } else {
            ok = false;
        }
        if (!ok) {
            Usage();
            return 2;
        }
        // Skips the value just consumed; the loop's own increment then moves on to the next
        // option.
        ++i;
    }
    in_addr own {};
    // A count that is not a number becomes 0 in atoi and is turned away here, since the server
    // needs at least two check sockets.
    if (address.empty() || inet_pton(AF_INET, address.c_str(), &own) != 1 || count < 2) {
        Usage();
        return 2;
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    // Declared before the server, which receives a pointer to it, so it is destroyed after the
    // server.
    OwnIdentityBlock identity;
    // Unit type 3 marks a check server; the address is the server's own.
    identity.SetGlobalID(GlobalID { 3, 0, unitId });
    identity.SetBC(own.s_addr, 0xFFFFFFFFu);
    auto server = CUDPCheckServerCommItemInst::CreateNewUDPCheckServerCommItem(&identity, address, mainPort, linkPort,
        basePort, count, peers);
    if (!server) {
        std::fprintf(stderr, "udpcheck-server: cannot open the sockets on %s\n", address.c_str());
        return 1;
    }
    server->StartCommItemInstanceAction();
    std::printf("listening %s main %u link %u check", address.c_str(), unsigned(mainPort), unsigned(linkPort));
    // The ports come back from the server in network order, hence ntohs. They are read back
    // because the search for free ports can move past the requested ones.
    for (uint16_t p : server->CheckSocketPorts())
        std::printf(" %u", unsigned(ntohs(p)));
    std::printf("\n");
    // Output to a pipe or file is normally buffered in blocks, so without the flush a waiting
    // reader might not see this line.
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    // No count is -1, so the first pass prints a line even when zero peers are ready.
    int ready = -1;
    while (!g_stop) {
        // A duration of zero or less means no limit. The steady clock keeps the run length
        // independent of changes to the system time.
        if (duration > 0 && std::chrono::steady_clock::now() - start >= std::chrono::seconds(duration))
            break;
        const int now = server->ReadyPeerCount();
        if (now != ready) {
            ready = now;
            std::printf("peers ready %d\n", ready);
            std::fflush(stdout);
        }
        // This pause bounds how late a stop or a changed count is noticed; a count that changes
        // and returns within it goes unreported.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    server->StopCommItemInstanceAction();
    return 0;
}
