// The keyboard command table.
#include "tests/client/chat/pageeditor/pageeditortesting.h"

#include <QClipboard>
#include <QTextBlock>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// Sends key presses to an editor and checks what they do to text, cursor, formats, zoom and beeps.
// Keys whose whole effect is text, cursor and beeps sit in one table that a single loop runs; the
// ones that touch formats, tables, lists, zoom or the clipboard have their own tests. A scratch
// folder comes before each editor, and a fresh editor starts with no beeps counted. The clipboard
// is not cleared here, so a test that pastes has to fill it first.
class EditAreaKeys : public ::testing::Test
{
protected:
    void SetUp() override { TestApp(); }
};

// With an anchor, the cursor goes there first and is then moved with KeepAnchor, so the two
// arguments may come in either order. Place(editor, 5, 0) selects the first five characters with
// the cursor at their end.
void Place(EditArea& editor, int position, int anchor = -1)
{
    QTextCursor c(editor.pageDocument());
    c.setPosition(anchor < 0 ? position : anchor);
    if (anchor >= 0)
        c.setPosition(position, QTextCursor::KeepAnchor);
    editor.setTextCursor(c);
}

// One key press with the state before and after it. Positions count a paragraph break as one
// character, so in one\ntwo the second line starts at 4.
struct KeyCase
{
    const char* name;
    const char* text;      // document text before
    int position;
    int anchor;            // -1: no selection
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* typed;     // text of the key event (empty for none)
    const char* expected;  // document text after
    int expectedPosition;
    // Equal to expectedPosition when nothing is selected. Shift+Right from 1 gives position 2 and
    // anchor 1, Shift+Left from 2 gives 1 and 2.
    int expectedAnchor;
    // Exact number for this one press: 0 for keys that work or are swallowed on purpose, 1 for
    // keys that have nothing to do.
    int beeps;
};

