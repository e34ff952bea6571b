/*
 * Exercises several line edits that add a clear button, a hint, an icon, hotkey capture or
 * password protection to a plain text field. No widget is shown: events are delivered to it
 * directly, and the results are read from its text, palette and buttons. Hints and prompts are
 * real content of the field, so text() returns them, and the tests follow when they give way to
 * the user's input and when they return. The hotkey test replays whole key sequences from a table.
 */
#include "tests/client/shell/widgets/widgetevents.h"

#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/cmylineedit.h"
#include "client/shell/widgets/hotkeylineedit.h"
#include "client/shell/widgets/iconlineedit.h"
#include "client/shell/widgets/lineeditbutton.h"
#include "client/shell/widgets/passwdlineedit.h"
#include "client/shell/widgets/tooltiplineedit.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QSignalSpy>
#include <QStyle>

#include <gtest/gtest.h>

using testinput::Key;

TEST(ClearLineEdit, ClearButtonEmptiesThenSignals)
{
    ClearLineEdit edit;
    auto* clear = edit.findChild<LineEditButton*>(QStringLiteral("clearButton"));
    ASSERT_TRUE(clear);
    EXPECT_TRUE(clear->isHidden());
    EXPECT_EQ(edit.focusPolicy(), Qt::ClickFocus);
    edit.setText(QStringLiteral("alice"));
    EXPECT_FALSE(clear->isHidden());

    QStringList order;
    // QLineEdit::setText alone does not emit textEdited, so the clear button has to bring this
    // signal about in some other way.
    QObject::connect(&edit, &QLineEdit::textEdited, [&](const QString& t) { order << "edited:" + t; });
    QObject::connect(&edit, &ClearLineEdit::signal_clearBtnClicked,
                     [&] { order << "cleared:" + edit.text(); });
    clear->click();
    // Both entries end in nothing, which shows that the text was already empty when either handler
    // ran. A handler of the second signal may therefore read the field at once.
    EXPECT_EQ(order, (QStringList{"edited:", "cleared:"}));
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_TRUE(clear->isHidden());
}

TEST(ClearLineEdit, HintComesAndGoesWithTheMouse)
{
    QWidget window;
    auto* edit = new ClearLineEdit(&window);
    // Read before the hint is set, because the hint turns the text gray and the first enter must
    // bring back this very colour.
    const QColor normal = edit->palette().color(QPalette::Text);
    edit->SetHintText(QStringLiteral("Search"));
    // The hint is returned by text() like typed input, so a caller cannot tell the two apart from
    // the text alone.
    EXPECT_EQ(edit->text(), QStringLiteral("Search"));
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::gray));
    testinput::Enter(edit);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(edit->palette().color(QPalette::Text), normal);
    testinput::Leave(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("Search"));
    testinput::Enter(edit);
    edit->setText(QStringLiteral("bob"));
    testinput::Leave(edit);
    // Leaving puts the hint back only into an empty field, so text entered in the meantime
    // survives.
    EXPECT_EQ(edit->text(), QStringLiteral("bob"));

    ClearLineEdit plain;
    testinput::Enter(&plain);
    testinput::Leave(&plain);
    EXPECT_TRUE(plain.text().isEmpty());
}

TEST(IconLineEdit, PaddingAndButtonPlace)
{
    IconLineEdit edit;
    edit.resize(100, 22);
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    LineEditButton* button = edit.SetRightIcon(QIcon(icon));
    // The icon size has to be set before the two calls below, since both the padding and the
    // button position are worked out from its 16 pixels.
    button->setIconSize(QSize(16, 16));
    edit.UpdateStyleSheet();
    edit.PlaceButtons();
    // The frame width depends on the style in use, so the expected values are computed from it.
    const int f = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    EXPECT_EQ(edit.styleSheet(),
              QStringLiteral("QLineEdit { padding-left: 0px; padding-right: %1px }").arg(16 + f));
    // The x position counts back from the last pixel column, 99, by the icon and two frame widths.
    // The y position of 3 is what centring 16 pixels in a height of 22 gives.
    EXPECT_EQ(button->pos(), QPoint(99 - 16 - 2 * f, 3));
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    // The same results in plain numbers for a frame of 2: 16 + 2 = 18 and 99 - 16 - 4 = 79.
    if (f == 2) {
        EXPECT_TRUE(edit.styleSheet().contains("padding-right: 18px"));
        EXPECT_EQ(button->pos(), QPoint(79, 3));
    }
}

