// The chat-records window over generated account databases: pages and
// paging-bar states for 0, 100, 101, 250 and 100 000 records, keyword search
// with wildcard and quote characters, the contact tree, clearing one
// contact's history and the window's lifetime.
#include "client/chat/chatcontacttreewidget.h"
#include "client/chat/chathistorycarrier.h"
#include "client/chat/chathistorycarriertitle.h"
#include "client/chat/chathistoryitem.h"
#include "client/chat/chathistorymanager.h"
#include "client/chat/chathistorytreewidget.h"
#include "client/chat/chathistoryview.h"
#include "client/chat/chathistorywidget.h"
#include "client/chat/chathistorywindowcontrol.h"
#include "client/chat/chatnodetreeview.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/chat/controlbarwidget.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/customcontactsqlquerymodel.h"
#include "client/shell/widgets/customtoolbutton.h"
#include "client/shell/widgets/noframetoolbar.h"
#include "tests/client/chat/history/historyfixture.h"
#include "client/chat/recorddetailtipwidget.h"
#include "client/shell/widgets/messagewindow.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Login ids are the keys the records and the statements use; the unit numbers below are what the
// contact tree finds a contact by. Tests that need more contacts take numbers not used here, such
// as 503 for Carol.
const QString kAlice = QStringLiteral("alice");
const QString kBob = QStringLiteral("bob");
const int kAliceUnit = 501;
const int kBobUnit = 502;

// Bob's records hold the characters a statement must not take as syntax.
const QStringList kBobTexts = {QStringLiteral("it's fine"), QStringLiteral("100% done"),
                               QStringLiteral("under_score here"), QStringLiteral("back\\slash")};

// The tests emit signal_clicked themselves with this event, so no real pointer or hit test is
// involved. The signal carries the event's address, so the returned value has to be kept in a
// local variable that lives past the emit.
QMouseEvent Click(Qt::MouseButton button)
{
    return QMouseEvent(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), button, button, Qt::NoModifier);
}

// Filled by position, so the field order matters: {true, true, false, false} means First and
// Previous are enabled and Next and Last are not, which is how the newest of several pages looks.
struct BarState {
    bool first, previous, next, last;
};

// Reads the enabled flags in the field order of BarState; changing one order without the other
// would swap buttons silently, as the fields are all bool.
BarState ButtonsOf(const ControlBarWidget* bar)
{
    return {bar->firstButton()->isEnabled(), bar->previousButton()->isEnabled(), bar->nextButton()->isEnabled(),
            bar->lastButton()->isEnabled()};
}

// Compares field by field with EXPECT, so one failure names the button and the other three are
// still checked.
void ExpectButtons(const ControlBarWidget* bar, BarState want)
{
    const BarState got = ButtonsOf(bar);
    EXPECT_EQ(got.first, want.first);
    EXPECT_EQ(got.previous, want.previous);
    EXPECT_EQ(got.next, want.next);
    EXPECT_EQ(got.last, want.last);
}

// GoogleTest builds a new fixture object, and with it a new database, for each test. The current
// user, the SQL models and the message box are shared by the whole process, so SetUp and TearDown
// have to bring them back to a known state.
class ChatHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // database that failed to open.
        ASSERT_TRUE(db.ok());
        CurrentUserInfo* user = Pentagon::GetCurrentUser();
        // Contacts an earlier test left in the shared user would change the counts in the tree.
        user->ClearContacts();
        user->AddFriend(HistoryFixtureDb::makeFriend(kAlice, QStringLiteral("Alice"), kAliceUnit));
        user->AddFriend(HistoryFixtureDb::makeFriend(kBob, QStringLiteral("Bob"), kBobUnit));
        // Bob's four records come first and take the ids 1 to 4. Records a test adds for Alice
        // afterwards start behind them; a test that needs Alice's ids to begin at 1 calls
        // addAliceFirst.
        ASSERT_TRUE(db.addTexts(kBob, kBobTexts));
    }

    // Runs before the fixture's members are destroyed, so the database still exists here. The
    // shared box is hidden because later tests take its visibility as proof that a question or
    // notice was raised.
    void TearDown() override
    {
        Pentagon::GetCurrentUser()->ClearContacts();
        MessageWindow::Instance()->hide();
    }

    // The views load their rows into this one shared model, so a test can read the outcome of a
    // page turn or search here without going through the view. It holds whatever was loaded last,
    // by whichever window or carrier.
    QSqlQueryModel* model() const { return Pentagon::GetSqlModels()->GetChatHistoryModel(); }

    // Ids of the rows the list holds, in list order.
    QList<int> shownIds() const
    {
        // Column 0 of the history model is the record id. An empty model gives an empty list, so
        // callers check for rows before they use first() or last().
        QList<int> ids;
        for (int row = 0; row < model()->rowCount(); ++row)
            ids << model()->index(row, 0).data().toInt();
        return ids;
    }

    // Alice's records are written before Bob's, so their ids run 1..n.
    void addAliceFirst(int count)
    {
        // SetUp has already given the ids 1 to 4 to Bob, so the database is torn down and built
        // again in the same storage. Destroying the old one first lets go of it before the new one
        // is made, and the fixture's own destructor later ends the new one as usual.
        db.~HistoryFixtureDb();
        new (&db) HistoryFixtureDb;
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE(db.addRecords(kAlice, count, QStringLiteral("hello alice")));
        ASSERT_TRUE(db.addTexts(kBob, kBobTexts));
    }

    HistoryFixtureDb db;
};

// ------------------------------------------------------------------ paging

struct PagingCase {
    // Number of Alice's records written before the window opens.
    int records;
    // Records divided by 100, rounded up, but at least 1: 250 records give 3 pages, and 0 records
    // still give one empty page.
    int pages;
    // What is left for the newest page: 250 - 2 * 100 = 50. An exact multiple fills it, so 100
    // records give 100 rows and not an empty second page.
    int lastPageRows;
};

// Inherits the ordinary fixture, so the parameterised test has the same database, contacts and
// helpers, and adds only GetParam().
class ChatHistoryPagingTest : public ChatHistoryTest, public ::testing::WithParamInterface<PagingCase>
{
};

