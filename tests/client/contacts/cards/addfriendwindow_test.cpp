// The add-friend window: parts per type and per privacy mode, what OK,
// Cancel, Return and a close request emit, the verification text limit and
// the window's end.
#include "client/contacts/addfriendwindow.h"
#include "tests/client/contacts/cards/cardstestutil.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/contacts/qmtextedit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

// One bit per widget, so a whole window layout can be compared as a single number. Login | Nick |
// Ok, for example, is 1 + 2 + 32768 = 32771.
enum Part : unsigned {
    Login = 1u << 0,
    Nick = 1u << 1,
    VerifyPrompt = 1u << 2,
    VerifyEdit = 1u << 3,
    InfoCaption = 1u << 4,
    InfoBox = 1u << 5,
    AgreeAdd = 1u << 6,
    Agree = 1u << 7,
    Reject = 1u << 8,
    ReasonCaption = 1u << 9,
    ReasonEdit = 1u << 10,
    Placeholder = 1u << 11,
    GroupCaption = 1u << 12,
    GroupList = 1u << 13,
    NewGroup = 1u << 14,
    Ok = 1u << 15,
    Cancel = 1u << 16,
    // The three group widgets appear together or not at all in the expected tables, hence one
    // combined name.
    Groups = GroupCaption | GroupList | NewGroup,
};

// Asks isHidden and not isVisible: isVisible would be false for every child of a window that is
// not on screen, while isHidden tells what was decided for the part itself. That is why the layout
// can be checked on windows that were never shown.
unsigned ShownParts(const AddFriendWindow& w)
{
    const std::pair<QWidget*, Part> parts[] = {
        {w.LoginIdLine(), Login},     {w.NicknameLine(), Nick},         {w.VerifyPrompt(), VerifyPrompt},
        {w.VerifyEdit(), VerifyEdit}, {w.InfoCaption(), InfoCaption},   {w.InfoBox(), InfoBox},
        {w.AgreeAddOption(), AgreeAdd}, {w.AgreeOption(), Agree},       {w.RejectOption(), Reject},
        {w.ReasonCaption(), ReasonCaption}, {w.ReasonEdit(), ReasonEdit}, {w.Placeholder(), Placeholder},
        {w.GroupCaption(), GroupCaption}, {w.GroupList(), GroupList},   {w.NewGroupButton(), NewGroup},
        {w.OkButton(), Ok},           {w.CancelButton(), Cancel}};
    unsigned shown = 0;
    for (const auto& [widget, bit] : parts)
        if (!widget->isHidden())
            shown |= bit;
    return shown;
}

// The nickname contains markup on purpose, so a label that rendered it as rich text would fail the
// type table. The unit id 42 is the one expected in the recorded signals.
const StructFriendInfo kPeer = MakeUser(42, QStringLiteral("bob"), QStringLiteral("Bob <b>B</b>"), 3);

// Everything the window emits, with the texts read during the emission.
struct Recorder
{
    struct Response
    {
        int tag;
        int unitId;
        // Empty optional means the signal carried a null text pointer, which is different from an
        // empty string: agreeing sends null, rejecting without a reason sends "".
        std::optional<QString> text;
        int code;
    };
    struct Add
    {
        int unitId;
        QString text;
        int type;
    };
    struct Close
    {
        bool byOk;
        int type;
        int unitId;
    };
    std::vector<Add> adds;
    std::vector<Response> responses;
    std::vector<Close> closes;
    int privacyQueries = 0;
    int newGroups = 0;
    int pictures = 0;

