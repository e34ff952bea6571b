// High sockets on loopback: UDP frames, acknowledgements, status reports and
// notices, keep-alive and dead-peer rules on a manual clock, and TCP frames
// reassembled from a byte stream with bad peers closed one by one.
#include "commkernel/bytestream.h"
#include "commkernel/framedefs.h"
#include "commkernel/frameformat.h"
#include "commkernel/frameheader.h"
#include "commkernel/highsockettcp.h"
#include "commkernel/highsocketudp.h"
#include "commkernel/tcpsendbatch.h"
#include "commkernel/udpsendbatch.h"
#include "tests/commkernel/manualclock.h"
#include "tests/commkernel/recordingowner.h"
#include "tests/noskip.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

using namespace commkernel;

namespace {

class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(Fd&& o) noexcept
        : m_fd(o.m_fd)
    {
        o.m_fd = -1;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& o) noexcept
    {
        if (this != &o) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = o.m_fd;
            o.m_fd = -1;
        }
        return *this;
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

uint32_t Addr(const char* text) { return inet_addr(text); }

Fd RawUdp(const char* address)
{
    Fd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = Addr(address);
    ::bind(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    return fd;
}

uint16_t PortOf(int fd)
{
    sockaddr_in sa {};
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    return sa.sin_port;
}

void SendTo(int fd, const std::vector<uint8_t>& data, uint32_t address, uint16_t port)
{
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = port;
    ::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

// One datagram, or an empty vector after the time-out.
std::vector<uint8_t> RecvFrom(int fd, int timeoutMs = 2000)
{
    pollfd p { fd, POLLIN, 0 };
    if (::poll(&p, 1, timeoutMs) != 1)
        return {};
    std::vector<uint8_t> buf(70000);
    const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
    buf.resize(n > 0 ? size_t(n) : 0);
    return buf;
}

std::vector<uint8_t> Frame(uint32_t frameClass, const std::vector<uint8_t>& payload, uint32_t word6 = 0,
    int32_t word19 = -2)
{
    CFrameHeader h;
    h.SetLengthWord(uint32_t(payload.size()));
    h.SetWord(4, frameClass);
    h.SetWord(6, word6);
    h.SetSender(GlobalID { 1, 2, 3 });
    h.SetWord(19, word19 == -2 ? uint32_t(payload.size()) : uint32_t(word19));
    std::vector<uint8_t> f(FRAME_HEADER_SIZE);
    h.Write(f.data());
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

Fd RawTcpConnect(uint32_t address, uint16_t port)
{
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int one = 1;
    setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = port;
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
        return Fd();
    return fd;
}

// True when the peer closed the connection within the time-out.
bool SeesClose(int fd, int timeoutMs = 3000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, 50) == 1) {
            uint8_t b[256];
            const ssize_t n = ::recv(fd, b, sizeof b, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN))
                return true;
        }
    }
    return false;
}

template <typename Pred> bool WaitUntil(Pred pred, int timeoutMs = 3000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct UdpFixture {
    OwnIdentityBlock identity;
    RecordingOwner owner;
    CHighSocketUDP socket;

    UdpFixture(const char* address, uint32_t flags, IKernelClock* clock = nullptr)
        : socket(clock)
    {
        identity.SetGlobalID(GlobalID { 7, 8, 9 });
        EXPECT_EQ(socket.CreateSocket(address, 0), 0);
        socket.SetOwner(&identity, &owner, 5);
        EXPECT_EQ(socket.StartSocket(flags), 0);
    }
};

} // namespace

TEST(HighSocketUDP, FrameSizeLimit)
{
    UdpFixture udp("127.0.0.1", 0);
    Fd peer = RawUdp("127.0.0.2");
    ASSERT_EQ(udp.socket.SetPeer(Addr("127.0.0.2"), PortOf(peer.get())), 0);
    EXPECT_EQ(udp.socket.SetPeer(0, 5), -1);
    std::vector<uint8_t> big(1695, 0xAB);
    EXPECT_EQ(udp.socket.SendFrame(big.data(), 1695, 0, 0, -1), 0);
    EXPECT_EQ(RecvFrom(peer.get()).size(), 1695u);
    big.push_back(0);
    EXPECT_EQ(udp.socket.SendFrame(big.data(), 1696, 0, 0, -1), -7899);
}

TEST(HighSocketUDP, RoutesFramesByClassAndAcknowledgesOnRequest)
{
    UdpFixture udp("127.0.0.1", CHighSocketUDP::UDPFLAG_TYPE1);
    Fd peer = RawUdp("127.0.0.3");
    const uint32_t to = Addr("127.0.0.1");
    const uint16_t port = udp.socket.GetLocalPort();

    SendTo(peer.get(), { 1, 2, 3 }, to, port);                  // shorter than a header
    auto badMagic = Frame(1, { 0, 0, 5, 21 });
    badMagic[3] ^= 1;
    SendTo(peer.get(), badMagic, to, port);
    SendTo(peer.get(), Frame(9, {}), to, port);                // unused class
    SendTo(peer.get(), Frame(1, { 0, 0, 5, 21 }), to, port);   // control PDU
    SendTo(peer.get(), Frame(3, { 1, 2, 3, 4 }, 1), to, port); // asks for an acknowledgement
    SendTo(peer.get(), Frame(7, {}), to, port);

    ASSERT_TRUE(udp.owner.WaitFor(0, 2));
    ASSERT_TRUE(udp.owner.WaitFor(1, 1));
    const auto data = udp.owner.Events(0);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].frameClass, 1u);
    EXPECT_EQ(data[0].type1Flag, 1);
    EXPECT_EQ(data[0].payload, (std::vector<uint8_t> { 0, 0, 5, 21 }));
    EXPECT_EQ(data[0].peerSlot, -1);
    EXPECT_EQ(data[0].address, Addr("127.0.0.3"));
    EXPECT_EQ(data[0].port, PortOf(peer.get()));
    EXPECT_EQ(data[0].sender, (GlobalID { 1, 2, 3 }));
    EXPECT_EQ(data[1].frameClass, 3u);

    const auto ack = RecvFrom(peer.get());
    ASSERT_EQ(ack.size(), 80u);
    CFrameHeader h;
    ASSERT_TRUE(h.Parse(ack.data(), ack.size()));
    EXPECT_TRUE(h.IsValid());
    EXPECT_EQ(h.FrameClass(), 7u);
    EXPECT_EQ(h.GetSender(), (GlobalID { 7, 8, 9 }));
    EXPECT_EQ(h.IntWord(18), -1);
    EXPECT_EQ(h.Word(19), 0u);
}

// Frames of one size sent as one segmented run may reach the socket as one
// coalesced buffer: each is still handled as its own frame, the shorter
// last one too.
TEST(HighSocketUDP, FramesOfARunAreHandledOneByOne)
{
    UdpFixture udp("127.0.0.1", 0);
    Fd peer = RawUdp("127.0.0.3");
    auto guard = std::make_shared<UDPSocketGuard>();
    guard->fd = peer.get();
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = Addr("127.0.0.1");
    to.sin_port = udp.socket.GetLocalPort();
    std::vector<std::vector<uint8_t>> frames;
    for (uint8_t n = 0; n < 12; ++n)
        frames.push_back(Frame(1, std::vector<uint8_t>(n == 11 ? 40 : 1000, n)));
    {
        CUDPSendBatch batch;
        for (const auto& f : frames)
            batch.Add(guard, f.data(), uint32_t(f.size()), to);
    }
    ASSERT_TRUE(udp.owner.WaitFor(0, frames.size()));
    const auto data = udp.owner.Events(0);
    ASSERT_EQ(data.size(), frames.size());
    for (size_t n = 0; n < frames.size(); ++n)
        EXPECT_EQ(data[n].payload, std::vector<uint8_t>(frames[n].begin() + FRAME_HEADER_SIZE, frames[n].end()))
            << "frame " << n;
}

TEST(HighSocketUDP, StatusReportIsAnsweredWithANotice)
{
    UdpFixture server("127.0.0.1", CHighSocketUDP::UDPFLAG_ACCEPTREPORTDATA);
    UdpFixture client("127.0.0.2", CHighSocketUDP::UDPFLAG_KEEPALIVE);
    ASSERT_EQ(client.socket.SetPeer(server.socket.GetLocalAddress(), server.socket.GetLocalPort()), 0);
    const uint8_t report[] = { 'x', 'y', 'z' };
    EXPECT_EQ(client.socket.SetReportData2(257, report), -5);
    ASSERT_EQ(client.socket.SetReportData2(3, report), 0);
    client.socket.SetMemberCheckNum(44);

    ASSERT_EQ(client.socket.SendStatusReportFrame(client.socket.GetPeerAddressWord(), client.socket.GetPeerPortWord(), -1), 0);
    ASSERT_TRUE(server.owner.WaitFor(3, 1));
    const auto r = server.owner.Events(3)[0];
    EXPECT_EQ(r.payload2, (std::vector<uint8_t> { 'x', 'y', 'z' }));
    EXPECT_TRUE(r.payload.empty());
    EXPECT_EQ(r.checkNum, 44u);
    EXPECT_EQ(r.sender, (GlobalID { 7, 8, 9 }));
    EXPECT_EQ(r.address, Addr("127.0.0.2"));
    ASSERT_TRUE(client.owner.WaitFor(4, 1)); // the notice came back

    // A refused report gets no notice.
    server.owner.reportAnswer = 1;
    client.socket.SendStatusReportFrame(client.socket.GetPeerAddressWord(), client.socket.GetPeerPortWord(), -1);
    ASSERT_TRUE(server.owner.WaitFor(3, 2));
    EXPECT_FALSE(client.owner.WaitFor(4, 2, 300));

    // Report lengths that run past the datagram: no callback, no notice.
    Fd raw = RawUdp("127.0.0.4");
    const std::vector<uint8_t> lying = { 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0x10, 0, 'a' };
    SendTo(raw.get(), Frame(4, lying), server.socket.GetLocalAddress(), server.socket.GetLocalPort());
    EXPECT_TRUE(RecvFrom(raw.get(), 300).empty());
    EXPECT_EQ(server.owner.Count(3), 2u);
}

TEST(HighSocketUDP, KeepAliveAndDeadPeerOnAManualClock)
{
    ManualClock clock;
    UdpFixture client("127.0.0.1", CHighSocketUDP::UDPFLAG_KEEPALIVE, &clock);
    Fd peer = RawUdp("127.0.0.2");
    ASSERT_EQ(client.socket.SetPeer(Addr("127.0.0.2"), PortOf(peer.get())), 0);
    const uint32_t start = clock.NowMs();

    clock.Set(start + 6698);
    client.socket.OnReportTimer();
    EXPECT_TRUE(RecvFrom(peer.get(), 200).empty()) << "no report before 6698 ms have passed";
    clock.Set(start + 6699);
    client.socket.OnReportTimer();
    auto first = RecvFrom(peer.get());
    ASSERT_EQ(first.size(), 100u);
    CFrameHeader h;
    h.Parse(first.data(), first.size());
    EXPECT_EQ(h.FrameClass(), 4u);
    EXPECT_EQ(h.Word(1), Addr("127.0.0.2"));
    // No notice yet: every later timer run reports again.
    clock.Set(start + 7699);
    client.socket.OnReportTimer();
    EXPECT_EQ(RecvFrom(peer.get()).size(), 100u);

    // The peer answers; the dead-peer time counts from its notice.
    const uint32_t reportTick = LoadBE32(first.data() + 80);
    clock.Set(start + 10000);
    SendTo(peer.get(), BuildNoticeFrame(0, SessionID {}, GlobalID { 1, 2, 3 }, 0, reportTick, 1),
        client.socket.GetLocalAddress(), client.socket.GetLocalPort());
    ASSERT_TRUE(client.owner.WaitFor(4, 1));
    EXPECT_EQ(client.owner.Events(4)[0].roundTripTime, 10000u - 6699u);

    clock.Set(start + 10000 + 34999);
    client.socket.OnDeadPeerTimer();
    EXPECT_EQ(client.owner.Count(5), 0u);
    EXPECT_FALSE(client.socket.IsDead());
    clock.Set(start + 10000 + 35000);
    client.socket.OnDeadPeerTimer();
    ASSERT_EQ(client.owner.Count(5), 1u);
    EXPECT_EQ(client.owner.Events(5)[0].reason, CONNLOST_DEADPEER);
    EXPECT_EQ(client.owner.Events(5)[0].peerSlot, -1);
    EXPECT_TRUE(client.socket.IsDead());
}

TEST(HighSocketUDP, KeepAliveTimersRunOnTheSocketsQueue)
{
    ManualClock clock;
    UdpFixture client("127.0.0.1", CHighSocketUDP::UDPFLAG_KEEPALIVE, &clock);
    Fd peer = RawUdp("127.0.0.2");
    ASSERT_EQ(client.socket.SetPeer(Addr("127.0.0.2"), PortOf(peer.get())), 0);
    client.socket.StartKeepAliveTimers();
    EXPECT_TRUE(client.socket.HasTimer(TIMER_KEEPALIVE_REPORT));
    EXPECT_TRUE(client.socket.HasTimer(TIMER_KEEPALIVE_DEADPEER));

    clock.Advance(7000);
    const auto report = RecvFrom(peer.get(), 3000);
    ASSERT_EQ(report.size(), 100u);
    EXPECT_EQ(LoadBE32(report.data() + 16), uint32_t(FRAMECLASS_STATUSREPORT));

    clock.Advance(35000);
    ASSERT_TRUE(client.owner.WaitFor(5, 1));
    EXPECT_EQ(client.owner.Events(5)[0].reason, CONNLOST_DEADPEER);
    EXPECT_TRUE(client.socket.IsDead());
    EXPECT_FALSE(client.socket.HasTimer(TIMER_KEEPALIVE_REPORT));
}

namespace {

struct TcpListener {
    OwnIdentityBlock identity;
    RecordingOwner owner;
    CHighSocketTCP socket;

    explicit TcpListener(IKernelClock* clock = nullptr)
        : socket(clock)
    {
        identity.SetGlobalID(GlobalID { 4, 5, 6 });
        EXPECT_EQ(socket.CreateSocket("127.0.0.1", 0), 0);
        socket.SetOwner(&identity, &owner, 11);
        EXPECT_EQ(socket.StartSocket(CHighSocketTCP::TCPFLAG_LISTEN), 0);
    }
    uint16_t Port() const { return socket.GetLocalPort(); }
};

} // namespace

TEST(HighSocketTCP, ReassemblesFramesFromOneByteWrites)
{
    TcpListener server;
    Fd client = RawTcpConnect(Addr("127.0.0.1"), server.Port());
    ASSERT_GE(client.get(), 0);

    std::vector<uint8_t> bytes;
    const auto a = Frame(1, { 0, 0, 5, 21, 9, 9 });
    const auto b = Frame(1, {}); // empty body
    std::vector<uint8_t> big(5000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 7);
    const auto c = Frame(2, big);
    for (const auto* f : { &a, &b, &c })
        bytes.insert(bytes.end(), f->begin(), f->end());
    for (uint8_t byte : bytes)
        ASSERT_EQ(::send(client.get(), &byte, 1, MSG_NOSIGNAL), 1);
    // Two frames in one write.
    std::vector<uint8_t> two = a;
    two.insert(two.end(), c.begin(), c.end());
    ASSERT_EQ(::send(client.get(), two.data(), two.size(), MSG_NOSIGNAL), ssize_t(two.size()));

    ASSERT_TRUE(server.owner.WaitFor(0, 5));
    const auto got = server.owner.Events(0);
    EXPECT_EQ(got[0].payload, (std::vector<uint8_t> { 0, 0, 5, 21, 9, 9 }));
    EXPECT_TRUE(got[1].payload.empty());
    EXPECT_EQ(got[2].payload, big);
    EXPECT_EQ(got[3].payload, got[0].payload);
    EXPECT_EQ(got[4].payload, big);
    for (const auto& e : got) {
        EXPECT_EQ(e.peerSlot, 0);
        EXPECT_EQ(e.type1Flag, 1);
        EXPECT_EQ(e.word7, -1);
        EXPECT_EQ(e.address, 0u);
    }
    EXPECT_EQ(server.owner.Count(5), 0u);
}

TEST(HighSocketTCP, BadOrOversizedFramesCloseOnlyThatPeer)
{
    TcpListener server;
    Fd good = RawTcpConnect(Addr("127.0.0.1"), server.Port());
    Fd badMagic = RawTcpConnect(Addr("127.0.0.1"), server.Port());
    Fd oversized = RawTcpConnect(Addr("127.0.0.1"), server.Port());
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 3; }));

    auto bad = Frame(1, { 1, 2, 3, 4 });
    bad[1] ^= 0x10;
    ::send(badMagic.get(), bad.data(), bad.size(), MSG_NOSIGNAL);
    const auto huge = Frame(3, {}, 0, 65537);
    ::send(oversized.get(), huge.data(), huge.size(), MSG_NOSIGNAL);

    EXPECT_TRUE(SeesClose(badMagic.get()));
    EXPECT_TRUE(SeesClose(oversized.get()));
    ASSERT_TRUE(server.owner.WaitFor(5, 2));
    for (const auto& e : server.owner.Events(5))
        EXPECT_EQ(e.reason, CONNLOST_BADHEADER);

    const auto ok = Frame(1, { 0, 0, 5, 23 });
    ::send(good.get(), ok.data(), ok.size(), MSG_NOSIGNAL);
    ASSERT_TRUE(server.owner.WaitFor(0, 1));
    EXPECT_EQ(server.owner.Events(0)[0].payload, (std::vector<uint8_t> { 0, 0, 5, 23 }));
    EXPECT_EQ(server.socket.SlotsInUse(), 1);

    // A peer that closes its side is reported at once and its slot freed.
    ::shutdown(good.get(), SHUT_WR);
    ASSERT_TRUE(server.owner.WaitFor(5, 3));
    EXPECT_EQ(server.owner.Events(5)[2].reason, CONNLOST_WAITFAILED);
    EXPECT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 0; }));
}