// The rows don't depend on each other, since every one gets its own editor. A swallowed key and an
// unassigned key both leave the text alone and differ just in the beep. Typing x over 1 to 4 of
// abcdef removes bcd and leaves axef with the cursor at 2. Ctrl+A ends at position 3 with the
// anchor at 0, and Escape keeps a selection with its direction, position 1 and anchor 4.
const KeyCase KeyCases[] = {
    {"letter", "abc", 1, -1, Qt::Key_X, Qt::NoModifier, "x", "axbc", 2, 2, 0},
    {"letter replaces selection", "abcdef", 1, 4, Qt::Key_X, Qt::NoModifier, "x", "axef", 2, 2, 0},
    {"tab outside a table is text", "ab", 1, -1, Qt::Key_Tab, Qt::NoModifier, "\t", "a\tb", 2, 2, 0},
    {"right", "abc", 1, -1, Qt::Key_Right, Qt::NoModifier, "", "abc", 2, 2, 0},
    {"left", "abc", 1, -1, Qt::Key_Left, Qt::NoModifier, "", "abc", 0, 0, 0},
    {"shift right extends", "abc", 1, -1, Qt::Key_Right, Qt::ShiftModifier, "", "abc", 2, 1, 0},
    {"shift left extends", "abc", 2, -1, Qt::Key_Left, Qt::ShiftModifier, "", "abc", 1, 2, 0},
    {"ctrl right next word", "one two", 0, -1, Qt::Key_Right, Qt::ControlModifier, "", "one two", 4, 4, 0},
    {"end of line", "one two", 0, -1, Qt::Key_End, Qt::NoModifier, "", "one two", 7, 7, 0},
    {"ctrl end", "one\ntwo", 0, -1, Qt::Key_End, Qt::ControlModifier, "", "one\ntwo", 7, 7, 0},
    {"shift ctrl home", "one\ntwo", 6, -1, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, "", "one\ntwo", 0, 6, 0},
    {"down", "one\ntwo", 1, -1, Qt::Key_Down, Qt::NoModifier, "", "one\ntwo", 5, 5, 0},
    {"shift down on the last line selects to the end", "one\ntwo", 5, -1, Qt::Key_Down, Qt::ShiftModifier, "",
     "one\ntwo", 7, 5, 0},
    {"delete three selected", "abcdef", 1, 4, Qt::Key_Delete, Qt::NoModifier, "", "aef", 1, 1, 0},
    {"delete next character", "abc", 1, -1, Qt::Key_Delete, Qt::NoModifier, "", "ac", 1, 1, 0},
    {"backspace", "abc", 2, -1, Qt::Key_Backspace, Qt::NoModifier, "", "ac", 1, 1, 0},
    {"shift backspace", "abc", 2, -1, Qt::Key_Backspace, Qt::ShiftModifier, "", "ac", 1, 1, 0},
    {"ctrl delete to end of word", "one two", 0, -1, Qt::Key_Delete, Qt::ControlModifier, "", " two", 0, 0, 0},
    {"ctrl backspace to start of word", "one two", 7, -1, Qt::Key_Backspace, Qt::ControlModifier, "", "one ", 4, 4, 0},
    {"enter splits", "abcd", 2, -1, Qt::Key_Return, Qt::NoModifier, "\r", "ab\ncd", 3, 3, 0},
    {"ctrl enter splits too", "abcd", 2, -1, Qt::Key_Enter, Qt::ControlModifier, "\r", "ab\ncd", 3, 3, 0},
    {"ctrl a", "abc", 1, -1, Qt::Key_A, Qt::ControlModifier, "\x01", "abc", 3, 0, 0},
    {"ctrl s swallowed", "abc", 1, -1, Qt::Key_S, Qt::ControlModifier, "\x13", "abc", 1, 1, 0},
    {"alt s swallowed", "abc", 1, -1, Qt::Key_S, Qt::AltModifier, "s", "abc", 1, 1, 0},
    {"ctrl j swallowed", "abc", 1, -1, Qt::Key_J, Qt::ControlModifier, "\n", "abc", 1, 1, 0},
    {"scroll lock swallowed", "abc", 1, -1, Qt::Key_ScrollLock, Qt::NoModifier, "", "abc", 1, 1, 0},
    {"no text beeps", "abc", 1, -1, Qt::Key_F5, Qt::NoModifier, "", "abc", 1, 1, 1},
    {"a modifier alone is silent", "abc", 1, -1, Qt::Key_Control, Qt::ControlModifier, "", "abc", 1, 1, 0},
    {"control character never typed", "abc", 1, -1, Qt::Key_E, Qt::ControlModifier, "\x05", "abc", 1, 1, 1},
    {"escape keeps the selection", "abcdef", 1, 4, Qt::Key_Escape, Qt::NoModifier, "\x1b", "abcdef", 1, 4, 1},
    {"copy without selection beeps", "abc", 1, -1, Qt::Key_C, Qt::ControlModifier, "\x03", "abc", 1, 1, 1},
    {"cut without selection beeps", "abc", 1, -1, Qt::Key_X, Qt::ControlModifier, "\x18", "abc", 1, 1, 1},
};

TEST_F(EditAreaKeys, CommandTable)
{
    for (const KeyCase& c : KeyCases) {
        ScratchFolder folder;
        TestEditArea editor;
        editor.pageDocument()->setPlainText(QString::fromUtf8(c.text));
        // Comes after the text is set, because the positions refer to that text.
        Place(editor, c.position, c.anchor);
        // The event is built by hand so that its text is exactly the one in the row. Ctrl+J
        // carries a line feed and Alt+S the letter s, and neither may reach the document.
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QString::fromUtf8(c.typed));
        QCoreApplication::sendEvent(&editor, &press);
        const QTextCursor cursor = editor.textCursor();
        EXPECT_EQ(editor.pageDocument()->toPlainText(), QString::fromUtf8(c.expected)) << c.name;
        EXPECT_EQ(cursor.position(), c.expectedPosition) << c.name;
        // Comparing the anchor as well catches a selection that covers the right text in the wrong
        // direction.
        EXPECT_EQ(cursor.anchor(), c.expectedAnchor) << c.name;
        EXPECT_EQ(editor.beeps, c.beeps) << c.name;
        // A key from this table leaves the cursor in its off phase; the jump between table cells
        // further down leaves it on.
        EXPECT_FALSE(editor.isCursorOn()) << c.name;
    }
}

