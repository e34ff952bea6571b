// The phone book used from the dial page against a stand-in communication
// manager that keeps the rows as the service would and answers either at
// once, inside the request, or later from the event loop: load three rows,
// add an entry through the add dialog, modify it, delete the entry a
// question names while the selection moved, and search.
#include "tests/client/calls/phonebooktestsupport.h"

#include "client/calls/dialmgr.h"
#include "client/calls/infoeditor.h"
#include "client/calls/modifyphoneedit.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/messagewindow.h"

#include <QComboBox>
#include <QLabel>
#include <QMap>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

namespace {

// Stands where the communication manager does: takes the dial page's four
// requests, keeps the rows by index and hands the answers back through the
// page's slots.
class FakeCommMgr
{
public:
    FakeCommMgr(DialMgr* page, bool queued)
        : m_page(page)
        , m_queued(queued)
    {
        QObject::connect(page, &DialMgr::signal_AddPhoneNumber, page,
                         [this](QString name, QString number, QString key, QString code) {
                             log << QStringLiteral("add %1 %2 %3 %4").arg(name, number, key, code);
                             const int index = rows.isEmpty() ? 1 : rows.lastKey() + 1;
                             rows.insert(index, {index, name, code, number, key});
                             answer([this, index] { m_page->slot_OnAddPhoneNumber(0, 0, index); });
                         });
        QObject::connect(page, &DialMgr::signal_UpdateCertainNumberInfo, page,
                         [this](int index, QString name, QString number, QString key, QString code) {
                             log << QStringLiteral("update %1 %2 %3 %4 %5").arg(index).arg(name, number, key, code);
                             if (rows.contains(index))
                                 rows[index] = {index, name, code, number, key};
                         });
        QObject::connect(page, &DialMgr::signal_DelPhoneNumber, page, [this](int index) {
            log << QStringLiteral("delete %1").arg(index);
            rows.remove(index);
        });
        QObject::connect(page, &DialMgr::signal_RefreshPhoneBook, page, [this] {
            log << QStringLiteral("refresh");
            answer([this] { m_page->slot_OnGetPhonebook(0, 0, Items()); });
        });
    }

    struct Row
    {
        int index;
        QString name, code, number, key;
    };

    CPhoneBookItemArray Items() const
    {
        CPhoneBookItemArray items;
        for (const Row& r : rows) {
            StructPhoneBookItem item;
            item.nPhoneIndex = r.index;
            platform::ToWide(r.name, item.szPhoneName, std::size(item.szPhoneName));
            platform::ToWide(r.number, item.szPhoneNumber, std::size(item.szPhoneNumber));
            platform::ToWide(r.key, item.szCountryKey, std::size(item.szCountryKey));
            platform::ToWide(r.code, item.szCountryCode, std::size(item.szCountryCode));
            items.Add(item);
        }
        return items;
    }
    QStringList Stored() const
    {
        QStringList out;
        for (const Row& r : rows)
            out << QStringLiteral("%1|%2|%3|%4|%5").arg(r.index).arg(r.name, r.code, r.number, r.key);
        return out;
    }

    QMap<int, Row> rows;
    QStringList log;

private:
    void answer(std::function<void()> work)
    {
        if (m_queued)
            QTimer::singleShot(0, m_page, std::move(work));
        else
            work();
    }

    DialMgr* m_page;
    bool m_queued;
};

class PhonebookScenarioTest : public CallsTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        CallsTest::SetUp();
        SignIn(QStringLiteral("alice"));
        page = std::make_unique<DialMgr>();
        comm = std::make_unique<FakeCommMgr>(page.get(), GetParam());
        Singleton<MessageWindow>::Instance()->hide();
    }
    void TearDown() override
    {
        comm.reset();
        page.reset();
        Singleton<MessageWindow>::Instance()->hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CallsTest::TearDown();
    }
    // Runs the event loop until `done` holds, at most two seconds.
    static bool Settle(const std::function<bool()>& done)
    {
        for (int i = 0; i < 200 && !done(); ++i)
            QTest::qWait(10);
        return done();
    }
    static void Click(AbstractBtn* button)
    {
        QMouseEvent e = Release(Qt::LeftButton);
        emit button->MouseReleased(&e);
    }

    std::unique_ptr<DialMgr> page;
    std::unique_ptr<FakeCommMgr> comm;
};