TEST(HighSocketTCP, SendAndPeerAddressCodes)
{
    TcpListener server;
    Fd client = RawTcpConnect(Addr("127.0.0.1"), server.Port());
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 1; }));
    std::vector<uint8_t> frame = Frame(1, { 0, 0, 5, 22 });
    EXPECT_EQ(server.socket.SendFrame(frame.data(), uint32_t(frame.size()), 0, 0, 0), 0);
    uint8_t back[84];
    ASSERT_EQ(::recv(client.get(), back, sizeof back, MSG_WAITALL), 84);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 84), frame);

    std::vector<uint8_t> tooLong(65536);
    EXPECT_EQ(server.socket.SendFrame(tooLong.data(), 65536, 0, 0, 0), -7899);
    EXPECT_EQ(server.socket.SendFrame(frame.data(), 84, 0, 0, -1), -100);
    EXPECT_EQ(server.socket.SendFrame(frame.data(), 84, 0, 0, 2048), -100);
    EXPECT_EQ(server.socket.SendFrame(frame.data(), 84, 0, 0, 7), -101);

    uint32_t address = 0;
    uint16_t port = 0;
    EXPECT_EQ(server.socket.GetPeerAddress(-1, address, port), -5);
    EXPECT_EQ(server.socket.GetPeerAddress(2048, address, port), -10);
    EXPECT_EQ(server.socket.GetPeerAddress(3, address, port), -15);
    EXPECT_EQ(server.socket.GetPeerAddress(0, address, port), 0);
    EXPECT_EQ(address, Addr("127.0.0.1"));
    EXPECT_EQ(port, PortOf(client.get()));
}

// The number a listener names a peer by stays that peer's: once it went,
// nothing sent to it or said of it under that number reaches the newcomer
// that took its slot, which gets a number of its own.
TEST(HighSocketTCP, APeerNumberNeverNamesTheNewcomerInItsSlot)
{
    TcpListener server;
    const std::vector<uint8_t> frame = Frame(FRAMECLASS_APPDATA, { 0, 0, 39, 16 });
    int gone = -1;
    {
        Fd first = RawTcpConnect(Addr("127.0.0.1"), server.Port());
        ASSERT_EQ(::send(first.get(), frame.data(), frame.size(), 0), ssize_t(frame.size()));
        ASSERT_TRUE(server.owner.WaitFor(0, 1));
        gone = server.owner.Events(0)[0].peerSlot;
        EXPECT_EQ(gone, 0) << "the first peer of a slot is its index";
    }
    ASSERT_TRUE(server.owner.WaitFor(5, 1));
    EXPECT_EQ(server.owner.Events(5)[0].peerSlot, gone);

    Fd newcomer = RawTcpConnect(Addr("127.0.0.1"), server.Port());
    ASSERT_EQ(::send(newcomer.get(), frame.data(), frame.size(), 0), ssize_t(frame.size()));
    ASSERT_TRUE(server.owner.WaitFor(0, 2));
    const int number = server.owner.Events(0)[1].peerSlot;
    EXPECT_NE(number, gone);
    EXPECT_EQ(number % CHighSocketTCP::PEER_USE_STEP, gone) << "it took the same slot";

    EXPECT_EQ(server.socket.SendFrame(frame.data(), uint32_t(frame.size()), 0, 0, gone), -101);
    EXPECT_EQ(server.socket.TrustPeer(gone, 7), -1);
    EXPECT_EQ(server.socket.MarkInProgress(gone, true), -1);
    EXPECT_EQ(server.socket.DistrustPeer(gone), -1);
    uint32_t address = 0;
    uint16_t port = 0;
    EXPECT_EQ(server.socket.GetPeerAddress(gone, address, port), -15);
    pollfd p { newcomer.get(), POLLIN, 0 };
    EXPECT_EQ(::poll(&p, 1, 200), 0) << "the newcomer received what was meant for the peer that went";

    EXPECT_EQ(server.socket.TrustPeer(number, 7), 0);
    EXPECT_TRUE(server.socket.IsTrusted(number));
    EXPECT_FALSE(server.socket.IsTrusted(gone));
    EXPECT_EQ(server.socket.GetPeerAddress(number, address, port), 0);
    EXPECT_EQ(port, PortOf(newcomer.get()));
    EXPECT_EQ(server.socket.SendFrame(frame.data(), uint32_t(frame.size()), 0, 0, number), 0);
    uint8_t back[84];
    ASSERT_EQ(::recv(newcomer.get(), back, sizeof back, MSG_WAITALL), 84);
}

TEST(HighSocketTCP, FramesOfABatchLeaveTogetherWhenItCloses)
{
    TcpListener server;
    Fd client = RawTcpConnect(Addr("127.0.0.1"), server.Port());
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 1; }));
    std::vector<std::vector<uint8_t>> frames;
    for (uint8_t n = 0; n < 3; ++n)
        frames.push_back(Frame(1, { 0, 0, 5, n }));
    const auto readable = [&](int ms) {
        pollfd p { client.get(), POLLIN, 0 };
        return ::poll(&p, 1, ms) == 1;
    };
    {
        CTCPSendBatch outer;
        {
            CTCPSendBatch inner; // part of the outer one
            for (const auto& f : frames)
                EXPECT_EQ(server.socket.SendFrame(f.data(), uint32_t(f.size()), 0, 0, 0), 0);
        }
        EXPECT_FALSE(readable(100));
    }
    std::vector<uint8_t> all;
    for (const auto& f : frames)
        all.insert(all.end(), f.begin(), f.end());
    std::vector<uint8_t> back(all.size());
    ASSERT_EQ(::recv(client.get(), back.data(), back.size(), MSG_WAITALL), ssize_t(back.size()));
    EXPECT_EQ(back, all);

    // A thread about to wait writes what it holds; a send without a batch
    // goes out at once, after anything held back.
    {
        CTCPSendBatch batch;
        EXPECT_EQ(server.socket.SendFrame(frames[0].data(), uint32_t(frames[0].size()), 0, 0, 0), 0);
        CTCPSendBatch::FlushCurrent();
        EXPECT_TRUE(readable(2000));
        ASSERT_EQ(::recv(client.get(), back.data(), frames[0].size(), MSG_WAITALL), ssize_t(frames[0].size()));
        EXPECT_EQ(server.socket.SendFrame(frames[1].data(), uint32_t(frames[1].size()), 0, 0, 0), 0);
        std::thread other([&] { EXPECT_EQ(server.socket.SendFrame(frames[2].data(), uint32_t(frames[2].size()), 0, 0, 0), 0); });
        other.join();
    }
    ASSERT_EQ(::recv(client.get(), back.data(), 2 * frames[1].size(), MSG_WAITALL), ssize_t(2 * frames[1].size()));
    EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 84), frames[1]);
    EXPECT_EQ(std::vector<uint8_t>(back.begin() + 84, back.begin() + 168), frames[2]);
}

namespace {

// A peer whose receive buffer is kept small, so that what it does not read
// soon waits on the sender's side.
// Raises the open-file limit to at least `count` (root may raise the hard
// limit too); false when it cannot.
bool RaiseOpenFiles(rlim_t count)
{
    rlimit rl {};
    getrlimit(RLIMIT_NOFILE, &rl);
    rl.rlim_max = std::max<rlim_t>(rl.rlim_max, count);
    rl.rlim_cur = std::max<rlim_t>(rl.rlim_cur, count);
    return setrlimit(RLIMIT_NOFILE, &rl) == 0;
}

Fd SmallWindowConnect(uint16_t port)
{
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int small = 4096;
    setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = Addr("127.0.0.1");
    sa.sin_port = port;
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
        return Fd();
    return fd;
}

// A frame whose body starts with its number and is filled after it.
std::vector<uint8_t> NumberedFrame(uint32_t number, size_t bodySize)
{
    std::vector<uint8_t> body(bodySize, uint8_t(number * 13 + 1));
    StoreBE32(body.data(), number);
    return Frame(FRAMECLASS_APPDATA, body);
}

// Reads what arrives until `wanted` bytes came (it may be set later; 0: not
// yet known) or the time is up; `pauseMs` between reads makes a slow reader.
std::vector<uint8_t> ReadStream(int fd, const std::atomic<size_t>& wanted, int timeoutMs, int pauseMs = 0)
{
    std::vector<uint8_t> got;
    std::vector<uint8_t> buffer(16384);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline && (wanted == 0 || got.size() < wanted)) {
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, 50) != 1)
            continue;
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        // The peer closed, or reset the connection.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            break;
        if (n > 0)
            got.insert(got.end(), buffer.begin(), buffer.begin() + n);
        if (pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return got;
}

} // namespace

// A listener's peer that never reads holds up no sender: its frames wait
// for it up to a bound, past which it is closed, while another peer of the
// same listener gets every frame it is sent, whole and in order.
TEST(HighSocketTCP, APeerThatDoesNotReadHoldsUpNoSenderAndIsClosed)
{
    TcpListener server;
    Fd stuck = SmallWindowConnect(server.Port());
    ASSERT_GE(stuck.get(), 0);
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 1; }));
    Fd reader = RawTcpConnect(Addr("127.0.0.1"), server.Port());
    ASSERT_GE(reader.get(), 0);
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 2; }));
    constexpr int STUCK = 0, READER = 1;

    std::atomic<size_t> wanted { 0 };
    std::vector<uint8_t> received;
    std::thread readerThread([&] { received = ReadStream(reader.get(), wanted, 15000); });

    // Far more than the kernel and the backlog hold together.
    constexpr uint32_t ROUNDS = 160;
    constexpr size_t BODY = 60000;
    std::vector<uint8_t> sentToReader;
    int refusedAt = -1;
    auto slowest = std::chrono::steady_clock::duration::zero();
    for (uint32_t n = 0; n < ROUNDS; ++n) {
        const auto frame = NumberedFrame(n, BODY);
        const auto start = std::chrono::steady_clock::now();
        const int r = server.socket.SendFrame(frame.data(), uint32_t(frame.size()), 0, 0, STUCK);
        const auto took = std::chrono::steady_clock::now() - start;
        slowest = std::max(slowest, took);
        if (took > std::chrono::seconds(1))
            break; // it waited for the peer
        if (r != 0 && refusedAt < 0) {
            EXPECT_EQ(r, -110);
            refusedAt = int(n);
        } else if (r != 0) {
            EXPECT_TRUE(r == -110 || r == -101) << r;
        }
        // Past the close the peer's number names nobody.
        if (refusedAt >= 0 && n > uint32_t(refusedAt) + 20)
            break;
        ASSERT_EQ(server.socket.SendFrame(frame.data(), uint32_t(frame.size()), 0, 0, READER), 0) << n;
        sentToReader.insert(sentToReader.end(), frame.begin(), frame.end());
    }
    wanted = sentToReader.size();
    readerThread.join();

    EXPECT_LT(slowest, std::chrono::seconds(1)) << "a send waited for the peer that does not read";
    ASSERT_GE(refusedAt, 0) << "the peer that does not read was never refused";
    // Its frames waited up to the bound before it was given up.
    EXPECT_GE(size_t(refusedAt) * (BODY + FRAME_HEADER_SIZE), TCPPeerConnection::MAX_BACKLOG_BYTES);
    ASSERT_TRUE(server.owner.WaitFor(5, 1));
    EXPECT_EQ(server.owner.Events(5)[0].peerSlot, STUCK);
    EXPECT_EQ(server.owner.Events(5)[0].reason, CONNLOST_DEADPEER);
    EXPECT_TRUE(SeesClose(stuck.get()));
    EXPECT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 1; }));
    EXPECT_EQ(server.socket.SendFrame(sentToReader.data(), 84, 0, 0, STUCK), -101);

    ASSERT_EQ(received.size(), sentToReader.size());
    EXPECT_TRUE(received == sentToReader) << "the reading peer's frames arrived broken or out of order";
}

// A peer that reads slowly receives every frame it was sent, whole and in
// order, those of a batch included, while the sends themselves never waited
// for it.
TEST(HighSocketTCP, ASlowReaderGetsEveryFrameWholeAndInOrder)
{
    TcpListener server;
    // Accepted peers take the listening socket's small send buffer: the
    // kernel holds little of what the peer has not read yet.
    const int small = 16384;
    ASSERT_EQ(setsockopt(server.socket.GetSocketHandle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    Fd slow = SmallWindowConnect(server.Port());
    ASSERT_GE(slow.get(), 0);
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 1; }));

    // About 800 KB: far more than the kernel holds for the peer, less than
    // the backlog's bound.
    std::vector<uint8_t> sent;
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t n = 0; n < 48; ++n) {
        const auto frame = NumberedFrame(n, 1000 + 700 * n);
        ASSERT_EQ(server.socket.SendFrame(frame.data(), uint32_t(frame.size()), 0, 0, 0), 0) << n;
        sent.insert(sent.end(), frame.begin(), frame.end());
    }
    {
        CTCPSendBatch batch;
        for (uint32_t n = 48; n < 64; ++n) {
            const auto frame = NumberedFrame(n, 100 + n);
            ASSERT_EQ(server.socket.SendFrame(frame.data(), uint32_t(frame.size()), 0, 0, 0), 0) << n;
            sent.insert(sent.end(), frame.begin(), frame.end());
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "the sends waited for the peer";

    std::atomic<size_t> wanted { sent.size() };
    const auto received = ReadStream(slow.get(), wanted, 20000, 1);
    ASSERT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent) << "frames arrived broken or out of order";
    EXPECT_EQ(server.owner.Count(5), 0u) << "a peer that reads was closed";
    EXPECT_EQ(server.socket.SlotsInUse(), 1);
}

// While its owner has more undelivered than it may, a listener reads
// nothing more; once the owner caught up, every frame arrives, in order.
TEST(HighSocketTCP, WhileTheOwnerIsBehindNothingIsReadAndNothingLost)
{
    TcpListener server;
    Fd client = RawTcpConnect(Addr("127.0.0.1"), server.Port());
    ASSERT_GE(client.get(), 0);
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 1; }));
    server.owner.deliveryFull = true;
    std::vector<std::vector<uint8_t>> frames;
    for (uint32_t n = 0; n < 10; ++n) {
        frames.push_back(NumberedFrame(n, 3000));
        ASSERT_EQ(::send(client.get(), frames.back().data(), frames.back().size(), MSG_NOSIGNAL),
            ssize_t(frames.back().size()));
    }
    EXPECT_FALSE(server.owner.WaitFor(0, 1, 300)) << "read while the owner was behind";
    server.owner.deliveryFull = false;
    ASSERT_TRUE(server.owner.WaitFor(0, frames.size()));
    const auto got = server.owner.Events(0);
    for (size_t n = 0; n < frames.size(); ++n)
        EXPECT_EQ(got[n].payload, std::vector<uint8_t>(frames[n].begin() + FRAME_HEADER_SIZE, frames[n].end())) << n;

    // A listener that stops while its owner is behind does not wait for it.
    server.owner.deliveryFull = true;
    ASSERT_EQ(::send(client.get(), frames[0].data(), frames[0].size(), MSG_NOSIGNAL), ssize_t(frames[0].size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    server.socket.ShutdownHighSocket();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// A peer that pipelines many requests has them read a few at a time, in
// turns with the other peers: another peer's request waits behind a turn of
// it, not behind all of them.
TEST(HighSocketTCP, PipelinedRequestsAreReadInTurnsWithOtherPeers)
{
    TcpListener server;
    Fd busy = RawTcpConnect(Addr("127.0.0.1"), server.Port());
    ASSERT_GE(busy.get(), 0);
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 1; }));
    Fd other = RawTcpConnect(Addr("127.0.0.1"), server.Port());
    ASSERT_GE(other.get(), 0);
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 2; }));
    // While the owner is behind, the busy peer queues many small requests,
    // then the other peer one.
    server.owner.deliveryFull = true;
    std::vector<uint8_t> pipeline;
    constexpr uint32_t PIPELINED = 500;
    for (uint32_t n = 0; n < PIPELINED; ++n) {
        const auto frame = NumberedFrame(n, 8);
        pipeline.insert(pipeline.end(), frame.begin(), frame.end());
    }
    ASSERT_EQ(::send(busy.get(), pipeline.data(), pipeline.size(), MSG_NOSIGNAL), ssize_t(pipeline.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto lone = NumberedFrame(PIPELINED, 8);
    ASSERT_EQ(::send(other.get(), lone.data(), lone.size(), MSG_NOSIGNAL), ssize_t(lone.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.owner.deliveryFull = false;
    ASSERT_TRUE(server.owner.WaitFor(0, PIPELINED + 1));
    const auto got = server.owner.Events(0);
    size_t at = got.size();
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i].payload.size() >= 4 && LoadBE32(got[i].payload.data()) == PIPELINED)
            at = i;
    ASSERT_LT(at, got.size());
    EXPECT_LE(at, size_t(2 * CHighSocketTCP::MAX_FRAMES_PER_TURN)) << "the lone request waited behind the pipeline";
}

// A batch sends runs of equal datagrams to one address as one segmented
// send: each still arrives alone, whole and in order, a shorter last one
// and the datagrams to another address included.
TEST(UDPSendBatch, EqualDatagramsToOneAddressArriveOneByOne)
{
    Fd a = RawUdp("127.0.0.1"), b = RawUdp("127.0.0.1"), sender = RawUdp("127.0.0.1");
    ASSERT_GE(a.get(), 0);
    ASSERT_GE(b.get(), 0);
    ASSERT_GE(sender.get(), 0);
    const auto addressOf = [](int fd) {
        sockaddr_in sa {};
        socklen_t len = sizeof sa;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
        return sa;
    };
    auto guard = std::make_shared<UDPSocketGuard>();
    guard->fd = sender.get();
    // To a: 20 of 1088 bytes, one of 300, then 5 of 1088 after a datagram to b.
    struct Sent {
        int to;
        std::vector<uint8_t> bytes;
    };
    std::vector<Sent> sent;
    for (int n = 0; n < 27; ++n) {
        const int to = n == 25 ? 1 : 0;
        const size_t size = n == 20 ? 300 : n == 25 ? 64 : 1088;
        sent.push_back(Sent { to, std::vector<uint8_t>(size, uint8_t(n)) });
    }
    {
        CUDPSendBatch batch;
        for (const Sent& s : sent)
            batch.Add(guard, s.bytes.data(), uint32_t(s.bytes.size()), addressOf(s.to ? b.get() : a.get()));
    }
    const auto receive = [](int fd) {
        std::vector<uint8_t> buffer(70000);
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, 2000) != 1)
            return std::vector<uint8_t>();
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        buffer.resize(n > 0 ? size_t(n) : 0);
        return buffer;
    };
    for (const Sent& s : sent)
        EXPECT_EQ(receive(s.to ? b.get() : a.get()), s.bytes) << "datagram " << int(s.bytes[0]);
    pollfd p { a.get(), POLLIN, 0 };
    EXPECT_EQ(::poll(&p, 1, 100), 0) << "more datagrams than were sent";
}

