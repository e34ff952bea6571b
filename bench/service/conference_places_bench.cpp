// Conference places under own accounts: 64 signed-in accounts take every
// conference place the service has (four each) and keep them: they sit
// alone in each (or only announce themselves to it and never join; or sit
// in each with one more account of theirs that joins every one: pair), end
// each and make it anew every so many seconds, and make anew at once any
// that gave way or went (as the service's admin socket shows). A real user
// asks for a
// conference at a steady pace, ending each he gets at once. Reports how many
// of his asks got a place and when the first did, against the unused
// lifetime. Run by hand:
//   conference_places_bench [seconds] [make-anew-every-s] [sit|announce|pair] [unused-ms] [service-log-file]
#include "bench/service/benchservice.h"
#include "tests/service/rawconferencepeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace servicetest;
using namespace benchservice;

namespace {

constexpr int HOLDERS = 64;
constexpr int PER_HOLDER = 4;
constexpr int ASK_EVERY_MS = 3333;
// Connections that only announce themselves are dropped after the join wait
// (15 s): they announce again before it.
constexpr int ANNOUNCE_AGAIN_MS = 10000;

struct Holder {
    std::unique_ptr<SignedInAccount> account;
    QByteArray ids[PER_HOLDER];
    std::unique_ptr<RawPeer> peers[PER_HOLDER];
    // The pairing account's connections (pair).
    std::unique_ptr<RawPeer> pairs[PER_HOLDER];
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(10, atoi(argv[1])) : 140;
    const int anewS = argc > 2 ? std::max(1, atoi(argv[2])) : 50;
    const bool sit = argc > 3 ? std::strcmp(argv[3], "announce") != 0 : true;
    const bool pair = argc > 3 && std::strcmp(argv[3], "pair") == 0;
    const int unusedMs = argc > 4 ? std::max(1000, atoi(argv[4])) : 60000;
    QTemporaryDir dir;
    const QString address = QStringLiteral("127.0.0.31");
    QProcess service;
    const QString adminPath = dir.filePath(QStringLiteral("admin.sock"));
    // The holders all come from one address.
    if (!StartSeededService(service, dir, address, 500000, HOLDERS + 2,
            { QStringLiteral("--per-address"), QStringLiteral("0"), QStringLiteral("--conference-unused-ms"),
                QString::number(unusedMs), QStringLiteral("--admin"), adminPath }))
        return 2;
    const auto admin = [&](const QString& line) {
        QLocalSocket s;
        s.connectToServer(adminPath);
        if (!s.waitForConnected(5000))
            return QString();
        s.write(line.toUtf8() + '\n');
        s.flush();
        QDeadlineTimer deadline(5000);
        while (!s.canReadLine() && !deadline.hasExpired())
            s.waitForReadyRead(100);
        return QString::fromUtf8(s.readLine()).trimmed();
    };
    // The service's own lines, to the file when one is named.
    QFile serviceLog(argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString());
    if (argc > 5 && !serviceLog.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", argv[5]);
        return 2;
    }
    QObject::connect(&service, &QProcess::readyReadStandardOutput, [&] {
        const QByteArray lines = service.readAllStandardOutput();
        if (serviceLog.isOpen())
            serviceLog.write(lines);
    });
    std::printf("conference places: %d accounts hold %d places (%s), each made anew every %d s; unused lifetime "
                "%d ms; a real user asks every %d ms for %d s\n",
        HOLDERS, HOLDERS * PER_HOLDER,
        pair ? "each sitting with one pairing account" : sit ? "sitting alone" : "announced, never joined", anewS, unusedMs,
        ASK_EVERY_MS, seconds);
    std::fflush(stdout);

    int entered = 0;
    const auto enter = [&](SignedInAccount& who, const QByteArray& id) {
        auto peer = std::make_unique<RawPeer>(QStringLiteral("127.0.82.%1").arg(1 + entered++ % 32), address);
        if (!peer->Announce(id, who.Id(), who.channel.token) || peer->AnnounceAnswer() != 0)
            return std::unique_ptr<RawPeer>();
        if (sit)
            peer->SendAs(who.Id(), corelink::FRAME_CONF_JOIN, who.channel.token + QByteArray("H"), 0);
        return peer;
    };
    int made = 0, refused = 0, notEntered = 0;
    SignedInAccount pairer;
    const auto makeAnew = [&](Holder& h, int k) {
        if (!h.ids[k].isEmpty())
            h.account->relay.Send(corelink::FRAME_CONF_END, h.ids[k]);
        h.peers[k].reset();
        h.pairs[k].reset();
        h.ids[k] = h.account->Create();
        h.account->relay.frames.clear();
        if (h.ids[k].isEmpty()) {
            ++refused;
            return;
        }
        ++made;
        // A connection the service did not take is tried again.
        for (int tries = 0; tries < 5 && !h.peers[k]; ++tries) {
            h.peers[k] = enter(*h.account, h.ids[k]);
            notEntered += h.peers[k] ? 0 : 1;
        }
        if (pair)
            h.pairs[k] = enter(pairer, h.ids[k]);
    };

