/*
 * Checks the helpers that record lists build on: reading numbers from XML, detaching elements,
 * selecting a row, building a call list and asking the user. They are called without an object, on
 * documents and widgets the tests create themselves. Questions and notes go through one shared
 * message window, where a new text also replaces the receiver of the one before, so the order of
 * calls matters there.
 */
#include "tests/client/contacts/history/historytestutil.h"
#include "client/contacts/recordlisthelper.h"

#include <QTreeWidget>

namespace {

using RecordListHelperTest = ProgramFolderTest;

// Text that is not a whole decimal number within the range of int gives 0: 0x10 is not read as 16,
// and 99999999999 lies above 2147483647. A caller cannot tell a stored 0 from a missing or bad
// value.
TEST_F(RecordListHelperTest, NumbersFromTheFilesAreDecimalOrZero)
{
    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("Record"));
    const struct {
        const char* text;
        int value;
    } cases[] = {{"12", 12}, {"-911", -911}, {"0x10", 0}, {"seven", 0}, {"", 0}, {"99999999999", 0}};
    for (const auto& c : cases) {
        e.setAttribute(QStringLiteral("Type"), QString::fromLatin1(c.text));
        EXPECT_EQ(RecordListHelper::IntAttribute(e, QStringLiteral("Type")), c.value) << c.text;
    }
    EXPECT_EQ(RecordListHelper::IntAttribute(e, QStringLiteral("Missing")), 0);
}

// The parent is compared before anything is removed, and a null element on either side changes
// nothing. Both parents are counted, since b could otherwise vanish from its own parent unnoticed.
TEST_F(RecordListHelperTest, OnlyAChildOfTheRootIsTakenOut)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("Root"));
    QDomElement other = doc.createElement(QStringLiteral("Other"));
    QDomElement a = doc.createElement(QStringLiteral("Record"));
    QDomElement b = doc.createElement(QStringLiteral("Record"));
    root.appendChild(a);
    other.appendChild(b);
    RecordListHelper::DetachElement(root, b); // not the root's
    RecordListHelper::DetachElement(QDomElement(), a);
    RecordListHelper::DetachElement(root, QDomElement());
    EXPECT_EQ(root.childNodes().size(), 1);
    EXPECT_EQ(other.childNodes().size(), 1);
    RecordListHelper::DetachElement(root, a);
    EXPECT_EQ(root.childNodes().size(), 0);
}

TEST_F(RecordListHelperTest, SelectedRowIsTheOnlyOneAndCurrent)
{
    QTreeWidget list;
    RecordListHelper::SetUpList(&list);
    // Extended selection allows several rows at once, so the two selected below really coexist and
    // SelectRow has to clear them.
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < 3; ++i)
        rows << new QTreeWidgetItem(&list);
    rows[0]->setSelected(true);
    rows[1]->setSelected(true);
    RecordListHelper::SelectRow(&list, rows[2]);
    EXPECT_EQ(list.selectedItems(), QList<QTreeWidgetItem*>{rows[2]});
    EXPECT_EQ(list.currentItem(), rows[2]);
    EXPECT_EQ(list.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(list.palette().color(QPalette::Highlight), QColor(197, 231, 246));
}

// The caller passes one person and gets two entries; the helper adds the signed-in account itself.
TEST_F(RecordListHelperTest, ACallListHoldsTheParticipantThenTheOwnRecord)
{
    const CFriendInfoArray list = RecordListHelper::CallList(Person(31, QStringLiteral("bob"), QStringLiteral("Bob")));
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list[0].globalID.nUnitID, 31);
    EXPECT_EQ(platform::FromWide(list[1].szLoginID, LOGIN_ID_LEN), QStringLiteral("alice"));
}

// Needs no Q_OBJECT, because the connection uses a pointer to the member function.
class Answer : public QObject
{
public:
    int oks = 0;
    void ok() { ++oks; }
};

TEST_F(RecordListHelperTest, AQuestionReachesOnlyItsOwnReceiver)
{
    Answer earlier;
    Answer asked;
    RecordListHelper::AskQuestion(&earlier, &Answer::ok, QStringLiteral("first?"));
    RecordListHelper::AskQuestion(&asked, &Answer::ok, QStringLiteral("second?"));
    MessageWindow* box = MessageWindow::Instance();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->Text(), QStringLiteral("second?"));
    // Emitted directly, so only the connections are under test. Had the first question's
    // connection survived, earlier would count 1 here.
    emit box->OKBtnClickedSignal();
    EXPECT_EQ(earlier.oks, 0);
    EXPECT_EQ(asked.oks, 1);
    // Information boxes drop the question's receiver.
    RecordListHelper::ShowInformation(QStringLiteral("note"));
    emit box->OKBtnClickedSignal();
    EXPECT_EQ(asked.oks, 1);
    box->hide();
}

} // namespace