TEST_P(ChatHistoryPagingTest, ContactOpensOnItsNewestPageAndPagesThroughInOrder)
{
    // The expected values come from the parameter, and ids equal positions because addAliceFirst
    // numbers Alice's records from 1.
    const PagingCase c = GetParam();
    addAliceFirst(c.records);
    ChatHistoryManager window;
    window.showContactHistory(HistoryFixtureDb::makeFriend(kAlice, QStringLiteral("Alice"), kAliceUnit));
    ControlBarWidget* bar = window.controlBar();

    // Index 0 of the stack is the record list; index 1 is the contact list that group nodes show.
    EXPECT_EQ(window.stack()->currentIndex(), 0);
    EXPECT_EQ(bar->pageCount(), c.pages);
    EXPECT_EQ(bar->currentPage(), c.pages);
    EXPECT_EQ(bar->recordCount(), c.records);
    EXPECT_EQ(bar->pageBox()->count(), c.pages);
    EXPECT_EQ(bar->pageBox()->currentText(), QString::number(c.pages));
    // Both %1 markers are replaced by the one argument, so 3 pages give "3/3".
    EXPECT_EQ(bar->pageLabel()->text(), QStringLiteral("Current Page : %1/%1").arg(c.pages));
    EXPECT_EQ(model()->rowCount(), c.lastPageRows);
    if (c.records > 0) {
        // With ids from 1, page p starts at (p - 1) * 100 + 1. For 250 records the newest page
        // starts at 201 and ends at 250. The check on records keeps first() and last() away from
        // an empty list.
        EXPECT_EQ(shownIds().first(), (c.pages - 1) * 100 + 1);
        EXPECT_EQ(shownIds().last(), c.records);
    }
    // With a single page there is nowhere to go, so the four buttons are off and the navigation
    // steps below don't apply.
    if (c.pages == 1) {
        ExpectButtons(bar, {false, false, false, false});
        return;
    }
    ExpectButtons(bar, {true, true, false, false});

    // First page: the oldest hundred.
    QMouseEvent left = Click(Qt::LeftButton);
    emit bar->firstButton()->signal_clicked(&left);
    EXPECT_EQ(bar->currentPage(), 1);
    ExpectButtons(bar, {false, false, true, true});
    // Fatal on a mismatch, since the next two checks take the first and last element of the list.
    ASSERT_EQ(model()->rowCount(), 100);
    EXPECT_EQ(shownIds().first(), 1);
    EXPECT_EQ(shownIds().last(), 100);

    // Next until the end, then Previous back to the first.
    for (int page = 2; page <= c.pages; ++page) {
        // Going one page at a time proves the order as well as the end point: page 2 has to start
        // at id 101 and page 3 at 201.
        emit bar->nextButton()->signal_clicked(&left);
        EXPECT_EQ(bar->currentPage(), page);
        EXPECT_EQ(shownIds().first(), (page - 1) * 100 + 1);
    }
    ExpectButtons(bar, {true, true, false, false});
    EXPECT_EQ(model()->rowCount(), c.lastPageRows);
    for (int page = c.pages - 1; page >= 1; --page)
        emit bar->previousButton()->signal_clicked(&left);
    // The loop pressed Previous pages - 1 times, which leads from the last page exactly to page 1.
    EXPECT_EQ(bar->currentPage(), 1);
    ExpectButtons(bar, {false, false, true, true});

    // Choosing a page in the box loads it; choosing the shown page again
    // does nothing.
    QSignalSpy pages(bar, &ControlBarWidget::signal_GotoCertainPage);
    // The box counts from 0, so page 3 of 3 is index 2. The spy was created after the button
    // presses, so it counts choices made in the box only.
    bar->pageBox()->setCurrentIndex(c.pages - 1);
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.at(0).at(0).toInt(), c.pages);
    // The index doesn't change, and QComboBox reports only changes, so the page is not requested a
    // second time.
    bar->pageBox()->setCurrentIndex(c.pages - 1);
    EXPECT_EQ(pages.count(), 1);

    // Other mouse buttons do nothing.
    QMouseEvent right = Click(Qt::RightButton);
    // First would lead to page 1, so a bar that still stands on the last page shows that the right
    // button was ignored.
    emit bar->firstButton()->signal_clicked(&right);
    EXPECT_EQ(bar->currentPage(), c.pages);
}

// The counts sit on the edges of the 100-row page: none, exactly full, one over, and a partly
// filled third page. GoogleTest allows only letters, digits and underscores in the generated
// names, hence the plain word followed by the count.
INSTANTIATE_TEST_SUITE_P(RecordCounts, ChatHistoryPagingTest,
                         ::testing::Values(PagingCase{0, 1, 0}, PagingCase{100, 1, 100}, PagingCase{101, 2, 1},
                                           PagingCase{250, 3, 50}),
                         [](const auto& info) { return "Records" + std::to_string(info.param.records); });

// 100 000 / 100 = 1000 pages. The row count of 100 shows that the window fetched one page and not
// the whole history.
TEST_F(ChatHistoryTest, HundredThousandRecordsLoadOnlyTheLastPage)
{
    addAliceFirst(100000);
    ChatHistoryManager window;
    window.showContactHistory(HistoryFixtureDb::makeFriend(kAlice, QStringLiteral("Alice"), kAliceUnit));
    ControlBarWidget* bar = window.controlBar();
    EXPECT_EQ(bar->pageCount(), 1000);
    EXPECT_EQ(bar->pageLabel()->text(), QStringLiteral("Current Page : 1000/1000"));
    ASSERT_EQ(model()->rowCount(), 100);
    EXPECT_EQ(shownIds().first(), 99901);
    EXPECT_EQ(shownIds().last(), 100000);

    QMouseEvent left = Click(Qt::LeftButton);
    emit bar->previousButton()->signal_clicked(&left);
    // Page 999 starts at 998 * 100 + 1 = 99801. It has neighbours on both sides, so the four
    // buttons are on.
    EXPECT_EQ(shownIds().first(), 99801);
    ExpectButtons(bar, {true, true, true, true});

    // Range 0 searches the records of all contacts, range 1 those of the chosen contact. The
    // records' texts end in a running number, so this keyword fits exactly one.
    window.carrier()->search(0, QStringLiteral("hello alice 99999"));
    EXPECT_EQ(model()->rowCount(), 1);
    // The upper-case keyword matches the lower-case texts, and a match may go on after the
    // keyword: 1 + 10 + 1 = 12 hits.
    window.carrier()->search(1, QStringLiteral("HELLO ALICE 1000"));
    // 1000, 10000..10009 and 100000.
    EXPECT_EQ(model()->rowCount(), 12);
    EXPECT_EQ(window.carrier()->title()->textLabel()->text(), QStringLiteral("Search Result: 12"));
}