namespace {

// Modifier keys carry the state before the event, as the window system sends
// them; QKeyEvent::modifiers() reports the state after it.
struct Stroke {
    QEvent::Type type;
    int key;
    // Pressing Alt while Ctrl is down carries only Ctrl, but releasing Alt in that state carries
    // Ctrl and Alt.
    Qt::KeyboardModifiers mods;
    const char* text;
};

const auto P = QEvent::KeyPress;
const auto U = QEvent::KeyRelease;
const Qt::KeyboardModifiers C = Qt::ControlModifier;
const Qt::KeyboardModifiers A = Qt::AltModifier;
const Qt::KeyboardModifiers S = Qt::ShiftModifier;
const Qt::KeyboardModifiers N = Qt::NoModifier;

} // namespace

// The modifiers are a sum in which Alt counts 1, Ctrl 2 and Shift 4, so Ctrl+Shift gives 6. A key
// pressed without modifiers gets Ctrl+Alt, as F5 does, and Shift is dropped when all three are
// held. Until a main key is taken the key stays at 88, the code of X, even though the field reads
// "None" or "Ctrl+".
TEST(HotkeyLineEdit, KeySequenceTable)
{
    const struct {
        const char* name;
        std::vector<Stroke> strokes;
        // Built from the key code and not from the typed character: Alt+Shift+7 types "&" but is
        // shown with 7.
        const char* shown;
        int modifiers;
        int key;
    } cases[] = {
        {"ctrl alt z",
         {{P, Qt::Key_Control, N, ""}, {P, Qt::Key_Alt, C, ""}, {P, Qt::Key_Z, C | A, "z"},
          {U, Qt::Key_Z, C | A, "z"}, {U, Qt::Key_Alt, C | A, ""}, {U, Qt::Key_Control, C, ""}},
         "Ctrl+Alt+Z", 3, 90},
        {"f5 alone", {{P, Qt::Key_F5, N, ""}, {U, Qt::Key_F5, N, ""}}, "Ctrl+Alt+F5", 3, Qt::Key_F5},
        {"ctrl held", {{P, Qt::Key_Control, N, ""}}, "Ctrl+", 2, 88},
        {"ctrl released", {{P, Qt::Key_Control, N, ""}, {U, Qt::Key_Control, C, ""}}, "None", 2, 88},
        {"ctrl backspace", {{P, Qt::Key_Control, N, ""}, {P, Qt::Key_Backspace, C, "\b"}}, "None", 2, 88},
        {"ctrl delete", {{P, Qt::Key_Control, N, ""}, {P, Qt::Key_Delete, C, ""}}, "None", 2, 88},
        {"shift a", {{P, Qt::Key_Shift, N, ""}, {P, Qt::Key_A, S, "A"}, {U, Qt::Key_A, S, "A"},
                     {U, Qt::Key_Shift, S, ""}}, "Shift+A", 4, 65},
        {"alt shift 7", {{P, Qt::Key_7, A | S, "&"}}, "Alt+Shift+7", 5, Qt::Key_7},
        {"ctrl shift q", {{P, Qt::Key_Q, C | S, "Q"}}, "Ctrl+Shift+Q", 6, Qt::Key_Q},
        {"ctrl alt shift k",
         {{P, Qt::Key_Control, N, ""}, {P, Qt::Key_Alt, C, ""}, {P, Qt::Key_Shift, C | A, ""},
          {P, Qt::Key_K, C | A | S, "K"}},
         "Ctrl+Alt+K", 3, 75},
    };
    for (const auto& c : cases) {
        // A new field for each row, so that no held modifier or stored key carries over from the
        // row before.
        HotkeyLineEdit edit;
        EXPECT_EQ(edit.text(), QStringLiteral("None"));
        for (const Stroke& s : c.strokes)
            Key(&edit, s.type, s.key, s.mods, QString::fromLatin1(s.text));
        EXPECT_EQ(edit.text(), QLatin1String(c.shown)) << c.name;
        int modifiers = 0, key = 0;
        edit.GetHotkey(modifiers, key);
        EXPECT_EQ(modifiers, c.modifiers) << c.name;
        EXPECT_EQ(key, c.key) << c.name;
    }
}

