// EditArea: the keyboard. One ordered table of tests decides whether a key is
// a command, a cursor movement, an editing key or text.
#include "client/chat/pageeditor/editarea.h"

#include "client/chat/pageeditor/pdocument.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

namespace {

// Handles key presses as one ordered chain in which the first matching test takes the key. Fixed
// commands and table cell moves come first, then shortcuts, cursor movement, editing keys and
// finally text, so moving a test changes which keys the later ones still see. Format shortcuts
// change a copy of the format at the cursor and apply it back. Movement keys are translated into
// one QTextCursor operation and mode, and an unknown key is passed on down the chain. Edits that
// reach the end of the chain share the call that scrolls the cursor into view.
bool withControl(const QKeyEvent* e, int key)
{
    // Other modifiers may be held as well, so Ctrl+Shift+S also matches Key_S here.
    return e->key() == key && (e->modifiers() & Qt::ControlModifier);
}

bool withAlt(const QKeyEvent* e, int key)
{
    return e->key() == key && (e->modifiers() & Qt::AltModifier);
}

// The arrow keys on their own (the keypad flag aside).
bool plainKey(const QKeyEvent* e, int key)
{
    // The keypad flag is masked out because some platforms set it for the ordinary arrow keys too.
    return e->key() == key && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

// Compared with ==, so only a margin of exactly 12.0 is treated as the gap.
constexpr qreal ParagraphGap = 12.0;

} // namespace

void EditArea::keyPressEvent(QKeyEvent* event)
{
    processKey(event);
}

void EditArea::applyCharFormat()
{
    // With a selection this formats the selected text; without one it sets the format for the text
    // typed next.
    cursor.setCharFormat(charFormat);
}

void EditArea::processKey(QKeyEvent* e)
{
    stopSelectionTimer();
    cursorOn = false;

    // Ends here, since the control character this key carries would make textRule beep.
    if (withControl(e, Qt::Key_S))
        return;
    if (e->key() == Qt::Key_Insert) {
        toggleOverwriteMode();
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_ScrollLock) {
        e->accept();
        return;
    }
    // Tested before movement and text, so inside a table Tab types no tab and Right goes to the
    // next cell, not the next character.
    if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Right) && cursor.currentTable()) {
        gotoNextTableCell();
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Left && cursor.currentTable()) {
        gotoPreviousTableCell();
        e->accept();
        return;
    }

    // Read afresh for each key, so a shortcut below changes one property and keeps the others as
    // they are at the cursor.
    charFormat = cursor.charFormat();

    if (e->matches(QKeySequence::SelectAll) || withControl(e, Qt::Key_A)) {
        e->accept();
        selectAll();
        return;
    }
    if (e->matches(QKeySequence::Copy) || withControl(e, Qt::Key_C)) {
        e->accept();
        copy();
        return;
    }
    if (e->matches(QKeySequence::Paste) || withControl(e, Qt::Key_V)) {
        e->accept();
        paste();
        return;
    }
    if (e->matches(QKeySequence::Cut)) {
        e->accept();
        cut();
        return;
    }
    if (withControl(e, Qt::Key_B)) {
        // DemiBold and heavier weights count as bold and go back to Normal; Medium and lighter
        // ones become Bold.
        const bool bold = cursor.charFormat().fontWeight() > QFont::Medium;
        charFormat.setFontWeight(bold ? QFont::Normal : QFont::Bold);
        applyCharFormat();
        e->accept();
        return;
    }
    if (withControl(e, Qt::Key_I)) {
        charFormat.setFontItalic(!charFormat.font().italic());
        applyCharFormat();
        e->accept();
        return;
    }
    // Taken without any effect, so the key does not reach the beep in textRule.
    if (withControl(e, Qt::Key_J)) {
        e->accept();
        return;
    }
    if (withAlt(e, Qt::Key_S))
        return;
    // Zoom keys carry text ("+", "-"); they end here so that text is never typed.
    if (e->matches(QKeySequence::ZoomIn)) {
        zoomIn();
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::ZoomOut)) {
        zoomOut();
        e->accept();
        return;
    }
    if (withControl(e, Qt::Key_U)) {
        charFormat.setUnderlineStyle(charFormat.font().underline() ? QTextCharFormat::NoUnderline
                                                                   : QTextCharFormat::SingleUnderline);
        applyCharFormat();
        e->accept();
        return;
    }
    if (withControl(e, Qt::Key_H)) {
        cursor.insertFragment(QTextDocumentFragment::fromHtml(QStringLiteral("<hr>")));
        e->accept();
        return;
    }
    if (withControl(e, Qt::Key_Z) || e->matches(QKeySequence::Undo)) {
        e->accept();
        undo();
        return;
    }
    if (withControl(e, Qt::Key_Y) || e->matches(QKeySequence::Redo)) {
        e->accept();
        redo();
        return;
    }
    if (cursorMoveKeyEvent(e)) {
        e->accept();
        repaintCursor(false);
        EnsureVisibleCursor();
        return;
    }

    // Shift may be held, but Ctrl+Backspace has to pass on to the word deletion tests below.
    if (e->key() == Qt::Key_Backspace && (e->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
        backspaceRule();
    } else if (e->key() == Qt::Key_Enter || e->key() == Qt::Key_Return) {
        enterRule();
        e->accept();
    } else if (e->matches(QKeySequence::Delete)) {
        if (cursor.hasSelection())
            cursor.removeSelectedText();
        else
            cursor.deleteChar();
    } else if (e->matches(QKeySequence::DeleteEndOfWord)) {
        // KeepAnchor turns the move into a selection from the cursor to the end of the word, which
        // the next line removes.
        cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    } else if (e->matches(QKeySequence::DeleteStartOfWord)) {
        cursor.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    } else if (e->matches(QKeySequence::DeleteEndOfLine)) {
        const QTextBlock block = cursor.block();
        if (cursor.position() == block.position() + block.length() - 2) {
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        } else {
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
    } else if (!textRule(e)) {
        // textRule has already ignored the event and nothing was inserted, so the view must not
        // scroll.
        return;
    }
    EnsureVisibleCursor();
}

// At the start of a paragraph, structure goes before text: first the list membership, then one
// indent level per key press. A paragraph outside a list with indent 2 goes to 1, then 0, and the
// third press joins it to the paragraph before.
void EditArea::backspaceRule()
{
    QTextBlockFormat format = cursor.blockFormat();
    if (format.bottomMargin() == ParagraphGap)
        format.setBottomMargin(0);
    if (format.topMargin() == ParagraphGap)
        format.setTopMargin(0);

    QTextList* list = cursor.currentList();
    if (list && cursor.atBlockStart()) {
        // Only the membership in the list ends; the paragraph and its text stay.
        list->remove(cursor.block());
    } else if (cursor.atBlockStart() && format.indent() > 0) {
        format.setIndent(format.indent() - 1);
        cursor.setBlockFormat(format);
    } else {
        cursor.deletePreviousChar();
    }
}

void EditArea::enterRule()
{
    // Read from the old paragraph before the split. After insertBlock the cursor is in the new
    // one, so setBlockFormat below leaves the old paragraph's format alone.
    QTextBlockFormat format = cursor.blockFormat();
    cursor.insertBlock();
    // The new paragraph does not inherit the gap: margins of 12 and 12 become 0 and 0, while a
    // margin of 6 is kept.
    if (format.bottomMargin() == ParagraphGap)
        format.setBottomMargin(0);
    if (format.topMargin() == ParagraphGap)
        format.setTopMargin(0);
    format.setIndent(format.indent() - 1);
    cursor.setBlockFormat(format);
}

bool EditArea::textRule(QKeyEvent* e)
{
    // Control characters (Escape, Ctrl+letter) are never typed, also not
    // over a selection, which they would otherwise wipe out.
    const QString text = e->text();
    // Tab is named separately because isPrint is false for it.
    const bool typed = !text.isEmpty() && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\t'));
    if (!typed) {
        // An ignored key event is offered to the parent widget, which may have a use for the key.
        e->ignore();
        // A modifier pressed on its own is the first half of a shortcut.
        if (!isModifierKey(e->key()))
            beep();
        return false;
    }
    // In "abc" with the cursor after "a", typing "x" gives "axc". A selection is left to
    // insertText, which replaces it, and at the end of a paragraph deleteChar would pull up the
    // next paragraph.
    if (overwriteMode && !cursor.hasSelection() && !cursor.atBlockEnd())
        cursor.deleteChar();
    cursor.insertText(text);
    e->accept();
    return true;
}

// Translates the key first and moves the cursor at one place at the end. MoveAnchor is the default
// and drops the selection; the Select keys switch to KeepAnchor, which extends it.
bool EditArea::cursorMoveKeyEvent(QKeyEvent* e)
{
    QTextCursor::MoveOperation op = QTextCursor::NoMove;
    QTextCursor::MoveMode mode = QTextCursor::MoveAnchor;

    if (plainKey(e, Qt::Key_Right)) {
        op = QTextCursor::Right;
    } else if (plainKey(e, Qt::Key_Left)) {
        op = QTextCursor::Left;
    } else if (e->matches(QKeySequence::MoveToPreviousChar)) {
        op = QTextCursor::Left;
    } else if (e->matches(QKeySequence::SelectNextChar)) {
        op = QTextCursor::Right;
        mode = QTextCursor::KeepAnchor;
    } else if (e->matches(QKeySequence::SelectPreviousChar)) {
        op = QTextCursor::Left;
        mode = QTextCursor::KeepAnchor;
    } else if (e->matches(QKeySequence::SelectNextWord)) {
        op = QTextCursor::WordRight;
        mode = QTextCursor::KeepAnchor;
    } else if (e->matches(QKeySequence::SelectPreviousWord)) {
        op = QTextCursor::WordLeft;
        mode = QTextCursor::KeepAnchor;
    } else if (e->matches(QKeySequence::SelectStartOfLine)) {
        op = QTextCursor::StartOfLine;
        mode = QTextCursor::KeepAnchor;
    } else if (e->matches(QKeySequence::SelectEndOfLine)) {
        op = QTextCursor::EndOfLine;
        mode = QTextCursor::KeepAnchor;
    } else if (e->matches(QKeySequence::SelectStartOfBlock)) {
        op = QTextCursor::StartOfBlock;
        mode = QTextCursor::KeepAnchor;
    } else if (e->matches(QKeySequence::SelectEndOfBlock)) {
        op = QTextCursor::EndOfBlock;
        mode = QTextCursor::KeepAnchor;
    } else if (e->matches(QKeySequence::SelectStartOfDocument)) {
        op = QTextCursor::Start;
        mode = QTextCursor::KeepAnchor;
    } else if (e->matches(QKeySequence::SelectEndOfDocument)) {
        op = QTextCursor::End;
        mode = QTextCursor::KeepAnchor;
    } else if (e->matches(QKeySequence::SelectPreviousLine)) {
        op = QTextCursor::Up;
        mode = QTextCursor::KeepAnchor;
    } else if (e->matches(QKeySequence::SelectNextLine)) {
        op = QTextCursor::Down;
        mode = QTextCursor::KeepAnchor;
        // On the document's last line Down cannot move; select to the end instead.
        const QTextBlock block = cursor.block();
        if (block == document->lastBlock()) {
            const QTextLayout* layout = block.layout();
            const QTextLine line = layout ? layout->lineForTextPosition(cursor.positionInBlock()) : QTextLine();
            if (!layout || !line.isValid() || line.lineNumber() == layout->lineCount() - 1)
                op = QTextCursor::End;
        }
    } else if (e->matches(QKeySequence::MoveToNextWord)) {
        op = QTextCursor::WordRight;
    } else if (e->matches(QKeySequence::MoveToPreviousWord)) {
        op = QTextCursor::WordLeft;
    } else if (e->matches(QKeySequence::MoveToEndOfBlock)) {
        op = QTextCursor::EndOfBlock;
    } else if (e->matches(QKeySequence::MoveToStartOfBlock)) {
        op = QTextCursor::StartOfBlock;
    } else if (e->matches(QKeySequence::MoveToNextLine)) {
        op = QTextCursor::Down;
    } else if (e->matches(QKeySequence::MoveToPreviousLine)) {
        op = QTextCursor::Up;
    } else if (e->matches(QKeySequence::MoveToStartOfLine)) {
        op = QTextCursor::StartOfLine;
    } else if (e->matches(QKeySequence::MoveToEndOfLine)) {
        op = QTextCursor::EndOfLine;
    } else if (e->matches(QKeySequence::MoveToStartOfDocument)) {
        op = QTextCursor::Start;
    } else if (e->matches(QKeySequence::MoveToEndOfDocument)) {
        op = QTextCursor::End;
    } else {
        // Nothing has been changed yet, so processKey can go on to the editing keys.
        return false;
    }

    // Called before the move, while the cursor is still at its old place; processKey repaints
    // again after it.
    repaintCursor(true);
    const int before = cursor.position();
    const bool moved = cursor.movePosition(op, mode);
    if (moved && cursor.position() != before)
        EnsureVisibleCursor();
    // True means the key was recognised, not that the cursor moved. Left at the start of the
    // document is therefore taken quietly and does not reach the beep.
    return true;
}

void EditArea::gotoNextTableCell()
{
    QTextTable* table = cursor.currentTable();
    const QTextTableCell cell = cellAt(cursor.position());
    if (!table || !cell.isValid())
        return;
    // The span is added so that a merged cell is left in one step. From column 1 with a span of 2
    // the target is column 3, which in a table of three columns wraps to column 0 of the next row.
    int column = cell.column() + cell.columnSpan();
    int row = cell.row();
    if (column >= table->columns()) {
        column = 0;
        ++row;
        // Moving on from the last cell adds a row, so a table can be extended from the keyboard.
        if (row >= table->rows())
            table->appendRows(1);
    }
    const QTextTableCell next = table->cellAt(row, column);
    if (!next.isValid())
        return;
    // The new cursor has no selection, so one made before the jump is dropped.
    cursor = next.firstCursorPosition();
    // processKey has switched the cursor off; this shows it in the new cell at once.
    cursorOn = true;
}

void EditArea::gotoPreviousTableCell()
{
    QTextTable* table = cursor.currentTable();
    const QTextTableCell cell = cellAt(cursor.position());
    if (!table || !cell.isValid())
        return;
    // No span is needed going back: column() is the cell's first column, and cellAt finds a merged
    // cell from any grid position it covers.
    int column = cell.column() - 1;
    int row = cell.row();
    if (column < 0) {
        // Wraps to the end of the row above: with three columns, row 1 column 0 leads to row 0
        // column 2.
        column = table->columns() - 1;
        --row;
        // In the first cell the cursor stays where it is; no row is added in front.
        if (row < 0)
            return;
    }
    const QTextTableCell previous = table->cellAt(row, column);
    if (!previous.isValid())
        return;
    cursor = previous.firstCursorPosition();
    cursorOn = true;
}