    // The window is the context object of each connection, so they end with it. The lambdas keep
    // this, so a recorder must stay in place and must not be copied or moved while the window can
    // still emit.
    explicit Recorder(AddFriendWindow* w)
    {
        QObject::connect(w, &AddFriendWindow::signal_AddContact, w,
                         [this](LOGICGLOBALID id, QString text, AddFriendMsgType type) {
                             adds.push_back({id.nUnitID, text, int(type)});
                         });
        QObject::connect(w, &AddFriendWindow::signal_SendResponseMsg, w,
                         [this](int tag, LOGICGLOBALID id, LPCTSTR text, int code) {
                             // The text is copied into a QString here, so nothing recorded depends
                             // on the pointer once the emission is over.
                             std::optional<QString> t;
                             if (text)
                                 t = platform::FromWide(text);
                             responses.push_back({tag, id.nUnitID, t, code});
                         });
        QObject::connect(w, &AddFriendWindow::signal_afWndClose, w,
                         [this](bool byOk, AddFriendMsgType type, StructFriendInfo info) {
                             closes.push_back({byOk, int(type), info.globalID.nUnitID});
                         });
        QObject::connect(w, &AddFriendWindow::signal_GetUserPrivacy, w,
                         [this](int, LOGICGLOBALID) { ++privacyQueries; });
        QObject::connect(w, &AddFriendWindow::signal_CreateNewGroup, w, [this] { ++newGroups; });
        QObject::connect(w, &AddFriendWindow::signal_PictureBtnClicked, w,
                         [this](int, LOGICGLOBALID) { ++pictures; });
    }
};

// A window as the contact page makes it for an incoming message.
AddFriendWindow* IncomingWindow(AddFriendMsgType type)
{
    // The window is returned unshown and belongs to the caller. Tests that need it on screen call
    // show themselves or go through Incoming4.
    auto* w = new AddFriendWindow;
    w->SetMsgType(type);
    w->SetFriendInfo(kPeer);
    w->SetGroups({{0, QStringLiteral("My Friends")}, {5, QStringLiteral("Colleagues")}});
    w->SetMessage(QStringLiteral("hi, it's Bob"));
    return w;
}

// A window as the contact page makes it for an own request, answered with
// the peer's add policy.
AddFriendWindow* OutgoingWindow(int privacyMode)
{
    // Follows the order of a real request: RequestPrivacy moves the type to AFM_WAIT_PRIVACY, and
    // SetPrivacy then picks the final type from the mode and shows the window. Without the waiting
    // step SetPrivacy would meet a window of another type, which it leaves as it is, as the
    // incoming-window test shows for AFM_RECV_REQUEST.
    auto* w = new AddFriendWindow;
    w->SetMsgType(AFM_NEED_VERIFY);
    w->SetFriendInfo(kPeer);
    w->RequestPrivacy();
    w->SetGroups({{0, QStringLiteral("My Friends")}});
    w->SetPrivacy(privacyMode);
    return w;
}

// The key goes straight to the target widget. Qt passes a key event that the widget does not
// accept on to its parent, so a Return sent to an edit may also reach the window.
void PressReturn(QWidget* target)
{
    QTest::keyClick(target, Qt::Key_Return);
}

} // namespace

// infoCaption is null for types whose information box is hidden; the caption check is then
// skipped.
struct TypeRow
{
    AddFriendMsgType type;
    const char* title;
    unsigned shown;
    const char* ok;
    const char* infoCaption;
};

class AddFriendTypeTable : public ::testing::TestWithParam<TypeRow>
{
};

// Builds one window per type and compares title, visible parts and button text with the row.
TEST_P(AddFriendTypeTable, ShowsThePartsOfTheType)
{
    const TypeRow row = GetParam();
    QPointer<AddFriendWindow> w = IncomingWindow(row.type);
    EXPECT_EQ(w->GetMsgType(), row.type);
    EXPECT_EQ(w->TitleLine()->text(), QString::fromUtf8(row.title));
    EXPECT_EQ(ShownParts(*w), row.shown) << "type " << int(row.type);
    // The button text is padded with three spaces on each side, so a row's "OK" is compared as "
    // OK   ".
    EXPECT_EQ(w->OkButton()->text(), QStringLiteral("   %1   ").arg(QString::fromUtf8(row.ok)));
    if (row.infoCaption) {
        EXPECT_EQ(w->InfoCaption()->text(), QString::fromUtf8(row.infoCaption));
    }
    // The peer's texts are shown as they stand.
    EXPECT_EQ(w->NicknameLine()->textFormat(), Qt::PlainText);
    EXPECT_EQ(w->NicknameLine()->text(), QStringLiteral("Bob <b>B</b>"));
    EXPECT_EQ(w->LoginIdLine()->text(), QStringLiteral("bob"));
    // Agree-and-add is the preselected answer, with response code 8. This holds for AFM_RECV_ADDED
    // too, although that type does not show the option.
    if (row.type == AFM_RECV_REQUEST || row.type == AFM_RECV_ADDED) {
        EXPECT_EQ(w->GetResponse(), 8);
        EXPECT_TRUE(w->AgreeAddOption()->isChecked());
    }
    delete w;
}

