// Escape in the client's windows: it empties the line the user typed into,
// closes what holds nothing typed, and never throws away a draft, unsent
// profile edits or the main window.
#include "tests/client/app/apptestsupport.h"

#include "client/chat/chatcontentedit.h"
#include "client/chat/chateditwidget.h"
#include "client/chat/chatmgr.h"
#include "client/chat/chatwindow.h"
#include "client/contacts/contactmgr.h"
#include "client/settings/pagepersonal.h"
#include "client/settings/profilewnd.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/dlgmodel.h"
#include "client/shell/widgets/messagewindow.h"

#include <QAction>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using EscapeTest = MainFrameTest;

// Runs a table of windows and checks what the Escape key does to each. A row's prepare shows its
// window and returns the widget that has the focus; the loop then sends the row's Escape presses,
// compares the window's visibility with staysOpen and runs after. The rows run in order over one
// signed-in main window and share the search field, the chat partner, the profile window and one
// dialog, so a row that needs an empty field clears it first.
struct EscapeCase {
    const char* name;
    // Shows the window, types what the case needs and gives the widget the
    // keys go to.
    std::function<QWidget*()> prepare;
    // Number of presses. More than one is used where a further Escape must still leave the window
    // open, or where the first empties a line and the next closes.
    int escapes;
    // Compared only after the last press. A window that was deleted counts as closed, just like a
    // hidden one.
    bool staysOpen;
    // What must hold after the keys (true when nothing more is checked).
    std::function<bool()> after;
};

} // namespace

TEST_F(EscapeTest, EscapeNeverThrowsAwayTypedWork)
{
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    frame->show();
    ClearLineEdit* search = probe().contactMgr()->filterEdit();
    const StructFriendInfo bob = Person(31, QStringLiteral("31000"), QStringLiteral("Bob"), 2);
    // Opens the chat through the manager's slot, then fetches the window by Bob's unit id 31, the
    // same id the draft row uses to find it again afterwards.
    const auto chat = [this, bob]() {
        probe().chatMgr()->slot_StartChat(bob);
        ChatWindow* window = probe().chatMgr()->chatWindow(31);
        window->show();
        window->input()->editor()->setFocus();
        return window;
    };
    const auto profile = [this]() {
        probe().modifyProfileAction()->trigger();
        return probe().profileWnd();
    };
    // The focus is set before typing because the loop sends Escape to the window's focus widget,
    // which must be the line just typed into.
    const auto typeInto = [](QWidget* edit, const char* text) {
        edit->setFocus();
        QTest::keyClicks(edit, QString::fromLatin1(text));
        return edit;
    };
    auto dialog = std::make_unique<DlgModel>();
    auto* dialogEdit = new QLineEdit(dialog.get());
    dialog->GetGridLayout()->addWidget(dialogEdit, 1, 0);

    // The lambdas refer to the locals above, so the table has to stay in the same scope as the
    // dialog and the helpers.
    const EscapeCase cases[] = {
        {"main window, search field with text: emptied, the window stays",
         [&] {
             search->clear();
             return typeInto(search, "bo");
         },
         1, true, [&] { return !search->HoldsText() && frame->isVisible(); }},
        {"main window, empty search field: the window does not go to the tray",
         [&] {
             // Both presses meet an empty field, so neither has text to remove; the window must be
             // neither hidden nor minimized after the second.
             search->clear();
             search->setFocus();
             return search;
         },
         2, true, [&] { return frame->isVisible() && !frame->isMinimized(); }},
        {"chat window with a draft: the window and the draft stay",
         [&] { return typeInto(chat()->input()->editor(), "see you at 5"); }, 1, true,
         [this] {
             // Looked up anew instead of kept from prepare, so a closed chat gives a failed check
             // and not a stale pointer.
             ChatWindow* window = probe().chatMgr()->chatWindow(31);
             return window && window->input()->editor()->toPlainText() == QStringLiteral("see you at 5");
         }},
        {"chat window without a draft: closes",
         [&] {
             ChatWindow* window = chat();
             // The row before left "see you at 5" in Bob's chat; any draft remaining would keep
             // this window open.
             window->input()->clear();
             return window->input()->editor();
         },
         1, false, nullptr},
        {"profile, typed into the e-mail box: the line is emptied, the edit stays",
         [&] { return typeInto(profile()->personalPage()->emailBox(), "x"); }, 2, true,
         [this] {
             // The second press comes when the line is already empty and must still not close the
             // form. Undo being available shows the "x" was removed as an edit the user can take
             // back; setText would have cleared the undo history.
             ProfileWnd* window = probe().profileWnd();
             return window && window->personalPage()->emailBox()->text().isEmpty()
                    && window->personalPage()->emailBox()->isUndoAvailable();
         }},
        {"profile, an edit elsewhere: Escape from an untouched field keeps it",
         [&] {
             ProfileWnd* window = profile();
             typeInto(window->personalPage()->homepageBox(), "example.org");
             // Moves the focus off the edited line, so that Escape arrives at a field with no
             // changes while the homepage edit is pending.
             window->personalPage()->nicknameBox()->setFocus();
             return window->personalPage()->nicknameBox();
         },
         1, true,
         [this] {
             ProfileWnd* window = probe().profileWnd();
             // Only the end is compared, so text that was in the box before the typing does not
             // matter.
             return window && window->personalPage()->homepageBox()->text().endsWith(QStringLiteral("example.org"));
         }},
        {"profile without edits: closes",
         [&] {
             ProfileWnd* window = profile();
             window->personalPage()->emailBox()->setFocus();
             return window->personalPage()->emailBox();
         },
         1, false, nullptr},
        {"message box: closes",
         [] {
             MessageWindow* box = MessageWindow::Instance();
             box->SetType(0);
             box->SetText(QStringLiteral("Port is busy now"));
             box->ShowMessage();
             // The box is itself the top-level window, so window() returns it, and it takes the
             // key when no child has the focus.
             return box;
         },
         1, false, nullptr},
        {"dialog with typed text: emptied by the first Escape, closed by the second",
         [&] {
             dialog->show();
             return typeInto(dialogEdit, "group");
         },
         2, false, [&] { return dialogEdit->text().isEmpty(); }},
        {"empty dialog: closes",
         [&] {
             dialogEdit->clear();
             dialog->show();
             dialogEdit->setFocus();
             return dialogEdit;
         },
         1, false, nullptr},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* target = c.prepare();
        ASSERT_NE(target, nullptr);
        // Turns null if Escape deletes the window, which keeps the later checks from touching a
        // dead object.
        QPointer<QWidget> window = target->window();
        // Without this a row that expects a closed window would pass even if it had never been
        // shown.
        ASSERT_TRUE(window->isVisible());
        for (int i = 0; i < c.escapes; ++i) {
            // Read again for every press, since the one before may have moved the focus or closed
            // the window. The window itself is the fallback, and no key is sent once it is gone.
            QWidget* to = window && window->focusWidget() ? window->focusWidget() : window.data();
            if (to)
                QTest::keyClick(to, Qt::Key_Escape);
        }
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(window && window->isVisible(), c.staysOpen);
        if (c.after) {
            EXPECT_TRUE(c.after());
        }
        // Leaves no window open for the next row, except the main window, which the fixture owns
        // and later rows still need.
        if (window && window != frame.get())
            window->close();
        QCoreApplication::sendPostedEvents();
    }
}