// The page and record counts handed to gotoPage are those taken when the contact was opened. They
// may be out of date by the time a page is loaded, and the last page must not cut off newer
// records because of that.
TEST_F(ChatHistoryTest, RecordsArrivingAfterTheCountStillShowOnTheLastPage)
{
    addAliceFirst(150);
    ChatHistoryManager window;
    window.showContactHistory(HistoryFixtureDb::makeFriend(kAlice, QStringLiteral("Alice"), kAliceUnit));
    ASSERT_EQ(model()->rowCount(), 50);
    ASSERT_TRUE(db.addRecords(kAlice, 3, QStringLiteral("late")));
    // The arguments are page, page count and record count. The stale 150 would leave 50 rows on
    // page 2; the three late records make it 53.
    window.carrier()->gotoPage(2, 2, 150);
    EXPECT_EQ(model()->rowCount(), 53);
}

// The ids of a contact's page as the numbered page (offset) defines it.
QList<int> PageIds(const QString& loginId, int page)
{
    // An independent reference for the tests: it asks the database directly and bypasses the model
    // and the paging code under test.
    QSqlQuery q;
    q.prepare(QStringLiteral("select id from base_chat_history where chat_participant_loginid=? order by id asc "
                             "limit ?, 100"));
    q.addBindValue(loginId);
    // SQLite reads "limit a, b" as offset first, then count, so page 3 skips 200 records and takes
    // the next 100.
    q.addBindValue((page - 1) * 100);
    QList<int> ids;
    if (q.exec())
        while (q.next())
            ids << q.value(0).toInt();
    return ids;
}

// Two contacts' records interleaved, so that a contact's ids have gaps: every
// page reached by Next, Previous, First, Last or the page box holds what the
// numbered page holds, records arriving meanwhile included.
TEST_F(ChatHistoryTest, PagesTurnedByTheButtonsAreTheNumberedPages)
{
    // Seven rounds of 50 give Alice 350 records. Bob gets 1 to 7 records between them, so the gaps
    // in Alice's ids have different sizes and a page can't be found by arithmetic on ids.
    for (int round = 0; round < 7; ++round) {
        ASSERT_TRUE(db.addRecords(kAlice, 50, QStringLiteral("a%1").arg(round)));
        ASSERT_TRUE(db.addRecords(kBob, 1 + round, QStringLiteral("b%1").arg(round)));
    }
    ChatHistoryManager window;
    window.showContactHistory(HistoryFixtureDb::makeFriend(kAlice, QStringLiteral("Alice"), kAliceUnit));
    ControlBarWidget* bar = window.controlBar();
    // 350 records fill three pages and leave 50 on the fourth.
    ASSERT_EQ(bar->pageCount(), 4);
    QMouseEvent left = Click(Qt::LeftButton);
    // One move and the page it should lead to; the text appears in the failure message.
    struct Step {
        const char* what;
        std::function<void()> act;
        int page;
    };
    // The steps run in this order and each starts from the page the one before it left, so
    // inserting or moving a step changes the expected pages after it. The box entries use indexes
    // from 0: index 3 is page 4.
    const Step steps[] = {
        {"opened", [] {}, 4},
        {"previous", [&] { emit bar->previousButton()->signal_clicked(&left); }, 3},
        {"previous", [&] { emit bar->previousButton()->signal_clicked(&left); }, 2},
        {"next", [&] { emit bar->nextButton()->signal_clicked(&left); }, 3},
        {"first", [&] { emit bar->firstButton()->signal_clicked(&left); }, 1},
        {"next", [&] { emit bar->nextButton()->signal_clicked(&left); }, 2},
        {"box", [&] { bar->pageBox()->setCurrentIndex(3); }, 4},
        {"box", [&] { bar->pageBox()->setCurrentIndex(2); }, 3},
        {"records arrive, next", [&] {
             // The records arrive while page 3 is shown. Bob's two come first, so Alice's thirty
             // begin behind another gap, and the move to page 4 has to pick them up although the
             // bar still counts 350.
             ASSERT_TRUE(db.addRecords(kBob, 2, QStringLiteral("late bob")));
             ASSERT_TRUE(db.addRecords(kAlice, 30, QStringLiteral("late alice")));
             emit bar->nextButton()->signal_clicked(&left);
         }, 4},
        {"previous", [&] { emit bar->previousButton()->signal_clicked(&left); }, 3},
        {"last", [&] { emit bar->lastButton()->signal_clicked(&left); }, 4},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(bar->currentPage(), step.page) << step.what;
        // Whole id lists are compared, so a record skipped or shown twice at a page border is
        // caught even when the number of rows is right.
        EXPECT_EQ(shownIds(), PageIds(kAlice, step.page)) << step.what << " to page " << step.page;
    }
    // The last page shows the late records after the 50 counted ones.
    EXPECT_EQ(model()->rowCount(), 80);

    // A search in between: the next page is the numbered one again.
    window.carrier()->search(1, QStringLiteral("a1"));
    // The search has put its hits in the shared model, so the rows on show are no longer a page to
    // step on from. Page 3 must still come out as the third hundred.
    window.carrier()->gotoPage(3, 4, 350);
    EXPECT_EQ(shownIds(), PageIds(kAlice, 3));
    // After the contact's records are cleared, turning pages shows none.
    ASSERT_TRUE(UserDatabase::DeleteChatHistoryWith(kAlice));
    // The counts passed are those from before the deletion. Rows must come from the table as it is
    // now, so the page is empty.
    window.carrier()->gotoPage(4, 4, 350);
    EXPECT_EQ(model()->rowCount(), 0);
}

