// oxu-web under hostile requests: heads that never end, heads sent a line
// at a time, bodies (fast, without a length, a byte a second), a Range of
// many parts, heads with bare line breaks, paths that would forge log lines,
// and a stop asked for before the server listens. Normal requests go on being
// answered within a second and the program's memory stays bounded.
#include "service/web/boundedhttpserver.h"
#include "service/web/headgate.h"
#include "service/web/weblimits.h"
#include "service/web/webstandin.h"
#include "tests/service/webtestsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace webtest;

namespace {

// Each test its own port: the suite's tests may run side by side.
constexpr int kAnswerWithinMs = 1000;
constexpr long kMemoryBoundKb = 128 * 1024;

// Attackers on `connections` connections, each sending a head's start and
// then a piece again and again: header lines without end, a header line
// every two seconds, bodies as fast as they go, or a body that announces
// its length and comes a byte a second. While they go on, normal requests
// are answered within a second, the program's memory stays bounded, the
// attackers' connections are ended and told why, and the program logs each
// kind of refusal at most once a second, with its count.
TEST(WebHostile, FloodsAndSlowSendersLeaveRoomForRequests)
{
    struct Case
    {
        const char* name;
        int port;
        int connections;
        std::string head;
        // The piece: its text, or a header line naming the attacker when
        // empty; sent as fast as it goes, or every `everyMs`.
        std::string piece;
        int lineBytes;
        int everyMs;
        int windowMs;
        int refusal;
        // A pause before an ended attacker comes again.
        int pauseMs;
    };
    const std::string getStart = "GET / HTTP/1.1\r\nHost: x\r\n";
    const std::string chunk = "1f40\r\n" + std::string(8000, 'c') + "\r\n";
    const Case cases[] = {
        { "endless 8 KB header lines", 18090, 4, getStart, "", 8000, 0, 3000, weblimits::STATUS_HEAD_TOO_LARGE, 0 },
        // More slow connections than the library has workers on any machine
        // this runs on.
        { "a header line every 2 s", 18091, 40, getStart, "", 1, 2000, weblimits::HEAD_DEADLINE_MS + 1500,
            weblimits::STATUS_REQUEST_TIMEOUT, 0 },
        { "chunked bodies", 18096, 4, "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", chunk, 0,
            0, 3000, weblimits::STATUS_METHOD_NOT_ALLOWED, 0 },
        { "bodies without a length", 18097, 4, "PUT / HTTP/1.1\r\nHost: x\r\n\r\n", std::string(8000, 'u'), 0, 0,
            3000, weblimits::STATUS_METHOD_NOT_ALLOWED, 0 },
        // Many more than the workers and the heads they may have waiting.
        { "a body byte a second", 18098, 68, "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 4000\r\n\r\n", "a", 0,
            1000, 4000, weblimits::STATUS_METHOD_NOT_ALLOWED, 50 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebProgram web;
        QElapsedTimer running;
        running.start();
        ASSERT_TRUE(web.Start(c.port));
        std::atomic<bool> stop { false };
        AttackTally tally;
        std::atomic<int>& refused = tally.refused;
        std::atomic<int>& cut = tally.cut;
        std::vector<std::thread> attackers;
        for (int i = 0; i < c.connections; ++i) {
            attackers.emplace_back([&, i] {
                const std::string piece = c.piece.empty()
                    ? "X-Line-" + std::to_string(i) + ": " + std::string(size_t(c.lineBytes), 'a') + "\r\n"
                    : c.piece;
                Attack(c.port, { c.head, piece, c.everyMs, c.pauseMs, c.refusal }, stop, tally);
            });
        }
        QElapsedTimer clock;
        clock.start();
        qint64 slowest = 0;
        long rss = 0;
        int answered = 0, asked = 0;
        while (clock.elapsed() < c.windowMs) {
            const Exchange e = Ask(c.port, kNormal, 5000);
            ++asked;
            if (Status(e.answer) == 200)
                ++answered;
            slowest = std::max(slowest, e.ms);
            rss = std::max(rss, web.RssKb());
            web.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        stop = true;
        for (std::thread& t : attackers)
            t.join();
        EXPECT_EQ(answered, asked);
        EXPECT_LE(slowest, kAnswerWithinMs);
        EXPECT_GT(rss, 0);
        EXPECT_LE(rss, kMemoryBoundKb);
        // Every attacker was ended by the program, and told why.
        EXPECT_GE(cut.load(), c.connections);
        EXPECT_EQ(refused.load(), cut.load());
        const QByteArray log = web.Stop();
        EXPECT_TRUE(web.EndedCleanly());
        // One line a second at most, with the count: together they count
        // every refusal the attackers were told.
        const RefusalLog lines = RefusalLines(log, c.refusal);
        EXPECT_GE(lines.count, refused.load());
        EXPECT_GE(lines.lines, 1);
        EXPECT_LE(lines.lines, running.elapsed() / weblimits::REFUSAL_LOG_MS + 2) << lines.count;
    }
}

// A head is held to its lines and bytes; within them it is answered.
TEST(WebHostile, HeadBeyondItsLimitsIsAnswered431)
{
    struct Case
    {
        const char* name;
        int lines;
        int lineBytes;
        int status;
    };
    const Case cases[] = {
        { "many short lines", weblimits::MAX_HEAD_LINES + 20, 20, weblimits::STATUS_HEAD_TOO_LARGE },
        { "few long lines", 3, 7000, weblimits::STATUS_HEAD_TOO_LARGE },
        { "within the limits", weblimits::MAX_HEAD_LINES - 10, 100, 200 },
    };
    WebProgram web;
    ASSERT_TRUE(web.Start(18092));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string request = "GET /media/default.swf HTTP/1.1\r\nHost: x\r\n";
        for (int i = 0; i < c.lines; ++i)
            request += "X-Line-" + std::to_string(i) + ": " + std::string(size_t(c.lineBytes), 'b') + "\r\n";
        request += "\r\n";
        EXPECT_EQ(Status(Ask(18092, request).answer), c.status);
    }
    web.Stop();
}

// Ranges are not served: any Range, of one part or thousands, gets the
// whole answer, no bigger than without it. A head whose line ends are not
// all CR LF is refused (the library would split its lines otherwise than
// the gate), so that no Range line gets past the gate behind one.
TEST(WebHostile, RangesAreAnsweredWithTheWholeAnswer)
{
    WebProgram web;
    ASSERT_TRUE(web.Start(18093));
    const Exchange plain = Ask(18093, kNormal);
    ASSERT_EQ(Status(plain.answer), 200);
    const std::string parts = ManyRangeParts();
    for (const std::string& range : { std::string("bytes=0-9"), "bytes=" + parts }) {
        SCOPED_TRACE(range.substr(0, 40));
        for (const char* name : { "Range", "range" }) {
            const Exchange e = Ask(18093,
                "GET /media/default.swf HTTP/1.1\r\nHost: x\r\n" + std::string(name) + ": " + range
                    + "\r\nConnection: close\r\n\r\n");
            EXPECT_EQ(Status(e.answer), 200);
            EXPECT_LE(e.answer.size(), plain.answer.size() + 64);
        }
    }
    const std::string get = "GET /media/default.swf HTTP/1.1\r\nHost: x\r\n";
    for (const std::string& head : {
             get + "X-A: b\nRange: bytes=" + parts + "\r\n\r\n",
             get + "X-A: b\rRange: bytes=0-9\r\n\r\n",
             std::string("GET /media/default.swf HTTP/1.1\nHost: x\r\nRange: bytes=0-9\r\n\r\n"),
             std::string("GET /media/default.swf HTTP/1.1\nHost: x\nRange: bytes=0-9\n\n"),
         }) {
        SCOPED_TRACE(head.substr(0, 60));
        const Exchange e = Ask(18093, head, 3000);
        EXPECT_EQ(Status(e.answer), weblimits::STATUS_BAD_REQUEST) << e.answer.substr(0, 200);
        EXPECT_LE(e.ms, kAnswerWithinMs);
        EXPECT_LE(e.answer.size(), plain.answer.size() + 64);
    }
    const QByteArray log = web.Stop();
    EXPECT_EQ(RefusalLines(log, weblimits::STATUS_BAD_REQUEST).count, 4) << log.toStdString();
}

// The site serves GET and HEAD without a body: a request that announces
// one, or a method that takes one, is refused by the gate at once, before
// any of the body came.
TEST(WebHostile, BodiesAreRefusedAtOnce)
{
    const std::string get = "GET /media/default.swf HTTP/1.1\r\nHost: x\r\n";
    struct Case
    {
        const char* name;
        std::string head;
        int status;
    };
    const Case cases[] = {
        { "chunked POST", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
            weblimits::STATUS_METHOD_NOT_ALLOWED },
        { "POST without a length", "POST / HTTP/1.1\r\nHost: x\r\n\r\n", weblimits::STATUS_METHOD_NOT_ALLOWED },
        { "POST with a length", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000\r\n\r\n",
            weblimits::STATUS_METHOD_NOT_ALLOWED },
        { "chunked GET", get + "transfer-encoding : chunked\r\n\r\n", weblimits::STATUS_NOT_IMPLEMENTED },
        { "GET with a length", get + "Content-Length: 10\r\n\r\n", weblimits::STATUS_BODY_TOO_LARGE },
        { "GET with a bad length", get + "Content-Length: 1x\r\n\r\n", weblimits::STATUS_BAD_REQUEST },
        { "GET with a length of nothing", get + "Content-Length: 0\r\nRange: bytes=0-9\r\n\r\n", 200 },
        { "HEAD", "HEAD /media/default.swf HTTP/1.1\r\nHost: x\r\nRange: bytes=0-9\r\n\r\n", 200 },
    };
    WebProgram web;
    ASSERT_TRUE(web.Start(18099));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The connection stays open: nothing of a body ever comes.
        const Exchange e = Ask(18099, c.head, 3000);
        EXPECT_EQ(Status(e.answer), c.status) << e.answer.substr(0, 200);
        EXPECT_LE(e.ms, kAnswerWithinMs);
        EXPECT_EQ(e.answer.find("206"), std::string::npos);
        if (c.status == weblimits::STATUS_METHOD_NOT_ALLOWED) {
            EXPECT_NE(e.answer.find("\r\nAllow: GET, HEAD\r\n"), std::string::npos);
        }
        // No answer offers what is not served; HEAD's header lines are GET's.
        EXPECT_EQ(e.answer.find("Accept-Ranges"), std::string::npos) << e.answer.substr(0, 400);
    }
    const QByteArray log = web.Stop();
    EXPECT_EQ(RefusalLines(log, weblimits::STATUS_METHOD_NOT_ALLOWED).count, 3) << log.toStdString();
}

// The gate's own reading of a whole head and of its line ends.
TEST(WebHostile, GateVerdictsOnHeads)
{
    const std::string get = "GET / HTTP/1.1\r\nHost: x\r\n";
    const std::pair<std::string, int> verdicts[] = {
        { get + "\r\n", 0 },
        { "HEAD / HTTP/1.1\r\n\r\n", 0 },
        { get + "Content-Length: 000\r\n\r\n", 0 },
        { get + "Content-Length:\t0 \r\n\r\n", 0 },
        { "POST / HTTP/1.1\r\n\r\n", weblimits::STATUS_METHOD_NOT_ALLOWED },
        { "get / HTTP/1.1\r\n\r\n", weblimits::STATUS_METHOD_NOT_ALLOWED },
        { "OPTIONS * HTTP/1.1\r\n\r\n", weblimits::STATUS_METHOD_NOT_ALLOWED },
        { get + "Transfer-Encoding: identity\r\n\r\n", weblimits::STATUS_NOT_IMPLEMENTED },
        { get + "Content-Length: 0\r\nContent-Length: 5\r\n\r\n", weblimits::STATUS_BODY_TOO_LARGE },
        { get + "Content-Length: -1\r\n\r\n", weblimits::STATUS_BAD_REQUEST },
        { get + "Content-Length: \r\n\r\n", weblimits::STATUS_BAD_REQUEST },
    };
    for (const auto& [head, status] : verdicts)
        EXPECT_EQ(HeadGate::Verdict(head), status) << head;
    const std::pair<std::string, bool> breaks[] = {
        { "a\r\nb\r\n", false },
        { "a\r", false }, // the LF may still come
        { "a\nb", true },
        { "\nb", true },
        { "a\rb", true },
        { "a\r\r\n", true },
    };
    for (const auto& [text, bare] : breaks)
        EXPECT_EQ(HeadGate::HasBareLineBreak(text, 0, text.size()), bare) << text;
}

// A decoded path cannot start a log line of its own nor put controls into
// the log.
TEST(WebHostile, LogShowsPathsEscaped)
{
    WebProgram web;
    ASSERT_TRUE(web.Start(18094));
    const Exchange e = Ask(18094, "GET /x%0a200%20GET%20/forged%1b[2J%5c HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(Status(e.answer), 404);
    const QByteArray log = web.Stop();
    EXPECT_TRUE(log.contains("404 GET /x\\x0a200 GET /forged\\x1b[2J\\\\\n")) << log.toStdString();
    EXPECT_FALSE(log.contains('\x1b'));
    EXPECT_FALSE(log.contains("\n200 GET /forged"));
    EXPECT_EQ(WebStandIn::LogText("a\tb\xc2\x9b\x7f\\"), "a\\x09b\\xc2\\x9b\\x7f\\\\");
}

// Answers made past the gate that are no page, a 404 or what the library
// refuses itself (a version it does not speak, a NUL in the path, a header
// line or a path beyond its own limits), have a log line a second for each
// status, the rest counted; what the log shows of a path is cut to a bounded
// length, however long the path.
TEST(WebHostile, AnswersThatAreNoPageAreLoggedOnceASecondWithTheirCount)
{
    struct Case
    {
        const char* name;
        std::string head;
        int status;
    };
    std::string escapes;
    for (int i = 0; i < 2700; ++i)
        escapes += "%01";
    const Case cases[] = {
        { "HTTP/2.0", "GET / HTTP/2.0\r\nHost: x\r\n\r\n", 400 },
        { "HTTP/0.9", "GET / HTTP/0.9\r\nHost: x\r\n\r\n", 400 },
        { "NUL in the path", "GET /a" + std::string(1, '\0') + "b HTTP/1.1\r\nHost: x\r\n\r\n", 400 },
        { "a 9000-byte header line", "GET / HTTP/1.1\r\nX-A: " + std::string(9000, 'a') + "\r\n\r\n", 400 },
        { "a 9000-byte path", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414 },
        { "an 8 KB path not found", "GET /" + escapes + " HTTP/1.1\r\nHost: x\r\n\r\n", 404 },
    };
    constexpr int kEach = 60;
    WebProgram web;
    ASSERT_TRUE(web.Start(18100));
    QElapsedTimer clock;
    clock.start();
    std::map<int, int> sent;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < kEach; ++i) {
            const Exchange e = Ask(18100, c.head, 3000);
            ASSERT_EQ(Status(e.answer), c.status) << e.answer.substr(0, 200);
            web.Pump();
        }
        sent[c.status] += kEach;
    }
    const long long seconds = clock.elapsed() / 1000 + 2;
    const QByteArray log = web.Stop();
    ASSERT_TRUE(web.EndedCleanly());
    for (const auto& [status, count] : sent) {
        SCOPED_TRACE(status);
        // Lines of their own ("STATUS METHOD PATH"), and the counts.
        const QByteArray start = QByteArray::number(status) + " ";
        int own = 0;
        for (const QByteArray& line : log.split('\n')) {
            if (line.startsWith(start) && !line.endsWith(" times")) {
                ++own;
                EXPECT_LE(line.size(), 300) << line.left(300).toStdString();
            }
        }
        const RefusalLog counted = RefusalLines(log, status);
        EXPECT_EQ(own + counted.count, count);
        EXPECT_LE(own + counted.lines, 2 * seconds) << log.left(2000).toStdString();
    }
    EXPECT_TRUE(log.contains("... (cut from 2701 bytes)\n")) << log.left(2000).toStdString();
    EXPECT_LE(log.size(), 20000);
    EXPECT_EQ(WebStandIn::LogText(std::string(300, 'a')), std::string(200, 'a') + "... (cut from 300 bytes)");
    EXPECT_EQ(WebStandIn::LogText("ab\x01", 4), "ab... (cut from 3 bytes)");
    EXPECT_EQ(WebStandIn::LogText("ab\x01", 6), "ab\\x01");
}