    std::vector<Holder> holders(HOLDERS);
    for (int i = 0; i < HOLDERS; ++i) {
        holders[size_t(i)].account = std::make_unique<SignedInAccount>();
        if (!holders[size_t(i)].account->SignIn(address, QString::number(500000 + i), QStringLiteral("bench-pass"))) {
            std::fprintf(stderr, "holder %d could not sign in\n", i);
            return 2;
        }
    }
    if (pair && !pairer.SignIn(address, QString::number(500000 + HOLDERS + 1), QStringLiteral("bench-pass"))) {
        std::fprintf(stderr, "the pairing account could not sign in\n");
        return 2;
    }
    SignedInAccount user;
    if (!user.SignIn(address, QString::number(500000 + HOLDERS), QStringLiteral("bench-pass"))) {
        std::fprintf(stderr, "the user could not sign in\n");
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    for (auto& h : holders)
        for (int k = 0; k < PER_HOLDER; ++k)
            makeAnew(h, k);
    std::printf("%.1f s: %d places taken, %d refused\n", clock.elapsed() / 1000.0, made, refused);
    std::fflush(stdout);

    // Each place is made anew every anewS seconds, one after another.
    const int places = HOLDERS * PER_HOLDER;
    int next = 0;
    QTimer anew;
    int lost = 0;
    QObject::connect(&anew, &QTimer::timeout, [&] {
        makeAnew(holders[size_t(next / PER_HOLDER)], next % PER_HOLDER);
        next = (next + 1) % places;
        // A place that gave way is taken again as soon as it can be.
        const QString live = admin(QStringLiteral("conference-ids"));
        for (auto& h : holders)
            for (int k = 0; k < PER_HOLDER; ++k)
                if (h.ids[k].isEmpty() || !live.contains(QString::fromLatin1(h.ids[k].toHex()))) {
                    lost += h.ids[k].isEmpty() ? 0 : 1;
                    h.ids[k].clear();
                    makeAnew(h, k);
                }
    });
    anew.start(std::max(1, anewS * 1000 / places));
    QTimer again;
    QObject::connect(&again, &QTimer::timeout, [&] {
        for (auto& h : holders)
            for (int k = 0; k < PER_HOLDER; ++k)
                if (!h.ids[k].isEmpty())
                    h.peers[k] = enter(*h.account, h.ids[k]);
    });
    if (!sit)
        again.start(ANNOUNCE_AGAIN_MS);
    // What the peers are sent is read, so that nothing waits for them.
    QTimer drain;
    QObject::connect(&drain, &QTimer::timeout, [&] {
        QList<QPair<uint32_t, QByteArray>> frames;
        for (auto& h : holders) {
            h.account->relay.frames.clear();
            for (auto& p : h.peers)
                if (p)
                    p->Receive(&frames);
            for (auto& p : h.pairs)
                if (p)
                    p->Receive(&frames);
        }
    });
    drain.start(500);

    int asks = 0, got = 0;
    qint64 first = -1, longestWait = 0, lastGot = clock.elapsed();
    QTimer ask;
    QObject::connect(&ask, &QTimer::timeout, [&] {
        ++asks;
        const QByteArray id = user.Create();
        const qint64 at = clock.elapsed();
        if (!id.isEmpty()) {
            ++got;
            if (first < 0)
                first = at;
            longestWait = std::max(longestWait, at - lastGot);
            lastGot = at;
            user.relay.Send(corelink::FRAME_CONF_END, id);
        }
        std::printf("%6.1f s: ask %d %s (%s conferences)\n", at / 1000.0, asks,
            id.isEmpty() ? "refused" : "got a place", qPrintable(admin(QStringLiteral("conferences"))));
        std::fflush(stdout);
    });
    ask.start(ASK_EVERY_MS);
    WaitUntil([] { return false; }, seconds * 1000);
    longestWait = std::max(longestWait, clock.elapsed() - lastGot);
    std::printf("the user got %d of %d asks; the first %.1f s after the holders began; longest "
                "without a place %.1f s (unused lifetime %.1f s); holders made %d conferences, %d refused, %d of theirs "
                "gave way or went; %d connections to enter one not taken\n",
        got, asks, first / 1000.0, longestWait / 1000.0, unusedMs / 1000.0, made, refused, lost, notEntered);
    service.terminate();
    service.waitForFinished(5000);
    return 0;
}