TEST(HighSocketTCP, ClientReportsAndListenerAnswers)
{
    ManualClock clientClock;
    TcpListener server;
    OwnIdentityBlock identity;
    identity.SetGlobalID(GlobalID { 1, 1, 1 });
    RecordingOwner owner;
    CHighSocketTCP client(&clientClock);
    ASSERT_EQ(client.CreateSocket("127.0.0.2", 0), 0);
    client.SetOwner(&identity, &owner, 12);
    ASSERT_EQ(client.SetPeer(Addr("127.0.0.1"), server.Port()), 0);
    ASSERT_EQ(client.StartSocket(0), 0);
    EXPECT_EQ(client.SendFrame(nullptr, 0, 0, 0, 1), -100);

    clientClock.Advance(6698);
    client.OnReportTimer();
    clientClock.Advance(1);
    client.OnReportTimer();
    ASSERT_TRUE(server.owner.WaitFor(3, 1));
    ASSERT_TRUE(owner.WaitFor(4, 1));
    EXPECT_EQ(server.owner.Count(3), 1u);
    EXPECT_EQ(server.owner.Events(3)[0].sender, (GlobalID { 1, 1, 1 }));
    EXPECT_EQ(owner.Events(4)[0].sender, (GlobalID { 4, 5, 6 }));
    EXPECT_EQ(client.OnDeadPeerTimer(), 0);
    EXPECT_FALSE(client.IsDead());
}

TEST(HighSocketTCP, SilentPeersAreDroppedOnAManualClock)
{
    ManualClock serverClock;
    TcpListener server(&serverClock);
    Fd silent = RawTcpConnect(Addr("127.0.0.1"), server.Port());
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 1; }));
    serverClock.Advance(70000);
    server.socket.OnDeadPeerTimer();
    EXPECT_FALSE(server.owner.WaitFor(5, 1, 200)) << "70 s is not yet too long";
    serverClock.Advance(1);
    server.socket.OnDeadPeerTimer();
    ASSERT_TRUE(server.owner.WaitFor(5, 1));
    EXPECT_EQ(server.owner.Events(5)[0].reason, CONNLOST_DEADPEER);
    EXPECT_EQ(server.owner.Events(5)[0].peerSlot, 0);
    EXPECT_TRUE(SeesClose(silent.get()));

    // A client whose server stays silent gives up after 35 s.
    Fd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = Addr("127.0.0.3");
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(listener.get(), 4), 0);
    ManualClock clientClock;
    OwnIdentityBlock identity;
    RecordingOwner owner;
    CHighSocketTCP client(&clientClock);
    ASSERT_EQ(client.CreateSocket(nullptr, 0), 0);
    client.SetOwner(&identity, &owner, 13);
    client.SetPeer(Addr("127.0.0.3"), PortOf(listener.get()));
    ASSERT_EQ(client.StartSocket(0), 0);
    clientClock.Advance(35000);
    client.OnDeadPeerTimer();
    EXPECT_EQ(owner.Count(5), 0u);
    clientClock.Advance(1);
    client.OnDeadPeerTimer();
    ASSERT_EQ(owner.Count(5), 1u);
    EXPECT_EQ(owner.Events(5)[0].reason, CONNLOST_DEADPEER);
    EXPECT_TRUE(client.IsDead());
}

TEST(HighSocketTCP, PeerBeyondTheLastSlotIsClosedAtOnce)
{
    if (!RaiseOpenFiles(4400))
        OXU_SKIP_OR_FAIL("needs 4400 descriptors; the hard limit is lower and cannot be raised");

    TcpListener server;
    std::vector<Fd> peers;
    for (int i = 0; i < CHighSocketTCP::LISTEN_SLOTS; ++i) {
        peers.push_back(RawTcpConnect(Addr("127.0.0.1"), server.Port()));
        ASSERT_GE(peers.back().get(), 0) << i;
        // Stay within the listen backlog.
        if (i % 64 == 63) {
            ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == i + 1; }, 10000));
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == CHighSocketTCP::LISTEN_SLOTS; }, 10000));
    Fd extra = RawTcpConnect(Addr("127.0.0.1"), server.Port());
    ASSERT_GE(extra.get(), 0);
    EXPECT_TRUE(SeesClose(extra.get()));
    EXPECT_EQ(server.socket.SlotsInUse(), CHighSocketTCP::LISTEN_SLOTS);
}

namespace {

Fd RawTcpConnectFrom(const char* source, uint32_t address, uint16_t port)
{
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = Addr(source);
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = port;
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
        || ::connect(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
        return Fd();
    return fd;
}

// The peer slot of the last frame the owner heard of.
int SlotOfLastFrame(RecordingOwner& owner) { return owner.Count(0) > 0 ? owner.Events(0).back().peerSlot : -1; }

// A peer of the listener that sent one small frame; its slot, or -1.
int GreetedPeer(TcpListener& server, Fd& fd)
{
    fd = RawTcpConnect(Addr("127.0.0.1"), server.Port());
    const auto hello = NumberedFrame(5000, 8);
    const size_t heard = server.owner.Count(0);
    if (fd.get() < 0 || ::send(fd.get(), hello.data(), hello.size(), MSG_NOSIGNAL) != ssize_t(hello.size())
        || !server.owner.WaitFor(0, heard + 1))
        return -1;
    return SlotOfLastFrame(server.owner);
}

// `count` numbered frames from `first` on, each with a body of `body` bytes,
// one after the other as a peer pipelines them.
// Of the events from `before` on, how many came from the peer, and the
// position (counted from `before`) of its last.
std::pair<size_t, size_t> CountAndLast(const std::vector<RecordedEvent>& got, size_t before, int peerSlot)
{
    size_t count = 0, last = 0;
    for (size_t i = before; i < got.size(); ++i) {
        if (got[i].peerSlot == peerSlot) {
            ++count;
            last = i - before;
        }
    }
    return { count, last };
}

std::vector<uint8_t> Pipeline(uint32_t first, uint32_t count, size_t body)
{
    std::vector<uint8_t> pipeline;
    for (uint32_t n = 0; n < count; ++n) {
        const auto frame = NumberedFrame(first + n, body);
        pipeline.insert(pipeline.end(), frame.begin(), frame.end());
    }
    return pipeline;
}

} // namespace

// Frames of a peer that answer what its owner sent it are read ahead of a
// busy port: while many peers keep the port busy, each read in one-frame
// turns, the reads owed to her come many a turn; no more than a bound of
// reads is owed to a peer, however many it is sent.
TEST(HighSocketTCP, ReadsOwedToAPeerComeAheadOfABusyPortsTurns)
{
    TcpListener server;
    constexpr int BUSY = 30;
    constexpr uint32_t PIPELINED = 100, HERS = 48;
    static_assert(HERS <= CHighSocketTCP::MAX_OWED_READS);
    std::vector<Fd> busy;
    for (int i = 0; i < BUSY; ++i) {
        busy.push_back(RawTcpConnect(Addr("127.0.0.1"), server.Port()));
        ASSERT_GE(busy.back().get(), 0);
    }
    Fd her = RawTcpConnect(Addr("127.0.0.1"), server.Port());
    Fd idle = RawTcpConnect(Addr("127.0.0.1"), server.Port());
    int slots[2] = { -1, -1 };
    for (int i = 0; i < 2; ++i) {
        const auto hello = NumberedFrame(5000 + uint32_t(i), 8);
        const int fd = i == 0 ? her.get() : idle.get();
        ASSERT_EQ(::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL), ssize_t(hello.size()));
        ASSERT_TRUE(server.owner.WaitFor(0, size_t(i) + 1));
        slots[i] = SlotOfLastFrame(server.owner);
    }
    const int herSlot = slots[0];
    EXPECT_EQ(server.socket.OweReads(slots[1], 1000000), int(CHighSocketTCP::MAX_OWED_READS));
    EXPECT_EQ(server.socket.OweReads(slots[1], 1), int(CHighSocketTCP::MAX_OWED_READS));
    // What the peer sends that is not an answer cancels as many, down to none.
    EXPECT_EQ(server.socket.OweReads(slots[1], -6), int(CHighSocketTCP::MAX_OWED_READS) - 6);
    EXPECT_EQ(server.socket.OweReads(slots[1], -1000000), 0);
    EXPECT_EQ(server.socket.OweReads(slots[1], 0), 0);
    EXPECT_EQ(server.socket.OweReads(2047, 1), -1);
    // She was sent HERS messages she answers.
    EXPECT_EQ(server.socket.OweReads(herSlot, HERS), int(HERS));