// Cancel is offered just for the two types where the user still has something to decide, a request
// and being added. The group widgets appear in those two and in the two agreed types, since in
// each of them the peer may end up in a group.
INSTANTIATE_TEST_SUITE_P(
    Types, AddFriendTypeTable,
    ::testing::Values(
        TypeRow{AFM_RECV_REQUEST, "Want to make friends with you",
                Login | Nick | InfoCaption | InfoBox | AgreeAdd | Reject | Groups | Ok | Cancel, "OK",
                "Additional Information"},
        TypeRow{AFM_RECV_ADDED, "Add you as friend", Login | Nick | Groups | Ok | Cancel, "Add", nullptr},
        TypeRow{AFM_RECV_REJECTED, "Reject your request", Login | Nick | InfoCaption | InfoBox | Ok, "Close",
                "Reject Information"},
        TypeRow{AFM_RECV_AGREED, "Agree your request", Login | Nick | Groups | Ok, "OK", nullptr},
        TypeRow{AFM_RECV_AGREED_ADDED, "Agree and add you as a friend", Login | Nick | Groups | Ok, "OK", nullptr},
        TypeRow{AFM_RECV_REQUEST_FROM_FRIEND, "Add you as friend", Login | Nick | Ok, "OK", nullptr},
        TypeRow{AFM_RECV_ADDED_BY_FRIEND, "Add you as friend", Login | Nick | Ok, "Close", nullptr}));

// Covers the time between asking for the peer's policy and getting the answer: the window must
// stay out of sight and OK must have no effect.
TEST(AddFriendWindow, ANewOwnRequestWaitsHiddenAndOkDoesNothing)
{
    auto* w = new AddFriendWindow;
    // Attached before RequestPrivacy, as the privacy query is one of the signals counted.
    Recorder rec(w);
    // Shown first, so that the hidden state checked below is the result of the calls that follow
    // and not just of a window that was never shown.
    w->show();
    w->SetMsgType(AFM_NEED_VERIFY);
    w->SetFriendInfo(kPeer);
    w->RequestPrivacy();
    EXPECT_EQ(w->GetMsgType(), AFM_WAIT_PRIVACY);
    EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(ShownParts(*w), 0u);
    EXPECT_TRUE(w->TitleLine()->text().isEmpty());
    EXPECT_EQ(rec.privacyQueries, 1);

    // The slot is called directly because the OK button itself is hidden in this state; Return
    // takes the keyboard route to the same action.
    w->slot_OkBtnClicked();
    PressReturn(w);
    EXPECT_TRUE(rec.adds.empty());
    EXPECT_TRUE(rec.responses.empty());
    EXPECT_TRUE(rec.closes.empty());
    EXPECT_EQ(w->GetMsgType(), AFM_WAIT_PRIVACY);
    delete w;
}

struct PrivacyRow
{
    int mode;
    AddFriendMsgType newType;
    const char* title;
    unsigned shown;
    const char* ok;
};

class AddFriendPrivacyTable : public ::testing::TestWithParam<PrivacyRow>
{
};

// OutgoingWindow has already applied the mode, so the checks look at the finished result.
TEST_P(AddFriendPrivacyTable, ShowsTheFormThePolicyCallsFor)
{
    const PrivacyRow row = GetParam();
    QPointer<AddFriendWindow> w = OutgoingWindow(row.mode);
    EXPECT_EQ(w->GetMsgType(), row.newType);
    EXPECT_EQ(w->TitleLine()->text(), QString::fromUtf8(row.title));
    EXPECT_EQ(ShownParts(*w), row.shown) << "mode " << row.mode;
    EXPECT_EQ(w->OkButton()->text(), QStringLiteral("   %1   ").arg(QString::fromUtf8(row.ok)));
    // This holds for the unknown modes as well: the window comes up even though none of the listed
    // parts is shown in it.
    EXPECT_TRUE(w->isVisible());
    delete w;
}

