#include "client/shell/widgets/rewrittentextbrowser.h"

#include "client/shell/htmlrewriter.h"
#include "client/shell/widgets/glyphkeeper.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimerEvent>

RewrittenTextBrowser::RewrittenTextBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    GlyphKeeper::Keep(document());
}

QMimeData* RewrittenTextBrowser::createMimeDataFromSelection() const
{
    return HtmlRewriter::SelectionWithoutAddedBreaks(textCursor());
}

void RewrittenTextBrowser::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTextBrowser::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_tripleClickTimer.start(QApplication::doubleClickInterval(), this);
        m_doubleClickAt = event->position();
    }
}

void RewrittenTextBrowser::mousePressEvent(QMouseEvent* event)
{
    QTextBrowser::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // A press soon after a double click, where it was, is a triple click:
    // the view has selected the block of the layout under it.
    const bool triple = m_tripleClickTimer.isActive()
                        && (event->position() - m_doubleClickAt).manhattanLength() < QApplication::startDragDistance();
    m_tripleClickTimer.stop();
    // A shift click after one extends the selection by blocks; any other
    // press starts anew.
    if (!triple && event->modifiers() != Qt::ShiftModifier)
        m_bByParagraphs = false;
    else if (triple)
        m_bByParagraphs = true;
    if (m_bByParagraphs)
        SelectWholeParagraphs();
}

void RewrittenTextBrowser::mouseMoveEvent(QMouseEvent* event)
{
    QTextBrowser::mouseMoveEvent(event);
    if (m_bByParagraphs && (event->buttons() & Qt::LeftButton))
        SelectWholeParagraphs();
}

void RewrittenTextBrowser::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_tripleClickTimer.timerId())
        m_tripleClickTimer.stop();
    else
        QTextBrowser::timerEvent(event);
}

void RewrittenTextBrowser::SelectWholeParagraphs()
{
    QTextCursor cursor = textCursor();
    // Only a selection of whole blocks, as the view makes by blocks.
    if (!cursor.hasSelection())
        return;
    QTextCursor start(document());
    start.setPosition(cursor.selectionStart());
    if (!start.atBlockStart())
        return;
    const int selectionStart = cursor.selectionStart();
    const int selectionEnd = cursor.selectionEnd();
    HtmlRewriter::WidenToParagraphs(cursor);
    if (cursor.selectionStart() == selectionStart && cursor.selectionEnd() == selectionEnd)
        return;
    // Setting the cursor would scroll to its end, far away in a long
    // paragraph; the view stays where the user clicked.
    const int x = horizontalScrollBar()->value();
    const int y = verticalScrollBar()->value();
    setTextCursor(cursor);
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
}
