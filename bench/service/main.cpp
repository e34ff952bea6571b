// Relay benchmark: N clients sign in on the service channel all at once,
// register on the relay with their session token all at once, and each
// sends numbered, time-stamped messages to the next one (a ring) with at
// most WINDOW of its messages on the way. Reports the sign-in time (request
// to answer) and the registration time, the sign-ins that failed (refused,
// or a registration slower than the core waits for), messages per second and
// the send-to-delivery latency under load, and the latency of single
// messages on an idle relay. With the most clients it also runs an open
// loop (every client at a fixed rate well below saturation) and ends with
// the relay's p99 latency there.
#include "bench/service/benchservice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace servicetest;
using namespace benchservice;

namespace {

constexpr int WINDOW = 16;
constexpr int PAYLOAD_BYTES = 200;

QElapsedTimer g_clock;

QByteArray Word(int value)
{
    QByteArray b(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(value), b.data());
    return b;
}

struct RelayClient {
    int index = 0;
    int unitId = 0;
    QByteArray token;
    AloneChannel receiver;
    IBaseCommItemFuncComponent* item = nullptr; // null once the kernel reports it closed
    int connection = -1;
    int checkNum = -1;
    bool registered = false;
    qint64 sentNs = 0;     // registration asked for
    qint64 answeredNs = 0; // and answered
    int sent = 0;
    int delivered = 0; // of its own messages, as the receiver counted them
    int received = 0;
};

// One client's sign-in on its own service-channel connection.
struct SignInClient {
    AloneChannel receiver;
    IBaseCommItemFuncComponent* item = nullptr;
    int connection = -1;
    int checkNum = -1;
    QByteArray token;
    bool answered = false;
    int result = 1;
    int ownId = 0;
    qint64 sentNs = 0;
    qint64 answerNs = 0;
};

// The unit id at the end of a successful sign-in answer.
int OwnIdOf(const QByteArray& answer)
{
    WireReader r(answer);
    r.U32();
    r.Int();
    for (int i = 0; i < 10; ++i)
        r.LStr(4096);
    for (int i = 0; i < 5; ++i)
        r.U32();
    const int id = r.Int();
    return r.Ok() ? id : 0;
}

struct Run {
    std::vector<std::unique_ptr<RelayClient>> clients;
    QHash<int, RelayClient*> byUnit;
    std::vector<double> latencies;
};

bool SendTo(RelayClient& from, const RelayClient& to, int number)
{
    QByteArray frame = Word(1) + Word(1) + Word(to.unitId) + Word(number);
    const qint64 now = g_clock.nsecsElapsed();
    frame.append(reinterpret_cast<const char*>(&now), sizeof(now));
    frame.append(QByteArray(PAYLOAD_BYTES - int(sizeof(now)), 'p'));
    if (!from.item)
        return false;
    ++from.sent;
    return from.item->SendApplicationData(corelink::FRAME_RELAY_SEND,
               reinterpret_cast<const uint8_t*>(frame.constData()), uint32_t(frame.size()), 0, 0, 0)
        == 0;
}

constexpr int OPEN_LOOP_RATE = 10; // messages per second and client
constexpr int OPEN_LOOP_SECONDS = 5;

struct OpenLoopResult {
    int sent = 0;
    int delivered = 0;
    double p50 = 0;
    double p99 = 0;
};

// Each client sends every 1000 / OPEN_LOOP_RATE ms, the clients spread
// evenly over that period, for OPEN_LOOP_SECONDS; then waits up to 5 s for
// the last deliveries.
OpenLoopResult RunOpenLoop(Run& run, bool& measuring)
{
    OpenLoopResult r;
    const int active = int(run.clients.size());
    const qint64 periodNs = 1000000000LL / OPEN_LOOP_RATE;
    for (auto& c : run.clients)
        c->sent = c->delivered = 0;
    run.latencies.clear();
    measuring = true;
    std::vector<qint64> due(size_t(active), 0);
    const qint64 start = g_clock.nsecsElapsed();
    for (int i = 0; i < active; ++i)
        due[size_t(i)] = start + periodNs * i / active;
    const qint64 end = start + qint64(OPEN_LOOP_SECONDS) * 1000000000LL;
    // Between sends the benchmark sleeps in the event loop until the next
    // send is due or a delivery comes, so it takes no processor from the
    // relay it measures; the sends due within the next millisecond go
    // together (each message carries its own send time).
    QTimer next;
    next.setSingleShot(true);
    next.setTimerType(Qt::PreciseTimer);
    while (g_clock.nsecsElapsed() < end) {
        const qint64 now = g_clock.nsecsElapsed();
        qint64 soonest = end;
        for (int i = 0; i < active; ++i) {
            if (due[size_t(i)] <= now + 1000000) {
                RelayClient& c = *run.clients[size_t(i)];
                SendTo(c, *run.clients[size_t((i + 1) % active)], c.sent);
                due[size_t(i)] += periodNs;
            }
            soonest = std::min(soonest, due[size_t(i)]);
        }
        const qint64 waitMs = (soonest - g_clock.nsecsElapsed()) / 1000000;
        next.start(int(std::max<qint64>(waitMs, 1)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    for (auto& c : run.clients)
        r.sent += c->sent;
    WaitUntil([&] {
        int delivered = 0;
        for (auto& c : run.clients)
            delivered += c->delivered;
        return delivered >= r.sent;
    }, 5000);
    measuring = false;
    for (auto& c : run.clients)
        r.delivered += c->delivered;
    r.p50 = Percentile(run.latencies, 0.5);
    r.p99 = Percentile(run.latencies, 0.99);
    run.latencies.clear();
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_clock.start();
    const int perClient = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    const int sizes[] = { 2, 50, 500 };
    const int most = 500;
    // Accounts for the largest run; every run uses the first N.
    QTemporaryDir dir;
    const QString address = QStringLiteral("127.0.0.164");
    QProcess service;
    if (!StartSeededService(service, dir, address, 300000, most, { QStringLiteral("--relay-rate"), QStringLiteral("0"),
                                 // Every client comes from this one address.
                                 QStringLiteral("--per-address"), QStringLiteral("0") }))
        return 2;

    OpenLoopResult openLoop;
    bool openLoopRun = false;
    std::printf("relay benchmark: %d messages of %d bytes per client, window %d, one process\n", perClient,
        PAYLOAD_BYTES, WINDOW);
    std::printf("%8s %12s %12s %12s %8s %12s %12s %12s %12s %12s\n", "clients", "sign-in p50", "sign-in p99",
        "register p99", "failed", "msg/s", "p50 ms", "p99 ms", "idle p50 ms", "idle p99 ms");
    for (int n : sizes) {
        CommKernelHost kernel;
        if (!kernel.Start(2 * n + 8))
            return 2;
        Run run;
        // Every client signs in at once, each on its own service-channel
        // connection, then registers on the relay at once; a registration
        // that takes longer than the core waits fails as the core would.
        std::vector<std::unique_ptr<SignInClient>> signing;
        std::vector<double> signInMs, registerMs;
        int failed = 0;
        for (int i = 0; i < n; ++i) {
            auto s = std::make_unique<SignInClient>();
            SignInClient* me = s.get();
            me->receiver.onFrame = [me](uint32_t type, const QByteArray& payload, int) {
                if (type == corelink::FRAME_SESSION_TOKEN)
                    me->token = payload;
                else if (type == corelink::FRAME_LOGIC_MESSAGE && !me->answered) {
                    me->answered = true;
                    me->result = WordAt(payload, 1);
                    me->ownId = me->result == 0 ? OwnIdOf(payload) : 0;
                    me->answerNs = g_clock.nsecsElapsed();
                }
            };
            const std::u16string a = address.toStdU16String();
            me->item = kernel.Object()->CommFuncCreateNewAloneConnection(
                2, 8, nullptr, 0, a.c_str(), corelink::SERVICE_PORT, &me->receiver, &me->connection, &me->checkNum);
            if (!me->item) {
                std::fprintf(stderr, "relay_bench: channel %d not opened\n", i);
                return 3;
            }
            signing.push_back(std::move(s));
        }
        for (int i = 0; i < n; ++i) {
            SignInClient& c = *signing[size_t(i)];
            WireWriter login;
            login.U32(15100).Str(QString::number(300000 + i), 161).Str(QStringLiteral("bench-pass"), 161);
            c.sentNs = g_clock.nsecsElapsed();
            c.item->SendApplicationData(corelink::FRAME_LOGIC_MESSAGE,
                reinterpret_cast<const uint8_t*>(login.Data().constData()), uint32_t(login.Data().size()), 0, 0, 0);
        }
        PumpUntil([&] {
            return std::all_of(signing.begin(), signing.end(), [](auto& c) { return c->answered; });
        }, 120000);
        for (auto& c : signing) {
            if (!c->answered || c->result != 0 || c->token.isEmpty()) {
                std::fprintf(stderr, "relay_bench: a sign-in failed (%s, result %d)\n",
                    c->answered ? "answered" : "no answer", c->result);
                ++failed;
                continue;
            }
            signInMs.push_back(double(c->answerNs - c->sentNs) / 1e6);
            auto r = std::make_unique<RelayClient>();
            r->index = int(run.clients.size());
            r->unitId = c->ownId;
            r->token = c->token;
            run.byUnit.insert(r->unitId, r.get());
            run.clients.push_back(std::move(r));
        }
        if (int(run.clients.size()) < 2) {
            std::fprintf(stderr, "relay_bench: %d of %d sign-ins failed\n", failed, n);
            return 3;
        }
        const int active = int(run.clients.size());
        // The channels have done their part.
        for (auto& c : signing)
            if (c->item)
                kernel.Object()->CommFuncDestroyCertainConnection(c->connection, c->checkNum);
        signing.clear();

        bool measuring = false;
        // A lost connection ends the run: its component is gone.
        int lost = 0, lostReason = 0;
        kernel.onConnectionClosed = [&run, &lost, &lostReason](int reason, int connection, int checkNum) {
            for (auto& c : run.clients) {
                if (c->item && c->connection == connection && c->checkNum == checkNum) {
                    c->item = nullptr;
                    ++lost;
                    lostReason = reason;
                }
            }
        };
        for (auto& c : run.clients) {
            RelayClient* me = c.get();
            me->receiver.onFrame = [me, &run, &measuring](uint32_t type, const QByteArray& payload, int) {
                if (type == corelink::FRAME_RELAY_REGISTERED) {
                    me->registered = payload.size() >= 4 && qFromBigEndian<quint32>(payload.constData()) == 0;
                    me->answeredNs = g_clock.nsecsElapsed();
                } else if (type == corelink::FRAME_RELAY_DELIVER && payload.size() >= 16 + 8) {
                    const int sender = int(qFromBigEndian<quint32>(payload.constData() + 8));
                    qint64 stamp = 0;
                    memcpy(&stamp, payload.constData() + 16, sizeof(stamp));
                    ++me->received;
                    if (RelayClient* from = run.byUnit.value(sender))
                        ++from->delivered;
                    if (measuring)
                        run.latencies.push_back(double(g_clock.nsecsElapsed() - stamp) / 1e6);
                }
            };
            const std::u16string a = address.toStdU16String();
            me->item = kernel.Object()->CommFuncCreateNewAloneConnection(2, 8, nullptr, 0, a.c_str(),
                corelink::RELAY_PORT, &me->receiver, &me->connection, &me->checkNum);
            if (!me->item)
                return 3;
        }
        for (auto& c : run.clients) {
            c->sentNs = g_clock.nsecsElapsed();
            c->item->SendApplicationData(corelink::FRAME_RELAY_REGISTER,
                reinterpret_cast<const uint8_t*>(c->token.constData()), uint32_t(c->token.size()), 0, 0, 0);
        }
        PumpUntil([&] {
            return std::all_of(run.clients.begin(), run.clients.end(), [](auto& c) { return c->answeredNs != 0; });
        }, corelink::RELAY_REGISTER_WAIT_MS + 2000);
        for (auto& c : run.clients) {
            const double ms = c->answeredNs ? double(c->answeredNs - c->sentNs) / 1e6 : 1e9;
            if (!c->registered || ms > corelink::RELAY_REGISTER_WAIT_MS) {
                std::fprintf(stderr, "relay_bench: a registration failed (%s, %.0f ms)\n",
                    c->registered ? "accepted" : "refused or lost", ms);
                ++failed;
            }
            else
                registerMs.push_back(ms);
        }
        std::printf("%8d %12.1f %12.1f %12.1f %8d", n, Percentile(signInMs, 0.5), Percentile(signInMs, 0.99),
            Percentile(registerMs, 0.99), failed);
        if (failed > 0 || active < n) {
            std::printf("  (load not run)\n");
            std::fflush(stdout);
            kernel.onConnectionClosed = nullptr;
            kernel.Stop();
            PumpUntil([] { return false; }, 1000);
            continue;
        }
        // As a client does once signed in: the presence it signs in with
        // (until then nobody but a friend reaches it).
        const QByteArray online = Word(3);
        for (auto& c : run.clients) {
            c->item->SendApplicationData(corelink::FRAME_RELAY_PRESENCE,
                reinterpret_cast<const uint8_t*>(online.constData()), uint32_t(online.size()), 0, 0, 0);
        }
        PumpUntil([] { return false; }, 500);
        // Idle latency: one message at a time from client 0 to client 1.
        std::vector<double> idle;
        for (int i = 0; i < 200; ++i) {
            const int before = run.clients[1]->received;
            const qint64 t0 = g_clock.nsecsElapsed();
            SendTo(*run.clients[0], *run.clients[1], i);
            if (!WaitUntil([&] { return run.clients[1]->received > before; }, 5000))
                break;
            idle.push_back(double(g_clock.nsecsElapsed() - t0) / 1e6);
        }
        // Open loop: every client sends to the next at a fixed rate well
        // below saturation, whatever has been delivered, as real users do.
        if (n == most) {
            openLoop = RunOpenLoop(run, measuring);
            openLoopRun = true;
        }
        for (auto& c : run.clients)
            c->sent = c->delivered = 0;

        // Load: every client to the next, a window of messages each.
        measuring = true;
        QElapsedTimer load;
        load.start();
        const qint64 total = qint64(perClient) * active;
        qint64 done = 0;
        QDeadlineTimer deadline(600000);
        while (done < total && lost == 0 && !deadline.hasExpired()) {
            for (auto& c : run.clients) {
                RelayClient& to = *run.clients[size_t((c->index + 1) % active)];
                while (c->sent < perClient && c->sent - c->delivered < WINDOW)
                    SendTo(*c, to, c->sent);
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            done = 0;
            for (auto& c : run.clients)
                done += c->delivered;
        }
        const double seconds = double(load.nsecsElapsed()) / 1e9;
        measuring = false;
        const QString stopped = lost > 0 ? QStringLiteral("  (%1 connections lost, reason %2, after %3 messages)")
                                               .arg(lost)
                                               .arg(lostReason)
                                               .arg(done)
            : done < total               ? QStringLiteral("  (stopped at the time limit)")
                                         : QString();
        std::printf(" %12.0f %12.2f %12.2f %12.2f %12.2f%s\n", double(done) / seconds, Percentile(run.latencies, 0.5),
            Percentile(run.latencies, 0.99), Percentile(idle, 0.5), Percentile(idle, 0.99), qPrintable(stopped));
        std::fflush(stdout);
        kernel.onConnectionClosed = nullptr;
        kernel.Stop();
        // Let the service see the connections close before the next run.
        PumpUntil([] { return false; }, 1000);
    }
    if (openLoopRun) {
        std::printf("open loop: %d clients, %d messages/s each for %d s: %d of %d delivered, p50 %.2f ms, p99 %.2f ms\n",
            most, OPEN_LOOP_RATE, OPEN_LOOP_SECONDS, openLoop.delivered, openLoop.sent, openLoop.p50, openLoop.p99);
        std::printf("relay p99 at %d clients: %.2f ms\n", most, openLoop.p99);
    } else {
        std::printf("relay p99 at %d clients: not measured (the run failed)\n", most);
    }
    service.terminate();
    service.waitForFinished(10000);
    return 0;
}