    // While the owner is behind, the busy peers pipeline many requests and
    // she her answers.
    server.owner.deliveryFull = true;
    const auto pipeline = Pipeline(0, PIPELINED, 8);
    for (Fd& fd : busy)
        ASSERT_EQ(::send(fd.get(), pipeline.data(), pipeline.size(), MSG_NOSIGNAL), ssize_t(pipeline.size()));
    const std::vector<uint8_t> answers = Pipeline(1000, HERS, 8);
    ASSERT_EQ(::send(her.get(), answers.data(), answers.size(), MSG_NOSIGNAL), ssize_t(answers.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const size_t before = server.owner.Count(0);
    server.owner.deliveryFull = false;
    ASSERT_TRUE(server.owner.WaitFor(0, before + BUSY * PIPELINED + HERS, 10000));
    const auto got = server.owner.Events(0);
    const auto [hers, last] = CountAndLast(got, before, herSlot);
    ASSERT_EQ(hers, HERS);
    // In one-frame turns her last answer would come after about HERS rounds
    // of every busy peer.
    EXPECT_LT(last, size_t(HERS) * (BUSY + 1) / 4) << "her answers waited in one-frame turns";
    EXPECT_EQ(server.owner.Count(5), 0u);
}

// Once the owner is behind, a peer's turn ends after its first frame; a
// turn of reads owed to it goes on until the owner is past twice its bound,
// so her answers keep up while the owner is busy.
TEST(HighSocketTCP, ReadsOwedToAPeerGoOnWhileTheOwnerIsBehindUpToALargerBound)
{
    TcpListener server;
    constexpr uint32_t HERS = 30;
    Fd her;
    const int herSlot = GreetedPeer(server, her);
    ASSERT_GE(herSlot, 0);
    EXPECT_EQ(server.socket.OweReads(herSlot, HERS), int(HERS));
    const auto send = [&](uint32_t base) {
        const auto pipeline = Pipeline(base, HERS, 8);
        return ::send(her.get(), pipeline.data(), pipeline.size(), MSG_NOSIGNAL) == ssize_t(pipeline.size());
    };

    // The owner is behind once her next frame is handed over, not past its
    // larger bound: all she is owed comes in that turn.
    server.owner.deliveryOverfull = 0;
    server.owner.fullAfterFrames = server.owner.Count(0) + 1;
    ASSERT_TRUE(send(1000));
    EXPECT_TRUE(server.owner.WaitFor(0, 1 + HERS, 5000)) << "her answers waited for the owner";

    // Past the larger bound too: what she sends waits.
    server.owner.deliveryOverfull = 1;
    const size_t before = server.owner.Count(0);
    ASSERT_TRUE(send(2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server.owner.Count(0), before) << "she was read past the larger bound";
    server.owner.fullAfterFrames = 0;
    server.owner.deliveryOverfull = -1;
    EXPECT_TRUE(server.owner.WaitFor(0, before + HERS, 5000));
    EXPECT_EQ(server.owner.Count(5), 0u);
}

// Reads owed from within a peer's turn (what its own frame made the owner
// send it) are for frames still to come: the frames of that turn do not pay
// them, so all her answers come while the owner is behind.
TEST(HighSocketTCP, ReadsOwedWhileAPeersTurnGoesOnArePaidOnlyByLaterFrames)
{
    TcpListener server;
    constexpr uint32_t HERS = 30;
    std::atomic<int> credited { 0 };
    server.owner.onFrame = [&](int peerSlot) {
        if (credited.fetch_add(1) == 0)
            server.socket.OweReads(peerSlot, HERS);
    };
    Fd her;
    const int herSlot = GreetedPeer(server, her);
    ASSERT_GE(herSlot, 0);
    server.owner.deliveryOverfull = 0;
    server.owner.fullAfterFrames = server.owner.Count(0) + 1;
    const auto pipeline = Pipeline(1000, HERS, 8);
    ASSERT_EQ(::send(her.get(), pipeline.data(), pipeline.size(), MSG_NOSIGNAL), ssize_t(pipeline.size()));
    EXPECT_TRUE(server.owner.WaitFor(0, 1 + HERS, 5000)) << "an answer waited for the owner";
    server.owner.fullAfterFrames = 0;
    server.owner.deliveryOverfull = -1;
    // Once her turn is over, her answers paid what she was owed.
    int owed = -1;
    for (int i = 0; i < 200 && (owed = server.socket.OweReads(herSlot, 0)) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(owed, 0);
    EXPECT_EQ(server.owner.Count(5), 0u);
}

// Reads owed to a peer are a lane for answers, which are small: a peer owed
// many reads that sends large frames of its own reads no more bytes a turn
// than about one frame of the largest size, and takes turns with the busy
// peers as anybody does.
TEST(HighSocketTCP, ReadsOwedToAPeerTakeBoundedBytesATurn)
{
    TcpListener server;
    constexpr int BUSY = 10;
    constexpr uint32_t PIPELINED = 60, HERS = 40;
    constexpr size_t LARGE = 30000;
    std::vector<Fd> busy;
    for (int i = 0; i < BUSY; ++i) {
        busy.push_back(RawTcpConnect(Addr("127.0.0.1"), server.Port()));
        ASSERT_GE(busy.back().get(), 0);
    }
    Fd her;
    const int herSlot = GreetedPeer(server, her);
    ASSERT_GE(herSlot, 0);
    EXPECT_EQ(server.socket.OweReads(herSlot, HERS), int(HERS));

    server.owner.deliveryFull = true;
    const auto pipeline = Pipeline(0, PIPELINED, 8);
    for (Fd& fd : busy)
        ASSERT_EQ(::send(fd.get(), pipeline.data(), pipeline.size(), MSG_NOSIGNAL), ssize_t(pipeline.size()));
    const std::vector<uint8_t> large = Pipeline(1000, HERS, LARGE);
    std::thread sending([&] { (void)::send(her.get(), large.data(), large.size(), MSG_NOSIGNAL); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const size_t before = server.owner.Count(0);
    server.owner.deliveryFull = false;
    const bool all = server.owner.WaitFor(0, before + BUSY * PIPELINED + HERS, 10000);
    sending.join();
    ASSERT_TRUE(all);
    const auto got = server.owner.Events(0);
    size_t run = 0, longest = 0, hers = 0;
    for (size_t i = before; i < got.size(); ++i) {
        run = got[i].peerSlot == herSlot ? run + 1 : 0;
        hers += got[i].peerSlot == herSlot ? 1 : 0;
        longest = std::max(longest, run);
        if (hers == HERS / 2)
            break; // while the busy peers are surely still busy
    }
    EXPECT_LE(longest, CHighSocketTCP::MAX_OWED_BYTES_PER_TURN / LARGE + 1)
        << "her large frames were read many a turn ahead of the busy peers";
    EXPECT_EQ(server.owner.Count(5), 0u);
}

// Many peers were each sent as many messages as may be owed and pipeline
// that many frames of their own; a bystander owed nothing asks once, after
// them. The owed peers share a round's owed reads: his request waits behind
// about that much, not a full owed turn of each.
TEST(HighSocketTCP, PeersOwedReadsShareARoundsOwedTurns)
{
    TcpListener server;
    constexpr int OWED = 30;
    constexpr uint32_t EACH = CHighSocketTCP::MAX_OWED_READS;
    std::vector<Fd> owed(OWED);
    for (Fd& fd : owed) {
        const int slot = GreetedPeer(server, fd);
        ASSERT_GE(slot, 0);
        ASSERT_EQ(server.socket.OweReads(slot, EACH), int(EACH));
    }
    Fd bystander;
    const int bystanderSlot = GreetedPeer(server, bystander);
    ASSERT_GE(bystanderSlot, 0);

    server.owner.deliveryFull = true;
    const auto pipeline = Pipeline(0, EACH, 8);
    for (Fd& fd : owed)
        ASSERT_EQ(::send(fd.get(), pipeline.data(), pipeline.size(), MSG_NOSIGNAL), ssize_t(pipeline.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto ask = Pipeline(9000, 1, 8);
    ASSERT_EQ(::send(bystander.get(), ask.data(), ask.size(), MSG_NOSIGNAL), ssize_t(ask.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const size_t before = server.owner.Count(0);
    server.owner.deliveryFull = false;
    ASSERT_TRUE(server.owner.WaitFor(0, before + OWED * EACH + 1, 10000));
    const auto got = server.owner.Events(0);
    size_t at = got.size();
    for (size_t i = before; i < got.size() && at == got.size(); ++i)
        at = got[i].peerSlot == bystanderSlot ? i - before : at;
    ASSERT_LT(at, got.size());
    // The round that began while the owner was behind holds only the peers
    // ready then, and reads their share of a round; the next round holds
    // every other, him too, and they share another.
    EXPECT_LT(at, size_t(2 * CHighSocketTCP::MAX_OWED_FRAMES_PER_ROUND + 2 * OWED))
        << "his request waited behind a full owed turn of every owed peer: " << at << " frames came before it";
    EXPECT_EQ(server.owner.Count(5), 0u);
}

// Many peers are each owed a couple of reads, renewed by every frame of
// theirs that is read (as accounts relaying to each other are); she is owed
// as many as may be, and answers. Her answers take most of each round's
// owed reads, not an even share with each of them.
TEST(HighSocketTCP, APeerOwedMuchAmongManyOwedLittleKeepsMostOfARound)
{
    TcpListener server;
    constexpr int BUSY = 60;
    constexpr uint32_t EACH = 2, PIPELINED = 100, HERS = CHighSocketTCP::MAX_OWED_READS;
    std::vector<Fd> busy(BUSY);
    std::vector<int> busySlots;
    for (Fd& fd : busy) {
        busySlots.push_back(GreetedPeer(server, fd));
        ASSERT_GE(busySlots.back(), 0);
        ASSERT_EQ(server.socket.OweReads(busySlots.back(), EACH), int(EACH));
    }
    Fd her;
    const int herSlot = GreetedPeer(server, her);
    ASSERT_GE(herSlot, 0);
    ASSERT_EQ(server.socket.OweReads(herSlot, HERS), int(HERS));
    server.owner.onFrame = [&](int peerSlot) {
        if (peerSlot != herSlot)
            server.socket.OweReads(peerSlot, 1);
    };

    server.owner.deliveryFull = true;
    const auto pipeline = Pipeline(0, PIPELINED, 8);
    for (Fd& fd : busy)
        ASSERT_EQ(::send(fd.get(), pipeline.data(), pipeline.size(), MSG_NOSIGNAL), ssize_t(pipeline.size()));
    const auto answers = Pipeline(1000, HERS, 8);
    ASSERT_EQ(::send(her.get(), answers.data(), answers.size(), MSG_NOSIGNAL), ssize_t(answers.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const size_t before = server.owner.Count(0);
    server.owner.deliveryFull = false;
    const bool all = server.owner.WaitFor(0, before + BUSY * PIPELINED + HERS, 10000);
    server.owner.onFrame = nullptr;
    ASSERT_TRUE(all);
    const auto got = server.owner.Events(0);
    const auto [hers, last] = CountAndLast(got, before, herSlot);
    ASSERT_EQ(hers, size_t(HERS));
    // In even shares she would get a few a round, behind two of each of
    // theirs: all of hers would take dozens of rounds.
    EXPECT_LT(last, size_t(3 * (CHighSocketTCP::MAX_OWED_FRAMES_PER_ROUND + BUSY * EACH)))
        << "her answers took an even share of each round";
    EXPECT_EQ(server.owner.Count(5), 0u);
}

// Admission rules of a listening socket: a share per source address, slots
// kept free by closing the oldest peer nobody vouched for, a deadline for a
// started frame and one for peers nobody vouched for. Off by default.
TEST(HighSocketTCP, AdmissionRulesOnAManualClock)
{
    ManualClock clock;
    TcpListener server(&clock);
    TCPAdmissionRules rules;
    rules.nPerSourceLimit = 2;
    rules.nFrameWaitMs = 1000;
    rules.nUnprovenWaitMs = 5000;
    ASSERT_EQ(server.socket.SetAdmissionRules(rules), 0);

    // Two peers from one address; a third comes in and the idlest of them
    // gives way; another address still comes in.
    Fd first = RawTcpConnectFrom("127.0.0.1", Addr("127.0.0.1"), server.Port());
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 1; }));
    clock.Advance(10);
    Fd a = RawTcpConnectFrom("127.0.0.1", Addr("127.0.0.1"), server.Port());
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 2; }));
    clock.Advance(10);
    Fd b = RawTcpConnectFrom("127.0.0.1", Addr("127.0.0.1"), server.Port());
    EXPECT_TRUE(SeesClose(first.get()));
    EXPECT_FALSE(SeesClose(a.get(), 200));
    Fd other = RawTcpConnectFrom("127.0.0.2", Addr("127.0.0.1"), server.Port());
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 3; }));

    // b sends a whole frame and is vouched for; a slot without a whole
    // frame cannot be.
    const std::vector<uint8_t> whole = Frame(FRAMECLASS_APPDATA, { 1, 2, 3 });
    ASSERT_EQ(::send(b.get(), whole.data(), whole.size(), 0), ssize_t(whole.size()));
    ASSERT_TRUE(server.owner.WaitFor(0, 1));
    const int bSlot = SlotOfLastFrame(server.owner);
    EXPECT_EQ(server.socket.TrustPeer(bSlot), 0);
    EXPECT_EQ(server.socket.TrustPeer(2047), -1);

    // a starts a frame and stalls: closed once the frame wait is over,
    // although bytes keep coming; the others stay.
    ASSERT_EQ(::send(a.get(), whole.data(), 10, 0), 10);
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 3; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    clock.Advance(600);
    ASSERT_EQ(::send(a.get(), whole.data() + 10, 1, 0), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.socket.OnDeadPeerTimer();
    clock.Advance(401);
    server.socket.OnDeadPeerTimer();
    EXPECT_TRUE(SeesClose(a.get()));
    EXPECT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 2; }));

    // Past the wait for peers nobody vouched for: `other` goes, b stays.
    clock.Advance(4000);
    server.socket.OnDeadPeerTimer();
    EXPECT_TRUE(SeesClose(other.get()));
    EXPECT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 1; }));
    EXPECT_FALSE(SeesClose(b.get(), 200));

    // A peer vouched for does not count against its address's share: two
    // more come in beside b, a third makes the idler of them give way,
    // never b.
    {
        Fd e = RawTcpConnectFrom("127.0.0.1", Addr("127.0.0.1"), server.Port());
        ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 2; }));
        clock.Advance(10);
        Fd f = RawTcpConnectFrom("127.0.0.1", Addr("127.0.0.1"), server.Port());
        ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 3; }));
        clock.Advance(10);
        Fd g = RawTcpConnectFrom("127.0.0.1", Addr("127.0.0.1"), server.Port());
        EXPECT_TRUE(SeesClose(e.get()));
        EXPECT_FALSE(SeesClose(f.get(), 200));
        EXPECT_FALSE(SeesClose(g.get(), 200));
        EXPECT_FALSE(SeesClose(b.get(), 200));
        EXPECT_EQ(server.socket.SlotsInUse(), 3);
    }
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 1; }));

    // Slots kept free: with all but two reserved, each newcomer closes the
    // oldest peer nobody vouched for, never b and never itself.
    rules = TCPAdmissionRules();
    rules.nReservedSlots = CHighSocketTCP::LISTEN_SLOTS - 2;
    ASSERT_EQ(server.socket.SetAdmissionRules(rules), 0);
    Fd c = RawTcpConnectFrom("127.0.0.3", Addr("127.0.0.1"), server.Port());
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 2; }));
    clock.Advance(10);
    Fd d = RawTcpConnectFrom("127.0.0.3", Addr("127.0.0.1"), server.Port());
    EXPECT_TRUE(SeesClose(c.get()));
    EXPECT_FALSE(SeesClose(d.get(), 200));
    EXPECT_FALSE(SeesClose(b.get(), 200));
    EXPECT_EQ(server.socket.SlotsInUse(), 2);

    // Rules are for listeners only.
    CHighSocketTCP client;
    EXPECT_EQ(client.SetAdmissionRules(rules), -1);
}

// A newcomer that needs a kept-free slot takes it from the network holding
// the most peers, not from an older peer of a network of its own: many
// addresses of one network do not push out a user from another.
TEST(HighSocketTCP, ReservedSlotsAreTakenFromTheMostCrowdedNetwork)
{
    ManualClock clock;
    TcpListener server(&clock);
    TCPAdmissionRules rules;
    rules.nReservedSlots = CHighSocketTCP::LISTEN_SLOTS - 3;
    ASSERT_EQ(server.socket.SetAdmissionRules(rules), 0);
    Fd user = RawTcpConnectFrom("127.9.0.1", Addr("127.0.0.1"), server.Port());
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 1; }));
    clock.Advance(10);
    Fd crowd[3];
    const char* sources[3] = {"127.8.0.1", "127.8.0.2", "127.8.0.3"};
    for (int i = 0; i < 2; ++i) {
        crowd[i] = RawTcpConnectFrom(sources[i], Addr("127.0.0.1"), server.Port());
        ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 2 + i; })) << i;
        clock.Advance(10);
    }
    // The table is full: the third of the crowded network closes the oldest
    // of its network, and the older user of the other network stays.
    crowd[2] = RawTcpConnectFrom(sources[2], Addr("127.0.0.1"), server.Port());
    EXPECT_TRUE(SeesClose(crowd[0].get()));
    EXPECT_FALSE(SeesClose(user.get(), 200));
    EXPECT_FALSE(SeesClose(crowd[1].get(), 200));
    EXPECT_FALSE(SeesClose(crowd[2].get(), 200));
    EXPECT_EQ(server.socket.SlotsInUse(), 3);
}

// Peers of a crowded network whose requests are in progress fill the table;
// a user of another network connects and has not sent his request yet when
// the next of the crowd comes: the crowd's oldest gives way, not the user.
// Once past his grace, a user who still sent nothing is idle like any other.
TEST(HighSocketTCP, ANewcomerIsSparedWhileTheCrowdsRequestsAreInProgress)
{
    ManualClock clock;
    TcpListener server(&clock);
    TCPAdmissionRules rules;
    rules.nReservedSlots = CHighSocketTCP::LISTEN_SLOTS - 3;
    ASSERT_EQ(server.socket.SetAdmissionRules(rules), 0);
    const std::vector<uint8_t> whole = Frame(FRAMECLASS_APPDATA, { 1, 2, 3 });
    Fd crowd[4];
    const char* sources[4] = { "127.8.0.1", "127.8.0.2", "127.8.0.3", "127.8.0.4" };
    const auto busyPeer = [&](int i) {
        crowd[i] = RawTcpConnectFrom(sources[i], Addr("127.0.0.1"), server.Port());
        const size_t frames = server.owner.Count(0);
        if (crowd[i].get() < 0 || ::send(crowd[i].get(), whole.data(), whole.size(), 0) != ssize_t(whole.size())
            || !server.owner.WaitFor(0, frames + 1))
            return false;
        return server.socket.MarkInProgress(SlotOfLastFrame(server.owner), true) == 0;
    };
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(busyPeer(i)) << i;
        clock.Advance(10);
    }
    Fd user = RawTcpConnectFrom("127.9.0.1", Addr("127.0.0.1"), server.Port());
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 3; }));
    clock.Advance(10);
    ASSERT_TRUE(busyPeer(2));
    EXPECT_TRUE(SeesClose(crowd[0].get()));
    EXPECT_FALSE(SeesClose(user.get(), 200));
    EXPECT_FALSE(SeesClose(crowd[1].get(), 200));

    clock.Advance(CHighSocketTCP::NEWCOMER_GRACE_MS + 10);
    ASSERT_TRUE(busyPeer(3));
    EXPECT_TRUE(SeesClose(user.get()));
    EXPECT_FALSE(SeesClose(crowd[1].get(), 200));
    EXPECT_FALSE(SeesClose(crowd[2].get(), 200));
}

namespace {

// Indices of the peers whose connection the listener closed by now (they
// are sent nothing else: what they can read is the close).
std::vector<size_t> ClosedPeers(const std::vector<Fd>& peers)
{
    std::vector<pollfd> polled;
    for (const Fd& fd : peers)
        polled.push_back({ fd.get(), POLLIN | POLLRDHUP, 0 });
    std::vector<size_t> closed;
    if (::poll(polled.data(), polled.size(), 0) <= 0)
        return closed;
    for (size_t i = 0; i < polled.size(); ++i)
        if (polled[i].revents != 0)
            closed.push_back(i);
    return closed;
}

// Every slot of the listener taken by a peer from `sourceOf(i)` that sends
// one numbered frame and signs in (its owner vouches for it); `slotOf[i]`
// is peer i's number. Then a few slots are to be kept free for newcomers.
void FillWithVouchedPeers(
    TcpListener& server, const std::function<std::string(int)>& sourceOf, std::vector<Fd>& crowd, std::vector<int>& slotOf)
{
    constexpr int SLOTS = CHighSocketTCP::LISTEN_SLOTS;
    crowd.resize(SLOTS);
    for (int i = 0; i < SLOTS; ++i) {
        crowd[size_t(i)] = RawTcpConnectFrom(sourceOf(i).c_str(), Addr("127.0.0.1"), server.Port());
        ASSERT_GE(crowd[size_t(i)].get(), 0) << i;
        const auto hello = NumberedFrame(uint32_t(i), 8);
        ASSERT_EQ(::send(crowd[size_t(i)].get(), hello.data(), hello.size(), MSG_NOSIGNAL), ssize_t(hello.size()));
        // Stay within the listen backlog.
        if (i % 64 == 63) {
            ASSERT_TRUE(server.owner.WaitFor(0, size_t(i + 1), 10000)) << i;
        }
    }
    ASSERT_TRUE(server.owner.WaitFor(0, SLOTS, 10000));
    slotOf.assign(SLOTS, -1);
    for (const RecordedEvent& e : server.owner.Events(0)) {
        ASSERT_GE(e.payload.size(), 4u);
        const uint32_t number = LoadBE32(e.payload.data());
        ASSERT_LT(number, uint32_t(SLOTS));
        slotOf[number] = e.peerSlot;
        ASSERT_EQ(server.socket.TrustPeer(e.peerSlot), 0) << number;
    }
    ASSERT_EQ(server.socket.SlotsInUse(), SLOTS);
    TCPAdmissionRules rules;
    rules.nReservedSlots = 16;
    ASSERT_EQ(server.socket.SetAdmissionRules(rules), 0);
}

// Every slot taken by peers signed in from 127.0.2.1-8, then `gone` of
// them leave, and the clock moves on past their grace.
void LeaveFewSlotsFree(TcpListener& server, ManualClock& clock, int gone, std::vector<Fd>& crowd)
{
    std::vector<int> slotOf;
    ASSERT_NO_FATAL_FAILURE(
        FillWithVouchedPeers(server, [](int i) { return "127.0.2." + std::to_string(1 + i % 8); }, crowd, slotOf));
    for (int i = 0; i < gone; ++i)
        crowd[size_t(i)] = Fd();
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == CHighSocketTCP::LISTEN_SLOTS - gone; }));
    clock.Advance(10000);
}

} // namespace

