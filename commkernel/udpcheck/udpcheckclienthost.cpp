// udpcheck-client: runs one UDP check against a check server and prints
//   result=R status=0xS wan=A:P
// Exit status 0 when the check completed, 1 when it failed, 2 on bad
// arguments or when no result came within --timeout seconds (default 60).
//
//   udpcheck-client --server A [--port P] [--own ADDR] [--timeout S]
//
// --own is the host's own address (what an unchanged public address is
// compared with); by default the address this host sends to the server from.
#include "commkernel/udpcheck/udpcheckclientcommiteminst.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using namespace commkernel;

namespace {
// The local address the routing table picks towards the server.
uint32_t SourceAddressTowards(uint32_t server, uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = server;
    sa.sin_port = port;
    uint32_t result = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
        sockaddr_in local {};
        socklen_t len = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0)
            result = local.sin_addr.s_addr;
    }
    ::close(fd);
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    std::string server, own;
    long port = 19301, timeout = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--server")
            server = argv[i + 1];
        else if (arg == "--port")
            port = std::atol(argv[i + 1]);
        else if (arg == "--own")
            own = argv[i + 1];
        else if (arg == "--timeout")
            timeout = std::atol(argv[i + 1]);
        else
            server.clear();
    }
    in_addr serverAddr {}, ownAddr {};
    if (argc % 2 == 0 || server.empty() || inet_pton(AF_INET, server.c_str(), &serverAddr) != 1 || port < 1
        || port > 65535 || timeout < 1 || (!own.empty() && inet_pton(AF_INET, own.c_str(), &ownAddr) != 1)) {
        std::fprintf(stderr, "usage: udpcheck-client --server A [--port P] [--own ADDR] [--timeout S]\n");
        return 2;
    }
    if (own.empty())
        ownAddr.s_addr = SourceAddressTowards(serverAddr.s_addr, htons(uint16_t(port)));

    OwnIdentityBlock identity;
    identity.SetGlobalID(GlobalID { 1, 0, int32_t(::getpid()) });
    identity.SetBC(ownAddr.s_addr, 0xFFFFFFFFu);
    auto client = CUDPCheckClientCommItemInst::CreateNewUDPCheckClientCommItem(&identity, server, uint16_t(port));
    if (!client) {
        std::fprintf(stderr, "udpcheck-client: cannot open the sockets\n");
        return 2;
    }

    std::mutex lock;
    std::condition_variable done;
    bool have = false;
    int32_t result = 0, status = 0;
    uint32_t wan = 0;
    uint16_t wanPort = 0;
    client->SetResultCallback([&](int32_t r, int32_t s, uint32_t a, uint16_t p) {
        std::lock_guard g(lock);
        if (have)
            return;
        have = true;
        result = r;
        status = s;
        wan = a;
        wanPort = p;
        done.notify_all();
    });
    client->StartCommItemInstanceAction();
    {
        std::unique_lock g(lock);
        done.wait_for(g, std::chrono::seconds(timeout), [&] { return have; });
    }
    client->StopCommItemInstanceAction();
    if (!have) {
        std::printf("result=none\n");
        return 2;
    }
    char text[INET_ADDRSTRLEN] = "0.0.0.0";
    in_addr a {};
    a.s_addr = wan;
    inet_ntop(AF_INET, &a, text, sizeof text);
    std::printf("result=%d status=0x%x wan=%s:%u\n", result, unsigned(status), text, unsigned(ntohs(wanPort)));
    return result == 0 ? 0 : 1;
}
