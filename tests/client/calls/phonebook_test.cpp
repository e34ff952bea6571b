// The phone book window on its own: filling, search, the two questions of
// IPhoneBook, add, modify, delete (the question names its entry), call,
// refresh, sign-out and the table view.
#include "tests/client/calls/phonebooktestsupport.h"

#include "client/calls/infoeditor.h"
#include "client/calls/modifyphoneedit.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/messagewindow.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

namespace {

// The message shown when an action needs a selected row and there is none. It is compared word for
// word.
const char kChoose[] = "Please choose an item from phone book, if no any items, please add first.";

// Gives each test a new phone book that is also registered as the current user's, because other
// code asks for it there through IPhoneBook.
class PhonebookTest : public CallsTest
{
protected:
    void SetUp() override
    {
        CallsTest::SetUp();
        book = std::make_unique<Phonebook>();
        Pentagon::GetCurrentUser()->SetPhoneBook(book.get());
        Singleton<MessageWindow>::Instance()->hide();
    }
    void TearDown() override
    {
        // The registration is taken back before the book is destroyed; otherwise the user object
        // would keep a pointer to freed memory.
        Pentagon::GetCurrentUser()->SetPhoneBook(nullptr);
        book.reset();
        Singleton<MessageWindow>::Instance()->hide();
        // Dialogs and questions that were dropped are deleted through deferred events. Sending
        // these here removes the objects before the base class tears down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CallsTest::TearDown();
    }
    // Three entries, oldest first, as index, name, code and number. The indexes 1 to 3 run against
    // the order on screen, where Carol with index 3 is in row 0, so mixing up index and row shows
    // in a test.
    void LoadThree()
    {
        book->LoadPhoneBook(BookItems({{1, "Anna", "0086", "13800138000"},
                                       {2, "Bob", "001", "5551234567"},
                                       {3, "Carol", "0044", "2079460000"}}));
    }
    void Click(AbstractBtn* button, Qt::MouseButton which = Qt::LeftButton)
    {
        QMouseEvent e = Release(which);
        // The buttons act on this signal, so a test can choose the mouse button without a visible
        // window.
        emit button->MouseReleased(&e);
    }
    QString CountText() const { return book->countLabel()->text(); }
    // Both conditions are needed: the box is shared, and its text alone does not tell whether it
    // is showing now.
    static bool ChooseMessageShown()
    {
        MessageWindow* box = Singleton<MessageWindow>::Instance();
        return box->isVisible() && box->Text() == QLatin1String(kChoose);
    }