// Every slot is held by a peer its owner vouched for, of a few addresses of
// one network. A user of another network who connects takes a slot: the
// crowded network's address holding the most gives up its peer idle the
// longest, and nobody else goes. A newcomer of the crowded network itself is
// turned away, and nobody goes. A peer nobody vouched for goes before any
// vouched one.
TEST(HighSocketTCP, AFullTableOfVouchedPeersGivesWayToANewcomerOfAnotherNetwork)
{
    if (!RaiseOpenFiles(4400))
        OXU_SKIP_OR_FAIL("needs 4400 descriptors; the hard limit is lower and cannot be raised");

    ManualClock clock;
    TcpListener server(&clock);
    constexpr int SLOTS = CHighSocketTCP::LISTEN_SLOTS;
    // 127.0.2.1 holds the most; the others are spread over 127.0.2.2-8.
    constexpr int MOST = 300;
    const auto sourceOf
        = [](int i) { return "127.0.2." + std::to_string(i < MOST ? 1 : 2 + (i - MOST) % 7); };
    std::vector<Fd> crowd;
    std::vector<int> slotOf;
    ASSERT_NO_FATAL_FAILURE(FillWithVouchedPeers(server, sourceOf, crowd, slotOf));

    // All of the most crowded address's peers but one speak again later.
    constexpr int IDLEST = 10;
    clock.Advance(5000);
    for (int i = 0; i < MOST; ++i) {
        if (i == IDLEST)
            continue;
        const auto again = NumberedFrame(uint32_t(SLOTS + i), 8);
        ASSERT_EQ(::send(crowd[size_t(i)].get(), again.data(), again.size(), MSG_NOSIGNAL), ssize_t(again.size()));
    }
    ASSERT_TRUE(server.owner.WaitFor(0, SLOTS + MOST - 1, 10000));
    clock.Advance(5000);

    // A newcomer of the crowded network is turned away; nobody goes.
    Fd sameNetwork = RawTcpConnectFrom("127.0.2.9", Addr("127.0.0.1"), server.Port());
    ASSERT_GE(sameNetwork.get(), 0);
    EXPECT_TRUE(SeesClose(sameNetwork.get()));
    EXPECT_EQ(server.socket.SlotsInUse(), SLOTS);
    EXPECT_EQ(server.owner.Count(5), 0u);
    EXPECT_TRUE(ClosedPeers(crowd).empty());

    // A user of another network comes in, in the slot of the idlest peer of
    // 127.0.2.1, and is served; that peer alone went.
    const size_t framesBefore = server.owner.Count(0);
    Fd her = RawTcpConnectFrom("127.0.1.1", Addr("127.0.0.1"), server.Port());
    ASSERT_GE(her.get(), 0);
    const auto request = NumberedFrame(9000, 8);
    ASSERT_EQ(::send(her.get(), request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    ASSERT_TRUE(server.owner.WaitFor(0, framesBefore + 1)) << "her request never arrived";
    const RecordedEvent herFrame = server.owner.Events(0).back();
    ASSERT_EQ(LoadBE32(herFrame.payload.data()), 9000u);
    const int herSlot = herFrame.peerSlot;
    // She signs in.
    ASSERT_EQ(server.socket.TrustPeer(herSlot), 0);
    EXPECT_EQ(herSlot % CHighSocketTCP::PEER_USE_STEP, slotOf[IDLEST]);
    uint32_t address = 0;
    uint16_t port = 0;
    ASSERT_EQ(server.socket.GetPeerAddress(herSlot, address, port), 0);
    EXPECT_EQ(address, Addr("127.0.1.1"));
    const auto answer = NumberedFrame(9001, 8);
    ASSERT_EQ(server.socket.SendFrame(answer.data(), uint32_t(answer.size()), 0, 0, herSlot), 0);
    const std::atomic<size_t> wanted { answer.size() };
    EXPECT_EQ(ReadStream(her.get(), wanted, 3000), answer);
    ASSERT_EQ(server.owner.Count(5), 1u);
    EXPECT_EQ(server.owner.Events(5)[0].peerSlot, slotOf[IDLEST]);
    EXPECT_FALSE(SeesClose(her.get(), 200));
    EXPECT_EQ(ClosedPeers(crowd), std::vector<size_t> { IDLEST });
    EXPECT_EQ(server.socket.SlotsInUse(), SLOTS);

    // A peer its owner no longer vouches for (of a less crowded address)
    // goes before any vouched one.
    constexpr int UNVOUCHED = MOST + 3;
    ASSERT_EQ(server.socket.DistrustPeer(slotOf[UNVOUCHED]), 0);
    Fd next = RawTcpConnectFrom("127.0.1.2", Addr("127.0.0.1"), server.Port());
    ASSERT_GE(next.get(), 0);
    EXPECT_TRUE(SeesClose(crowd[UNVOUCHED].get()));
    EXPECT_FALSE(SeesClose(next.get(), 200));
    ASSERT_EQ(server.owner.Count(5), 2u);
    EXPECT_EQ(server.owner.Events(5)[1].peerSlot, slotOf[UNVOUCHED]);
    EXPECT_EQ((ClosedPeers(crowd)), (std::vector<size_t> { IDLEST, UNVOUCHED }));
    EXPECT_EQ(server.socket.SlotsInUse(), SLOTS);
}

// Every slot is held by users signed in behind four networks, each holding
// its share (an office behind one). A user of another network is turned
// away: nobody signed in is signed out for her, whoever asks.
TEST(HighSocketTCP, VouchedPeersOfANetworkHoldingItsShareAreNeverPushedOut)
{
    if (!RaiseOpenFiles(4400))
        OXU_SKIP_OR_FAIL("needs 4400 descriptors; the hard limit is lower and cannot be raised");
    ManualClock clock;
    TcpListener server(&clock);
    const auto sourceOf = [](int i) {
        return "127.0." + std::to_string(2 + i / int(CHighSocketTCP::NETWORK_SHARE)) + "." + std::to_string(1 + i % 8);
    };
    std::vector<Fd> crowd;
    std::vector<int> slotOf;
    ASSERT_NO_FATAL_FAILURE(FillWithVouchedPeers(server, sourceOf, crowd, slotOf));
    clock.Advance(10000);
    for (const char* newcomer : { "127.0.1.1", "127.0.1.2" }) {
        Fd her = RawTcpConnectFrom(newcomer, Addr("127.0.0.1"), server.Port());
        ASSERT_GE(her.get(), 0);
        EXPECT_TRUE(SeesClose(her.get())) << newcomer;
    }
    EXPECT_EQ(server.socket.SlotsInUse(), CHighSocketTCP::LISTEN_SLOTS);
    EXPECT_EQ(server.owner.Count(5), 0u);
    EXPECT_TRUE(ClosedPeers(crowd).empty());
}

// Users signed in hold all but eight slots, so the sixteen kept free cannot
// be. A user of another network signs in; meanwhile a stranger opens
// connections from fresh networks and sends nothing. Those not signed in
// keep half of the eight between them: her sign-in in progress is never
// closed for his connections, and past that half his idlest go. Once
// answered she speaks again, and his connections that sent nothing go before
// her. The other half stays free: a newcomer of the signed-in users' own
// network, the most crowded, still gets a slot.
TEST(HighSocketTCP, ASignInInProgressOutlastsAStrangersConnectsWhenSignedInUsersHoldTheKeptFreeSlots)
{
    if (!RaiseOpenFiles(4400))
        OXU_SKIP_OR_FAIL("needs 4400 descriptors; the hard limit is lower and cannot be raised");
    ManualClock clock;
    TcpListener server(&clock);
    constexpr int SLOTS = CHighSocketTCP::LISTEN_SLOTS;
    constexpr int GONE = 8;
    std::vector<Fd> crowd;
    ASSERT_NO_FATAL_FAILURE(LeaveFewSlotsFree(server, clock, GONE, crowd));

    // Her sign-in arrives and is being checked.
    Fd her = RawTcpConnectFrom("127.0.5.1", Addr("127.0.0.1"), server.Port());
    ASSERT_GE(her.get(), 0);
    const auto sayOnce = [&](const Fd& who, uint32_t number) {
        const size_t before = server.owner.Count(0);
        const auto frame = NumberedFrame(number, 8);
        return ::send(who.get(), frame.data(), frame.size(), MSG_NOSIGNAL) == ssize_t(frame.size())
            && server.owner.WaitFor(0, before + 1);
    };
    ASSERT_TRUE(sayOnce(her, 9000));
    const int herSlot = SlotOfLastFrame(server.owner);
    ASSERT_EQ(server.socket.MarkInProgress(herSlot, true), 0);

    // Half of what the signed-in leave: hers and three of his fit.
    constexpr int SHARE = GONE / 2;
    std::vector<Fd> his;
    const auto strangerConnects = [&] {
        his.push_back(RawTcpConnectFrom(("127.6." + std::to_string(his.size()) + ".1").c_str(), Addr("127.0.0.1"),
            server.Port()));
        clock.Advance(10);
        return his.back().get() >= 0;
    };
    for (int i = 0; i < SHARE - 1; ++i)
        ASSERT_TRUE(strangerConnects()) << i;
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == SLOTS - GONE + SHARE; }));
    EXPECT_FALSE(SeesClose(her.get(), 200));
    EXPECT_TRUE(ClosedPeers(his).empty());

    // Past it, his idlest go, never her.
    ASSERT_TRUE(strangerConnects());
    ASSERT_TRUE(strangerConnects());
    EXPECT_TRUE(SeesClose(his[0].get()));
    EXPECT_TRUE(SeesClose(his[1].get()));
    EXPECT_FALSE(SeesClose(her.get(), 200));
    EXPECT_EQ((ClosedPeers(his)), (std::vector<size_t> { 0, 1 }));
    EXPECT_EQ(server.socket.SlotsInUse(), SLOTS - GONE + SHARE);

    // Answered, she sends her next request a while later: his connections
    // that never spoke are idler than she is.
    ASSERT_EQ(server.socket.MarkInProgress(herSlot, false), 0);
    clock.Advance(CHighSocketTCP::NEWCOMER_GRACE_MS + 500);
    ASSERT_TRUE(sayOnce(her, 9001));
    clock.Advance(100);
    ASSERT_TRUE(strangerConnects());
    EXPECT_TRUE(SeesClose(his[2].get()));
    EXPECT_FALSE(SeesClose(her.get(), 200));
    EXPECT_EQ((ClosedPeers(his)), (std::vector<size_t> { 0, 1, 2 }));
    EXPECT_EQ(server.socket.SlotsInUse(), SLOTS - GONE + SHARE);

    // A user of the crowded network comes in and is read; the stranger's
    // idlest gives way for her.
    Fd colleague = RawTcpConnectFrom("127.0.2.9", Addr("127.0.0.1"), server.Port());
    ASSERT_GE(colleague.get(), 0);
    ASSERT_TRUE(sayOnce(colleague, 9002)) << "she was turned away";
    EXPECT_FALSE(SeesClose(colleague.get(), 200));
    EXPECT_TRUE(SeesClose(his[3].get()));
    EXPECT_FALSE(SeesClose(her.get(), 200));
    EXPECT_EQ(server.socket.SlotsInUse(), SLOTS - GONE + SHARE);
    EXPECT_TRUE(ClosedPeers(crowd).empty());
}

// Signed-in users hold all but eight slots. A user connects and sends her
// sign-in while the owner is behind, so it waits to be read; a stranger's
// silent connections come after her. Past the share of those not signed in,
// his silent ones go, never the one whose sign-in waits to be read, though
// she is idler.
TEST(HighSocketTCP, ASignInWaitingToBeReadOutlastsSilentConnectsPastTheShare)
{
    if (!RaiseOpenFiles(4400))
        OXU_SKIP_OR_FAIL("needs 4400 descriptors; the hard limit is lower and cannot be raised");
    ManualClock clock;
    TcpListener server(&clock);
    constexpr int SLOTS = CHighSocketTCP::LISTEN_SLOTS;
    constexpr int GONE = 8;
    constexpr int SHARE = GONE / 2;
    std::vector<Fd> crowd;
    ASSERT_NO_FATAL_FAILURE(LeaveFewSlotsFree(server, clock, GONE, crowd));

    server.owner.deliveryFull = true;
    const size_t before = server.owner.Count(0);
    Fd her = RawTcpConnectFrom("127.0.7.1", Addr("127.0.0.1"), server.Port());
    ASSERT_GE(her.get(), 0);
    const auto signIn = NumberedFrame(9100, 8);
    ASSERT_EQ(::send(her.get(), signIn.data(), signIn.size(), MSG_NOSIGNAL), ssize_t(signIn.size()));
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == SLOTS - GONE + 1; }));
    clock.Advance(10);
    std::vector<Fd> his;
    for (int i = 0; i < SHARE; ++i) {
        his.push_back(RawTcpConnectFrom(("127.7." + std::to_string(i) + ".1").c_str(), Addr("127.0.0.1"), server.Port()));
        ASSERT_GE(his.back().get(), 0) << i;
        clock.Advance(10);
    }
    // The owner catches up (its worker closes who gave way) and reads her
    // sign-in.
    server.owner.deliveryFull = false;
    ASSERT_TRUE(server.owner.WaitFor(0, before + 1)) << "her sign-in was never read";
    EXPECT_EQ(LoadBE32(server.owner.Events(0).back().payload.data()), 9100u);
    EXPECT_TRUE(SeesClose(his[0].get()));
    EXPECT_FALSE(SeesClose(her.get(), 200));
    EXPECT_EQ((ClosedPeers(his)), (std::vector<size_t> { 0 }));
    EXPECT_EQ(server.socket.SlotsInUse(), SLOTS - GONE + SHARE);
    EXPECT_TRUE(ClosedPeers(crowd).empty());
}

// What spares a peer, and for how long: a vouch is held for a holder, who
// keeps a bounded number of them (a newer one ends the oldest) and loses
// them all at once; a peer whose request is in progress does not give way
// to its address's newcomers, and counts again once it is done.
TEST(HighSocketTCP, VouchesPerHolderAndRequestsInProgress)
{
    ManualClock clock;
    TcpListener server(&clock);
    TCPAdmissionRules rules;
    rules.nPerSourceLimit = 2;
    rules.nPerHolderLimit = 2;
    ASSERT_EQ(server.socket.SetAdmissionRules(rules), 0);
    const std::vector<uint8_t> whole = Frame(FRAMECLASS_APPDATA, { 1, 2, 3 });
    int frames = 0;
    // A peer from `source` that sent a whole frame; its slot.
    const auto speaker = [&](const char* source, Fd& fd) {
        fd = RawTcpConnectFrom(source, Addr("127.0.0.1"), server.Port());
        if (fd.get() < 0 || ::send(fd.get(), whole.data(), whole.size(), 0) != ssize_t(whole.size())
            || !server.owner.WaitFor(0, ++frames))
            return -1;
        return SlotOfLastFrame(server.owner);
    };

    Fd h[3];
    int held[3];
    for (int i = 0; i < 3; ++i) {
        held[i] = speaker("127.0.0.4", h[i]);
        ASSERT_GE(held[i], 0) << i;
        clock.Advance(10);
        ASSERT_EQ(server.socket.TrustPeer(held[i], 7), 0);
    }
    EXPECT_FALSE(server.socket.IsTrusted(held[0]));
    EXPECT_TRUE(server.socket.IsTrusted(held[1]));
    EXPECT_TRUE(server.socket.IsTrusted(held[2]));
    EXPECT_EQ(server.socket.DistrustHolder(7), 2);
    EXPECT_FALSE(server.socket.IsTrusted(held[2]));
    for (Fd& fd : h)
        fd = Fd();
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 0; }));

    // a's request is in progress: b and c fill the share, d makes the idler
    // of them give way, not a.
    Fd a, b, c, d, e;
    const int aSlot = speaker("127.0.0.5", a);
    ASSERT_GE(aSlot, 0);
    ASSERT_EQ(server.socket.MarkInProgress(aSlot, true), 0);
    clock.Advance(10);
    b = RawTcpConnectFrom("127.0.0.5", Addr("127.0.0.1"), server.Port());
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 2; }));
    clock.Advance(10);
    c = RawTcpConnectFrom("127.0.0.5", Addr("127.0.0.1"), server.Port());
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 3; }));
    clock.Advance(10);
    d = RawTcpConnectFrom("127.0.0.5", Addr("127.0.0.1"), server.Port());
    EXPECT_TRUE(SeesClose(b.get()));
    EXPECT_FALSE(SeesClose(a.get(), 200));
    // Done: a counts again, which puts the address past its share, and a,
    // the idlest, gives way at once; the next newcomer's room is c's.
    ASSERT_EQ(server.socket.MarkInProgress(aSlot, false), 0);
    EXPECT_TRUE(SeesClose(a.get()));
    EXPECT_FALSE(SeesClose(c.get(), 200));
    EXPECT_FALSE(SeesClose(d.get(), 200));
    clock.Advance(10);
    e = RawTcpConnectFrom("127.0.0.5", Addr("127.0.0.1"), server.Port());
    EXPECT_TRUE(SeesClose(c.get()));
    EXPECT_FALSE(SeesClose(d.get(), 200));
    EXPECT_FALSE(SeesClose(e.get(), 200));
    EXPECT_EQ(server.socket.MarkInProgress(2047, true), -1);
}

namespace {

// Connects from the source and sends all of a frame with the largest body but
// its last `withheld` bytes.
Fd HalfSentLargeFrame(const char* source, uint16_t port, size_t withheld)
{
    Fd fd = RawTcpConnectFrom(source, Addr("127.0.0.1"), port);
    const auto frame = Frame(1, std::vector<uint8_t>(TCP_MAX_BODY, 0x6B));
    const size_t length = frame.size() - withheld;
    if (fd.get() < 0 || ::send(fd.get(), frame.data(), length, MSG_NOSIGNAL) != ssize_t(length))
        return Fd();
    return fd;
}

} // namespace

// A peer that goes in the middle of a large frame, whichever way, leaves no
// room of it behind.
TEST(HighSocketTCP, APeerThatGoesWithinALargeFrameGivesItsRoomBack)
{
    TcpListener server;
    for (const bool reset : { false, true }) {
        Fd peer = HalfSentLargeFrame("127.0.0.2", server.Port(), 10);
        ASSERT_GE(peer.get(), 0);
        ASSERT_TRUE(WaitUntil([&] { return server.socket.LargeRoomHeld() >= TCP_MAX_BODY - 10; })) << reset;
        if (reset) {
            const linger abort { 1, 0 };
            setsockopt(peer.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        peer = Fd();
        ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 0; })) << reset;
        EXPECT_EQ(server.socket.LargeRoomHeld(), 0u) << reset;
    }
}

