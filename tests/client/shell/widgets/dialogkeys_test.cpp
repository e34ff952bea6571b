// Enter and Escape in the message boxes and framed windows: Enter takes the
// default button, Escape cancels or closes, wherever the keyboard focus is.
#include "client/shell/widgets/configmessagewindow.h"
#include "client/shell/widgets/dlgmodel.h"
#include "client/shell/widgets/messagewindow.h"
#include "client/shell/widgets/passwdlineedit.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <tuple>

#include <gtest/gtest.h>

namespace {

// Default stands for the default push button of a framed dialog. None covers a box closed without
// a signal and also one that answered more than once.
enum class Answer { Ok, Cancel, Default, None };

// One kind of box, shown and ready for a key; `answer` tells which of its
// answers came.
struct Box {
    // A plain pointer that owns nothing; the window lives through keep, or is the shared
    // MessageWindow, which outlives the case.
    QWidget* window = nullptr;
    std::function<Answer()> answer;
    std::shared_ptr<void> keep;
};

// Counts rather than flags, so an Enter handled twice, once by the button and once by the window,
// is noticed: ok = 2 gives None and fails the case.
struct BoxAnswers {
    int ok = 0;
    int cancel = 0;
    int byDefault = 0;
    Answer Which() const
    {
        if (ok + cancel + byDefault > 1)
            return Answer::None; // more than one answer is as wrong as none
        return ok ? Answer::Ok : cancel ? Answer::Cancel : byDefault ? Answer::Default : Answer::None;
    }
};

// Keeps the parts of a case alive while it runs.
template <class... T>
std::shared_ptr<void> Keep(T... parts)
{
    // The tuple holds copies of the shared pointers, and shared_ptr<void> still remembers how to
    // destroy it, so one member of Box can keep parts of different types.
    return std::make_shared<std::tuple<T...>>(parts...);
}

Box SharedBox(int type)
{
    // The same window serves all the cases of this kind, so the handlers of the case before are
    // disconnected first. Otherwise they would stay attached and go on counting into old answers.
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    QObject::disconnect(box, &MessageWindow::OKBtnClickedSignal, nullptr, nullptr);
    QObject::disconnect(box, &MessageWindow::CancelBtnClickedSignal, nullptr, nullptr);
    auto answers = std::make_shared<BoxAnswers>();
    QObject::connect(box, &MessageWindow::OKBtnClickedSignal, [answers] { ++answers->ok; });
    QObject::connect(box, &MessageWindow::CancelBtnClickedSignal, [answers] { ++answers->cancel; });
    // In the cases below, type 0 answers with OK alone, and type 1 is a question whose focus
    // starts on Cancel.
    box->SetType(type);
    box->SetText(QStringLiteral("Port is busy now"));
    box->ShowMessage();
    return {box, [answers] { return answers->Which(); }, answers};
}

Box ConfirmBox(int type)
{
    // A new window per case, so there is nothing to disconnect. Its type 1 takes Enter as OK,
    // unlike the shared question box. The handlers hold the answers but not the box, so the box
    // can be freed.
    auto box = std::make_shared<ConfigMessageWindow>();
    auto answers = std::make_shared<BoxAnswers>();
    QObject::connect(box.get(), &ConfigMessageWindow::OKBtnClickedSignal, [answers] { ++answers->ok; });
    QObject::connect(box.get(), &ConfigMessageWindow::CancelBtnClickedSignal, [answers] { ++answers->cancel; });
    box->SetType(type);
    box->SetText(QStringLiteral("Would you like to quit OXU?"));
    box->show();
    return {box.get(), [answers] { return answers->Which(); }, Keep(box, answers)};
}

// A framed dialog with a line edit and a default push button, as the
// profile and history windows are built.
Box FramedDialog(bool focusInEdit, const char* typed = "")
{
    auto dialog = std::make_shared<DlgModel>();
    // The edit and the button are children of the dialog, so keeping the dialog alive keeps them
    // too.
    auto* edit = new QLineEdit(dialog.get());
    auto* button = new QPushButton(QStringLiteral("Save"), dialog.get());
    button->setDefault(true);
    dialog->GetGridLayout()->addWidget(edit, 1, 0);
    dialog->GetGridLayout()->addWidget(button, 2, 0);
    auto answers = std::make_shared<BoxAnswers>();
    QObject::connect(button, &QPushButton::clicked, [answers] { ++answers->byDefault; });
    dialog->show();
    if (focusInEdit)
        edit->setFocus();
    // The keys go straight to the edit, focused or not, and count as typed by the user. This is
    // how a dialog can hold typed text while focusInEdit is false; an empty string sends nothing.
    QTest::keyClicks(edit, QString::fromLatin1(typed));
    return {dialog.get(), [answers] { return answers->Which(); }, Keep(dialog, answers)};
}

// A key as the user types it: to the focused widget, passed up from there.
void Type(QWidget* window, Qt::Key key)
{
    // The window's own focus child gets the key, which works even if the window is not the active
    // one. A window without one gets the key itself.
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, key);
}

