// Reliable transfer throughput and one-way latency over loopback, at 0, 1
// and 5 % of datagrams dropped: the kernel's reliable stream session (server
// to one member) and ENet's reliable channel moving the same messages in the
// same run. Prints both and the ratio kernel / ENet. 10,000 messages of
// 4000 bytes a run: with fewer, a run lasts a few tens of milliseconds and
// the last lost frame's resend weighs more than the steady transfer.
#include "tests/commkernel/commfunctesthost.h"
#include "commkernel/datagramlossinjector.h"
#include "commkernel/sessiongroupmgr.h"

#include <enet/enet.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace commkernel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kMessages = 10000;
constexpr size_t kMessageSize = 4000;
constexpr uint32_t kLatencyProbes = 200;
constexpr int kLimitMs = 120000;

struct Result {
    double megabytesPerSecond = 0;
    double latencyMedianMs = 0;
    double latencyP99Ms = 0;
    bool complete = false;
};

int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// Message: [index u32][send time ns i64][filler].
std::vector<uint8_t> MakeMessage(uint32_t index, size_t size)
{
    std::vector<uint8_t> m(size, uint8_t(index));
    std::memcpy(m.data(), &index, 4);
    const int64_t t = NowNs();
    std::memcpy(m.data() + 4, &t, 8);
    return m;
}

struct Receipts {
    uint32_t next = 0;
    bool inOrder = true;
    std::vector<double> latencies;
    void Take(const uint8_t* data, size_t length)
    {
        if (length < 12)
            return;
        uint32_t index = 0;
        int64_t sent = 0;
        std::memcpy(&index, data, 4);
        std::memcpy(&sent, data + 4, 8);
        if (index != next)
            inOrder = false;
        next = index + 1;
        latencies.push_back(double(NowNs() - sent) / 1e6);
    }
};

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// The member's host: counts what arrives instead of keeping it.
class BenchHost : public CommFuncTestHost {
public:
    Receipts receipts;
    int OnSessionRecvData(const uint8_t* pData, uint32_t dwLength, int, int, int, int, int, int) override
    {
        // The application type word comes first.
        if (dwLength > 4)
            receipts.Take(pData + 4, dwLength - 4);
        return 0;
    }
};

Result RunKernel(unsigned lossPermille, int round, uint32_t messages = kMessages)
{
    Result result;
    CommFuncTestHost serverHost;
    BenchHost memberHost;
    CSessionGroupMgr server, member;
    const std::u16string addr = u"127.0.0.41";
    server.CommFuncObjectInitialize(&serverHost, 2, 2);
    server.CommFuncSetOwnGlobalID(1, 1, 100);
    member.CommFuncObjectInitialize(&memberHost, 2, 2);
    member.CommFuncSetOwnGlobalID(1, 1, 201);
    int index = -1, check = -1;
    uint16_t port = 0;
    const int sid = 10 + round;
    if (server.CommFuncCreateNewPureServerConnection(1, addr.c_str(), 0, 2, &index, &check) != 0
        || server.CommFuncGetConnectionLocalPort(index, check, &port) != 0
        || server.CommFuncAttachSessionToPureServerConnection(3, sid, 2, 3, 4, 10, 2, 1, 0, &serverHost, 2, index, check) != 0
        || member.CommFuncCreateNewSession(3, sid, 2, 3, 4, 10, 2, 1, 2, 0, &memberHost, 2) != 0
        || member.CommFuncAttachNewConnectionToSession(3, sid, 2, 3, 4, 1, addr.c_str(), 0, addr.c_str(), ntohs(port)) != 0) {
        std::fprintf(stderr, "kernel session set-up failed\n");
        return result;
    }
    std::vector<ICommFuncObjectCall*> both { &server, &member };
    if (!PumpUntil(both, [&] { return serverHost.Count("member") == 1 && serverHost.Count("prepared") >= 1; })) {
        std::fprintf(stderr, "kernel member never joined\n");
        return result;
    }
    auto* session = serverHost.Events("prepared")[0].component;
    CDatagramLossInjector::Instance().Configure(lossPermille, 0, 0, 1234u + lossPermille);

    // One thread sends and pumps, as ENet's side sends and services its
    // hosts (and as the client sends and pumps on its main thread): a pump
    // every 16 messages while sending, and while waiting, a pump as soon as
    // the kernel says callbacks wait (ENet's side waits on its socket), at
    // the latest after a millisecond.
    pollfd wake[2] = { { member.WakeHandle(), POLLIN, 0 }, { server.WakeHandle(), POLLIN, 0 } };
    const auto pump = [&](int waitMs) {
        ::poll(wake, 2, waitMs);
        member.CommFuncObjectTimerPump();
        server.CommFuncObjectTimerPump();
    };
    const auto start = Clock::now();
    for (uint32_t n = 0; n < messages; ++n) {
        const auto m = MakeMessage(n, kMessageSize);
        if (session->SendSessionData(10000, m.data(), uint32_t(m.size()), 0, nullptr, 0, 2, 0) != 0)
            break;
        if (n % 16 == 15)
            pump(0);
    }
    const auto deadline = start + std::chrono::milliseconds(kLimitMs);
    while (memberHost.receipts.next < messages && Clock::now() < deadline)
        pump(1);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.complete = memberHost.receipts.next == messages && memberHost.receipts.inOrder;
    result.megabytesPerSecond = double(memberHost.receipts.next) * kMessageSize / seconds / 1e6;

    // Latency: small messages one at a time, 5 ms apart.
    memberHost.receipts.latencies.clear();
    for (uint32_t n = 0; n < kLatencyProbes; ++n) {
        const auto m = MakeMessage(messages + n, 64);
        session->SendSessionData(10000, m.data(), uint32_t(m.size()), 0, nullptr, 0, 2, 0);
        const auto until = Clock::now() + std::chrono::milliseconds(5);
        while (Clock::now() < until)
            pump(1);
    }
    const auto lastDeadline = Clock::now() + std::chrono::seconds(20);
    while (memberHost.receipts.next < messages + kLatencyProbes && Clock::now() < lastDeadline)
        pump(1);
    result.complete = result.complete && memberHost.receipts.next == messages + kLatencyProbes;
    result.latencyMedianMs = Percentile(memberHost.receipts.latencies, 0.5);
    result.latencyP99Ms = Percentile(memberHost.receipts.latencies, 0.99);
    CDatagramLossInjector::Instance().Configure(0, 0, 0, 1);
    server.CommFuncObjectUninitialize();
    member.CommFuncObjectUninitialize();
    return result;
}