// Peers of many addresses that hold large frames short of their end hold
// no more room than one address's share each and the socket's in all; a
// large frame of another address still arrives whole meanwhile, and so does
// one a vouched-for peer started before them all.
TEST(HighSocketTCP, HalfSentLargeFramesHoldBoundedRoom)
{
    if (!RaiseOpenFiles(4400))
        OXU_SKIP_OR_FAIL("needs 4400 descriptors; the hard limit is lower and cannot be raised");

    TcpListener server;
    const auto frame = Frame(1, std::vector<uint8_t>(TCP_MAX_BODY, 0x6B));
    Fd signedIn = RawTcpConnectFrom("127.0.0.101", Addr("127.0.0.1"), server.Port());
    const auto hello = Frame(1, { 0, 0, 5, 21 });
    ASSERT_EQ(::send(signedIn.get(), hello.data(), hello.size(), MSG_NOSIGNAL), ssize_t(hello.size()));
    ASSERT_TRUE(server.owner.WaitFor(0, 1));
    ASSERT_EQ(server.socket.TrustPeer(SlotOfLastFrame(server.owner)), 0);
    ASSERT_EQ(::send(signedIn.get(), frame.data(), frame.size() - 1000, MSG_NOSIGNAL), ssize_t(frame.size() - 1000));
    ASSERT_TRUE(WaitUntil([&] { return server.socket.LargeRoomHeld() == TCP_MAX_BODY; }));

    constexpr int ADDRESSES = 12, PER_ADDRESS = 40;
    const uint64_t frameRoom = TCP_MAX_BODY;
    static_assert(ADDRESSES * CHighSocketTCP::MAX_LARGE_ROOM_PER_SOURCE > CHighSocketTCP::MAX_LARGE_ROOM);
    static_assert(PER_ADDRESS * TCP_MAX_BODY > CHighSocketTCP::MAX_LARGE_ROOM_PER_SOURCE);
    std::vector<Fd> hoard;
    std::vector<std::string> sources;
    for (int a = 0; a < ADDRESSES; ++a)
        sources.push_back("127.0.0." + std::to_string(10 + a));
    for (int i = 0; i < PER_ADDRESS; ++i) {
        for (const auto& source : sources) {
            hoard.push_back(HalfSentLargeFrame(source.c_str(), server.Port(), 10));
            ASSERT_GE(hoard.back().get(), 0) << source << " " << i;
        }
        // Stay within the listen backlog.
        const auto sent = int(hoard.size()) + 1;
        ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() + int(server.owner.Count(5)) == sent; }, 10000));
    }
    // Every frame was read: those past the bounds made older ones give way.
    const size_t kept = size_t(CHighSocketTCP::MAX_LARGE_ROOM / frameRoom);
    ASSERT_TRUE(WaitUntil([&] { return server.owner.Count(5) >= hoard.size() + 1 - kept; }, 10000));
    EXPECT_LE(server.socket.LargeRoomHeld(), CHighSocketTCP::MAX_LARGE_ROOM);
    for (const auto& source : sources)
        EXPECT_LE(server.socket.LargeRoomHeld(Addr(source.c_str())), CHighSocketTCP::MAX_LARGE_ROOM_PER_SOURCE)
            << source;
    EXPECT_EQ(server.owner.Count(0), 1u);

    // A user of another address sends a large frame, slowly: it arrives, and
    // so does the end of the vouched-for peer's.
    Fd user = HalfSentLargeFrame("127.0.0.100", server.Port(), 1000);
    ASSERT_GE(user.get(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const Fd* sender : { &user, &signedIn }) {
        const size_t before = server.owner.Count(0);
        ASSERT_EQ(::send(sender->get(), frame.data() + frame.size() - 1000, 1000, MSG_NOSIGNAL), 1000);
        ASSERT_TRUE(server.owner.WaitFor(0, before + 1));
        EXPECT_EQ(server.owner.Events(0).back().payload, std::vector<uint8_t>(TCP_MAX_BODY, 0x6B));
    }
    EXPECT_LE(server.socket.LargeRoomHeld(), CHighSocketTCP::MAX_LARGE_ROOM);
}

// Half-sent large frames on two listening sockets of the process, each
// socket holding less than the bound and each address within its share,
// together hold no more room than the process allows.
TEST(HighSocketTCP, HalfSentLargeFramesOnManySocketsHoldTheProcesssRoom)
{
    if (!RaiseOpenFiles(2000))
        OXU_SKIP_OR_FAIL("needs 2000 descriptors; the hard limit is lower and cannot be raised");

    TcpListener servers[2];
    constexpr int ADDRESSES_EACH = 6;
    constexpr int PER_ADDRESS = int(CHighSocketTCP::MAX_LARGE_ROOM_PER_SOURCE / TCP_MAX_BODY);
    static_assert(ADDRESSES_EACH * CHighSocketTCP::MAX_LARGE_ROOM_PER_SOURCE < CHighSocketTCP::MAX_LARGE_ROOM);
    static_assert(2 * ADDRESSES_EACH * CHighSocketTCP::MAX_LARGE_ROOM_PER_SOURCE > CHighSocketTCP::MAX_LARGE_ROOM);
    std::vector<Fd> hoard;
    for (int s = 0; s < 2; ++s) {
        for (int i = 0; i < PER_ADDRESS; ++i) {
            for (int a = 0; a < ADDRESSES_EACH; ++a) {
                const std::string source = "127.0." + std::to_string(s + 1) + "." + std::to_string(10 + a);
                hoard.push_back(HalfSentLargeFrame(source.c_str(), servers[s].Port(), 10));
                ASSERT_GE(hoard.back().get(), 0) << source << " " << i;
            }
            // Stay within the listen backlog.
            const int sent = (i + 1) * ADDRESSES_EACH;
            ASSERT_TRUE(WaitUntil(
                [&] { return servers[s].socket.SlotsInUse() + int(servers[s].owner.Count(5)) == sent; }, 10000));
        }
    }
    // Every frame was read; those past the process's bound made older ones
    // give way.
    const size_t kept = size_t(CHighSocketTCP::MAX_LARGE_ROOM / TCP_MAX_BODY);
    ASSERT_TRUE(WaitUntil([&] { return servers[0].owner.Count(5) + servers[1].owner.Count(5) >= hoard.size() - kept; },
        10000));
    EXPECT_LE(CHighSocketTCP::ProcessLargeRoomHeld(), CHighSocketTCP::MAX_LARGE_ROOM);
    EXPECT_EQ(CHighSocketTCP::ProcessLargeRoomHeld(),
        servers[0].socket.LargeRoomHeld() + servers[1].socket.LargeRoomHeld());
    hoard.clear();
    EXPECT_TRUE(WaitUntil([&] { return CHighSocketTCP::ProcessLargeRoomHeld() == 0; }));
}