// Header texts, hidden columns and widths are set once: a width the user
// gave a column stays as the contact's pages turn. The name and time columns
// fit their texts when a contact opens and after a search.
TEST_F(ChatHistoryTest, ColumnsKeepTheirSetUpAcrossPagesAndFitEachContact)
{
    // Three pages, so the later loop can turn pages without opening the contact again.
    addAliceFirst(250);
    ChatHistoryManager window;
    window.show();
    window.showContactHistory(HistoryFixtureDb::makeFriend(kAlice, QStringLiteral("Alice"), kAliceUnit));
    ChatHistoryView* view = window.carrier()->view();
    // Every shown name (after its 20-pixel avatar) and time fits its column.
    auto expectFitted = [this, view](const char* when) {
        // An empty model would pass the loop below without checking anything. Inside a lambda a
        // fatal failure leaves only the lambda, not the test.
        ASSERT_GT(model()->rowCount(), 0) << when;
        for (int row = 0; row < model()->rowCount(); ++row) {
            const int name = view->fontMetrics().horizontalAdvance(model()->index(row, 3).data().toString());
            const int time = view->fontMetrics().horizontalAdvance(model()->index(row, 14).data().toString());
            // The column has to hold the text and the avatar in front of it, so a name 60 pixels
            // wide needs at least 80.
            EXPECT_GE(view->columnWidth(3), name + 20) << when << ", row " << row;
            EXPECT_GE(view->columnWidth(14), time) << when << ", row " << row;
        }
    };
    expectFitted("opened");
    auto expectSetUp = [&] {
        // Column 2 is not among the hidden ones; it takes no room because its width is 0, so it
        // needs a check of its own.
        EXPECT_EQ(view->columnWidth(2), 0);
        for (int hidden : {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 18})
            EXPECT_TRUE(view->isColumnHidden(hidden)) << hidden;
        for (int shown : {2, 3, 14, 17})
            EXPECT_FALSE(view->isColumnHidden(shown)) << shown;
        // Loading a new query into an SQL model can bring back the column names of the statement,
        // so the captions are checked after page turns and searches too.
        EXPECT_EQ(model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Nickname"));
        EXPECT_EQ(model()->headerData(14, Qt::Horizontal).toString(), QStringLiteral("Time"));
        EXPECT_EQ(model()->headerData(17, Qt::Horizontal).toString(), QStringLiteral("Message"));
    };
    // A width chosen only to be recognised again: if a page turn fitted or reset the column, 211
    // would be gone.
    view->setColumnWidth(14, 211);
    for (int page : {1, 2, 3}) {
        window.carrier()->gotoPage(page, 3, 250);
        EXPECT_EQ(view->columnWidth(14), 211) << "page " << page;
        expectSetUp();
    }
    // The keyword finds Bob's "it's fine" while Alice is open. A search fits the columns anew, so
    // the 211 set by hand is not expected to last.
    window.carrier()->search(0, QStringLiteral("it's"));
    expectFitted("searched");
    expectSetUp();
    // Too narrow for a time text, so the check after opening Bob can pass only if opening a
    // contact fits the column again.
    view->setColumnWidth(14, 7);
    window.showContactHistory(HistoryFixtureDb::makeFriend(kBob, QStringLiteral("Bob"), kBobUnit));
    expectFitted("another contact");
    expectSetUp();
}

// ------------------------------------------------------------------ search

TEST_F(ChatHistoryTest, KeywordIsBoundAndKeepsItsLikeWildcards)
{
    // Five records of Alice and Bob's four make nine in total, the number the unrestricted cases
    // below expect.
    ASSERT_TRUE(db.addRecords(kAlice, 5, QStringLiteral("hello alice")));
    ChatHistoryView* view = nullptr;
    ChatHistoryCarrier carrier;
    view = carrier.view();
    // No contact is chosen while these cases run, which the range 1 case relies on; showNode comes
    // only after the loop.
    const struct {
        int range;
        const char* keyword;
        int hits;
    } cases[] = {
        {0, "%", 9},            // "%" lists every record
        {0, "_", 9},            // any one character: every non-empty record
        {0, "100%", 1},
        {0, "it_s", 1},         // "_" stands for the quote of "it's fine"
        {0, "under_score", 1},
        {0, "'", 1},            // only "it's fine": the keyword is bound
        {0, "\\", 1},           // only "back\slash": no escape character
        {0, "it's", 1},
        {0, "' or '1'='1", 0},
        {0, "HELLO", 5},        // ASCII letters ignore case
        {0, "   ", 9},          // blanks only: every record
        {1, "   ", 0},          // no contact chosen yet
        {2, "hello", 0},        // unknown range: list unchanged (empty)
    };
    for (const auto& c : cases) {
        const int hits = view->search(c.range, QString::fromUtf8(c.keyword));
        EXPECT_EQ(hits, c.hits) << c.keyword << " range " << c.range;
        // An unknown range leaves the model as the case before left it, so its row count says
        // nothing about this search. For the other ranges the returned number and the loaded rows
        // must agree.
        if (c.range != 2) {
            EXPECT_EQ(model()->rowCount(), c.hits) << c.keyword;
        }
    }
    // Kind 2 is a contact node. From here on range 1 has a contact to search in.
    carrier.showNode(2, kAlice, QStringLiteral("Alice"));
    EXPECT_EQ(view->search(1, QStringLiteral("alice")), 5);
    // The wildcard fits all nine records, so 5 shows that the restriction to the contact still
    // holds.
    EXPECT_EQ(view->search(1, QStringLiteral("%")), 5);
    carrier.search(0, QStringLiteral("nothing like this"));
    EXPECT_EQ(carrier.title()->textLabel()->text(), QStringLiteral("Search Result: 0"));
    // A search without hits still gives the title its icon along with the zero.
    EXPECT_FALSE(carrier.title()->iconLabel()->pixmap().isNull());
}

// A record keeps a message's whole text and is found by any of it; its cell
// in the list shows the beginning (one line of it shows).
TEST_F(ChatHistoryTest, ALongMessageIsFoundWholeAndItsCellShowsItsBeginning)
{
    // The word to find starts at index 890 of 896 characters, far behind what the cell shows, so a
    // hit proves that the search reads the stored text and not the shortened one.
    const QString body = QString(890, QChar(0xE123)) + QStringLiteral("needle");
    ASSERT_TRUE(db.addTexts(kAlice, {body}));
    ChatHistoryCarrier carrier;
    EXPECT_EQ(carrier.view()->search(0, QStringLiteral("needle")), 1);
    const QString cell = model()->index(0, 17).data().toString();
    // Needed for the next check to mean anything, since a text starts with the empty string too.
    EXPECT_FALSE(cell.isEmpty());
    EXPECT_TRUE(body.startsWith(cell));
    EXPECT_LE(cell.size(), CustomChatHistorySqlQueryModel::kMaxShownCharacters);
}

TEST_F(ChatHistoryTest, SearchDisablesTheBarAndChoosingAContactEnablesIt)
{
    // Three pages, so the bar has enabled buttons that the search can be seen to switch off.
    ASSERT_TRUE(db.addRecords(kAlice, 250, QStringLiteral("hello alice")));
    ChatHistoryManager window;
    window.showContactHistory(HistoryFixtureDb::makeFriend(kAlice, QStringLiteral("Alice"), kAliceUnit));
    // Only Bob's "100% done" contains this word. It is found while Alice is the open contact, so
    // the range the window starts with covers all contacts.
    window.keywordEdit()->setText(QStringLiteral("done"));
    window.slot_Search();
    ControlBarWidget* bar = window.controlBar();
    EXPECT_EQ(model()->rowCount(), 1);
    ExpectButtons(bar, {false, false, false, false});
    EXPECT_FALSE(bar->pageBox()->isEnabled());
    EXPECT_EQ(window.carrier()->title()->textLabel()->text(), QStringLiteral("Search Result: 1"));

    // Bob's records fit on one page, so his buttons stay off either way; the page box is what
    // shows that the bar is enabled again.
    window.showContactHistory(HistoryFixtureDb::makeFriend(kBob, QStringLiteral("Bob"), kBobUnit));
    EXPECT_TRUE(bar->pageBox()->isEnabled());
    EXPECT_EQ(model()->rowCount(), 4);
    window.showContactHistory(HistoryFixtureDb::makeFriend(kAlice, QStringLiteral("Alice"), kAliceUnit));
    // Alice opens on her third page once more, with 50 rows, and the title names the contact in
    // place of the search result.
    ExpectButtons(bar, {true, true, false, false});
    EXPECT_EQ(model()->rowCount(), 50);
    EXPECT_EQ(window.carrier()->title()->textLabel()->text(), QStringLiteral("The chat history with Alice(alice)"));
}

TEST_F(ChatHistoryTest, EmptyKeywordOnlyShowsTheInformationBox)
{
    ChatHistoryManager window;
    window.showContactHistory(HistoryFixtureDb::makeFriend(kBob, QStringLiteral("Bob"), kBobUnit));
    window.keywordEdit()->clear();
    window.slot_Search();
    MessageWindow* box = MessageWindow::Instance();
    EXPECT_TRUE(box->isVisible());
    // Type 0 is the notice; type 1, used when clearing a history, is the question with OK and
    // Cancel.
    EXPECT_EQ(box->Type(), 0);
    EXPECT_EQ(box->Text(), QStringLiteral("Please input keyword to search!"));
    // No search was run: Bob's four rows and his title are still there.
    EXPECT_EQ(model()->rowCount(), 4);
    EXPECT_EQ(window.carrier()->title()->textLabel()->text(), QStringLiteral("The chat history with Bob(bob)"));
}

TEST_F(ChatHistoryTest, TopRowCaptionsAreWhite)
{
    ChatHistoryManager window;
    const QColor white(255, 255, 255);
    const QPalette bar = window.toolbar()->palette();
    // The colour is set for each role and state separately. Checking only the active state would
    // miss captions that change when the window loses focus.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        EXPECT_EQ(bar.color(QPalette::Active, role), white) << int(role);
        EXPECT_EQ(bar.color(QPalette::Inactive, role), white) << int(role);
        EXPECT_EQ(bar.color(QPalette::Disabled, role), QColor(118, 116, 108)) << int(role);
    }
    // The bar must not paint a background of its own over what lies behind it.
    EXPECT_FALSE(window.toolbar()->autoFillBackground());
    // The tool buttons inherit the bar's captions.
    EXPECT_EQ(window.refreshButton()->palette().color(QPalette::Active, QPalette::ButtonText), white);
    EXPECT_EQ(window.rangeLabel()->palette().color(QPalette::WindowText), white);
    EXPECT_EQ(window.searchLabel()->palette().color(QPalette::WindowText), white);
}