// Modes 0, 1 and 2 each lead to a type of their own. The values 7 and -1 stand for modes the
// window does not know: it keeps waiting, with an empty title and no parts shown.
INSTANTIATE_TEST_SUITE_P(
    Modes, AddFriendPrivacyTable,
    ::testing::Values(PrivacyRow{0, AFM_ADD_DIRECT, "Who you will add", Login | Nick | Groups | Ok | Cancel, "OK"},
                      PrivacyRow{1, AFM_NEED_VERIFY, "Who you will add",
                                 Login | Nick | VerifyPrompt | VerifyEdit | Ok | Cancel, "OK"},
                      PrivacyRow{2, AFM_REFUSE_ALL, "Who reject everyone", Ok, "Close"},
                      PrivacyRow{7, AFM_WAIT_PRIVACY, "", 0, "OK"},
                      PrivacyRow{-1, AFM_WAIT_PRIVACY, "", 0, "OK"}));

// Mode 2 would turn an own request into AFM_REFUSE_ALL. On an incoming request it must change
// neither the type nor the parts; the only effect is that the window, unshown until then, becomes
// visible.
TEST(AddFriendWindow, PrivacyAnswerForAnIncomingWindowOnlyShowsIt)
{
    auto* w = IncomingWindow(AFM_RECV_REQUEST);
    const unsigned before = ShownParts(*w);
    w->SetPrivacy(2);
    EXPECT_EQ(w->GetMsgType(), AFM_RECV_REQUEST);
    EXPECT_EQ(ShownParts(*w), before);
    EXPECT_TRUE(w->isVisible());
    delete w;
}

// What OK, Cancel and Return emit, by type and choice.
struct ActionRow
{
    // Used as the test's name suffix, so it must be unique in the table and consist of letters,
    // digits or underscores.
    const char* name;
    // A function and not a ready window, because rows are created when gtest registers the tests;
    // this way each test builds and deletes its own window.
    std::function<AddFriendWindow*()> make;
    std::function<void(AddFriendWindow*)> act;
    std::vector<Recorder::Add> adds;
    std::vector<Recorder::Response> responses;
    std::vector<Recorder::Close> closes;
};

class AddFriendActionTable : public ::testing::TestWithParam<ActionRow>
{
};

// Runs one action and compares all three kinds of recorded signals, so a row with empty lists also
// proves that nothing was sent.
TEST_P(AddFriendActionTable, Emits)
{
    const ActionRow& row = GetParam();
    AddFriendWindow* w = row.make();
    // Attached after make, so signals emitted while the window was being set up, such as the
    // privacy query, are not recorded.
    Recorder rec(w);
    row.act(w);
    // A different count ends the test here; otherwise the loop below could read past the end of
    // the recorded list.
    ASSERT_EQ(rec.adds.size(), row.adds.size());
    for (size_t i = 0; i < row.adds.size(); ++i) {
        EXPECT_EQ(rec.adds[i].unitId, row.adds[i].unitId);
        EXPECT_EQ(rec.adds[i].text, row.adds[i].text);
        EXPECT_EQ(rec.adds[i].type, row.adds[i].type);
    }
    ASSERT_EQ(rec.responses.size(), row.responses.size());
    for (size_t i = 0; i < row.responses.size(); ++i) {
        // The tag is expected to be 0 for each response, whatever the row says.
        EXPECT_EQ(rec.responses[i].tag, 0);
        EXPECT_EQ(rec.responses[i].unitId, row.responses[i].unitId);
        EXPECT_EQ(rec.responses[i].text, row.responses[i].text);
        EXPECT_EQ(rec.responses[i].code, row.responses[i].code);
    }
    ASSERT_EQ(rec.closes.size(), row.closes.size());
    for (size_t i = 0; i < row.closes.size(); ++i) {
        EXPECT_EQ(rec.closes[i].byOk, row.closes[i].byOk);
        EXPECT_EQ(rec.closes[i].type, row.closes[i].type);
        EXPECT_EQ(rec.closes[i].unitId, 42);
    }
    // Reporting a close goes together with hiding the window; rows without a close make no claim
    // about visibility.
    if (!row.closes.empty()) {
        EXPECT_TRUE(w->isHidden());
    }
    delete w;
}