// Many peers, each of its own address, pipeline requests; then another sends
// one. While they are all ready, each turn reads one frame: the lone request
// waits about one frame of each busy peer, not a burst of each.
TEST(HighSocketTCP, ALoneRequestWaitsOneFrameOfEachBusyPeer)
{
    ASSERT_TRUE(RaiseOpenFiles(1024));
    TcpListener server;
    constexpr int CROWD = 150;
    constexpr uint32_t EACH = 40;
    std::vector<Fd> crowd;
    for (int i = 0; i < CROWD; ++i) {
        const std::string source = "127.8." + std::to_string(i / 100) + "." + std::to_string(1 + i % 100);
        crowd.push_back(RawTcpConnectFrom(source.c_str(), Addr("127.0.0.1"), server.Port()));
        ASSERT_GE(crowd.back().get(), 0) << i;
    }
    Fd lone = RawTcpConnectFrom("127.9.0.1", Addr("127.0.0.1"), server.Port());
    ASSERT_GE(lone.get(), 0);
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == CROWD + 1; }));
    server.owner.deliveryFull = true;
    std::vector<uint8_t> pipeline;
    for (uint32_t n = 0; n < EACH; ++n) {
        const auto frame = NumberedFrame(n, 8);
        pipeline.insert(pipeline.end(), frame.begin(), frame.end());
    }
    for (const Fd& peer : crowd)
        ASSERT_EQ(::send(peer.get(), pipeline.data(), pipeline.size(), MSG_NOSIGNAL), ssize_t(pipeline.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto frame = NumberedFrame(EACH, 8);
    ASSERT_EQ(::send(lone.get(), frame.data(), frame.size(), MSG_NOSIGNAL), ssize_t(frame.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.owner.deliveryFull = false;
    ASSERT_TRUE(server.owner.WaitFor(0, CROWD * EACH + 1, 20000));
    const auto got = server.owner.Events(0);
    size_t at = got.size();
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i].payload.size() >= 4 && LoadBE32(got[i].payload.data()) == EACH)
            at = i;
    ASSERT_LT(at, got.size());
    // About one frame of each busy peer (a burst of each would be eight).
    EXPECT_LE(at, size_t(2 * CROWD)) << "the lone request waited behind the crowd";
}

// Small frames short of their end hold room as large ones do, and count in
// the room that unfinished frames may hold; each gives it back once whole.
TEST(HighSocketTCP, HalfSentSmallFramesCountInTheRoomHeld)
{
    TcpListener server;
    constexpr int PEERS = 20;
    constexpr size_t BODY = 3000;
    const auto frame = Frame(1, std::vector<uint8_t>(BODY, 0x3C));
    std::vector<Fd> peers;
    for (int i = 0; i < PEERS; ++i) {
        const std::string source = "127.0.0." + std::to_string(30 + i);
        peers.push_back(RawTcpConnectFrom(source.c_str(), Addr("127.0.0.1"), server.Port()));
        ASSERT_GE(peers.back().get(), 0);
        ASSERT_EQ(::send(peers.back().get(), frame.data(), frame.size() - 10, MSG_NOSIGNAL), ssize_t(frame.size() - 10));
    }
    ASSERT_TRUE(WaitUntil([&] { return server.socket.LargeRoomHeld() == PEERS * BODY; }))
        << server.socket.LargeRoomHeld();
    for (const Fd& peer : peers)
        ASSERT_EQ(::send(peer.get(), frame.data() + frame.size() - 10, 10, MSG_NOSIGNAL), 10);
    ASSERT_TRUE(server.owner.WaitFor(0, PEERS));
    EXPECT_TRUE(WaitUntil([&] { return server.socket.LargeRoomHeld() == 0; }));
}

// What a peer's backlog counts toward the bounds is the memory it holds,
// also after the peer read part of it: the part written out is let go of.
TEST(HighSocketTCP, ABacklogCountsTheMemoryItHolds)
{
    TcpListener server;
    const int small = 16384;
    ASSERT_EQ(setsockopt(server.socket.GetSocketHandle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    Fd slow = SmallWindowConnect(server.Port());
    ASSERT_GE(slow.get(), 0);
    ASSERT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 1; }));
    std::vector<std::vector<uint8_t>> frames;
    for (uint32_t n = 0; n < 40; ++n)
        frames.push_back(NumberedFrame(n, 20000));
    const auto heapInUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    const size_t before = heapInUse();
    for (const auto& frame : frames)
        ASSERT_EQ(server.socket.SendFrame(frame.data(), uint32_t(frame.size()), 0, 0, 0), 0);
    std::atomic<size_t> wanted { 300 * 1024 };
    ASSERT_GE(ReadStream(slow.get(), wanted, 10000).size(), wanted.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const size_t grown = heapInUse() - before;
    EXPECT_GT(CHighSocketTCP::BacklogHeld(), 0u);
    EXPECT_LE(grown, CHighSocketTCP::BacklogHeld() + 128 * 1024)
        << "the backlog holds " << grown << " bytes and counts " << CHighSocketTCP::BacklogHeld();
}

namespace {

// A peer of the listener with a small window that sent one whole frame (and
// reads nothing unless told); its slot, vouched for when asked, or -1.
int WindowPeer(TcpListener& server, Fd& fd, bool vouched)
{
    fd = SmallWindowConnect(server.Port());
    const auto hello = Frame(1, { 0, 0, 5, 21 });
    const size_t heard = server.owner.Count(0);
    if (fd.get() < 0 || ::send(fd.get(), hello.data(), hello.size(), MSG_NOSIGNAL) != ssize_t(hello.size())
        || !server.owner.WaitFor(0, heard + 1))
        return -1;
    const int slot = SlotOfLastFrame(server.owner);
    return vouched && server.socket.TrustPeer(slot) != 0 ? -1 : slot;
}

} // namespace

// Many peers that do not read, each within its own bound, on two listening
// sockets of the process, together keep no more waiting than the process
// allows, and those nobody vouched for no more than their share of it: when
// a send finds the room full, the peers that have taken nothing for longest
// give way (or, filled in one burst so that none has been still for long,
// those that hold the most), never the one sent to, and no send waits for
// any of them. A peer that reads, sent more than the kernel holds for it
// meanwhile, gets it all.
TEST(HighSocketTCP, PeersThatDoNotReadKeepABoundedBacklogTogether)
{
    struct Case {
        bool vouched;
        size_t bound;
        bool burst;
    };
    const Case cases[] = { { true, TCPPeerConnection::MAX_PROCESS_BACKLOG_BYTES, false },
        { false, TCPPeerConnection::MAX_UNVOUCHED_BACKLOG_BYTES, false },
        { true, TCPPeerConnection::MAX_PROCESS_BACKLOG_BYTES, true },
        { false, TCPPeerConnection::MAX_UNVOUCHED_BACKLOG_BYTES, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vouched ? "vouched" : "not vouched") + (c.burst ? " burst" : ""));
        ManualClock clock;
        TcpListener servers[2] = { TcpListener(&clock), TcpListener(&clock) };
        const int small = 16384;
        for (TcpListener& server : servers)
            ASSERT_EQ(setsockopt(server.socket.GetSocketHandle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
        constexpr size_t BODY = 60000;
        constexpr size_t PER_PEER = TCPPeerConnection::MAX_BACKLOG_BYTES / 2;
        // Enough peers that, each within its own bound, together they would
        // keep half again what they may, three quarters of it on each socket.
        const int peerCount = int(c.bound * 3 / 2 / PER_PEER);
        std::vector<Fd> peers;
        peers.resize(size_t(peerCount));
        std::vector<int> slots;
        for (int i = 0; i < peerCount; ++i) {
            slots.push_back(WindowPeer(servers[i % 2], peers[size_t(i)], c.vouched));
            ASSERT_GE(slots.back(), 0) << c.vouched << " " << i;
        }
        const auto frame = NumberedFrame(1, BODY);
        auto slowest = std::chrono::steady_clock::duration::zero();
        // Each peer is filled a while after the one before, all of them
        // within the time a still backlog may last; or all at once.
        constexpr uint32_t WHILE_MS = 2000;
        const uint32_t step = c.burst
            ? 0
            : std::min<uint32_t>(WHILE_MS, (TCPPeerConnection::MAX_BACKLOG_STILL_MS - 2 * WHILE_MS) / uint32_t(peerCount));
        for (int i = 0; i < peerCount; ++i) {
            clock.Advance(step);
            for (size_t sent = 0; sent < PER_PEER; sent += frame.size()) {
                const auto start = std::chrono::steady_clock::now();
                const int r = servers[i % 2].socket.SendFrame(frame.data(), uint32_t(frame.size()), 0, 0, slots[size_t(i)]);
                slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
                ASSERT_EQ(r, 0) << "the peer sent to was given up: " << c.vouched << " " << i;
                EXPECT_LE(CHighSocketTCP::BacklogHeld(), TCPPeerConnection::MAX_PROCESS_BACKLOG_BYTES) << i;
                if (!c.vouched) {
                    EXPECT_LE(TCPPeerConnection::UnvouchedRoomHeld(), c.bound) << i;
                }
            }
            // What the kernel took of it has come to it: the peer is seen
            // to take no more from now on.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            servers[i % 2].socket.OnDeadPeerTimer();
        }
        EXPECT_LT(slowest, std::chrono::seconds(1)) << "a send waited for a peer that does not read";
        // Those that gave way are closed, the first filled first.
        std::vector<bool> closed(size_t(peerCount), false);
        size_t closedCount = 0;
        ASSERT_TRUE(WaitUntil([&] { return servers[0].owner.Count(5) + servers[1].owner.Count(5) > 0; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (int s = 0; s < 2; ++s) {
            for (const auto& e : servers[s].owner.Events(5)) {
                EXPECT_EQ(e.reason, CONNLOST_DEADPEER);
                for (int i = s; i < peerCount; i += 2) {
                    if (slots[size_t(i)] == e.peerSlot) {
                        closed[size_t(i)] = true;
                        ++closedCount;
                    }
                }
            }
        }
        // Filled one after the other, the first filled is the stillest; in
        // a burst, each holds about as much: enough of them gave way that
        // those left fit.
        if (!c.burst) {
            for (size_t i = 0; i < closed.size(); ++i)
                EXPECT_EQ(bool(closed[i]), i < closedCount) << c.vouched << " " << i;
        }
        EXPECT_GE(closedCount * PER_PEER, size_t(peerCount) * PER_PEER - c.bound);
        EXPECT_FALSE(closed.back()) << "the last peer sent to was given up";
        EXPECT_TRUE(WaitUntil([&] {
            return servers[0].socket.SlotsInUse() + servers[1].socket.SlotsInUse() == peerCount - int(closedCount);
        }));

        // The room is full: a peer that reads is sent more than the kernel
        // holds for it, and gets it all.
        Fd reader;
        const int readerSlot = WindowPeer(servers[0], reader, c.vouched);
        ASSERT_GE(readerSlot, 0);
        std::vector<uint8_t> sent;
        for (uint32_t n = 0; n < 10; ++n) {
            const auto f = NumberedFrame(n, BODY);
            ASSERT_EQ(servers[0].socket.SendFrame(f.data(), uint32_t(f.size()), 0, 0, readerSlot), 0) << n;
            sent.insert(sent.end(), f.begin(), f.end());
        }
        std::atomic<size_t> wanted { sent.size() };
        EXPECT_TRUE(ReadStream(reader.get(), wanted, 20000) == sent) << "the reading peer's frames did not all come";
        for (const auto& e : servers[0].owner.Events(5))
            EXPECT_NE(e.peerSlot, readerSlot) << "the reading peer was closed";
        EXPECT_LE(CHighSocketTCP::BacklogHeld(), TCPPeerConnection::MAX_PROCESS_BACKLOG_BYTES);

        peers.clear();
        reader = Fd();
        EXPECT_TRUE(WaitUntil([&] { return servers[0].socket.SlotsInUse() + servers[1].socket.SlotsInUse() == 0; }));
        EXPECT_EQ(CHighSocketTCP::BacklogHeld(), 0u);
        EXPECT_EQ(TCPPeerConnection::UnvouchedRoomHeld(), 0u);
    }
}

// A user whose link pauses with a little waiting for her does not give way
// when others fill the process's room with what they do not read: those who
// hold more than an even share of it go, however still she is, and she gets
// all of hers once her link is back.
TEST(HighSocketTCP, APeerHoldingLittleNeverGivesWayForRoomOthersHold)
{
    ManualClock clock;
    TcpListener server(&clock);
    const int small = 16384;
    ASSERT_EQ(setsockopt(server.socket.GetSocketHandle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    constexpr size_t BODY = 60000;
    Fd her;
    const int herSlot = WindowPeer(server, her, true);
    ASSERT_GE(herSlot, 0);
    std::vector<uint8_t> hers;
    for (uint32_t n = 0; n < 2; ++n) {
        const auto f = NumberedFrame(n, BODY);
        ASSERT_EQ(server.socket.SendFrame(f.data(), uint32_t(f.size()), 0, 0, herSlot), 0);
        hers.insert(hers.end(), f.begin(), f.end());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.socket.OnDeadPeerTimer();
    // Her link pauses: she takes nothing for a long while, within the time
    // a still backlog may last.
    clock.Advance(TCPPeerConnection::MAX_BACKLOG_STILL_MS / 3);
    server.socket.OnDeadPeerTimer();

    // Vouched peers that read slowly (a little each, once) fill half again
    // the process's room.
    constexpr size_t PER_PEER = TCPPeerConnection::MAX_BACKLOG_BYTES / 2;
    const int peerCount = int(TCPPeerConnection::MAX_PROCESS_BACKLOG_BYTES * 3 / 2 / PER_PEER);
    std::vector<Fd> peers;
    peers.resize(size_t(peerCount));
    std::vector<int> slots;
    const auto frame = NumberedFrame(1, BODY);
    for (int i = 0; i < peerCount; ++i) {
        slots.push_back(WindowPeer(server, peers[size_t(i)], true));
        ASSERT_GE(slots.back(), 0) << i;
        for (size_t sent = 0; sent < PER_PEER; sent += frame.size()) {
            ASSERT_EQ(server.socket.SendFrame(frame.data(), uint32_t(frame.size()), 0, 0, slots.back()), 0) << i;
            ASSERT_LE(CHighSocketTCP::BacklogHeld(), TCPPeerConnection::MAX_PROCESS_BACKLOG_BYTES) << i;
        }
        uint8_t taken[8192];
        for (int k = 0; k < 4; ++k) {
            (void)::recv(peers[size_t(i)].get(), taken, sizeof taken, MSG_DONTWAIT);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        clock.Advance(10);
    }
    ASSERT_TRUE(WaitUntil([&] { return server.owner.Count(5) > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (const auto& e : server.owner.Events(5))
        EXPECT_NE(e.peerSlot, herSlot) << "she gave way for room that others hold";
    EXPECT_GE(server.owner.Count(5) * PER_PEER, size_t(peerCount) * PER_PEER - TCPPeerConnection::MAX_PROCESS_BACKLOG_BYTES);

    // Her link is back: all of hers comes.
    std::atomic<size_t> wanted { hers.size() };
    EXPECT_TRUE(ReadStream(her.get(), wanted, 20000) == hers) << "her frames did not all come";
    peers.clear();
    her = Fd();
    EXPECT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 0; }));
    EXPECT_EQ(CHighSocketTCP::BacklogHeld(), 0u);
}

// A backlog whose peer has taken none of it for longer than its bound is
// not read: its peer is closed, vouched for or not; a peer that took what
// it was sent stays, and so does one that takes its backlog slowly, however
// long ago its oldest byte came.
TEST(HighSocketTCP, ABacklogThatDoesNotDrainEndsItsPeer)
{
    ManualClock clock;
    TcpListener server(&clock);
    const int small = 16384;
    ASSERT_EQ(setsockopt(server.socket.GetSocketHandle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    Fd stuck, reader, slow;
    const int stuckSlot = WindowPeer(server, stuck, true);
    const int readerSlot = WindowPeer(server, reader, true);
    const int slowSlot = WindowPeer(server, slow, true);
    ASSERT_GE(stuckSlot, 0);
    ASSERT_GE(readerSlot, 0);
    ASSERT_GE(slowSlot, 0);
    const auto frame = NumberedFrame(1, 60000);
    std::vector<uint8_t> sent;
    for (int n = 0; n < 4; ++n) {
        for (const int slot : { stuckSlot, readerSlot, slowSlot })
            ASSERT_EQ(server.socket.SendFrame(frame.data(), uint32_t(frame.size()), 0, 0, slot), 0);
        sent.insert(sent.end(), frame.begin(), frame.end());
    }
    ASSERT_GT(CHighSocketTCP::BacklogHeld(), 0u);
    std::atomic<size_t> wanted { sent.size() };
    ASSERT_EQ(ReadStream(reader.get(), wanted, 10000).size(), sent.size());
    // What the kernel took for the stuck peer has come to it: it is seen to
    // take no more from now on.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.socket.OnDeadPeerTimer();
    clock.Advance(TCPPeerConnection::MAX_BACKLOG_STILL_MS);
    // Each of them still says something now and then: only what it takes
    // of what it is sent tells whether it reads.
    const auto hello = Frame(1, { 0, 0, 5, 21 });
    for (const Fd* peer : { &stuck, &reader, &slow }) {
        const size_t heard = server.owner.Count(0);
        ASSERT_EQ(::send(peer->get(), hello.data(), hello.size(), MSG_NOSIGNAL), ssize_t(hello.size()));
        ASSERT_TRUE(server.owner.WaitFor(0, heard + 1));
    }
    // The reader is sent more now: what waits for it is new. The slow peer
    // takes a part of its backlog only now.
    ASSERT_EQ(server.socket.SendFrame(frame.data(), uint32_t(frame.size()), 0, 0, readerSlot), 0);
    std::atomic<size_t> part { 60000 };
    std::vector<uint8_t> slowGot = ReadStream(slow.get(), part, 10000);
    ASSERT_GE(slowGot.size(), part.load());
    ASSERT_LT(slowGot.size(), sent.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.socket.OnDeadPeerTimer();
    EXPECT_FALSE(server.owner.WaitFor(5, 1, 200)) << "the bound is not yet passed";
    clock.Advance(1);
    server.socket.OnDeadPeerTimer();
    ASSERT_TRUE(server.owner.WaitFor(5, 1));
    EXPECT_EQ(server.owner.Events(5)[0].peerSlot, stuckSlot);
    EXPECT_EQ(server.owner.Events(5)[0].reason, CONNLOST_DEADPEER);
    EXPECT_TRUE(SeesClose(stuck.get()));
    EXPECT_FALSE(server.owner.WaitFor(5, 2, 200)) << "a peer that reads was closed";
    EXPECT_EQ(server.socket.SlotsInUse(), 2);
    std::atomic<size_t> rest { sent.size() - slowGot.size() };
    const auto more = ReadStream(slow.get(), rest, 10000);
    slowGot.insert(slowGot.end(), more.begin(), more.end());
    EXPECT_TRUE(slowGot == sent) << "the slow peer got " << slowGot.size() << " of " << sent.size() << " bytes";
}

// A user whose link is out takes nothing of what waits for her, while her
// client, which gives up after hearing nothing for DEAD_PEER_CLIENT_MS,
// still waits, and after the outage TCP's back-off may bring the first
// acknowledgement seconds later: as long as the peer still says something
// now and then (the silence rule), its backlog does not end it, however
// long it took nothing within the time the client waits. Once the link is
// back, everything arrives.
TEST(HighSocketTCP, AnOutageTheClientSurvivesDoesNotEndAPeerWithABacklog)
{
    ManualClock clock;
    TcpListener server(&clock);
    const int small = 16384;
    ASSERT_EQ(setsockopt(server.socket.GetSocketHandle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    Fd user;
    const int userSlot = WindowPeer(server, user, true);
    ASSERT_GE(userSlot, 0);
    const auto frame = NumberedFrame(1, 60000);
    std::vector<uint8_t> sent;
    for (int n = 0; n < 4; ++n) {
        ASSERT_EQ(server.socket.SendFrame(frame.data(), uint32_t(frame.size()), 0, 0, userSlot), 0);
        sent.insert(sent.end(), frame.begin(), frame.end());
    }
    ASSERT_GT(server.socket.PeerBacklog(userSlot), 0);
    // What the kernel took for her has come to her: she takes no more.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.socket.OnDeadPeerTimer();
    // The client's wait, and a back-off's worth more.
    const auto hello = Frame(1, { 0, 0, 5, 21 });
    constexpr uint32_t STEP = 5000;
    for (uint32_t waited = 0; waited < CHighSocketTCP::DEAD_PEER_CLIENT_MS + 3 * STEP; waited += STEP) {
        clock.Advance(STEP);
        // Her client's reports still come now and then.
        const size_t heard = server.owner.Count(0);
        ASSERT_EQ(::send(user.get(), hello.data(), hello.size(), MSG_NOSIGNAL), ssize_t(hello.size()));
        ASSERT_TRUE(server.owner.WaitFor(0, heard + 1));
        server.socket.OnDeadPeerTimer();
        ASSERT_FALSE(server.owner.WaitFor(5, 1, 50)) << "closed after " << waited + STEP << " ms";
    }
    std::atomic<size_t> wanted { sent.size() };
    EXPECT_TRUE(ReadStream(user.get(), wanted, 10000) == sent) << "what waited did not all come";
    EXPECT_EQ(server.owner.Count(5), 0u);
}

namespace {

// Half-sent frames of the largest body from `addresses` addresses of
// 127.0.`net`.x, as many as one address's share holds each: from eight
// addresses, the process's room. False when they could not all be made and
// read.
bool HoardLargeRoom(TcpListener& server, int net, int addresses, std::vector<Fd>& hoard)
{
    const int perAddress = int(CHighSocketTCP::MAX_LARGE_ROOM_PER_SOURCE / TCP_MAX_BODY);
    for (int i = 0; i < perAddress; ++i) {
        for (int a = 0; a < addresses; ++a) {
            const std::string source = "127.0." + std::to_string(net) + "." + std::to_string(10 + a);
            hoard.push_back(HalfSentLargeFrame(source.c_str(), server.Port(), 10));
            if (hoard.back().get() < 0)
                return false;
        }
        // Stay within the listen backlog.
        const int sent = int(hoard.size());
        if (!WaitUntil([&] { return server.socket.SlotsInUse() + int(server.owner.Count(5)) == sent; }, 10000))
            return false;
    }
    const uint64_t held = std::min<uint64_t>(hoard.size() * TCP_MAX_BODY, CHighSocketTCP::MAX_LARGE_ROOM);
    return WaitUntil([&] { return server.socket.LargeRoomHeld() == held; }, 10000);
}

bool HasPayload(RecordingOwner& owner, const std::vector<uint8_t>& payload)
{
    const auto got = owner.Events(0);
    return std::any_of(got.begin(), got.end(), [&](const RecordedEvent& e) { return e.payload == payload; });
}

} // namespace

// Half-sent large frames that hold the process's room on one listening
// socket give way to the frames users send to another, at a steady rate:
// those arrive whole, no user is closed, and the room held stays bounded.
TEST(HighSocketTCP, HalfSentFramesOnOneSocketGiveWayToFramesSentToAnother)
{
    if (!RaiseOpenFiles(2000))
        OXU_SKIP_OR_FAIL("needs 2000 descriptors; the hard limit is lower and cannot be raised");
    TcpListener hoarded, used;
    constexpr int ADDRESSES = 8;
    static_assert(ADDRESSES * CHighSocketTCP::MAX_LARGE_ROOM_PER_SOURCE == CHighSocketTCP::MAX_LARGE_ROOM);
    std::vector<Fd> hoard;
    ASSERT_TRUE(HoardLargeRoom(hoarded, 3, ADDRESSES, hoard));
    ASSERT_EQ(CHighSocketTCP::ProcessLargeRoomHeld(), CHighSocketTCP::MAX_LARGE_ROOM);
    ASSERT_EQ(hoarded.owner.Count(5), 0u);

    // Two users of the other socket send a large frame each, a step at a
    // time, in turns.
    Fd users[2] = { RawTcpConnectFrom("127.0.4.1", Addr("127.0.0.1"), used.Port()),
        RawTcpConnectFrom("127.0.4.2", Addr("127.0.0.1"), used.Port()) };
    const std::vector<uint8_t> body(TCP_MAX_BODY, 0x5A);
    const auto frame = Frame(1, body);
    constexpr size_t STEP = 4096;
    for (size_t at = 0; at < frame.size(); at += STEP) {
        for (const Fd& user : users) {
            const size_t n = std::min(STEP, frame.size() - at);
            ASSERT_EQ(::send(user.get(), frame.data() + at, n, MSG_NOSIGNAL), ssize_t(n)) << at;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(used.owner.WaitFor(0, 2, 5000)) << "a user's frame did not arrive";
    for (const auto& e : used.owner.Events(0))
        EXPECT_EQ(e.payload, body);
    EXPECT_EQ(used.owner.Count(5), 0u) << "a user of the other socket was closed";
    EXPECT_GT(hoarded.owner.Count(5), 0u) << "the hoard kept all its room";
    EXPECT_TRUE(WaitUntil([&] { return CHighSocketTCP::ProcessLargeRoomHeld() <= CHighSocketTCP::MAX_LARGE_ROOM; }));
    hoard.clear();
    for (Fd& user : users)
        user = Fd();
    EXPECT_TRUE(WaitUntil([&] { return CHighSocketTCP::ProcessLargeRoomHeld() == 0; }));
}

// Half-sent large frames of more peers than the process's room holds,
// each sent afresh every half second (and sent again by a new connection of
// its address when its own was closed), hold that room, although each of
// them is newer than a user's frame that takes seconds to arrive at its own
// pace: that one is not hoarding, and arrives whole, also when it stands
// still for a while (a hiccup of the user's link) just when the refreshed
// frames are all new and the room passes its bound again.
TEST(HighSocketTCP, AFrameArrivingSteadilyOutlastsFramesSentAfreshToHoldTheRoom)
{
    if (!RaiseOpenFiles(2000))
        OXU_SKIP_OR_FAIL("needs 2000 descriptors; the hard limit is lower and cannot be raised");
    struct Case {
        size_t step;
        int stepMs;
        int hiccupMs; // after half of the frame
    };
    // About two seconds of steady steps; or steps of 125 ms with a stop of
    // sixteen of them halfway.
    const Case cases[] = { { 2048, 60, 0 }, { 4096, 125, 2000 } };
    int net = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hiccupMs);
        TcpListener server;
        constexpr int ADDRESSES = 9;
        static_assert(ADDRESSES * CHighSocketTCP::MAX_LARGE_ROOM_PER_SOURCE > CHighSocketTCP::MAX_LARGE_ROOM);
        std::vector<Fd> hoard;
        ASSERT_TRUE(HoardLargeRoom(server, net, ADDRESSES, hoard));
        ASSERT_EQ(CHighSocketTCP::ProcessLargeRoomHeld(), CHighSocketTCP::MAX_LARGE_ROOM);

        // A hoarder's refresh: the end of its frame, then all of a new one
        // but its end.
        const auto hoarded = Frame(1, std::vector<uint8_t>(TCP_MAX_BODY, 0x6B));
        std::vector<uint8_t> refresh(hoarded.end() - 10, hoarded.end());
        refresh.insert(refresh.end(), hoarded.begin(), hoarded.end() - 10);

        const std::string userSource = "127.0." + std::to_string(net + 1) + ".1";
        Fd user = RawTcpConnectFrom(userSource.c_str(), Addr("127.0.0.1"), server.Port());
        ASSERT_GE(user.get(), 0);
        const std::vector<uint8_t> body(TCP_MAX_BODY, uint8_t(0x75 + net));
        const auto frame = Frame(1, body);
        // The user and the hoarders are different peers: the user sends at
        // his own pace on a thread of his own, however long a round of
        // refreshes takes this one.
        std::atomic<bool> done { false };
        std::atomic<long> closedAt { -1 };
        std::thread sender([&] {
            bool stopped = false;
            for (size_t at = 0; at < frame.size(); at += c.step) {
                const size_t n = std::min(c.step, frame.size() - at);
                if (::send(user.get(), frame.data() + at, n, MSG_NOSIGNAL) != ssize_t(n)) {
                    closedAt = long(at);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(c.stepMs));
                if (!stopped && c.hiccupMs > 0 && at >= frame.size() / 2) {
                    stopped = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(c.hiccupMs));
                }
            }
            done = true;
        });
        int refreshes = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done && std::chrono::steady_clock::now() < until) {
            const auto round = std::chrono::steady_clock::now();
            // Every frame still held is sent afresh at once; then the
            // addresses whose connections were closed come back, when the
            // frames held are all new.
            std::vector<size_t> closed;
            for (size_t i = 0; i < hoard.size() && !done; ++i) {
                pollfd p { hoard[i].get(), POLLIN | POLLRDHUP, 0 };
                if (::poll(&p, 1, 0) == 1)
                    closed.push_back(i);
                else
                    ::send(hoard[i].get(), refresh.data(), refresh.size(), MSG_NOSIGNAL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            for (size_t i : closed) {
                const std::string source = "127.0." + std::to_string(net) + "." + std::to_string(10 + i % ADDRESSES);
                hoard[i] = HalfSentLargeFrame(source.c_str(), server.Port(), 10);
            }
            ++refreshes;
            while (!done && std::chrono::steady_clock::now() - round < std::chrono::milliseconds(500))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        sender.join();
        ASSERT_EQ(closedAt.load(), -1) << "the user was closed at " << closedAt.load();
        EXPECT_GE(refreshes, 3);
        // (Each look copies every frame heard: a few looks only.)
        bool arrived = false;
        for (int i = 0; i < 10 && !arrived; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            arrived = HasPayload(server.owner, body);
        }
        EXPECT_TRUE(arrived) << "the user's frame did not arrive";
        EXPECT_FALSE(SeesClose(user.get(), 200)) << "the user was closed";
        EXPECT_GT(server.owner.Count(5), 0u) << "no hoarder gave way";
        EXPECT_TRUE(
            WaitUntil([&] { return CHighSocketTCP::ProcessLargeRoomHeld() <= CHighSocketTCP::MAX_LARGE_ROOM; }));
        hoard.clear();
        user = Fd();
        EXPECT_TRUE(WaitUntil([&] { return CHighSocketTCP::ProcessLargeRoomHeld() == 0; }));
        net += 2;
    }
}

namespace {

// A user's frame from `her` stands still halfway (a hiccup of her link)
// when frames all but whole come at once from `burst` and pass a bound of
// the room. They hold the room, she does not: they give way, she is never
// closed, and her frame arrives whole once she goes on.
void HerPausedFrameOutlasts(const char* her, const std::vector<std::string>& burst)
{
    TcpListener server;
    Fd user = RawTcpConnectFrom(her, Addr("127.0.0.1"), server.Port());
    ASSERT_GE(user.get(), 0);
    const std::vector<uint8_t> body(TCP_MAX_BODY, uint8_t(0x5A));
    const auto frame = Frame(1, body);
    // Half of it over a second, at her own pace.
    const size_t half = frame.size() / 2;
    for (size_t at = 0; at < half; at += 2048) {
        const size_t n = std::min<size_t>(2048, half - at);
        ASSERT_EQ(::send(user.get(), frame.data() + at, n, MSG_NOSIGNAL), ssize_t(n));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    std::vector<Fd> others;
    for (const std::string& source : burst) {
        others.push_back(HalfSentLargeFrame(source.c_str(), server.Port(), 10));
        ASSERT_GE(others.back().get(), 0) << source;
    }
    EXPECT_TRUE(WaitUntil([&] { return server.owner.Count(5) > 0; })) << "nobody gave way";
    EXPECT_FALSE(SeesClose(user.get(), 300)) << "the user was closed";
    const ssize_t rest = ssize_t(frame.size() - half);
    EXPECT_EQ(::send(user.get(), frame.data() + half, size_t(rest), MSG_NOSIGNAL), rest);
    bool arrived = false;
    for (int i = 0; i < 10 && !arrived; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        arrived = HasPayload(server.owner, body);
    }
    EXPECT_TRUE(arrived) << "the user's frame did not arrive";
    EXPECT_TRUE(WaitUntil([&] { return CHighSocketTCP::ProcessLargeRoomHeld() <= CHighSocketTCP::MAX_LARGE_ROOM; }));
    others.clear();
    user = Fd();
    EXPECT_TRUE(WaitUntil([&] { return CHighSocketTCP::ProcessLargeRoomHeld() == 0; }));
}

} // namespace

// Hundreds of fresh addresses of two networks: each of them held little
// yet, her frame for a while, but they hold the room.
TEST(HighSocketTCP, AFrameStandingStillOutlastsABurstFromManyFreshAddresses)
{
    if (!RaiseOpenFiles(2000))
        OXU_SKIP_OR_FAIL("needs 2000 descriptors; the hard limit is lower and cannot be raised");
    // More than the room holds, from addresses that held nothing.
    constexpr int BURST = 270;
    static_assert(BURST * TCP_MAX_BODY > CHighSocketTCP::MAX_LARGE_ROOM);
    std::vector<std::string> burst;
    for (int i = 0; i < BURST; ++i)
        burst.push_back("127.0." + std::to_string(20 + i / 200) + "." + std::to_string(1 + i % 200));
    HerPausedFrameOutlasts("127.0.22.1", burst);
}

// The burst comes from beside her: fresh addresses of many other networks,
// and last an address of her own network with a few frames more than any
// of those networks holds (hers then holds the most); or a neighbour behind her own address (a
// shared router) sends frames all but whole, past the address's bound.
TEST(HighSocketTCP, AFrameStandingStillOutlastsFramesFromItsOwnNetworkAndAddress)
{
    if (!RaiseOpenFiles(2000))
        OXU_SKIP_OR_FAIL("needs 2000 descriptors; the hard limit is lower and cannot be raised");
    // Frames one address holds within its bound.
    constexpr int PER_ADDRESS = int(CHighSocketTCP::MAX_LARGE_ROOM_PER_SOURCE / TCP_MAX_BODY) - 1;
    {
        SCOPED_TRACE("an address of her own network");
        // Fresh addresses of many networks, then, last, a few more frames
        // than any of those networks holds from an address beside hers.
        constexpr int NETWORKS = 18;
        constexpr int PER_NETWORK = 15;
        constexpr int BESIDE = PER_NETWORK + 3;
        static_assert((NETWORKS * PER_NETWORK + BESIDE) * TCP_MAX_BODY > CHighSocketTCP::MAX_LARGE_ROOM);
        static_assert(BESIDE <= PER_ADDRESS);
        std::vector<std::string> burst;
        for (int i = 0; i < NETWORKS * PER_NETWORK; ++i)
            burst.push_back("127.0." + std::to_string(30 + i % NETWORKS) + "." + std::to_string(1 + i / NETWORKS));
        for (int i = 0; i < BESIDE; ++i)
            burst.push_back("127.0.26.2");
        HerPausedFrameOutlasts("127.0.26.1", burst);
    }
    {
        SCOPED_TRACE("a neighbour behind her own address");
        const std::vector<std::string> burst(size_t(PER_ADDRESS + 1), "127.0.27.1");
        static_assert((PER_ADDRESS + 1) * TCP_MAX_BODY + TCP_MAX_BODY / 2 > CHighSocketTCP::MAX_LARGE_ROOM_PER_SOURCE);
        HerPausedFrameOutlasts("127.0.27.1", burst);
    }
}

namespace {

// A peer of `source` vouched for after a first small frame, or an empty Fd.
Fd VouchedPeer(TcpListener& server, const char* source)
{
    Fd fd = RawTcpConnectFrom(source, Addr("127.0.0.1"), server.Port());
    const auto hello = Frame(1, { 0, 0, 5, 21 });
    const size_t heard = server.owner.Count(0);
    if (fd.get() < 0 || ::send(fd.get(), hello.data(), hello.size(), MSG_NOSIGNAL) != ssize_t(hello.size())
        || !server.owner.WaitFor(0, heard + 1) || server.socket.TrustPeer(SlotOfLastFrame(server.owner)) != 0)
        return Fd();
    return fd;
}

} // namespace

// Peers vouched for (own accounts of a stranger) behind her own address send
// frames each a little smaller than hers and pass the address's bound while
// her frame is halfway: whichever frame gives way, nobody vouched for is
// closed for it. A frame that gives way is dropped, its room back at once;
// the rest of it is read and thrown away, and what the peer sends after it
// arrives as ever.
TEST(HighSocketTCP, AVouchedPeerWhoseFrameGivesWayStaysConnected)
{
    if (!RaiseOpenFiles(2000))
        OXU_SKIP_OR_FAIL("needs 2000 descriptors; the hard limit is lower and cannot be raised");
    TcpListener server;
    const char* const address = "127.0.28.1";
    Fd her = VouchedPeer(server, address);
    ASSERT_GE(her.get(), 0);
    const std::vector<uint8_t> body(TCP_MAX_BODY, uint8_t(0x4D));
    const auto frame = Frame(1, body);
    // Past half of her body: its room is 32 KB.
    const size_t half = FRAME_HEADER_SIZE + TCP_MAX_BODY / 2 - 100;
    ASSERT_EQ(::send(her.get(), frame.data(), half, MSG_NOSIGNAL), ssize_t(half));
    ASSERT_TRUE(WaitUntil([&] { return server.socket.LargeRoomHeld(Addr(address)) == 32768; }));

    // Frames of a 32,767-byte body, all but their last 100 bytes: each holds
    // one byte less than hers; together they pass the address's bound.
    const auto small = Frame(1, std::vector<uint8_t>(32767, 0x6B));
    const size_t smallSent = small.size() - 100;
    constexpr int OTHERS = int(CHighSocketTCP::MAX_LARGE_ROOM_PER_SOURCE / 32767);
    static_assert(OTHERS * 32767 + 32768 > CHighSocketTCP::MAX_LARGE_ROOM_PER_SOURCE);
    std::vector<Fd> others;
    for (int i = 0; i < OTHERS; ++i) {
        others.push_back(VouchedPeer(server, address));
        ASSERT_GE(others.back().get(), 0) << i;
        ASSERT_EQ(::send(others.back().get(), small.data(), smallSent, MSG_NOSIGNAL), ssize_t(smallSent)) << i;
    }
    const size_t heard = server.owner.Count(0);
    EXPECT_TRUE(WaitUntil([&] {
        return server.socket.LargeRoomHeld(Addr(address)) <= CHighSocketTCP::MAX_LARGE_ROOM_PER_SOURCE;
    })) << server.socket.LargeRoomHeld(Addr(address));
    EXPECT_FALSE(SeesClose(her.get(), 300)) << "she was closed";
    EXPECT_EQ(server.owner.Count(5), 0u) << "a peer vouched for was closed";

    // She goes on: the rest of her frame, then a small one. What arrives of
    // hers arrives whole, and the small one arrives.
    const ssize_t rest = ssize_t(frame.size() - half);
    ASSERT_EQ(::send(her.get(), frame.data() + half, size_t(rest), MSG_NOSIGNAL), rest);
    const std::vector<uint8_t> next { 0, 0, 5, 22, 7 };
    const auto nextFrame = Frame(1, next);
    ASSERT_EQ(::send(her.get(), nextFrame.data(), nextFrame.size(), MSG_NOSIGNAL), ssize_t(nextFrame.size()));
    bool arrived = false;
    for (int i = 0; i < 20 && !arrived; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        arrived = HasPayload(server.owner, next);
    }
    EXPECT_TRUE(arrived) << "what she sent after the frame did not arrive";
    const auto events = server.owner.Events(0);
    for (size_t i = heard; i < events.size(); ++i)
        EXPECT_TRUE(events[i].payload == body || events[i].payload == next) << "a frame arrived cut, " << i;
    // The others' frames that were kept arrive once they end; nobody holds room.
    for (const Fd& other : others)
        ::send(other.get(), small.data() + smallSent, 100, MSG_NOSIGNAL);
    EXPECT_TRUE(WaitUntil([&] { return server.socket.LargeRoomHeld() == 0; }));
    EXPECT_EQ(server.owner.Count(5), 0u);
}

// When the room of peers nobody vouched for is full, a peer that reads
// steadily but slowly, whose backlog is the oldest, keeps its connection
// and gets all it is sent; of the peers that hold room and take none of it,
// those needed give way, never the one sent to. When every peer holding
// room takes what it is sent, the room still holds no more than its bound:
// those that hold the most of it give way, and every other one gets all.
TEST(HighSocketTCP, APeerThatReadsSlowlyOutlastsPeersThatDoNotRead)
{
    struct Case {
        int readers;
        int stuck;
    };
    // Either way, past the share of peers not vouched for.
    const Case cases[] = { { 1, 8 }, { 6, 0 } };
    constexpr size_t BODY = 60000;
    constexpr int READER_FRAMES = 15;
    constexpr int STUCK_FRAMES = 9;
    for (const Case& c : cases) {
        static_assert(READER_FRAMES * BODY < TCPPeerConnection::MAX_BACKLOG_BYTES);
        ASSERT_GT(c.readers * READER_FRAMES * BODY + c.stuck * STUCK_FRAMES * BODY,
            TCPPeerConnection::MAX_UNVOUCHED_BACKLOG_BYTES);
        // The share is theirs alone: no peer of an earlier case or test
        // holds any of it.
        ASSERT_EQ(TCPPeerConnection::UnvouchedRoomHeld(), 0u);
        TcpListener server;
        const int small = 16384;
        ASSERT_EQ(setsockopt(server.socket.GetSocketHandle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
        std::vector<Fd> readers(size_t(c.readers)), stuck(size_t(c.stuck));
        std::vector<int> readerSlots, stuckSlots;
        for (Fd& fd : readers)
            readerSlots.push_back(WindowPeer(server, fd, false));
        for (Fd& fd : stuck)
            stuckSlots.push_back(WindowPeer(server, fd, false));
        Fd asked;
        const int askedSlot = WindowPeer(server, asked, false);
        for (const int slot : readerSlots)
            ASSERT_GE(slot, 0);
        for (const int slot : stuckSlots)
            ASSERT_GE(slot, 0);
        ASSERT_GE(askedSlot, 0);

        // The readers' backlogs come first, and they read slowly (a small
        // window each 60 ms) from then on.
        std::vector<uint8_t> sent;
        for (uint32_t n = 0; n < READER_FRAMES; ++n) {
            const auto f = NumberedFrame(n, BODY);
            sent.insert(sent.end(), f.begin(), f.end());
            for (const int slot : readerSlots) {
                const int r = server.socket.SendFrame(f.data(), uint32_t(f.size()), 0, 0, slot);
                // A reader that gave way names nobody any more.
                ASSERT_TRUE(r == 0 || ((r == -110 || r == -101) && c.stuck == 0)) << n << " " << r;
                EXPECT_LE(TCPPeerConnection::UnvouchedRoomHeld(), TCPPeerConnection::MAX_UNVOUCHED_BACKLOG_BYTES)
                    << n;
            }
        }
        std::atomic<size_t> wanted { sent.size() };
        std::vector<std::vector<uint8_t>> received(readers.size());
        std::vector<int> unreadAtStart;
        for (const int slot : readerSlots)
            unreadAtStart.push_back(server.socket.PeerUnread(slot));
        std::vector<std::thread> reading;
        for (size_t r = 0; r < readers.size(); ++r)
            reading.emplace_back([&, r] { received[r] = ReadStream(readers[r].get(), wanted, 30000, 60); });
        // A reader is seen to read before the room fills: it took some of
        // what waits for it (however late its thread first ran on a busy
        // machine). Until then it is, to the room, a peer that takes
        // nothing whose backlog is the oldest. (One that gave way already
        // has no slot: -1.)
        for (size_t r = 0; r < readers.size(); ++r) {
            if (unreadAtStart[r] <= 0)
                continue;
            EXPECT_TRUE(WaitUntil(
                [&] { return server.socket.PeerUnread(readerSlots[r]) < unreadAtStart[r]; }, 10000))
                << "reader " << r << " took nothing";
        }
        const auto frame = NumberedFrame(1, BODY);
        // (The readers read on: nothing here returns before they are done.)
        for (const int slot : stuckSlots) {
            for (int n = 0; n < STUCK_FRAMES; ++n) {
                EXPECT_EQ(server.socket.SendFrame(frame.data(), uint32_t(frame.size()), 0, 0, slot), 0) << n;
                EXPECT_LE(TCPPeerConnection::UnvouchedRoomHeld(), TCPPeerConnection::MAX_UNVOUCHED_BACKLOG_BYTES)
                    << n;
            }
        }

        // Those that take nothing have done so for long enough (as the
        // socket's timer sees them too); then another peer is sent more.
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(server.socket.SendFrame(frame.data(), uint32_t(frame.size()), 0, 0, askedSlot), 0)
                << "the peer sent to was given up";
        EXPECT_LE(TCPPeerConnection::UnvouchedRoomHeld(), TCPPeerConnection::MAX_UNVOUCHED_BACKLOG_BYTES);
        for (std::thread& t : reading)
            t.join();
        const auto closed = server.owner.Events(5);
        const auto wasClosed = [&](int slot) {
            return std::any_of(closed.begin(), closed.end(), [&](const RecordedEvent& e) { return e.peerSlot == slot; });
        };
        // With peers that take nothing, they give way; else readers do.
        const std::vector<int>& givingWay = c.stuck > 0 ? stuckSlots : readerSlots;
        for (const auto& e : closed) {
            EXPECT_TRUE(std::find(givingWay.begin(), givingWay.end(), e.peerSlot) != givingWay.end())
                << "peer " << e.peerSlot << " was closed";
        }
        EXPECT_GT(closed.size(), 0u) << "nobody gave way";
        for (size_t r = 0; r < readers.size(); ++r) {
            if (c.stuck == 0 && wasClosed(readerSlots[r]))
                continue;
            EXPECT_TRUE(received[r] == sent) << "reader " << r << " got " << received[r].size() << " of "
                                             << sent.size() << " bytes";
        }
        if (c.stuck == 0) {
            EXPECT_LT(closed.size(), readers.size()) << "every reader gave way";
        }
        readers.clear();
        stuck.clear();
        asked = Fd();
        EXPECT_TRUE(WaitUntil([&] { return server.socket.SlotsInUse() == 0; }));
        EXPECT_EQ(TCPPeerConnection::UnvouchedRoomHeld(), 0u);
    }
}