// ----------------------------------------------------------- record detail

TEST_F(ChatHistoryTest, PressingARowShowsItsDetailEveryTime)
{
    ChatHistoryManager window;
    window.showContactHistory(HistoryFixtureDb::makeFriend(kBob, QStringLiteral("Bob"), kBobUnit));
    ChatHistoryView* view = window.carrier()->view();
    QSignalSpy preview(view, &ChatHistoryView::signal_Preview);
    // A press outside the rows gives an invalid index, which must not raise a preview.
    view->slot_TableClicked(QModelIndex());
    EXPECT_EQ(preview.count(), 0);
    // Rows count from 0, so this is Bob's second record, "100% done".
    const QModelIndex row = model()->index(1, 3);
    view->slot_TableClicked(row);
    // The same row a second time: the preview is not limited to changes of the row, so a closed
    // detail can be brought back by pressing again.
    view->slot_TableClicked(row);
    ASSERT_EQ(preview.count(), 2);
    const QList<QVariant> args = preview.at(1);
    // The first seven values match the parameters of RecordDetailTipWidget::setRecord in order;
    // the eighth is the message as HTML for the browser.
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args.at(0).toInt(), 2);
    EXPECT_EQ(args.at(1).toString(), QStringLiteral("bob-nick"));
    EXPECT_EQ(args.at(2).toString(), kBob);
    EXPECT_EQ(args.at(3).toInt(), 1);
    EXPECT_EQ(args.at(5).toString(), QStringLiteral("me"));
    EXPECT_EQ(args.at(6).toString(), QStringLiteral("(2026-12-13 10:00:01)"));
    // The message is stored as an HTML paragraph. The browser further down turns it back into
    // plain text.
    EXPECT_EQ(args.at(7).toString(), QStringLiteral("<p>100% done</p>"));
    EXPECT_EQ(window.detailTip()->senderLabel()->text(), QStringLiteral("Sender: bob-nick(bob)"));
    EXPECT_EQ(window.detailTip()->receiverLabel()->text(),
              QStringLiteral("Receiver: Me(me)    Message Time: (2026-12-13 10:00:01)"));
    EXPECT_EQ(window.detailBrowser()->toPlainText(), QStringLiteral("100% done"));
    // The nickname cell carries the sender's avatar.
    EXPECT_TRUE(model()->index(1, 3).data(Qt::DecorationRole).canConvert<QPixmap>());
}

