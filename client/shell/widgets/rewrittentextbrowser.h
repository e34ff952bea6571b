// A read-only text browser for HTML that HtmlRewriter rewrote (the media
// page, the system broadcast): what the user copies, drags or selects by
// paragraph is the text as the page wrote it, not the break places the
// rewrite added for the layout. A triple click selects the whole paragraph
// across the block breaks added to a long one, and dragging or shift
// clicking on from there goes on paragraph by paragraph, as the view does
// with the page's own paragraphs. Laid out lines keep their glyphs
// (GlyphKeeper), so scrolling does not look their letters up again. GUI
// thread; owned by its parent.
#pragma once

#include <QBasicTimer>
#include <QPointF>
#include <QTextBrowser>

class RewrittenTextBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit RewrittenTextBrowser(QWidget* parent = nullptr);

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // The selection made whole paragraphs without scrolling the view.
    void SelectWholeParagraphs();

    // Runs from a double click for as long as a press there is a triple
    // click, timed as the view times it.
    QBasicTimer m_tripleClickTimer;
    QPointF m_doubleClickAt;
    // From a triple click until the next press that starts a selection
    // anew, the view selects by blocks.
    bool m_bByParagraphs = false;
};