    std::unique_ptr<Phonebook> book;
};

TEST_F(PhonebookTest, BuiltHiddenWithItsColumnsAndTexts)
{
    EXPECT_TRUE(book->isHidden());
    EXPECT_EQ(book->windowTitle(), QStringLiteral("Phone Book"));
    EXPECT_EQ(book->tableModel()->columnCount(), 5);
    // The two hidden columns hold the entry's index and a code. They are out of sight but still
    // take part in the search.
    EXPECT_TRUE(book->tableView()->isColumnHidden(0));
    EXPECT_TRUE(book->tableView()->isColumnHidden(4));
    EXPECT_FALSE(book->tableView()->isColumnHidden(1));
    EXPECT_EQ(book->tableModel()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Phone Number"));
    EXPECT_EQ(CountText(), QStringLiteral("Total count of contacts is 0"));
    EXPECT_EQ(book->callButton()->text(), QStringLiteral("    Call    "));
    EXPECT_EQ(book->searchEdit()->maxLength(), 18);
    EXPECT_EQ(book->tableView()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(book->tableView()->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(book->tableView()->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(PhonebookTest, FillingPutsTheLastRowFirstAndReplacesEverything)
{
    // Rows are 20 high in a font whose lines fit in them, also in one that
    // leaves no room for a header's margins.
    QFont font = book->tableView()->font();
    // Raises the font size until a line is at least 17 pixels high, which leaves 3 pixels or fewer
    // of the 20 in a row. If size 14 gave a height of 17, the loop would stop with 14 set. The
    // assertion below makes sure that a line still fits.
    for (int pixels = 10; pixels <= 20 && QFontMetrics(font).height() < 17; ++pixels)
        font.setPixelSize(pixels);
    book->tableView()->setFont(font);
    ASSERT_LE(QFontMetrics(font).height(), 20);
    LoadThree();
    // Each row reads name, code, number, index and the hidden code, which is 7 for rows that came
    // with a fill.
    EXPECT_EQ(ModelRows(*book), (QStringList{"Carol|0044|2079460000|3|7", "Bob|001|5551234567|2|7",
                                             "Anna|0086|13800138000|1|7"}));
    EXPECT_EQ(ShownNames(*book), (QStringList{"Carol", "Bob", "Anna"}));
    EXPECT_EQ(CountText(), QStringLiteral("Total count of contacts is 3"));
    EXPECT_EQ(book->tableView()->rowHeight(0), 20);

    // A fill clears the search and replaces the rows; an empty one empties.
    book->searchEdit()->setText(QStringLiteral("Bob"));
    book->LoadPhoneBook(BookItems({{9, "Zed", "0086", "1234"}}));
    EXPECT_TRUE(book->searchEdit()->text().isEmpty());
    EXPECT_EQ(ShownNames(*book), QStringList{"Zed"});
    book->LoadPhoneBook({});
    EXPECT_TRUE(ModelRows(*book).isEmpty());
    EXPECT_EQ(CountText(), QStringLiteral("Total count of contacts is 0"));
}

TEST_F(PhonebookTest, SearchIsTheUsersCaseSensitivePatternOverAllColumns)
{
    LoadThree();
    struct Case
    {
        const char* pattern;
        QStringList shown;
    };
    // A row is shown when the pattern matches in at least one column. "00(1|44)$" finds Bob by 001
    // and Carol by 0044, while Anna's 0086 and all three numbers end differently. "^a" finds
    // nothing because case counts, and a pattern that does not compile hides every row instead of
    // showing all.
    const Case cases[] = {
        {"", {"Carol", "Bob", "Anna"}},
        {"^A", {"Anna"}},
        {"^a", {}},
        {"o", {"Carol", "Bob"}},
        {"^3$", {"Carol"}},        // the hidden index column
        {"^7$", {"Carol", "Bob", "Anna"}},  // the hidden code column
        {"00(1|44)$", {"Carol", "Bob"}},
        {"(", {}},                 // a pattern that does not compile
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        book->searchEdit()->setText(QString::fromLatin1(c.pattern));
        EXPECT_EQ(ShownNames(*book), c.shown) << c.pattern;
        // The label counts the rows that pass the search, not those in the book.
        EXPECT_EQ(CountText(), QStringLiteral("Total count of contacts is %1").arg(c.shown.size())) << c.pattern;
    }
}

TEST_F(PhonebookTest, QuestionsOfOtherWindowsCoverEveryRow)
{
    LoadThree();
    IPhoneBook* face = Pentagon::GetCurrentUser()->GetPhoneBook();
    // Leaves Anna visible and selected while Bob and Carol are filtered out, so the questions
    // below must look past the search.
    book->searchEdit()->setText(QStringLiteral("Anna"));
    ASSERT_TRUE(SelectName(*book, QStringLiteral("Anna")));
    struct Case
    {
        const char* code;
        const char* number;
        bool includeSelected;
        bool exists;
    };
    // Code and number must both match in full: Carol's number under 0086 does not count, nor does
    // her number without its last digit. With includeSelected false the selected row is left out,
    // so an entry being modified is not its own duplicate.
    const Case cases[] = {
        {"0044", "2079460000", true, true},  // hidden by the search, still counted
        {"0044", "2079460000", false, true},
        {"0086", "13800138000", true, true},
        {"0086", "13800138000", false, false},  // the selected row itself
        {"0086", "2079460000", true, false},
        {"0044", "207946000", true, false},
    };
    for (const Case& c : cases) {
        // The name "Other" is in no row and yet some answers are true: the name has no part in the
        // comparison.
        EXPECT_EQ(face->IsCertainNumberExist(QStringLiteral("Other"), QString::fromLatin1(c.code),
                                             QString::fromLatin1(c.number), c.includeSelected),
                  c.exists)
            << c.code << c.number << c.includeSelected;
    }
    // Takes code and number as one string, here 001 followed by 5551234567. The number without its
    // code finds nothing, and an empty string gives an empty name.
    EXPECT_EQ(face->GetCertainNumberName(QStringLiteral("0015551234567")), QStringLiteral("Bob"));
    EXPECT_EQ(face->GetCertainNumberName(QStringLiteral("008613800138000")), QStringLiteral("Anna"));
    EXPECT_EQ(face->GetCertainNumberName(QStringLiteral("13800138000")), QString());
    EXPECT_EQ(face->GetCertainNumberName(QString()), QString());
}

TEST_F(PhonebookTest, AddSendsTheCountryPositionAndWaitsForTheAnswer)
{
    QSignalSpy added(book.get(), &Phonebook::signal_AddPhoneNumber);
    // Pairs a country code with the position sent for it, as text. The code must match exactly: 86
    // without its zeros gives -1, just as an empty or unknown code does, and the request is still
    // sent.
    const std::pair<const char*, const char*> positions[] = {
        {"0086", "2"}, {"00886", "3"}, {"0084", "177"}, {"001", "72"}, {"0044", "175"},
        {"", "-1"},    {"0999", "-1"}, {"86", "-1"},
    };
    for (const auto& [code, position] : positions) {
        added.clear();
        book->slot_AddPhone(QStringLiteral("Eve"), QString::fromLatin1(code), QStringLiteral("1234"));
        ASSERT_EQ(added.count(), 1);
        EXPECT_EQ(added[0], (QVariantList{"Eve", "1234", position, code})) << code;
    }
    // Eight requests have gone out and no row has appeared, since a row is added only when the
    // answer arrives.
    EXPECT_TRUE(ModelRows(*book).isEmpty());

    LoadThree();
    // A refusal leaves the table as it was and forgets the entry.
    book->slot_AddPhone(QStringLiteral("Eve"), QStringLiteral("0086"), QStringLiteral("1234"));
    book->OnAddPhoneNumberResult(-1, 0);
    // The refusal before this has dropped Eve, so this success finds no waiting entry and adds
    // nothing.
    book->OnAddPhoneNumberResult(0, 40);
    EXPECT_EQ(ModelRows(*book).size(), 3);
    // Success puts the row first with code 0, once.
    book->slot_AddPhone(QStringLiteral("Fay"), QStringLiteral("0044"), QStringLiteral("5678"));
    // The first success takes the waiting Fay and gives her the index 41 from the answer. The
    // second finds nothing waiting, so 42 appears in no row.
    book->OnAddPhoneNumberResult(0, 41);
    book->OnAddPhoneNumberResult(0, 42);
    EXPECT_EQ(ModelRows(*book).size(), 4);
    EXPECT_EQ(ModelRows(*book).first(), QStringLiteral("Fay|0044|5678|41|0"));
    EXPECT_EQ(CountText(), QStringLiteral("Total count of contacts is 4"));
}

TEST_F(PhonebookTest, AddDialogIsMadeOnUseAndDroppedAfterTheAnswer)
{
    Click(book->addButton(), Qt::RightButton);
    EXPECT_EQ(book->addDialog(), nullptr);
    Click(book->addButton());
    // A QPointer becomes null when its object is deleted, which lets the test tell a dialog that
    // was let go from one that is really gone.
    QPointer<InfoEditor> dialog = book->addDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    // One fewer than in the dialogs for the own number, as there is no "None" here; the choice
    // starts at 0086.
    EXPECT_EQ(dialog->countryBox()->count(), 12);
    EXPECT_EQ(dialog->codeLabel()->text(), QStringLiteral("0086"));
    dialog->close();
    Click(book->addButton());
    // Closing only hides the dialog, and the next click shows the same object again.
    EXPECT_EQ(book->addDialog(), dialog.data());
    book->OnAddPhoneNumberResult(-1, 0);
    // Even a refusal lets the dialog go. The book forgets it at once, but the object lives until
    // the deferred delete is sent below.
    EXPECT_EQ(book->addDialog(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(PhonebookTest, ModifyChangesTheEntryTheDialogWasOpenedFor)
{
    LoadThree();
    QSignalSpy updated(book.get(), &Phonebook::signal_UpdateCertainNumberInfo);
    book->slot_ShowModifyDlg();
    EXPECT_TRUE(ChooseMessageShown());
    EXPECT_EQ(book->modifyDialog(), nullptr);
    // Hidden again, so the box from the missing selection does not stay open for the steps that
    // follow.
    Singleton<MessageWindow>::Instance()->hide();

    ASSERT_TRUE(SelectName(*book, QStringLiteral("Bob")));
    // A double click on a row opens the same dialog as the modify button.
    emit book->tableView()->doubleClicked(book->tableView()->currentIndex());
    ModifyPhoneEdit* dialog = book->modifyDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->nameEdit()->text(), QStringLiteral("Bob"));
    EXPECT_EQ(dialog->numberEdit()->text(), QStringLiteral("5551234567"));
    EXPECT_EQ(dialog->codeLabel()->text(), QStringLiteral("001"));
    // The same number with its own row selected is no duplicate.
    dialog->nameEdit()->setText(QStringLiteral("Bobby"));
    // Only name and country change and the number stays. The new code 0084 must go out with
    // position 177, as it does when adding.
    dialog->countryBox()->setCurrentIndex(dialog->countryBox()->findData(QStringLiteral("0084")));
    QTest::keyClick(dialog->numberEdit(), Qt::Key_Return);
    ASSERT_EQ(updated.count(), 1);
    // The index 2 leads the arguments and identifies the entry; the row on screen is not sent.
    EXPECT_EQ(updated[0], (QVariantList{2, "Bobby", "5551234567", "177", "0084"}));
    // Unlike adding, a modification shows in the table at once without waiting for an answer, and
    // the row keeps its index and hidden code.
    EXPECT_TRUE(ModelRows(*book).contains(QStringLiteral("Bobby|0084|5551234567|2|7")));
    EXPECT_TRUE(dialog->isHidden());
    // Another row's number is a duplicate.
    Click(book->modifyButton());
    // Code and number now equal Carol's entry. The signal count stays at 1 and the dialog stays
    // open for a correction.
    dialog->countryBox()->setCurrentIndex(dialog->countryBox()->findData(QStringLiteral("0044")));
    dialog->numberEdit()->setText(QStringLiteral("2079460000"));
    QTest::keyClick(dialog->numberEdit(), Qt::Key_Return);
    EXPECT_EQ(updated.count(), 1);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(PhonebookTest, DeleteActsOnTheEntryNamedInTheQuestion)
{
    LoadThree();
    QSignalSpy deleted(book.get(), &Phonebook::signal_DelPhoneNumber);
    Click(book->deleteButton());
    EXPECT_TRUE(ChooseMessageShown());
    EXPECT_TRUE(book->openQuestions().isEmpty());

    // Two questions open at once, the selection moved after each.
    ASSERT_TRUE(SelectName(*book, QStringLiteral("Anna")));
    Click(book->deleteButton());
    ASSERT_TRUE(SelectName(*book, QStringLiteral("Carol")));
    Click(book->deleteButton());
    // A copy of the list, because answered questions leave the book's own list and the positions 0
    // and 1 must keep their meaning below.
    const QList<MessageWindow*> asked = book->openQuestions();
    ASSERT_EQ(asked.size(), 2);
    // Each question is a window of its own and not the shared message window, which is what allows
    // two to be open at once.
    EXPECT_NE(asked[0], Singleton<MessageWindow>::Instance());
    EXPECT_EQ(asked[0]->Type(), 1);
    EXPECT_EQ(asked[0]->Text(), QStringLiteral("Delete <font color=red>Anna(13800138000) from phone book?"));
    ASSERT_TRUE(SelectName(*book, QStringLiteral("Bob")));

    // Carol's question first: Carol goes, Bob stays selected.
    asked[1]->OKButton()->click();
    EXPECT_EQ(deleted.count(), 1);
    // Index 3 is Carol's, although Bob is selected: the question remembers its entry and does not
    // look at the current row.
    EXPECT_EQ(deleted[0][0].toInt(), 3);
    EXPECT_EQ(ShownNames(*book), (QStringList{"Bob", "Anna"}));
    // Bob was in row 1 beneath Carol and moves up to row 0, and the selection moves with him.
    EXPECT_EQ(book->tableView()->currentIndex().row(), 0);
    EXPECT_EQ(CountText(), QStringLiteral("Total count of contacts is 2"));
    asked[0]->OKButton()->click();
    EXPECT_EQ(deleted.count(), 2);
    // Anna's older question still finds index 1 after the rows have shifted.
    EXPECT_EQ(deleted[1][0].toInt(), 1);
    EXPECT_EQ(ShownNames(*book), QStringList{"Bob"});
    EXPECT_TRUE(book->openQuestions().isEmpty());

    // The selected row's question: the next row takes its place.
    LoadThree();
    ASSERT_TRUE(SelectName(*book, QStringLiteral("Carol")));
    Click(book->deleteButton());
    book->openQuestions().first()->OKButton()->click();
    EXPECT_EQ(ShownNames(*book), (QStringList{"Bob", "Anna"}));
    // Here the removed row was the selected one. Bob slides into row 0 and becomes selected, so a
    // further action has a row to work on.
    EXPECT_EQ(book->tableView()->currentIndex().row(), 0);
    EXPECT_TRUE(book->tableView()->selectionModel()->isRowSelected(0, {}));

    // Cancel sends nothing; an entry gone meanwhile is not asked for again.
    ASSERT_TRUE(SelectName(*book, QStringLiteral("Bob")));
    Click(book->deleteButton());
    book->openQuestions().first()->CancelButton()->click();
    // Cancelling left Bob selected, so the button can ask about him a second time.
    Click(book->deleteButton());
    // The new fill holds no entry with index 2, so the open question about Bob has lost its target
    // when OK is clicked.
    book->LoadPhoneBook(BookItems({{1, "Anna", "0086", "13800138000"}}));
    deleted.clear();
    book->openQuestions().first()->OKButton()->click();
    EXPECT_EQ(deleted.count(), 0);
    EXPECT_EQ(ShownNames(*book), QStringList{"Anna"});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(book->openQuestions().isEmpty());
}

TEST_F(PhonebookTest, QuestionShowsServiceTextAsPlainText)
{
    // The name carries markup and the number a "%1". The markup must arrive escaped, or the rich
    // text would render it, and the "%1" must stay as it is and not serve as a placeholder.
    book->LoadPhoneBook(BookItems({{5, "<b>Ann</b> & <img src=x>", "0086", "1234%1"}}));
    ASSERT_TRUE(SelectName(*book, QStringLiteral("<b>Ann</b> & <img src=x>")));
    Click(book->deleteButton());
    ASSERT_EQ(book->openQuestions().size(), 1);
    EXPECT_EQ(book->openQuestions().first()->Text(),
              QStringLiteral("Delete <font color=red>&lt;b&gt;Ann&lt;/b&gt; &amp; &lt;img src=x&gt;(1234%1) from phone "
                             "book?"));
}

TEST_F(PhonebookTest, CallRefreshCloseAndSignOut)
{
    LoadThree();
    QSignalSpy calls(book.get(), &Phonebook::signal_CallCertainNumber);
    QSignalSpy refresh(book.get(), &Phonebook::signal_RefreshPhoneBook);
    QSignalSpy closed(book.get(), &Phonebook::signal_PhoneBookClose);
    // The argument becomes the search text, so "Bo" leaves only Bob. Opening the book selects no
    // row, which is why the first call attempt brings up the message.
    book->ShowPhoneBook(QStringLiteral("Bo"));
    EXPECT_TRUE(book->isVisible());
    EXPECT_EQ(ShownNames(*book), QStringList{"Bob"});
    book->callButton()->click();
    EXPECT_EQ(calls.count(), 0);
    EXPECT_TRUE(ChooseMessageShown());
    ASSERT_TRUE(SelectName(*book, QStringLiteral("Bob")));
    book->callButton()->click();
    ASSERT_EQ(calls.count(), 1);
    // Name, code and number go out separately, and the call then closes the book with one close
    // signal.
    EXPECT_EQ(calls[0], (QVariantList{"Bob", "001", "5551234567"}));
    EXPECT_TRUE(book->isHidden());
    EXPECT_EQ(closed.count(), 1);

    Click(book->refreshButton(), Qt::RightButton);
    EXPECT_EQ(refresh.count(), 0);
    Click(book->refreshButton());
    EXPECT_EQ(refresh.count(), 1);
    // The button stays disabled until the next fill arrives, so a second request cannot be sent by
    // clicking again.
    EXPECT_FALSE(book->refreshButton()->isEnabled());
    // This fill also clears the search left by "Bo"; otherwise Anna could not be selected below.
    LoadThree();
    EXPECT_TRUE(book->refreshButton()->isEnabled());

    // Sign-out: rows, dialogs, the pending entry and open questions go.
    Click(book->addButton());
    ASSERT_TRUE(SelectName(*book, QStringLiteral("Anna")));
    Click(book->deleteButton());
    QPointer<MessageWindow> question = book->openQuestions().first();
    // Leaves an entry waiting for its answer, so that signing out has one to forget.
    book->slot_AddPhone(QStringLiteral("Gus"), QStringLiteral("0086"), QStringLiteral("9999"));
    book->ClearPhoneBook();
    EXPECT_TRUE(ModelRows(*book).isEmpty());
    EXPECT_EQ(CountText(), QStringLiteral("Total count of contacts is 0"));
    EXPECT_EQ(book->addDialog(), nullptr);
    EXPECT_TRUE(book->openQuestions().isEmpty());
    // A success that arrives after signing out finds no waiting entry, so Gus does not turn up in
    // the emptied book.
    book->OnAddPhoneNumberResult(0, 50);
    EXPECT_TRUE(ModelRows(*book).isEmpty());
    // The question left the list at once, but its object is deleted only by this deferred event,
    // so the pointer is checked afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(question.isNull());
}

TEST_F(PhonebookTest, TableViewKeepsTheArrowAndNeverEdits)
{
    LoadThree();
    // The window is given a size and shown, so the cells have real positions for the mouse events
    // below.
    book->resize(650, 500);
    book->show();
    PhoneBookTableView* view = book->tableView();
    // Sets a wrong cursor on purpose: only a view that restores the arrow on a mouse move passes.
    view->setCursor(Qt::IBeamCursor);
    QTest::mouseMove(view->viewport(), QPoint(30, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 10), QPointF(30, 10), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // Sent straight to the viewport, so the check does not depend on the platform delivering the
    // simulated move.
    QCoreApplication::sendEvent(view->viewport(), &move);
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
    // Row 0 is Carol, the last entry of the fill, so the dialog must open with her name.
    const QRect cell = view->visualRect(book->filterModel()->index(0, Phonebook::ColName));
    // A double click as the window system delivers it: the second press
    // comes with a double-click event.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, cell.center());
    QMouseEvent dbl(QEvent::MouseButtonDblClick, cell.center(), view->viewport()->mapToGlobal(cell.center()),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The double-click event is what opens the dialog. The presses and releases around it give the
    // view the complete sequence, in which a cell editor would also have its chance to open.
    QCoreApplication::sendEvent(view->viewport(), &dbl);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_NE(book->modifyDialog(), nullptr);
    EXPECT_TRUE(book->modifyDialog()->isVisible());
    EXPECT_EQ(book->modifyDialog()->nameEdit()->text(), QStringLiteral("Carol"));
    // No cell editor opened.
    EXPECT_TRUE(view->findChildren<QLineEdit*>().isEmpty());
}

} // namespace