TEST_F(EditAreaKeys, UndoAndRedoKeys)
{
    ScratchFolder folder;
    TestEditArea editor;
    QTest::keyClicks(&editor, QStringLiteral("ab"));
    EXPECT_EQ(editor.pageDocument()->toPlainText(), QStringLiteral("ab"));
    // Letters typed in a row form one undo step, so a single Ctrl+Z removes both and a single
    // Ctrl+Y brings both back.
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.pageDocument()->toPlainText(), QString());
    QTest::keyClick(&editor, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(editor.pageDocument()->toPlainText(), QStringLiteral("ab"));
}

TEST_F(EditAreaKeys, InsertTogglesOverwriteWithABeep)
{
    ScratchFolder folder;
    TestEditArea editor;
    editor.pageDocument()->setPlainText(QStringLiteral("word"));
    Place(editor, 1);
    QTest::keyClick(&editor, Qt::Key_Insert);
    EXPECT_TRUE(editor.isOverwriteMode());
    // The beep here announces the change of mode and is no sign of a refused key.
    EXPECT_EQ(editor.beeps, 1);
    // The cursor stands at 1, so the a replaces the o of word.
    QTest::keyClick(&editor, Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(editor.pageDocument()->toPlainText(), QStringLiteral("ward"));
    // At the end of the block nothing is replaced.
    QTest::keyClick(&editor, Qt::Key_End);
    QTest::keyClick(&editor, Qt::Key_S);
    EXPECT_EQ(editor.pageDocument()->toPlainText(), QStringLiteral("wards"));
    // The overwrite caret is as wide as the character it covers.
    Place(editor, 0);
    // A normal caret is narrower than 2 units; in overwrite mode it spans the w at position 0.
    EXPECT_GT(editor.rectForPosition(0).width(), 2.0);
    QTest::keyClick(&editor, Qt::Key_Insert);
    EXPECT_FALSE(editor.isOverwriteMode());
    EXPECT_LT(editor.rectForPosition(0).width(), 2.0);
}

TEST_F(EditAreaKeys, CharacterFormatToggles)
{
    ScratchFolder folder;
    TestEditArea editor;
    editor.pageDocument()->setHtml(QStringLiteral("<p>plain <b>bold</b></p>"));

    // The cases share one document and add up: after the loop the first five characters are bold,
    // italic and underlined, which the second half of the test relies on. The second row starts on
    // bold text and expects Ctrl+B to remove it.
    struct Case
    {
        int from, to;
        Qt::Key key;
        std::function<bool(const QTextCharFormat&)> check;
    } cases[] = {
        {0, 5, Qt::Key_B, [](const QTextCharFormat& f) { return f.fontWeight() == QFont::Bold; }},
        {6, 10, Qt::Key_B, [](const QTextCharFormat& f) { return f.fontWeight() == QFont::Normal; }},
        {0, 5, Qt::Key_I, [](const QTextCharFormat& f) { return f.fontItalic(); }},
        {0, 5, Qt::Key_U, [](const QTextCharFormat& f) { return f.underlineStyle() == QTextCharFormat::SingleUnderline; }},
    };
    for (const Case& c : cases) {
        // The start is the anchor and the end is the cursor, as in a selection made from left to
        // right.
        Place(editor, c.to, c.from);
        QTest::keyClick(&editor, c.key, Qt::ControlModifier);
        QTextCursor probe(editor.pageDocument());
        // A cursor reports the format of the character before it. One past the start therefore
        // reads the first selected character; the start itself would read the one in front of the
        // selection.
        probe.setPosition(c.from + 1);
        EXPECT_TRUE(c.check(probe.charFormat())) << c.key;
    }
    // A second Ctrl+B, Ctrl+I and Ctrl+U switch back.
    Place(editor, 5, 0);
    QTest::keyClick(&editor, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_U, Qt::ControlModifier);
    QTextCursor probe(editor.pageDocument());
    // Position 1 reads the character at 0, for the same reason.
    probe.setPosition(1);
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Normal);
    EXPECT_FALSE(probe.charFormat().fontItalic());
    EXPECT_FALSE(probe.charFormat().fontUnderline());

    // Without a selection the format applies to what is typed next.
    Place(editor, 5);
    QTest::keyClick(&editor, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_Q);
    // The q was typed at 5 and now lies before position 6. It is bold although its neighbours in
    // plain are not, so the format came from the key press.
    probe.setPosition(6);
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(EditAreaKeys, CtrlHInsertsAHorizontalRule)
{
    ScratchFolder folder;
    TestEditArea editor;
    editor.pageDocument()->setPlainText(QStringLiteral("above"));
    Place(editor, 5);
    QTest::keyClick(&editor, Qt::Key_H, Qt::ControlModifier);
    // Looks through all blocks, because the rule may come with blocks of its own. Qt marks a rule
    // by this property on the block's format, not by a character.
    bool rule = false;
    for (QTextBlock b = editor.pageDocument()->begin(); b.isValid(); b = b.next())
        rule = rule || b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    EXPECT_TRUE(rule);
}

TEST_F(EditAreaKeys, ZoomKeysZoomAndTypeNothing)
{
    ScratchFolder folder;
    TestEditArea editor;
    editor.pageDocument()->setPlainText(QStringLiteral("abc"));
    // Well inside the zoom limits, so neither step can be refused.
    editor.setZoom(2.0);
    // The event carries a plus sign as text. If the shortcut were not caught first, that sign
    // would be typed.
    QKeyEvent in(QEvent::KeyPress, Qt::Key_Plus, Qt::ControlModifier, QStringLiteral("+"));
    QCoreApplication::sendEvent(&editor, &in);
    EXPECT_NEAR(editor.zoomFactor(), 2.0 + EditArea::ZoomStep, 1e-12);
    QKeyEvent out(QEvent::KeyPress, Qt::Key_Minus, Qt::ControlModifier, QStringLiteral("-"));
    QCoreApplication::sendEvent(&editor, &out);
    EXPECT_NEAR(editor.zoomFactor(), 2.0, 1e-12);
    EXPECT_EQ(editor.pageDocument()->toPlainText(), QStringLiteral("abc"));
    EXPECT_EQ(editor.beeps, 0);
}

TEST_F(EditAreaKeys, TableNavigationJumpsCellsAndAppendsARow)
{
    ScratchFolder folder;
    TestEditArea editor;
    QTextCursor c(editor.pageDocument());
    QTextTable* table = c.insertTable(2, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("a1"));
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("b1"));
    table->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("a2"));
    table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("b2"));
    // Looks the cell up from the current cursor at each call, so it stays right after the table
    // has grown.
    auto cellOfCursor = [&] {
        const QTextTableCell cell = table->cellAt(editor.textCursor().position());
        return qMakePair(cell.row(), cell.column());
    };

    editor.setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    // The cursor is at the start of a1, yet one press leaves the cell instead of moving by a
    // character.
    QTest::keyClick(&editor, Qt::Key_Right);
    EXPECT_EQ(cellOfCursor(), qMakePair(0, 1));
    // From the last column the jump goes on to the first cell of the next row.
    QTest::keyClick(&editor, Qt::Key_Tab);
    EXPECT_EQ(cellOfCursor(), qMakePair(1, 0));
    // The cursor lands at the start of the cell's text, in front of a2.
    EXPECT_EQ(editor.textCursor().position(), table->cellAt(1, 0).firstCursorPosition().position());
    EXPECT_TRUE(editor.isCursorOn());
    // Left is the reverse of that jump: from the first column it goes back to the last cell of the
    // row above.
    QTest::keyClick(&editor, Qt::Key_Left);
    EXPECT_EQ(cellOfCursor(), qMakePair(0, 1));

    // From the last cell a new row is appended.
    editor.setTextCursor(table->cellAt(1, 1).firstCursorPosition());
    QTest::keyClick(&editor, Qt::Key_Tab);
    // Tab in the last cell adds one row to the two and moves into its first cell, instead of
    // typing a tab or leaving the table.
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(cellOfCursor(), qMakePair(2, 0));

    // Left in the very first cell does nothing.
    editor.setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    QTest::keyClick(&editor, Qt::Key_Left);
    EXPECT_EQ(cellOfCursor(), qMakePair(0, 0));
    EXPECT_EQ(editor.beeps, 0);
    EXPECT_TRUE(editor.pageDocument()->toPlainText().contains(QStringLiteral("a1")));
}