struct KeyCase {
    const char* name;
    // A function and not a finished box: the cases of one kind share a window, so each must be set
    // up just before its key.
    std::function<Box()> make;
    Qt::Key key;
    Answer expected;
    // Whether the window is still visible after the key, checked apart from the answer because
    // Escape can close a box without one.
    bool staysOpen;
};

} // namespace

TEST(DialogKeys, EnterTakesTheDefaultAndEscapeCancelsOrCloses)
{
    // Escape answers Cancel where there is a question and merely closes a notice. In a framed
    // dialog it depends on typed text: an empty edit lets the window close, while "abc" keeps it
    // open wherever the focus is.
    const KeyCase cases[] = {
        {"information box, Enter is OK", [] { return SharedBox(0); }, Qt::Key_Return, Answer::Ok, false},
        {"information box, keypad Enter is OK", [] { return SharedBox(0); }, Qt::Key_Enter, Answer::Ok, false},
        {"information box, Escape closes", [] { return SharedBox(0); }, Qt::Key_Escape, Answer::None, false},
        {"question box, Enter is the focused Cancel", [] { return SharedBox(1); }, Qt::Key_Return, Answer::Cancel,
         false},
        {"question box, Escape cancels", [] { return SharedBox(1); }, Qt::Key_Escape, Answer::Cancel, false},
        {"quit confirmation, Enter confirms", [] { return ConfirmBox(1); }, Qt::Key_Return, Answer::Ok, false},
        {"quit confirmation, Escape cancels", [] { return ConfirmBox(1); }, Qt::Key_Escape, Answer::Cancel, false},
        {"confirmation notice, Enter is OK", [] { return ConfirmBox(0); }, Qt::Key_Return, Answer::Ok, false},
        {"confirmation notice, Escape closes", [] { return ConfirmBox(0); }, Qt::Key_Escape, Answer::None, false},
        {"framed dialog, Enter presses the default", [] { return FramedDialog(false); }, Qt::Key_Return,
         Answer::Default, true},
        {"framed dialog, Enter in a line edit presses the default", [] { return FramedDialog(true); },
         Qt::Key_Return, Answer::Default, true},
        {"framed dialog, Escape in an empty line edit closes", [] { return FramedDialog(true); }, Qt::Key_Escape,
         Answer::None, false},
        {"framed dialog, Escape in a line edit with typed text empties it and stays",
         [] { return FramedDialog(true, "abc"); }, Qt::Key_Escape, Answer::None, true},
        {"framed dialog holding typed text, Escape keeps it open",
         [] { return FramedDialog(false, "abc"); }, Qt::Key_Escape, Answer::None, true},
        {"framed dialog, other keys do nothing", [] { return FramedDialog(false); }, Qt::Key_A, Answer::None, true},
    };
    for (const KeyCase& c : cases) {
        Box box = c.make();
        ASSERT_TRUE(box.window->isVisible()) << c.name;
        Type(box.window, c.key);
        EXPECT_EQ(box.answer(), c.expected) << c.name;
        EXPECT_EQ(box.window->isVisible(), c.staysOpen) << c.name;
        // Hides the dialogs that stayed open, so the next case does not start with an old window
        // on screen.
        box.window->hide();
    }
}

TEST(DialogKeys, EscapeEmptiesATypedFieldThatAllowsNoSelection)
{
    DlgModel window;
    // This field allows no selection, so emptying it cannot rely on selecting the text and
    // deleting it.
    auto* password = new PasswdLineEdit(&window);
    window.GetGridLayout()->addWidget(password, 1, 0);
    window.show();
    password->setFocus();
    QTest::keyClicks(password, QStringLiteral("secret"));
    // Created after the typing, so the six letters of "secret" are not counted.
    QSignalSpy edited(password, &QLineEdit::textEdited);
    QTest::keyClick(password, Qt::Key_Escape);
    EXPECT_TRUE(password->text().isEmpty());
    // Emptying counts as an edit by the user, reported once. QLineEdit::setText would not send
    // textEdited, and listeners would miss the change.
    EXPECT_EQ(edited.count(), 1);
    EXPECT_TRUE(window.isVisible());
    // Emptied, nothing typed is left: the next Escape closes.
    QTest::keyClick(password, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST(DialogKeys, EscapeLeavesAWindowWithoutCloseButtonOpen)
{
    // Escape stands in for the close button: where the window style offers none, the key must not
    // close the window either.
    DlgModel window;
    window.SetWindowStyle(2); // no title bar buttons at all
    window.show();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
}