TEST_F(ChatHistoryTest, DetailTipShowsPeerTextAsTextAndClearsOnMinusOne)
{
    RecordDetailTipWidget tip;
    // The -1 in fourth place stands for a receiver without an avatar, so that label stays empty
    // while the texts are filled in.
    tip.setRecord(1, QStringLiteral("<b>x</b>"), QStringLiteral("id"), -1, QString(), QStringLiteral("r"),
                  QStringLiteral("(t)"));
    // A peer chooses the nickname. QLabel guesses the format by default and would render the tags
    // as bold text, so the label has to be set to plain text.
    EXPECT_EQ(tip.senderLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(tip.senderLabel()->text(), QStringLiteral("Sender: <b>x</b>(id)"));
    EXPECT_TRUE(tip.receiverAvatarLabel()->pixmap().isNull());
    EXPECT_EQ(tip.receiverLabel()->text(), QStringLiteral("Receiver: (r)    Message Time: (t)"));
    // A first argument of -1 empties the tip even though the other arguments carry values.
    tip.setRecord(-1, QStringLiteral("a"), QStringLiteral("b"), 2, QStringLiteral("c"), QStringLiteral("d"),
                  QStringLiteral("e"));
    EXPECT_TRUE(tip.senderLabel()->text().isEmpty());
    EXPECT_TRUE(tip.receiverLabel()->text().isEmpty());
    EXPECT_TRUE(tip.senderAvatarLabel()->pixmap().isNull());

    ChatHistoryCarrierTitle title;
    // Without a nickname the title leaves its place empty and shows the login id in brackets.
    title.showContact(QString(), QStringLiteral("12345"));
    EXPECT_EQ(title.textLabel()->text(), QStringLiteral("The chat history with (12345)"));
}

// ------------------------------------------------------------ contact tree

TEST_F(ChatHistoryTest, EmptyAccountShowsTheFixedGroupsAndStrangers)
{
    // SetUp added Alice and Bob; without them the tree shows its groups at zero.
    Pentagon::GetCurrentUser()->ClearContacts();
    ChatContactTreeWidget tree;
    QTreeWidgetItem* root = tree.rootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree.currentItem(), root);
    EXPECT_EQ(root->text(0), QStringLiteral("All Groups"));
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("My Friends(0)"));
    EXPECT_EQ(root->child(1)->text(0), QStringLiteral("Service Center(0)"));
    EXPECT_EQ(root->child(2)->text(0), QStringLiteral("Strangers(0)"));
    EXPECT_TRUE(root->isExpanded());

    ASSERT_TRUE(db.addStranger(4, QStringLiteral("stray"), QString(), 900));
    StructGroupInfo group;
    // The friend added below is made with the same index 5, which is what puts it in this group.
    group.nGroupIndex = 5;
    platform::ToWide(QStringLiteral("Work"), group.szGroupName, GROUP_NAME_LEN);
    Pentagon::GetCurrentUser()->AddGroup(group);
    Pentagon::GetCurrentUser()->AddFriend(HistoryFixtureDb::makeFriend(QStringLiteral("w1"), QString(), 77, 5));
    QSignalSpy nodes(&tree, &ChatContactTreeWidget::signal_PressedCertainNode);
    // Static call that reaches the living tree; the new group and contacts appear only after a
    // reload.
    ChatContactTreeWidget::reloadInstance();
    // A reload builds the items anew, so pointers taken before it are dead and the root is fetched
    // again.
    ASSERT_EQ(root = tree.rootItem(), tree.topLevelItem(0));
    ASSERT_EQ(root->childCount(), 4);
    // A group the user made stands after "My Friends" and before the two fixed groups at the end,
    // which is why Strangers is now child 3.
    EXPECT_EQ(root->child(1)->text(0), QStringLiteral("Work(1)"));
    // The nickname is empty, so the login id takes its place in front of the brackets.
    EXPECT_EQ(root->child(1)->child(0)->text(0), QStringLiteral("w1(w1)"));
    EXPECT_EQ(root->child(3)->child(0)->text(0), QStringLiteral("stray(stray)"));
    // A reload reports the selected node once, here kind 0, the root.
    ASSERT_EQ(nodes.count(), 1);
    EXPECT_EQ(nodes.at(0).at(0).toInt(), 0);

    // Contacts are looked up by unit number. The signal then carries kind 2, the login id and the
    // shown name, which is "w1" again because there is no nickname.
    tree.selectContact(77);
    EXPECT_EQ(nodes.last().at(0).toInt(), 2);
    EXPECT_EQ(nodes.last().at(2).toString(), QStringLiteral("w1"));
    tree.reload();
    // The selection survives the rebuild by contact and not by item pointer. Column 1 of an item
    // holds the login id.
    EXPECT_EQ(tree.currentItem()->text(1), QStringLiteral("w1"));
    EXPECT_EQ(nodes.last().at(1).toString(), QStringLiteral("w1"));
    // The selected contact is gone after this reload, so nothing is selected and no node is
    // reported; the window isn't told to open some other node.
    Pentagon::GetCurrentUser()->RemoveFriend(77);
    const int before = nodes.count();
    tree.reload();
    EXPECT_EQ(tree.currentItem(), nullptr);
    EXPECT_EQ(nodes.count(), before);

    // Taken after the last reload, since the items from before no longer exist.
    QTreeWidgetItem* friendsGroup = tree.rootItem()->child(0);
    // Compared premultiplied, as a pixmap keeps them: turning a pixmap back
    // to straight alpha rounds faint pixels by the processor.
    const auto shown = [](const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32_Premultiplied); };
    const QImage closed = shown(QImage(QStringLiteral(":/MainFrame/Resources/closed_group.png")));
    const QImage opened = shown(QImage(QStringLiteral(":/MainFrame/Resources/opened_group.png")));
    // If the resources were missing, both images would be null and equal, and the comparisons
    // below would prove nothing.
    ASSERT_FALSE(closed.isNull());
    ASSERT_NE(closed, opened);
    tree.collapseItem(friendsGroup);
    EXPECT_EQ(shown(friendsGroup->icon(0).pixmap(16, 16).toImage()), closed);
    tree.expandItem(friendsGroup);
    EXPECT_EQ(shown(friendsGroup->icon(0).pixmap(16, 16).toImage()), opened);
}

TEST_F(ChatHistoryTest, GroupNodesListTheirContacts)
{
    ASSERT_TRUE(db.addStranger(4, QStringLiteral("stray"), QStringLiteral("Stray"), 900));
    // A table model keeps the rows of its last select, so the stranger written straight to the
    // database shows only after a new one.
    Pentagon::GetSqlModels()->GetStrangerModel()->select();
    ChatHistoryManager window;
    // Kind 3 is the strangers node; it has no contact and no group index to pass on.
    window.slot_PressedCertainNode(3, QVariant(-1), QVariant());
    EXPECT_EQ(window.stack()->currentIndex(), 1);
    ASSERT_NE(window.nodeView()->model(), nullptr);
    EXPECT_EQ(window.nodeView()->model()->rowCount(), 1);
    EXPECT_EQ(window.nodeView()->model()->index(0, 3).data().toString(), QStringLiteral("stray"));
    QAbstractItemModel* before = window.nodeView()->model();
    // Kinds 4 and 2 are not lists of contacts, so the view keeps the model it has.
    window.slot_PressedCertainNode(4, QVariant(1), QVariant());
    window.nodeView()->showNode(2, QVariant(1));
    EXPECT_EQ(window.nodeView()->model(), before);
    // Kind 1 with a group index narrows the shared friend model to that group, and kind 0 removes
    // the filter again. The filter belongs to the model, so one left in place would also act on
    // its other users.
    window.nodeView()->showNode(1, QVariant(5));
    EXPECT_EQ(Pentagon::GetSqlModels()->GetFriendModel()->filter(), QStringLiteral("friend_group_index=5"));
    window.nodeView()->showNode(0, QVariant());
    EXPECT_TRUE(Pentagon::GetSqlModels()->GetFriendModel()->filter().isEmpty());
}