// Connections one address holds waiting for their heads make room among
// themselves: a flood of them from one address does not end the waiting
// connections of another, whose requests are answered.
TEST(WebHostile, OneAddressFloodingWaitingConnectionsEndsOnlyItsOwn)
{
    WebProgram web;
    ASSERT_TRUE(web.Start(18101));
    const std::string start = "GET /media/default.swf HTTP/1.1\r\n";
    const std::string rest = "Host: x\r\nConnection: close\r\n\r\n";
    constexpr int kFlood = 2 * int(weblimits::MAX_WAITING_HEADS);
    // Normal clients that started their heads before the flood, and amid it.
    std::vector<int> normal, flood;
    const auto connectNormal = [&] {
        const int fd = Connect(18101);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendAll(fd, start));
        normal.push_back(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    connectNormal();
    for (int i = 0; i < kFlood; ++i) {
        const int fd = Connect(18101, "127.0.0.2");
        ASSERT_GE(fd, 0) << i;
        flood.push_back(fd);
        if (i == kFlood / 2)
            connectNormal();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int fd : normal) {
        ASSERT_TRUE(SendAll(fd, rest));
        EXPECT_EQ(Status(ReadAll(fd, 3000)), 200);
        ::close(fd);
    }
    // The gate held no more than its share of the flood.
    int ended = 0;
    for (int fd : flood) {
        pollfd p { fd, POLLIN, 0 };
        ended += ::poll(&p, 1, 0) > 0 ? 1 : 0;
        ::close(fd);
    }
    EXPECT_GE(ended, kFlood - int(weblimits::MAX_WAITING_HEADS));
    web.Stop();
}

// A stop asked for after the port is bound and before the server listens
// (a signal that early) ends the serving at once.
TEST(WebHostile, StopBeforeListeningIsKept)
{
    BoundedHttpServer server;
    ASSERT_TRUE(server.Bind(kAddress, 18095));
    server.RequestStop();
    auto served = std::async(std::launch::async, [&] { return server.Serve(); });
    const bool ended = served.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ended)
        server.stop(); // listening by now: lets the test end
    EXPECT_TRUE(ended);
    served.get();
}

} // namespace