TEST_F(EditAreaKeys, EnterAndBackspaceParagraphRules)
{
    ScratchFolder folder;
    TestEditArea editor;
    QTextDocument* doc = editor.pageDocument();

    // Enter: 12-point gaps are dropped and the indent lowered by one.
    doc->setHtml(QStringLiteral("<p style=\"margin-top:12px; margin-bottom:12px; -qt-block-indent:2;\">gap</p>"));
    Place(editor, 3);
    QTest::keyClick(&editor, Qt::Key_Return);
    QTextBlockFormat made = doc->lastBlock().blockFormat();
    // The new paragraph gets zero margins and indent 2 - 1 = 1. The one Enter was pressed in keeps
    // its 12 points, as the last check of this group shows.
    EXPECT_EQ(made.topMargin(), 0.0);
    EXPECT_EQ(made.bottomMargin(), 0.0);
    EXPECT_EQ(made.indent(), 1);
    EXPECT_EQ(doc->firstBlock().blockFormat().topMargin(), 12.0);

    doc->setPlainText(QStringLiteral("flat"));
    Place(editor, 4);
    QTest::keyClick(&editor, Qt::Key_Return);
    // The indent is lowered by one from 0 as well, so a paragraph after a flat one is at -1.
    EXPECT_EQ(doc->lastBlock().blockFormat().indent(), -1);

    // Backspace at the start of an indented paragraph lowers the indent and
    // keeps the two paragraphs apart.
    doc->setHtml(QStringLiteral("<p>one</p><p style=\"-qt-block-indent:2; margin-top:12px;\">two</p>"));
    // The text one takes 0 to 3, so 4 is the start of the second paragraph, the place where
    // Backspace has its special meaning.
    Place(editor, 4);
    QTest::keyClick(&editor, Qt::Key_Backspace);
    EXPECT_EQ(doc->blockCount(), 2);
    // Each press takes one step: indent 2 to 1 together with the top margin, then 1 to 0, and with
    // no indent left the third press joins the paragraphs.
    EXPECT_EQ(doc->lastBlock().blockFormat().indent(), 1);
    EXPECT_EQ(doc->lastBlock().blockFormat().topMargin(), 0.0);
    QTest::keyClick(&editor, Qt::Key_Backspace);
    EXPECT_EQ(doc->lastBlock().blockFormat().indent(), 0);
    QTest::keyClick(&editor, Qt::Key_Backspace);
    EXPECT_EQ(doc->toPlainText(), QStringLiteral("onetwo"));

    // In a list the first Backspace takes the paragraph out of the list.
    doc->setHtml(QStringLiteral("<ul><li>item</li></ul>"));
    Place(editor, 0);
    // Confirms that the HTML really produced a list; otherwise the check after the key press would
    // pass without proving anything.
    ASSERT_NE(editor.textCursor().currentList(), nullptr);
    QTest::keyClick(&editor, Qt::Key_Backspace);
    QTextCursor probe(doc);
    EXPECT_EQ(probe.currentList(), nullptr);
    EXPECT_EQ(doc->toPlainText(), QStringLiteral("item"));
}

TEST_F(EditAreaKeys, ClipboardKeys)
{
    ScratchFolder folder;
    TestEditArea editor;
    editor.pageDocument()->setPlainText(QStringLiteral("copy me"));
    Place(editor, 4, 0);
    QTest::keyClick(&editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("copy"));
    Place(editor, 7);
    QTest::keyClick(&editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor.pageDocument()->toPlainText(), QStringLiteral("copy mecopy"));
    // Selects the three characters from 4 to 7, a space and me. Cutting them from the text with
    // its pasted tail leaves copycopy.
    Place(editor, 7, 4);
    QTest::keyClick(&editor, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(editor.pageDocument()->toPlainText(), QStringLiteral("copycopy"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral(" me"));
    EXPECT_EQ(editor.beeps, 0);
}

} // namespace
