// Conference voice benchmark: N signed-in members join one conference (a
// kernel session on the service) and every member speaks at once, one
// time-stamped packet each 20 ms as a voice codec would; the service passes
// each packet to every other member. Reports the packets delivered, their
// send-to-delivery latency, and the rate of one member sending as fast as the
// service takes it.
#include "bench/service/benchservice.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace servicetest;
using namespace benchservice;

namespace {

constexpr int PACKET_BYTES = 80; // a 20 ms wideband frame with room to spare
constexpr int FRAME_MS = 20;
constexpr int BURST_PACKETS = 2000;

// Senders and receivers live in one process and read this one clock, so a stamp taken at sending
// can be subtracted at delivery with no clock matching.
QElapsedTimer g_clock;

// Puts the number first, then the send time as 8 raw bytes in host order, then filler.
// PACKET_BYTES covers the stamp and filler (8 + 72 = 80), not the number in front.
QByteArray Packet(int number)
{
    QByteArray p = WireWriter().Int(number).Data();
    const qint64 now = g_clock.nsecsElapsed();
    p.append(reinterpret_cast<const char*>(&now), sizeof(now));
    p.append(QByteArray(PACKET_BYTES - int(sizeof(now)), 'v'));
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_clock.start();
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int sizes[] = { 2, 10, 25 };
    // Must equal the largest entry of sizes: it sets how many accounts are seeded, and each pass
    // signs in the first n of them.
    const int most = 25;
    // Declared before the process so that it is destroyed after it: the database folder outlasts
    // the service on every return path.
    QTemporaryDir dir;
    const QString address = QStringLiteral("127.0.0.29");
    QProcess service;
    if (!StartSeededService(service, dir, address, 400000, most))
        return 2;

    std::printf("conference benchmark: every member speaks, %d-byte packets every %d ms for %d s; "
                "then one member sends %d packets at once\n",
        PACKET_BYTES, FRAME_MS, seconds, BURST_PACKETS);
    std::printf("%8s %12s %12s %10s %10s %10s %14s\n", "members", "expected", "delivered", "p50 ms", "p99 ms",
        "max ms", "burst pkt/s");
    for (int n : sizes) {
        std::vector<std::unique_ptr<SignedInAccount>> users;
        std::vector<std::unique_ptr<ConferenceMember>> members;
        for (int i = 0; i < n; ++i) {
            auto u = std::make_unique<SignedInAccount>();
            if (!u->SignIn(address, QString::number(400000 + i), QStringLiteral("bench-pass"))) {
                std::fprintf(stderr, "conference_bench: sign-in %d failed\n", i);
                return 3;
            }
            users.push_back(std::move(u));
        }
        // An empty id is caught in the join loop below, where it is reported as member 0 failing
        // to join.
        const QByteArray id = users[0]->Create();
        for (int i = 0; i < n; ++i) {
            auto m = std::make_unique<ConferenceMember>();
            if (id.isEmpty() || !m->Connect(address, id, users[size_t(i)]->Id())
                || m->Join(users[size_t(i)]->channel.token, QByteArray("member")) != 0) {
                std::fprintf(stderr, "conference_bench: member %d could not join\n", i);
                return 3;
            }
            members.push_back(std::move(m));
        }
        // Everyone has heard of everyone before the voice starts.
        PumpUntil([&] {
            return std::all_of(members.begin(), members.end(),
                [n](auto& m) { return m->Count(corelink::FRAME_CONF_MEMBER) >= n - 1; });
        });
        std::vector<double> latencies;
        qint64 delivered = 0;
        for (auto& m : members) {
            // The callback holds references to this pass's latencies and counter, and both the
            // paced and the burst phase feed them.
            m->onFrame = [&](uint32_t type, const QByteArray& payload) {
                // The stamp sits behind 16 bytes in a delivered frame; anything too short to hold
                // it is neither counted nor read.
                if (type != corelink::FRAME_CONF_VOICE || payload.size() < 16 + 8)
                    return;
                qint64 stamp = 0;
                std::memcpy(&stamp, payload.constData() + 16, sizeof(stamp));
                latencies.push_back(double(g_clock.nsecsElapsed() - stamp) / 1e6);
                ++delivered;
            };
        }
        const int rounds = seconds * 1000 / FRAME_MS;
        QElapsedTimer pace;
        pace.start();
        for (int r = 0; r < rounds; ++r) {
            for (auto& m : members)
                m->Send(corelink::FRAME_CONF_VOICE, Packet(r));
            // Waits against the start of the phase, not the previous round, so a late round
            // shortens the next wait and delays do not add up. Deliveries are handled in here.
            while (pace.elapsed() < qint64(r + 1) * FRAME_MS)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        // Each packet counts once per receiver: 5 s gives 250 rounds, so 10 members expect 250 *
        // 10 * 9 = 22500 deliveries.
        const qint64 expected = qint64(rounds) * n * (n - 1);
        PumpUntil([&] { return delivered >= expected; }, 30000);
        const double p50 = Percentile(latencies, 0.5), p99 = Percentile(latencies, 0.99);
        const double worst = latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
        // Kept aside because the burst reuses the counter.
        const qint64 spoken = delivered;

        // Burst: member 0 sends everything at once.
        delivered = 0;
        latencies.clear();
        QElapsedTimer burst;
        burst.start();
        for (int i = 0; i < BURST_PACKETS; ++i)
            members[0]->Send(corelink::FRAME_CONF_VOICE, Packet(i));
        const qint64 burstExpected = qint64(BURST_PACKETS) * (n - 1);
        PumpUntil([&] { return delivered >= burstExpected; }, 60000);
        // Counts deliveries summed over all receivers, not packets sent, timed from before the
        // first send.
        const double burstRate = double(delivered) / (double(burst.nsecsElapsed()) / 1e9);

        std::printf("%8d %12lld %12lld %10.2f %10.2f %10.2f %14.0f\n", n, static_cast<long long>(expected),
            static_cast<long long>(spoken), p50, p99, worst, burstRate);
        std::fflush(stdout);
        // Detached before the members go, since the callbacks refer to locals of this pass.
        for (auto& m : members)
            m->onFrame = nullptr;
        members.clear();
        users.clear();
        // The condition never holds, so this runs the event loop for the full second between
        // passes.
        PumpUntil([] { return false; }, 1000);
    }
    service.terminate();
    service.waitForFinished(10000);
    return 0;
}
