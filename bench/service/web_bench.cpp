// oxu-web under attack: how long a normal request takes on the idle program
// and while attackers run against it in the same run (bodies that come a
// byte a second on 68 connections, chunked bodies as fast as they go on 4,
// bare line feeds with a Range on 4), the requests not answered 200, the
// program's peak memory, and its refusal log lines against the refusals.
#include "bench/service/benchservice.h"
#include "service/web/weblimits.h"
#include "tests/service/webtestsupport.h"

#include <QCoreApplication>

#include <cstdio>
#include <vector>

using namespace webtest;
using benchservice::Percentile;

namespace {

constexpr int PORT = 18190;
constexpr int IDLE_REQUESTS = 200;
constexpr int REQUEST_EVERY_MS = 50;

struct Sample
{
    // Round-trip times in milliseconds, one for each request, whether or not it was answered 200.
    std::vector<double> ms;
    int failed = 0;
    long peakRssKb = 0;
};

// Sends requests one after another until the count or the time window is used up. A limit of zero
// or less is switched off: the idle run passes 200 and 0, the attacked run 0 and seconds * 1000.
// With both switched off the loop would not end.
void Measure(WebProgram& web, Sample& sample, int requests, int windowMs)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; (requests <= 0 || i < requests) && (windowMs <= 0 || clock.elapsed() < windowMs); ++i) {
        QElapsedTimer one;
        one.start();
        const Exchange e = Ask(PORT, kNormal, 5000);
        // Nanoseconds divided by 1e6 keep the fraction of a millisecond that elapsed() would drop.
        sample.ms.push_back(double(one.nsecsElapsed()) / 1e6);
        if (Status(e.answer) != 200)
            ++sample.failed;
        sample.peakRssKb = std::max(sample.peakRssKb, web.RssKb());
        web.Pump();
        // The pause applies to the timed run, which so sends at most about 20 requests a second;
        // the idle run goes back to back.
        if (windowMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(REQUEST_EVERY_MS));
    }
}

void Print(const char* name, const Sample& s)
{
    std::printf("%-8s requests %5zu  not 200: %4d  p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms  peak RSS %6.1f MB\n",
        name, s.ms.size(), s.failed, Percentile(s.ms, 0.5), Percentile(s.ms, 0.99), Percentile(s.ms, 1.0),
        double(s.peakRssKb) / 1024);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Without an argument the attack lasts 10 seconds; text that is no number gives 0 and is
    // raised to 1.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    WebProgram web;
    if (!web.Start(PORT, QCoreApplication::applicationDirPath())) {
        std::fprintf(stderr, "web_bench: oxu-web did not start\n");
        return 1;
    }
    Sample idle;
    Measure(web, idle, IDLE_REQUESTS, 0);

    // 0x1f40 is 8000, the count of data bytes that follow, so the chunk is well formed.
    const std::string chunk = "1f40\r\n" + std::string(8000, 'c') + "\r\n";
    const struct
    {
        int connections;
        AttackPlan plan;
    } attacks[] = {
        { 68,
            { "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 4000\r\n\r\n", "a", 1000, 50,
                weblimits::STATUS_METHOD_NOT_ALLOWED } },
        { 4,
            { "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", chunk, 0, 0,
                weblimits::STATUS_METHOD_NOT_ALLOWED } },
        { 4,
            { "GET /media/default.swf HTTP/1.1\r\nHost: x\r\nX-A: b\nRange: bytes=" + ManyRangeParts() + "\r\n\r\n",
                "", 0, 0, weblimits::STATUS_BAD_REQUEST } },
    };
    // The threads use this flag, the plans and the tallies by reference, so all of them have to
    // outlive the joins below.
    std::atomic<bool> stop { false };
    AttackTally tallies[std::size(attacks)];
    std::vector<std::thread> attackers;
    for (size_t a = 0; a < std::size(attacks); ++a) {
        // The plan index is captured by value because the outer loop changes it while threads are
        // starting.
        for (int i = 0; i < attacks[a].connections; ++i)
            attackers.emplace_back([&, a] { Attack(PORT, attacks[a].plan, stop, tallies[a]); });
    }
    QElapsedTimer attacked;
    attacked.start();
    Sample underAttack;
    Measure(web, underAttack, 0, seconds * 1000);
    // The tallies are read after the joins, when no attacker can still change them; the attack
    // time therefore includes the wait for the last thread.
    stop = true;
    for (std::thread& t : attackers)
        t.join();
    const double attackSeconds = double(attacked.elapsed()) / 1000;
    const QByteArray log = web.Stop();

    Print("idle", idle);
    Print("attacked", underAttack);
    // The floor of 0.001 ms keeps the division defined when the idle figure is 0.
    std::printf("p99 attacked / idle: %.2f\n",
        Percentile(underAttack.ms, 0.99) / std::max(0.001, Percentile(idle.ms, 0.99)));
    // Two plans expect the same refusal status, so their tallies are summed before they are set
    // against the log, which is counted by status.
    for (const int status : { weblimits::STATUS_METHOD_NOT_ALLOWED, weblimits::STATUS_BAD_REQUEST }) {
        int told = 0, ended = 0;
        for (size_t a = 0; a < std::size(attacks); ++a) {
            if (attacks[a].plan.refusal == status) {
                told += tallies[a].refused;
                ended += tallies[a].cut;
            }
        }
        const RefusalLog lines = RefusalLines(log, status);
        std::printf("%d: attackers ended %d, told %d; logged %lld in %d lines over %.1f s\n", status, ended, told,
            lines.count, lines.lines, attackSeconds);
    }
    return 0;
}
