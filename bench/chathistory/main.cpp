// Times the chat-records window's statements over 100 000 records of one
// contact (plus a few of another): generating the database, counting and
// opening the contact on its last page, turning to the first page, and
// keyword searches over every record (few hits, many hits).
#include "client/chat/chathistorycarrier.h"
#include "client/chat/chathistorymanager.h"
#include "client/chat/chathistoryview.h"
#include "client/chat/controlbarwidget.h"
#include "tests/client/chat/history/historyfixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Median of `runs` timings in milliseconds.
double Median(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = 100000;
    const int runs = 7;

    HistoryFixtureDb db;
    if (!db.ok())
        return 1;
    QElapsedTimer fill;
    fill.start();
    if (!db.addRecords(QStringLiteral("alice"), records, QStringLiteral("hello alice")) ||
        !db.addRecords(QStringLiteral("bob"), 10, QStringLiteral("hi bob")))
        return 1;
    std::printf("records: %d (+10 of another contact), generated in %.1f ms (one transaction)\n", records,
                fill.nsecsElapsed() / 1e6);
    const StructFriendInfo alice = HistoryFixtureDb::makeFriend(QStringLiteral("alice"), QStringLiteral("Alice"), 501);
    Pentagon::GetCurrentUser()->AddFriend(alice);

    ChatHistoryManager window;
    ChatHistoryView* view = window.carrier()->view();
    QAbstractItemModel* model = view->model();
    int rows = 0;
    const double open = Median(runs, [&] {
        window.showContactHistory(HistoryFixtureDb::makeFriend(QStringLiteral("bob"), QString(), 0));
        window.carrier()->showNode(2, QStringLiteral("alice"), QStringLiteral("Alice"));
        window.controlBar()->setLoginId(QStringLiteral("alice"));
        window.controlBar()->gotoLastPage();
        rows = model->rowCount();
    });
    std::printf("count + last page (page %d of %d): %.2f ms median of %d, %d rows\n",
                window.controlBar()->currentPage(), window.controlBar()->pageCount(), open, runs, rows);
    const double last = Median(runs, [&] {
        view->gotoPage(1000, 1000, records);
        rows = model->rowCount();
    });
    std::printf("last page statement alone: %.2f ms median of %d, %d rows\n", last, runs, rows);
    const double first = Median(runs, [&] {
        view->gotoPage(1, 1000, records);
        rows = model->rowCount();
    });
    std::printf("first page statement alone: %.2f ms median of %d, %d rows\n", first, runs, rows);
    const struct {
        int range;
        const char* keyword;
    } searches[] = {{0, "hello alice 99999"}, {0, "100%"}, {1, "alice 4242"}, {0, "hello alice 1"}};
    for (const auto& s : searches) {
        int hits = 0;
        const double t = Median(runs, [&] { hits = view->search(s.range, QString::fromUtf8(s.keyword)); });
        std::printf("search range %d \"%s\": %.2f ms median of %d, %d hits\n", s.range, s.keyword, t, runs, hits);
    }
    return 0;
}
