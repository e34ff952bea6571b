// Times the chat-records window's statements over 100 000 records of one
// contact (plus a few of another): counting and opening the contact on its
// last page, turning pages, and keyword searches over every record (few
// hits, many hits). Each figure is set against the same statements run raw
// on the same file (a forward-only query reading every value of every row),
// timed in turns with the window's run, and printed as a ratio.
//
//   chathistory_bench [records]
#include "client/chat/chathistorycarrier.h"
#include "client/chat/chathistorymanager.h"
#include "client/chat/chathistoryview.h"
#include "client/chat/controlbarwidget.h"
#include "tests/client/chat/history/historyfixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Statement
{
    QString sql;
    QVariantList values;
};

// The statement the list's model ran last, with its bound values.
Statement modelStatement(QAbstractItemModel* model)
{
    auto* sql = qobject_cast<QSqlQueryModel*>(model);
    if (!sql)
        return {};
    const QSqlQuery q = sql->query();
    return {q.lastQuery(), q.boundValues()};
}

// Runs the statements as plainly as Qt allows and reads every value; the
// number of rows read.
int runRaw(const std::vector<Statement>& statements)
{
    int rows = 0;
    for (const Statement& s : statements) {
        QSqlQuery q;
        q.setForwardOnly(true);
        q.prepare(s.sql);
        for (const QVariant& v : s.values)
            q.addBindValue(v);
        if (!q.exec())
            return -1;
        const int columns = q.record().count();
        while (q.next()) {
            for (int c = 0; c < columns; ++c)
                q.value(c);
            ++rows;
        }
    }
    return rows;
}

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Medians of `runs` timings of the window's work and of the raw statements,
// taken in turns so that both meet the same load of the machine.
void compare(const char* what, int runs, const std::function<int()>& window,
             const std::function<std::vector<Statement>()>& statements)
{
    std::vector<double> own, raw;
    int rows = 0, rawRows = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        rows = window();
        own.push_back(ms(t));
        const std::vector<Statement> same = statements();
        t.restart();
        rawRows = runRaw(same);
        raw.push_back(ms(t));
    }
    std::sort(own.begin(), own.end());
    std::sort(raw.begin(), raw.end());
    const double a = own[own.size() / 2];
    const double b = raw[raw.size() / 2];
    std::printf("%-34s window %8.3f ms, raw %8.3f ms, ratio %5.2fx  (%d rows; raw %d)\n", what, a, b,
                b > 0 ? a / b : 0.0, rows, rawRows);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::max(200, atoi(argv[1])) : 100000;
    const int pages = (records + ChatHistoryView::PageSize - 1) / ChatHistoryView::PageSize;
    const int runs = 9;

    HistoryFixtureDb db;
    if (!db.ok())
        return 1;
    QElapsedTimer fill;
    fill.start();
    if (!db.addRecords(QStringLiteral("alice"), records, QStringLiteral("hello alice")) ||
        !db.addRecords(QStringLiteral("bob"), 10, QStringLiteral("hi bob")))
        return 1;
    std::printf("records: %d (+10 of another contact), generated in %.1f ms (one transaction)\n", records,
                ms(fill));
    {
        QSqlQuery plan;
        plan.exec(QStringLiteral("explain query plan select count(id) from base_chat_history "
                                 "where chat_participant_loginid='alice'"));
        while (plan.next())
            std::printf("plan of the count: %s\n", qPrintable(plan.value(3).toString()));
    }
    const StructFriendInfo alice = HistoryFixtureDb::makeFriend(QStringLiteral("alice"), QStringLiteral("Alice"), 501);
    Pentagon::GetCurrentUser()->AddFriend(alice);

    ChatHistoryManager window;
    window.show();
    QCoreApplication::processEvents();
    ChatHistoryView* view = window.carrier()->view();
    ControlBarWidget* bar = window.controlBar();
    QAbstractItemModel* model = view->model();
    const Statement count{QStringLiteral("select count(id) from base_chat_history where chat_participant_loginid=?"),
                          {QStringLiteral("alice")}};

    compare("count + last page", runs,
            [&] {
                window.carrier()->showNode(2, QStringLiteral("alice"), QStringLiteral("Alice"));
                bar->setLoginId(QStringLiteral("alice"));
                bar->gotoLastPage();
                return model->rowCount();
            },
            [&] { return std::vector<Statement>{count, modelStatement(model)}; });
    std::printf("  (page %d of %d)\n", bar->currentPage(), bar->pageCount());
    compare("last page", runs,
            [&] {
                view->gotoPage(pages, pages, records);
                return model->rowCount();
            },
            [&] { return std::vector<Statement>{modelStatement(model)}; });
    compare("first page", runs,
            [&] {
                view->gotoPage(1, pages, records);
                return model->rowCount();
            },
            [&] { return std::vector<Statement>{modelStatement(model)}; });
    compare("middle page", runs,
            [&] {
                view->gotoPage(pages / 2, pages, records);
                return model->rowCount();
            },
            [&] { return std::vector<Statement>{modelStatement(model)}; });
    // Next onto the last page and Previous from it, as the bar's buttons turn
    // them from a page that is shown.
    compare("next + previous page", runs,
            [&] {
                view->gotoPage(pages, pages, records);
                view->gotoPage(pages - 1, pages, records);
                return model->rowCount();
            },
            [&] {
                view->gotoPage(pages, pages, records);
                std::vector<Statement> both{modelStatement(model)};
                view->gotoPage(pages - 1, pages, records);
                both.push_back(modelStatement(model));
                return both;
            });
    const struct {
        int range;
        const char* keyword;
    } searches[] = {{0, "hello alice 99999"}, {0, "100%"}, {1, "alice 4242"}, {0, "hello alice 1"}};
    for (const auto& s : searches) {
        const QString name = QStringLiteral("search %1 \"%2\"").arg(s.range).arg(QLatin1String(s.keyword));
        compare(qPrintable(name), runs, [&] { return view->search(s.range, QString::fromUtf8(s.keyword)); },
                [&] { return std::vector<Statement>{modelStatement(model)}; });
    }
    return 0;
}