TEST(HotkeyLineEdit, SetHotkeyKeepsTheText)
{
    HotkeyLineEdit edit;
    edit.setText(QStringLiteral("Ctrl+Alt+X"));
    edit.SetHotkey(5, 75);
    int modifiers = 0, key = 0;
    edit.GetHotkey(modifiers, key);
    EXPECT_EQ(modifiers, 5);
    EXPECT_EQ(key, 75);
    // SetHotkey stores the two numbers without touching the display, so a caller that wants both
    // to agree must also set the text.
    EXPECT_EQ(edit.text(), QStringLiteral("Ctrl+Alt+X"));
    // Read-only blocks ordinary typing but not setText, and the hotkey is picked up from the key
    // events themselves.
    EXPECT_TRUE(edit.isReadOnly());
}

TEST(PasswdLineEdit, NothingSelectableNoMenu)
{
    PasswdLineEdit edit;
    edit.setText(QStringLiteral("secret"));
    EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
    edit.selectAll();
    EXPECT_FALSE(edit.hasSelectedText());
    edit.setSelection(1, 3);
    EXPECT_FALSE(edit.hasSelectedText());
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(3, 3), QPoint(3, 3));
    QApplication::sendEvent(&edit, &menu);
    // The event is accepted so that it does not travel on to a parent, and the next check shows
    // that no menu was opened for it.
    EXPECT_TRUE(menu.isAccepted());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(ToolTipLineEdit, HintStateMachine)
{
    ToolTipLineEdit edit;
    auto* clear = edit.RightButton();
    // The first text set on a new field is taken as its hint, not as input, which is why
    // EnteredText is null afterwards.
    edit.setText(QStringLiteral("Find"));
    EXPECT_EQ(edit.text(), QStringLiteral("Find"));
    EXPECT_TRUE(edit.EnteredText().isNull());
    EXPECT_TRUE(clear->isHidden());
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(Qt::gray));

    // The first key replaces the hint as a whole: the field reads "q", not "Findq".
    Key(&edit, QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    EXPECT_EQ(edit.text(), QStringLiteral("q"));
    EXPECT_TRUE(edit.IsEditing());
    EXPECT_FALSE(clear->isHidden());

    clear->click();
    EXPECT_TRUE(clear->isHidden());
    // The hint comes back when an empty field loses the focus, and the field then no longer counts
    // as being edited.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&edit, &out);
    EXPECT_EQ(edit.text(), QStringLiteral("Find"));
    EXPECT_FALSE(edit.IsEditing());

    // Real text equal to the hint counts as empty.
    edit.setText(QStringLiteral("Find"));
    EXPECT_TRUE(clear->isHidden());
    // Makes the next setText count as a new hint, here the translated one, instead of as input.
    edit.languageChanged();
    edit.setText(QStringLiteral("Suchen"));
    EXPECT_EQ(edit.Hint(), QStringLiteral("Suchen"));
}

TEST(CMyLineEdit, ClickWipesPromptAndTypedText)
{
    CMyLineEdit edit;
    edit.SetPrompt(QStringLiteral("Type here"));
    EXPECT_EQ(edit.text(), QStringLiteral("Type here"));
    EXPECT_EQ(edit.maxLength(), 50);
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(172, 168, 153));
    testinput::Mouse(&edit, QEvent::MouseButtonPress, {5, 5});
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(Qt::black));
    edit.setText(QStringLiteral("typed"));
    testinput::Mouse(&edit, QEvent::MouseButtonPress, {5, 5});
    // A click empties the field whatever it holds, so typed text is lost just as the prompt is.
    EXPECT_TRUE(edit.text().isEmpty());
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&edit, &out);
    // The field was empty when it lost the focus, so the prompt returns.
    EXPECT_EQ(edit.text(), QStringLiteral("Type here"));
    edit.DrawIcon(QStringLiteral(":/MainFrame/Resources/clear.png")); // painted later, no warning now
}