// -------------------------------------------------------------- clearing

TEST_F(ChatHistoryTest, ClearDeletesOnlyTheContactNamedInTheQuestion)
{
    // 120 records make two pages, so the caption "1/1" after the clearing shows that the bar was
    // counted anew.
    ASSERT_TRUE(db.addRecords(kAlice, 120, QStringLiteral("hello alice")));
    // The markup in the nickname tests how the question writes a name that a peer chose.
    Pentagon::GetCurrentUser()->AddFriend(
        HistoryFixtureDb::makeFriend(QStringLiteral("carol"), QStringLiteral("<i>Carol</i>"), 503));
    ASSERT_TRUE(db.addRecords(QStringLiteral("carol"), 2, QStringLiteral("hi carol")));
    ChatHistoryManager window;
    window.contactTree()->reload();
    MessageWindow* box = MessageWindow::Instance();
    QMouseEvent left = Click(Qt::LeftButton);

    // Root and groups have no records of their own: no question.
    box->hide();
    // With the root selected the button has no contact to ask about, so the hidden box must stay
    // hidden.
    window.contactTree()->selectRoot();
    emit window.clearButton()->signal_clicked(&left);
    EXPECT_FALSE(box->isVisible());

    // Cancel keeps everything.
    window.showContactHistory(HistoryFixtureDb::makeFriend(QStringLiteral("carol"), QString(), 503));
    emit window.clearButton()->signal_clicked(&left);
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->Type(), 1);
    // The window was opened with an empty nickname, yet the question shows Carol's, so the name
    // comes from the account's contact list. It is escaped so that the tags appear as text.
    EXPECT_TRUE(box->Text().contains(QStringLiteral("&lt;i&gt;Carol&lt;/i&gt;(carol)"))) << box->Text().toStdString();
    QTest::mouseClick(box->CancelButton(), Qt::LeftButton);
    EXPECT_EQ(HistoryFixtureDb::countFor(QStringLiteral("carol")), 2);

    // Asked about Alice, then Bob chosen before OK: Alice's records go.
    window.showContactHistory(HistoryFixtureDb::makeFriend(kAlice, QString(), kAliceUnit));
    // The contact is settled when the question is asked. Choosing Bob while it is open must not
    // turn Alice's question into one about Bob.
    emit window.clearButton()->signal_clicked(&left);
    window.showContactHistory(HistoryFixtureDb::makeFriend(kBob, QString(), kBobUnit));
    QSignalSpy cleared(window.contactTree(), &ChatContactTreeWidget::signal_ClearChatHistory);
    QTest::mouseClick(box->OKButton(), Qt::LeftButton);
    // The signal names the contact from the question, not the one selected when OK was pressed.
    ASSERT_EQ(cleared.count(), 1);
    EXPECT_EQ(cleared.at(0).at(0).toString(), kAlice);
    EXPECT_EQ(HistoryFixtureDb::countFor(kAlice), 0);
    EXPECT_EQ(HistoryFixtureDb::countFor(kBob), 4);
    EXPECT_EQ(HistoryFixtureDb::countFor(QStringLiteral("carol")), 2);
    // After the deletion the window goes back to Alice, whose list is now empty, although Bob was
    // on show.
    EXPECT_EQ(window.carrier()->title()->textLabel()->text(), QStringLiteral("The chat history with Alice(alice)"));
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_EQ(window.controlBar()->pageLabel()->text(), QStringLiteral("Current Page : 1/1"));

    // A later OK of the shared box deletes nothing more.
    emit box->OKBtnClickedSignal();
    // The box serves the whole client, so its OK may answer someone else's question. The clearing
    // listens for one answer only and then lets go.
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(HistoryFixtureDb::countFor(kBob), 4);
}

TEST_F(ChatHistoryTest, ClosingTheWindowWithTheQuestionOpenDeletesNothing)
{
    // The control owns the window's life here, since closing and deleting are two separate steps.
    ChatHistoryWindowControl control;
    StructFriendInfo bob = HistoryFixtureDb::makeFriend(kBob, QStringLiteral("Bob"), kBobUnit);
    StructFriendInfo self;
    control.slot_ViewChatRecords(bob, self);
    ChatHistoryManager* window = control.window();
    ASSERT_NE(window, nullptr);
    QMouseEvent left = Click(Qt::LeftButton);
    emit window->clearButton()->signal_clicked(&left);
    ASSERT_TRUE(MessageWindow::Instance()->isVisible());
    window->close();
    // Delivers the control's posted delete event at once instead of waiting for an event loop, so
    // the window is gone before the OK below.
    QCoreApplication::sendPostedEvents(&control, ChatHistoryWindowControl::DeleteHistoryWindowEvent);
    // The box outlives the window that asked. An OK that arrives afterwards finds nobody waiting,
    // and Bob's four records stay.
    emit MessageWindow::Instance()->OKBtnClickedSignal();
    EXPECT_EQ(HistoryFixtureDb::countFor(kBob), 4);
}

// ------------------------------------------------------- window lifetime