// ENet drops incoming datagrams through its intercept hook at the same rate.
unsigned g_enetLoss = 0;
std::mt19937 g_enetRng(99);
int ENET_CALLBACK DropSome(ENetHost*, ENetEvent*)
{
    return std::uniform_int_distribution<unsigned>(0, 999)(g_enetRng) < g_enetLoss ? 1 : 0;
}

Result RunENet(unsigned lossPermille, uint32_t messages = kMessages)
{
    Result result;
    g_enetLoss = lossPermille;
    g_enetRng.seed(5678u + lossPermille);
    ENetAddress address {};
    enet_address_set_host(&address, "127.0.0.42");
    address.port = 0;
    ENetHost* server = enet_host_create(&address, 4, 1, 0, 0);
    if (!server)
        return result;
    ENetAddress bound {};
    enet_socket_get_address(server->socket, &bound);
    ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
    ENetPeer* toServer = enet_host_connect(client, &bound, 1, 0);
    ENetPeer* toClient = nullptr;
    Receipts receipts;
    auto service = [&](int waitMs) {
        ENetEvent e;
        while (enet_host_service(server, &e, 0) > 0) {
            if (e.type == ENET_EVENT_TYPE_CONNECT)
                toClient = e.peer;
            if (e.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(e.packet);
        }
        while (enet_host_service(client, &e, uint32_t(waitMs)) > 0) {
            if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                receipts.Take(e.packet->data, e.packet->dataLength);
                enet_packet_destroy(e.packet);
            }
            waitMs = 0;
        }
    };
    const auto setupEnd = Clock::now() + std::chrono::seconds(10);
    while ((!toClient || toServer->state != ENET_PEER_STATE_CONNECTED) && Clock::now() < setupEnd)
        service(1);
    if (!toClient) {
        std::fprintf(stderr, "ENet connection failed\n");
        return result;
    }
    server->intercept = DropSome;
    client->intercept = DropSome;
    const auto start = Clock::now();
    for (uint32_t n = 0; n < messages; ++n) {
        const auto m = MakeMessage(n, kMessageSize);
        enet_peer_send(toClient, 0, enet_packet_create(m.data(), m.size(), ENET_PACKET_FLAG_RELIABLE));
        if (n % 16 == 15)
            service(0);
    }
    const auto deadline = start + std::chrono::milliseconds(kLimitMs);
    while (receipts.next < messages && Clock::now() < deadline)
        service(1);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.complete = receipts.next == messages && receipts.inOrder;
    result.megabytesPerSecond = double(receipts.next) * kMessageSize / seconds / 1e6;
    receipts.latencies.clear();
    for (uint32_t n = 0; n < kLatencyProbes; ++n) {
        const auto m = MakeMessage(messages + n, 64);
        enet_peer_send(toClient, 0, enet_packet_create(m.data(), m.size(), ENET_PACKET_FLAG_RELIABLE));
        const auto until = Clock::now() + std::chrono::milliseconds(5);
        while (Clock::now() < until)
            service(1);
    }
    const auto lastDeadline = Clock::now() + std::chrono::seconds(20);
    while (receipts.next < messages + kLatencyProbes && Clock::now() < lastDeadline)
        service(1);
    result.complete = result.complete && receipts.next == messages + kLatencyProbes;
    result.latencyMedianMs = Percentile(receipts.latencies, 0.5);
    result.latencyP99Ms = Percentile(receipts.latencies, 0.99);
    enet_host_destroy(client);
    enet_host_destroy(server);
    return result;
}