TEST_P(PhonebookScenarioTest, LoadAddModifyDeleteAndSearch)
{
    Phonebook& book = *page->phoneBook();
    EXPECT_EQ(Pentagon::GetCurrentUser()->GetPhoneBook(), static_cast<IPhoneBook*>(&book));

    // Three rows kept by the service, loaded by a refresh from the window.
    comm->rows.insert(1, {1, QStringLiteral("Anna"), QStringLiteral("0086"), QStringLiteral("13800138000"), "2"});
    comm->rows.insert(2, {2, QStringLiteral("Bob"), QStringLiteral("001"), QStringLiteral("5551234567"), "72"});
    comm->rows.insert(3, {3, QStringLiteral("Carol"), QStringLiteral("0084"), QStringLiteral("912345678"), "177"});
    Click(page->phoneBookButton());
    ASSERT_TRUE(book.isVisible());
    Click(book.refreshButton());
    ASSERT_TRUE(Settle([&] { return book.tableModel()->rowCount() == 3; }));
    EXPECT_EQ(ShownNames(book), (QStringList{"Carol", "Bob", "Anna"}));
    EXPECT_EQ(book.countLabel()->text(), QStringLiteral("Total count of contacts is 3"));
    EXPECT_TRUE(book.refreshButton()->isEnabled());

    // Add "Alice / 0044 / 2071234567" through the add dialog.
    Click(book.addButton());
    QPointer<InfoEditor> add = book.addDialog();
    ASSERT_TRUE(add);
    ASSERT_TRUE(add->isVisible());
    QTest::keyClicks(add->nameEdit(), QStringLiteral("Alice"));
    add->countryBox()->setCurrentIndex(add->countryBox()->findData(QStringLiteral("0044")));
    QTest::keyClicks(add->numberEdit(), QStringLiteral("2071234567"));
    add->confirmButton()->click();
    EXPECT_EQ(comm->log.last(), QStringLiteral("add Alice 2071234567 175 0044"));
    // Answered at once the dialog is already released, but lives on until
    // the loop runs: the check that sent the entry is still on its stack.
    ASSERT_TRUE(Settle([&] { return book.tableModel()->rowCount() == 4 && add.isNull(); }));
    EXPECT_EQ(book.addDialog(), nullptr);
    EXPECT_EQ(ModelRows(book).first(), QStringLiteral("Alice|0044|2071234567|4|0"));
    EXPECT_EQ(ShownNames(book).first(), QStringLiteral("Alice"));
    EXPECT_EQ(book.countLabel()->text(), QStringLiteral("Total count of contacts is 4"));
    EXPECT_EQ(book.GetCertainNumberName(QStringLiteral("00442071234567")), QStringLiteral("Alice"));

    // Modify it: the same number stays allowed for its own row.
    ASSERT_TRUE(SelectName(book, QStringLiteral("Alice")));
    emit book.tableView()->doubleClicked(book.tableView()->currentIndex());
    ModifyPhoneEdit* modify = book.modifyDialog();
    ASSERT_NE(modify, nullptr);
    EXPECT_EQ(modify->codeLabel()->text(), QStringLiteral("0044"));
    modify->nameEdit()->setText(QStringLiteral("Alicia"));
    modify->numberEdit()->setText(QStringLiteral("2071234568"));
    QTest::keyClick(modify->numberEdit(), Qt::Key_Return);
    EXPECT_EQ(comm->log.last(), QStringLiteral("update 4 Alicia 2071234568 175 0044"));
    EXPECT_TRUE(modify->isHidden());
    EXPECT_EQ(ModelRows(book).first(), QStringLiteral("Alicia|0044|2071234568|4|0"));

    // Ask to delete Bob, move the selection to Alicia, confirm: Bob goes.
    ASSERT_TRUE(SelectName(book, QStringLiteral("Bob")));
    Click(book.deleteButton());
    ASSERT_EQ(book.openQuestions().size(), 1);
    MessageWindow* question = book.openQuestions().first();
    EXPECT_TRUE(question->isVisible());
    EXPECT_EQ(question->Text(), QStringLiteral("Delete <font color=red>Bob(5551234567) from phone book?"));
    ASSERT_TRUE(SelectName(book, QStringLiteral("Alicia")));
    question->OKButton()->click();
    EXPECT_EQ(comm->log.last(), QStringLiteral("delete 2"));
    EXPECT_EQ(ShownNames(book), (QStringList{"Alicia", "Carol", "Anna"}));
    EXPECT_EQ(book.tableView()->currentIndex().data().toString(), QStringLiteral("Alicia"));
    EXPECT_EQ(comm->Stored(), (QStringList{"1|Anna|0086|13800138000|2", "3|Carol|0084|912345678|177",
                                           "4|Alicia|0044|2071234568|175"}));

    // Search "^A": the count label follows the rows shown.
    book.searchEdit()->setText(QStringLiteral("^A"));
    EXPECT_EQ(ShownNames(book), (QStringList{"Alicia", "Anna"}));
    EXPECT_EQ(book.countLabel()->text(), QStringLiteral("Total count of contacts is 2"));
    book.searchEdit()->clear();
    EXPECT_EQ(book.countLabel()->text(), QStringLiteral("Total count of contacts is 3"));

    // A refresh shows what the service kept; the call button dials the row.
    Click(book.refreshButton());
    ASSERT_TRUE(Settle([&] { return book.refreshButton()->isEnabled(); }));
    EXPECT_EQ(ShownNames(book), (QStringList{"Alicia", "Carol", "Anna"}));
    QSignalSpy calls(page.get(), &DialMgr::signal_CallCertainPhone);
    ASSERT_TRUE(SelectName(book, QStringLiteral("Carol")));
    book.callButton()->click();
    ASSERT_EQ(calls.count(), 1);
    EXPECT_EQ(LoginOf(calls[0][0].value<CFriendInfoArray>()[0]), QStringLiteral("0084912345678"));
    EXPECT_EQ(NickOf(calls[0][0].value<CFriendInfoArray>()[0]), QStringLiteral("Carol"));
    EXPECT_TRUE(book.isHidden());

    // Sign-out empties and closes the book.
    page->slot_Logout();
    EXPECT_EQ(book.tableModel()->rowCount(), 0);
    EXPECT_TRUE(book.isHidden());
}

INSTANTIATE_TEST_SUITE_P(Answers, PhonebookScenarioTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Queued" : "Synchronous";
                         });

} // namespace