TEST_F(ChatHistoryTest, OneWindowIsReusedAndAClosedOneIsNeverUsedAgain)
{
    ChatHistoryWindowControl control;
    StructFriendInfo alice = HistoryFixtureDb::makeFriend(kAlice, QStringLiteral("Alice"), kAliceUnit);
    StructFriendInfo bob = HistoryFixtureDb::makeFriend(kBob, QStringLiteral("Bob"), kBobUnit);
    StructFriendInfo self;
    control.slot_ViewChatRecords(alice, self);
    // A QPointer turns null when its object is destroyed, so the test can tell a closed window
    // from a deleted one.
    QPointer<ChatHistoryManager> first = control.window();
    control.slot_ViewChatRecords(bob, self);
    // The second request moves the open window to Bob instead of creating another one.
    ASSERT_EQ(control.window(), first.data());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->carrier()->title()->textLabel()->text(), QStringLiteral("The chat history with Bob(bob)"));
    EXPECT_EQ(ChatContactTreeWidget::instance(), first->contactTree());

    first->close();
    // Closing makes the control and the tree's static instance forget the window immediately,
    // while the object itself lives until the delete event is handled. A request in between can't
    // get hold of the dying window.
    EXPECT_EQ(control.window(), nullptr);
    EXPECT_EQ(ChatContactTreeWidget::instance(), nullptr);
    // Called once while the closed window still exists and once after it is gone; with no instance
    // there is nothing to reload in either case.
    ChatContactTreeWidget::reloadInstance();
    QCoreApplication::sendPostedEvents(&control, ChatHistoryWindowControl::DeleteHistoryWindowEvent);
    EXPECT_TRUE(first.isNull());
    ChatContactTreeWidget::reloadInstance();

    control.slot_ViewChatRecords(alice, self);
    QPointer<ChatHistoryManager> second = control.window();
    ASSERT_FALSE(second.isNull());
    // Logging out destroys the window directly: unlike after close(), no posted event has to be
    // delivered before the pointer is null.
    control.slot_Logout();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(ChatContactTreeWidget::instance(), nullptr);
    // The control stays usable after a logout and opens a new window on the next request.
    control.slot_ViewChatRecords(alice, self);
    EXPECT_NE(control.window(), nullptr);
}

TEST_F(ChatHistoryTest, LanguageChangeResetsTheRangeBox)
{
    ChatHistoryManager window;
    // Moves away from the default first; otherwise the check for index 0 would pass without a
    // reset.
    window.rangeBox()->setCurrentIndex(1);
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&window, &change);
    // The entries are replaced and not added to, so there are still two after the language change.
    EXPECT_EQ(window.rangeBox()->count(), 2);
    EXPECT_EQ(window.rangeBox()->currentIndex(), 0);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Chat Records"));
}

// ------------------------------------------------- rendered-message list

TEST_F(ChatHistoryTest, RenderedListShowsOneCleanedRowPerRecord)
{
    // Dave is not a contact of the user; the list goes by the login id in the records alone.
    ASSERT_TRUE(db.addTexts(QStringLiteral("dave"), {QStringLiteral("one")}));
    {
        // The inner block ends the query, and with it its hold on the table, before the list reads
        // the changed record.
        QSqlQuery query;
        query.prepare(QStringLiteral("update base_chat_history set msg=? where chat_participant_loginid='dave'"));
        // Written straight to the table, so the raw markup is in the record when the list reads it
        // and any cleaning seen below was done on display.
        query.addBindValue(QStringLiteral("<p>one<script>alert(1)</script><img src=\"http://x/y.png\"></p>"));
        ASSERT_TRUE(query.exec());
    }
    ChatHistoryTreeWidget list;
    list.loadRecords(0, QStringLiteral("dave"));
    ASSERT_EQ(list.topLevelItemCount(), 1);
    // Gives null if the row holds a widget of another class, which the next check turns into a
    // clear failure.
    auto* row = qobject_cast<ChatHistoryItem*>(list.itemWidget(list.topLevelItem(0), 0));
    ASSERT_NE(row, nullptr);
    // Neither the tags nor the text inside the script element may remain, so the result is "one"
    // and not "onealert(1)".
    EXPECT_EQ(row->browser()->toPlainText(), QStringLiteral("one"));
    EXPECT_FALSE(row->browser()->toHtml().contains(QStringLiteral("http://x")));
    // Taken as part of the statement, this text would match all records. As a bound value it is a
    // login id that nobody has.
    list.loadRecords(0, QStringLiteral("o' or 1=1 --"));
    EXPECT_EQ(list.topLevelItemCount(), 0);
}

} // namespace

namespace {

TEST(ChatHistoryBarTest, PageCaptionsShowOnlyWhenTheBarHasRoomForThem)
{
    QWidget holder;
    holder.resize(1300, 40);
    // Made with new because the holder deletes its children; the reference only saves writing an
    // arrow.
    ControlBarWidget& bar = *new ControlBarWidget(&holder);
    bar.resize(1200, 30);
    // isVisible() is true only when the parents are shown as well, so the holder has to be on
    // screen before a caption can count as visible.
    holder.show();
    EXPECT_TRUE(bar.firstButton()->TextLabel()->isVisible());
    EXPECT_EQ(bar.firstButton()->toolTip(), QStringLiteral("First Page"));
    bar.resize(300, 30);
    // Lets posted layout and resize events run before the captions are looked at.
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar.firstButton()->TextLabel()->isVisible());
    EXPECT_FALSE(bar.lastButton()->TextLabel()->isVisible());
    // Growing again brings the captions back, so hiding them is not a one-way step.
    bar.resize(1200, 30);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar.lastButton()->TextLabel()->isVisible());
}

} // namespace

namespace {

TEST(ChatHistoryItemTest, RowIsItsLastLineHighPlusThirtyAndLightsUnderTheMouse)
{
    QWidget holder;
    holder.resize(500, 200);
    ChatHistoryItem& row = *new ChatHistoryItem(&holder);
    row.appendHtml(QStringLiteral("<p>short line</p>"));
    holder.show();
    // The height of 10 is only a request; the row works out its own height from its text once the
    // width is known.
    row.resize(400, 10);
    QCoreApplication::processEvents();
    QTextDocument* doc = row.browser()->document();
    // Height of the last text block as the document lays it out. With a single paragraph that is
    // the whole message, and the row adds 30 to it.
    const int line = int(doc->documentLayout()->blockBoundingRect(doc->lastBlock()).height());
    EXPECT_EQ(row.height(), line + 30);
    // Sent first so that the test starts from the unlit state wherever the real pointer happens to
    // be.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(row.replayButton()->isVisible());
    // Enter and leave events are sent directly, so the outcome doesn't depend on the position of
    // the mouse.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.isHovered());
    EXPECT_TRUE(row.replayButton()->isVisible());
    // The column right of the message, where only the item itself paints.
    EXPECT_EQ(row.grab().toImage().pixelColor(row.width() - 3, row.height() - 3), QColor(219, 243, 251));
    // Leaving hides the button again, which shows that the hover state follows both events.
    QCoreApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(row.replayButton()->isVisible());
}

} // namespace