// The machine's load, printed with the figures: other work on the machine
// moves them.
void PrintLoad(const char* when)
{
    char line[128] = {};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(line, sizeof line, f))
            line[0] = 0;
        std::fclose(f);
    }
    line[std::strcspn(line, "\n")] = 0;
    std::printf("load average %s: %s\n", when, line);
}

double Median(std::vector<double> v) { return Percentile(std::move(v), 0.5); }

} // namespace

// commkernel_bench [ROUNDS [kernel|enet [LOSS_PERMILLE]]]
// Each loss rate runs ROUNDS times (5 by default), the two stacks taking
// turns, and the medians are printed: one run of either stack lasts tens of
// milliseconds, so a single one mostly measures what else the machine did
// then. With a stack (and a loss rate) named, only that stack runs, for a
// profiler.
int main(int argc, char** argv)
{
    if (enet_initialize() != 0)
        return 1;
    const int rounds = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 100) : 5;
    const std::string only = argc > 2 ? argv[2] : "";
    std::vector<unsigned> losses { 0u, 10u, 50u };
    if (argc > 3)
        losses = { unsigned(std::clamp(std::atoi(argv[3]), 0, 500)) };
    std::printf("reliable transfer over loopback: %u messages of %zu bytes, then %u latency probes 5 ms apart;"
                " medians of %d rounds\n",
        kMessages, kMessageSize, kLatencyProbes, rounds);
    PrintLoad("before");
    std::printf("%-6s %-7s %10s %12s %10s %s\n", "loss", "stack", "MB/s", "median ms", "p99 ms", "complete");
    int round = 0;
    // Both stacks run once unmeasured first, so neither pays for the
    // process's first threads, heaps and sockets in the figures.
    RunKernel(0, round++, kMessages / 10);
    RunENet(0, kMessages / 10);
    for (unsigned loss : losses) {
        std::vector<Result> kernel, enet;
        for (int r = 0; r < rounds; ++r) {
            if (only != "enet")
                kernel.push_back(RunKernel(loss, round++));
            if (only != "kernel")
                enet.push_back(RunENet(loss));
        }
        auto summary = [](const std::vector<Result>& runs) {
            std::vector<double> mbps, median, p99;
            Result s;
            s.complete = !runs.empty();
            for (const Result& r : runs) {
                mbps.push_back(r.megabytesPerSecond);
                median.push_back(r.latencyMedianMs);
                p99.push_back(r.latencyP99Ms);
                s.complete = s.complete && r.complete;
            }
            s.megabytesPerSecond = Median(mbps);
            s.latencyMedianMs = Median(median);
            s.latencyP99Ms = Median(p99);
            return s;
        };
        const Result k = summary(kernel);
        const Result e = summary(enet);
        if (!kernel.empty())
            std::printf("%4.1f%%  %-7s %10.2f %12.3f %10.3f %s\n", loss / 10.0, "kernel", k.megabytesPerSecond,
                k.latencyMedianMs, k.latencyP99Ms, k.complete ? "yes" : "NO");
        if (!enet.empty())
            std::printf("%4.1f%%  %-7s %10.2f %12.3f %10.3f %s\n", loss / 10.0, "enet", e.megabytesPerSecond,
                e.latencyMedianMs, e.latencyP99Ms, e.complete ? "yes" : "NO");
        if (!kernel.empty() && !enet.empty())
            std::printf("%4.1f%%  ratio kernel/enet: throughput %.2f, median latency %.2f\n", loss / 10.0,
                e.megabytesPerSecond > 0 ? k.megabytesPerSecond / e.megabytesPerSecond : 0.0,
                e.latencyMedianMs > 0 ? k.latencyMedianMs / e.latencyMedianMs : 0.0);
        std::fflush(stdout);
    }
    PrintLoad("after");
    enet_deinitialize();
    return 0;
}
