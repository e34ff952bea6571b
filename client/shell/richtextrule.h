// The one rule for every view that lays out rich text from the network or a
// peer (the system broadcast, the media page, chat and history views).
//
// Resources: a document asks for pictures and style sheets by the names the
// text gives. Only pictures the client registered itself and pictures
// compiled into the program are handed back; for anything else a picture
// gets a blank stand-in and any other kind empty data. Something must
// always be handed back: given nothing, the document reads a local path or
// file: name itself, and given no usable picture the text layout does (a
// fifo blocks the window for good, /dev/zero fills the memory).
//
// Shape: Qt's layout is recursive and its cost grows faster than the text
// for deep nesting (nested tables double at each level and overflow the
// stack in the thousands). Admit() refuses, with a line in the log, text
// past the bounds below before any document parses it. Counting tags does
// not bound the layout's cost (style sheets, sizes, marks on one letter):
// the views that take HTML from the network lay out only what
// HtmlRewriter writes of it.
//
// GUI thread for the views; the functions themselves are reentrant except
// RegisterPicture, which is meant for start-up code on the GUI thread.
#pragma once

#include <QImage>
#include <QString>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

class RichTextRule
{
public:
    // Elements open at once (void and self-closing elements, and those the
    // parser closes by itself such as p, li and td, do not count).
    static constexpr int kMaxNesting = 64;
    // Tables inside tables: their layout cost doubles with each level.
    static constexpr int kMaxTableNesting = 8;
    // Start tags in one text, and table cells among them.
    static constexpr int kMaxElements = 10000;
    static constexpr int kMaxTableCells = 2000;
    // Compiled-in pictures larger than this are not handed back.
    static constexpr qint64 kMaxCompiledResourceBytes = 4 * 1024 * 1024;

    // Why a text was refused; an empty text when it is within bounds.
    static QString Excess(QStringView html);
    // True when `html` may be laid out; otherwise writes one log line naming
    // `where` and the reason, and returns false.
    static bool Admit(QStringView html, const char* where);

    // The words of a text with every tag left out and stray angle brackets
    // escaped: what a view may show of text the rule refused.
    static QString WithoutMarkup(QStringView html);

    // A tool tip (or label) text that is shown as the plain text it is: Qt
    // lays out a tip that looks like markup as rich text, so a nickname such
    // as "<img src=...>" would name a file to read.
    static QString PlainTip(const QString& text);

    // What a view's document gets for a resource named by the text.
    static QVariant Resource(int type, const QUrl& name);
    // The picture handed back for any picture the rule refuses.
    static QImage BlankPicture();
    // Makes `image` available under `name` (the source text uses, such as
    // the emoticon file's path) to every view. A null image removes it.
    static void RegisterPicture(const QString& name, const QImage& image);
    static bool IsRegisteredPicture(const QUrl& name);
};

// A document that loads resources through the rule: for parsing outside a
// view (staging, plain-text conversion).
class RuleDocument : public QTextDocument
{
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};