namespace {
void ClickOk(AddFriendWindow* w)
{
    w->OkButton()->click();
}
void ClickCancel(AddFriendWindow* w)
{
    w->CancelButton()->click();
}
// The 4 is the integer value of AFM_RECV_REQUEST, the type seen in the expected closes. The window
// is shown here because some actions need focus or visible buttons.
AddFriendWindow* Incoming4()
{
    auto* w = IncomingWindow(AFM_RECV_REQUEST);
    w->show();
    return w;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(
    Actions, AddFriendActionTable,
    ::testing::Values(
        ActionRow{"verify",
                  [] { return OutgoingWindow(1); },
                  [](AddFriendWindow* w) {
                      w->VerifyEdit()->setPlainText(QStringLiteral("I am Alice"));
                      ClickOk(w);
                  },
                  {{42, "I am Alice", 1}},
                  {},
                  {{true, 1, 42}}},
        ActionRow{"direct", [] { return OutgoingWindow(0); }, ClickOk, {{42, "", 2}}, {}, {{true, 2, 42}}},
        ActionRow{"refused", [] { return OutgoingWindow(2); }, ClickOk, {}, {}, {{true, 3, 42}}},
        ActionRow{"cancelOwn", [] { return OutgoingWindow(1); }, ClickCancel, {}, {}, {{false, 1, 42}}},
        ActionRow{"addBack", [] { return IncomingWindow(AFM_RECV_ADDED); }, ClickOk, {{42, "", 5}}, {}, {{true, 5, 42}}},
        ActionRow{"agreeAndAdd", Incoming4, ClickOk, {}, {{0, 42, std::nullopt, 8}}, {{true, 4, 42}}},
        ActionRow{"rejectWithReason",
                  Incoming4,
                  [](AddFriendWindow* w) {
                      // The reason is typed after choosing reject, the order a user would follow,
                      // and must arrive as the response text together with code 6.
                      w->RejectOption()->click();
                      w->ReasonEdit()->setText(QStringLiteral("no thanks"));
                      ClickOk(w);
                  },
                  {},
                  {{0, 42, QString("no thanks"), 6}},
                  {{true, 4, 42}}},
        // An option chosen without a mouse release (arrow keys) counts too.
        ActionRow{"rejectByKeyboard",
                  Incoming4,
                  [](AddFriendWindow* w) {
                      // setChecked emits toggled but not clicked, so the answer has to follow the
                      // checked state. With no reason typed, the text is empty and not null.
                      w->RejectOption()->setChecked(true);
                      ClickOk(w);
                  },
                  {},
                  {{0, 42, QString(""), 6}},
                  {{true, 4, 42}}},
        ActionRow{"rejectThenAgreeAndAdd",
                  Incoming4,
                  [](AddFriendWindow* w) {
                      // The reason typed for the rejection must be dropped once the choice
                      // changes: the expected response has a null text and code 8.
                      w->RejectOption()->click();
                      w->ReasonEdit()->setText(QStringLiteral("no"));
                      w->AgreeAddOption()->click();
                      ClickOk(w);
                  },
                  {},
                  {{0, 42, std::nullopt, 8}},
                  {{true, 4, 42}}},
        ActionRow{"cancelRequest", Incoming4, ClickCancel, {}, {}, {{false, 4, 42}}},
        ActionRow{"friendOk", [] { return IncomingWindow(AFM_RECV_REQUEST_FROM_FRIEND); }, ClickOk, {},
                  {{0, 42, std::nullopt, 9}}, {{true, 9, 42}}},
        ActionRow{"friendCancel", [] { return IncomingWindow(AFM_RECV_REQUEST_FROM_FRIEND); }, ClickCancel, {},
                  {{0, 42, std::nullopt, 9}}, {{false, 9, 42}}},
        ActionRow{"rejectedOk", [] { return IncomingWindow(AFM_RECV_REJECTED); }, ClickOk, {}, {}, {{true, 6, 42}}},
        ActionRow{"agreedOk", [] { return IncomingWindow(AFM_RECV_AGREED); }, ClickOk, {}, {}, {{true, 7, 42}}},
        ActionRow{"returnRunsOk", Incoming4, [](AddFriendWindow* w) { PressReturn(w); }, {},
                  {{0, 42, std::nullopt, 8}}, {{true, 4, 42}}},
        ActionRow{"returnRunsCancel",
                  Incoming4,
                  [](AddFriendWindow* w) {
                      // Checking the button only selects it for Return; no click is emitted, so
                      // the close with byOk false comes from the key press.
                      w->CancelButton()->setChecked(true);
                      PressReturn(w);
                  },
                  {},
                  {},
                  {{false, 4, 42}}},
        // Return in the reason edit answers once, not once more through the
        // window's own key handling.
        ActionRow{"returnInReason",
                  Incoming4,
                  [](AddFriendWindow* w) {
                      // Reject is chosen first, then the window is made active, since a widget
                      // gets keyboard focus only in an active window. If Return were handled by
                      // both the edit and the window, two responses would be recorded and the size
                      // check would fail.
                      w->RejectOption()->click();
                      QApplication::setActiveWindow(w);
                      w->ReasonEdit()->setFocus();
                      QTest::keyClicks(w->ReasonEdit(), QStringLiteral("busy"));
                      PressReturn(w->ReasonEdit());
                  },
                  {},
                  {{0, 42, QString("busy"), 6}},
                  {{true, 4, 42}}},
        ActionRow{"returnInVerify",
                  [] { return OutgoingWindow(1); },
                  [](AddFriendWindow* w) {
                      // Return ends the input here and adds no line break, so the text sent is
                      // exactly "hello". OutgoingWindow has already shown the window.
                      QTest::keyClicks(w->VerifyEdit(), QStringLiteral("hello"));
                      PressReturn(w->VerifyEdit());
                  },
                  {{42, "hello", 1}},
                  {},
                  {{true, 1, 42}}},
        // Cancel stays the Return action only while it can be seen.
        ActionRow{"hiddenCancelIsNotTheSelection",
                  [] {
                      // Cancel is selected while the request type still shows it; the change to
                      // AFM_RECV_REJECTED then hides it. Return must fall back to OK, hence byOk
                      // true with type 6.
                      auto* w = IncomingWindow(AFM_RECV_REQUEST);
                      w->CancelButton()->setChecked(true);
                      w->SetMsgType(AFM_RECV_REJECTED);
                      w->show();
                      return w;
                  },
                  [](AddFriendWindow* w) { PressReturn(w); },
                  {},
                  {},
                  {{true, 6, 42}}},
        ActionRow{"newGroupByReturn",
                  Incoming4,
                  [](AddFriendWindow* w) {
                      // With the new-group button selected, Return must neither answer the request
                      // nor close the window, so all three lists stay empty.
                      w->NewGroupButton()->setChecked(true);
                      PressReturn(w);
                  },
                  {},
                  {},
                  {}}),
    [](const ::testing::TestParamInfo<ActionRow>& info) { return std::string(info.param.name); });

// Selection is reported by group id, not by position in the list: the starting groups have the ids
// 0 and 5 at positions 0 and 1.
TEST(AddFriendWindow, NewGroupsAreOfferedAndChosen)
{
    auto* w = IncomingWindow(AFM_RECV_REQUEST);
    Recorder rec(w);
    ASSERT_EQ(w->GroupList()->count(), 2);
    EXPECT_EQ(w->GroupList()->itemText(0), QStringLiteral("My Friends"));
    EXPECT_EQ(w->GetSelectedGroup(), 0);
    w->NewGroupButton()->click();
    EXPECT_EQ(rec.newGroups, 1);
    // Plays the owner's reply to the new-group signal. The group is appended as the third entry
    // and selected at once, so the selected id becomes 9.
    w->slot_OnCreateNewGroup(9, QStringLiteral("Band"));
    EXPECT_EQ(w->GroupList()->count(), 3);
    EXPECT_EQ(w->GetSelectedGroup(), 9);
    // With no groups left there is no entry to read an id from, and the result is 0, the same id
    // that "My Friends" had.
    w->SetGroups({});
    EXPECT_EQ(w->GetSelectedGroup(), 0);
    w->slot_PictureBtnClicked();
    EXPECT_EQ(rec.pictures, 1);
    delete w;
}

// An empty message is replaced by "(None)". A message with markup must come back character for
// character; if it were parsed as HTML, the tag would be missing from the plain text.
TEST(AddFriendWindow, AnEmptyAdditionalTextShowsNone)
{
    auto* w = IncomingWindow(AFM_RECV_REQUEST);
    w->SetMessage(QString());
    EXPECT_EQ(w->InfoBox()->toPlainText(), QStringLiteral("(None)"));
    w->SetMessage(QStringLiteral("<img src=x>hello"));
    EXPECT_EQ(w->InfoBox()->toPlainText(), QStringLiteral("<img src=x>hello"));
    delete w;
}

// The verification text keeps to 50 characters wherever the cursor is.
struct LimitRow
{
    const char* name;
    QString before;
    int cursor; // where the insertion happens
    QString inserted;
    QString expected;
};

class VerifyLimitTable : public ::testing::TestWithParam<LimitRow>
{
};

// The limit must cut the inserted text and keep what was already there, also when the insertion is
// at the start or in the middle.
TEST_P(VerifyLimitTable, KeepsFiftyCharacters)
{
    const LimitRow& row = GetParam();
    AddFriendWindow* w = OutgoingWindow(1);
    QMTextEdit* edit = w->VerifyEdit();
    edit->setPlainText(row.before);
    // textCursor returns a copy, so moving it has no effect on the edit until it is handed back
    // with setTextCursor.
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(row.cursor);
    edit->setTextCursor(cursor);
    edit->insertPlainText(row.inserted);
    EXPECT_EQ(edit->toPlainText(), row.expected);
    // Checked apart from the expected text so that the rows stay tied to the window's own
    // constant. The size counts UTF-16 units, not visible characters.
    EXPECT_LE(edit->toPlainText().size(), AddFriendWindow::kMaxVerifyLength);
    delete w;
}

// What fits is 50 minus the text already there: 10 characters leave room for 40 of the 120 pasted,
// 10 + 10 leave room for 30 of the 60. A full text takes nothing, so the Z is dropped. The pasted
// emoji are two units each, so 25 of the 30 fit; after 49 units only one is free, and half a pair
// must not remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyLimitTable,
    ::testing::Values(LimitRow{"paste120AtEnd", "", 0, QString(120, 'x'), QString(50, 'x')},
                      LimitRow{"paste120AtStart", "0123456789", 0, QString(120, 'x'),
                               QString(40, 'x') + "0123456789"},
                      LimitRow{"paste60InMiddle", QString(10, 'a') + QString(10, 'b'), 10, QString(60, 'x'),
                               QString(10, 'a') + QString(30, 'x') + QString(10, 'b')},
                      LimitRow{"typeOneTooMany", QString(50, 'a'), 25, "Z", QString(50, 'a')},
                      LimitRow{"fits", "abc", 3, "def", "abcdef"},
                      // 49 units, then a two-unit character: it goes whole.
                      LimitRow{"surrogatePair", QString(49, 'a'), 49, QString::fromUtf8("\xf0\x9f\x98\x80"),
                               QString(49, 'a')},
                      LimitRow{"surrogatePairsPasted", "", 0, QString::fromUtf8("\xf0\x9f\x98\x80").repeated(30),
                               QString::fromUtf8("\xf0\x9f\x98\x80").repeated(25)}),
    [](const ::testing::TestParamInfo<LimitRow>& info) { return std::string(info.param.name); });

// With setPlainText there is no insertion point to cut at, so the end is cut: of 30 a and 40 b,
// all the a and the first 20 b remain.
TEST(AddFriendWindow, AProgrammaticLongTextIsCutToTheFirstFifty)
{
    AddFriendWindow* w = OutgoingWindow(1);
    // setPlainText leaves the cursor at the start, before nothing to delete.
    w->VerifyEdit()->setPlainText(QString(30, 'a') + QString(40, 'b'));
    EXPECT_EQ(w->VerifyEdit()->toPlainText(), QString(30, 'a') + QString(20, 'b'));
    delete w;
}

// Goes through both kinds of close on the same window: a normal one reports and hides but keeps
// the object, a silent one reports nothing and destroys it.
TEST(AddFriendWindow, ACloseRequestReportsOnceAndASilentOneDestroysTheWindow)
{
    QPointer<AddFriendWindow> w = IncomingWindow(AFM_RECV_REQUEST);
    Recorder rec(w);
    w->show();
    // close returns false when the close event was not accepted. The window handles the request
    // itself by reporting and hiding.
    EXPECT_FALSE(w->close());
    ASSERT_EQ(rec.closes.size(), 1u);
    EXPECT_FALSE(rec.closes[0].byOk);
    EXPECT_EQ(rec.closes[0].type, 4);
    EXPECT_TRUE(w->isHidden());
    // Run before the pointer is checked, because a deletion that was merely queued would otherwise
    // go unnoticed.
    RunDeferredDeletes();
    // Shown when the user closed it: the owner may still keep it.
    ASSERT_FALSE(w.isNull());

    w->show();
    // After the silent mark the count of closes must stay at 1, although the window is visible
    // again. close still returns false, and the object goes away through the deferred delete.
    w->SetSilentClose();
    EXPECT_FALSE(w->close());
    EXPECT_EQ(rec.closes.size(), 1u);
    RunDeferredDeletes();
    EXPECT_TRUE(w.isNull());
}

// The owner closes the window again from inside the signal of the first close. The outer call is
// still running in the object at that moment, so the destruction has to be deferred, and it shows
// only after RunDeferredDeletes.
TEST(AddFriendWindow, AWindowTheOwnerDropsWhileReportingIsDestroyed)
{
    QPointer<AddFriendWindow> w = IncomingWindow(AFM_RECV_REQUEST);
    // The owner's answer to a title-bar close: mark silent, close, forget.
    QObject::connect(w, &AddFriendWindow::signal_afWndClose, w, [&w](bool, AddFriendMsgType, StructFriendInfo) {
        // The mark must come before the nested close, or that close would count as an ordinary
        // request.
        w->SetSilentClose();
        w->close();
    });
    w->show();
    w->close();
    RunDeferredDeletes();
    EXPECT_TRUE(w.isNull());
}

// Mode 2 gives a window with nothing but a Close button, and pressing it hides the window. Being
// already hidden is what separates this close from a title-bar close, after which the object
// survives.
TEST(AddFriendWindow, AFinishedWindowTheOwnerClosesIsDestroyed)
{
    // OK hid it; the owner then closes it without a silent mark.
    QPointer<AddFriendWindow> w = OutgoingWindow(2);
    Recorder rec(w);
    w->OkButton()->click();
    ASSERT_TRUE(w->isHidden());
    w->close();
    RunDeferredDeletes();
    EXPECT_TRUE(w.isNull());
}

// contact tells whether the peer is a contact already; adds is the expected result.
struct AgreedRow
{
    bool byOk;
    AddFriendMsgType type;
    bool contact;
    bool adds;
};

class AgreedAnswerTable : public ::testing::TestWithParam<AgreedRow>
{
};

// AgreedAnswerAddsPeer is static, so the rule is tested without building a window.
TEST_P(AgreedAnswerTable, AddsOnlyWhenTheUserSaidOk)
{
    const AgreedRow row = GetParam();
    EXPECT_EQ(AddFriendWindow::AgreedAnswerAddsPeer(row.byOk, row.type, row.contact), row.adds);
}

// The peer is added only if OK was pressed, the type is one of the two agreed ones, and contact is
// false. Each row that expects false breaks just one of these conditions, so a failing row points
// to the condition that was lost.
INSTANTIATE_TEST_SUITE_P(Rows, AgreedAnswerTable,
                         ::testing::Values(AgreedRow{true, AFM_RECV_AGREED, false, true},
                                           AgreedRow{true, AFM_RECV_AGREED_ADDED, false, true},
                                           AgreedRow{false, AFM_RECV_AGREED, false, false},
                                           AgreedRow{false, AFM_RECV_AGREED_ADDED, false, false},
                                           AgreedRow{true, AFM_RECV_AGREED, true, false},
                                           AgreedRow{true, AFM_RECV_REJECTED, false, false},
                                           AgreedRow{true, AFM_RECV_REQUEST, false, false}));
