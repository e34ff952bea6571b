// Relay benchmark: N clients sign in on the service channel, register on
// the relay with their session token, and each sends numbered, time-stamped
// messages to the next one (a ring) with at most WINDOW of its messages on
// the way. Reports messages per second and the send-to-delivery latency
// under that load, and the latency of single messages on an idle relay.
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
    int sent = 0;
    int delivered = 0; // of its own messages, as the receiver counted them
    int received = 0;
};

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
    if (!StartSeededService(service, dir, address, 300000, most, { QStringLiteral("--relay-rate"), QStringLiteral("0") }))
        return 2;

    std::printf("relay benchmark: %d messages of %d bytes per client, window %d, one process\n", perClient,
        PAYLOAD_BYTES, WINDOW);
    std::printf("%8s %12s %12s %12s %12s %12s\n", "clients", "msg/s", "p50 ms", "p99 ms", "idle p50 ms",
        "sign-in s");
    for (int n : sizes) {
        CommKernelHost kernel;
        if (!kernel.Start(2 * n + 8))
            return 2;
        Run run;
        QElapsedTimer signIn;
        signIn.start();
        // Sign in on the service channel, one connection at a time.
        for (int i = 0; i < n; ++i) {
            ChannelClient channel;
            if (!channel.Connect(address) || channel.SignIn(QString::number(300000 + i), QStringLiteral("bench-pass")) != 0
                || !PumpUntil([&] { return !channel.token.isEmpty(); })) {
                std::fprintf(stderr, "relay_bench: sign-in %d failed\n", i);
                return 3;
            }
            auto c = std::make_unique<RelayClient>();
            c->index = i;
            c->unitId = channel.ownId;
            c->token = channel.token;
            run.byUnit.insert(c->unitId, c.get());
            run.clients.push_back(std::move(c));
        }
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
            me->item->SendApplicationData(corelink::FRAME_RELAY_REGISTER,
                reinterpret_cast<const uint8_t*>(me->token.constData()), uint32_t(me->token.size()), 0, 0, 0);
        }
        if (!PumpUntil([&] {
                return std::all_of(run.clients.begin(), run.clients.end(), [](auto& c) { return c->registered; });
            }, 60000)) {
            std::fprintf(stderr, "relay_bench: registration failed\n");
            return 3;
        }
        const double signInSeconds = double(signIn.elapsed()) / 1000.0;

        // Idle latency: one message at a time from client 0 to client 1.
        std::vector<double> idle;
        for (int i = 0; i < 200; ++i) {
            const int before = run.clients[1]->received;
            const qint64 t0 = g_clock.nsecsElapsed();
            SendTo(*run.clients[0], *run.clients[1], i);
            if (!PumpUntil([&] { return run.clients[1]->received > before; }, 5000))
                break;
            idle.push_back(double(g_clock.nsecsElapsed() - t0) / 1e6);
        }
        for (auto& c : run.clients)
            c->sent = c->delivered = 0;

        // Load: every client to the next, a window of messages each.
        measuring = true;
        QElapsedTimer load;
        load.start();
        const qint64 total = qint64(perClient) * n;
        qint64 done = 0;
        QDeadlineTimer deadline(600000);
        while (done < total && lost == 0 && !deadline.hasExpired()) {
            for (auto& c : run.clients) {
                RelayClient& to = *run.clients[(c->index + 1) % n];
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
        std::printf("%8d %12.0f %12.2f %12.2f %12.2f %12.1f%s\n", n, double(done) / seconds,
            Percentile(run.latencies, 0.5), Percentile(run.latencies, 0.99), Percentile(idle, 0.5), signInSeconds,
            qPrintable(stopped));
        std::fflush(stdout);
        kernel.onConnectionClosed = nullptr;
        kernel.Stop();
        // Let the service see the connections close before the next run.
        PumpUntil([] { return false; }, 1000);
    }
    service.terminate();
    service.waitForFinished(10000);
    return 0;
}
