// Rewrites HTML from the network (the media page, the system broadcast)
// into the short, bounded HTML the views need, before any document sees it.
//
// Qt's layout cost does not follow the number of tags: style sheets are
// matched against every element, void tags it does not know nest, huge
// picture sizes, margins and widths are laid out as given, and one letter
// with a long run of combining marks is shaped again at every repaint. The
// rewrite keeps a short list of tags and attributes, writes no style sheet
// and only a few style properties with bounded values, clamps sizes, writes
// void tags as void, bounds nesting, tables and cells, and cuts runs of
// marks joined to one letter, across inline tags. It bounds the blocks, the
// distinct fonts and the runs of one script the layout pays for. Text is
// kept (long runs without a break opportunity get zero width spaces, line
// ends past the bound of blocks become spaces, the page's own zero width
// spaces are written twice to tell them from the added ones) up to the
// bound of runs; otherwise what is dropped is markup.
//
// The output is unambiguous: every tag it writes is one of its own, every
// attribute quoted and escaped, every other '<', '>' and '&' escaped.
// Reentrant; linear in the length of the text.
#pragma once

#include <QChar>
#include <QSet>
#include <QString>
#include <QStringView>

#include <memory>

class QMimeData;
class QTextBlock;
class QTextCursor;

class HtmlRewriter
{
public:
    // Elements open at once in the output.
    static constexpr int kMaxDepth = 32;
    // Tables inside tables; deeper ones keep their text, one cell after the
    // other.
    static constexpr int kMaxTableDepth = 3;
    // Table grid places in one text (a cell counts for the columns times
    // the rows it spans); later cells keep their text in the cell before.
    static constexpr int kMaxTableCells = 600;
    // Characters in tables, in all: the layout lays each cell's text out
    // several times to find its columns' widths. Past it the tables end,
    // and the text of their later rows and cells follows as lines.
    static constexpr int kMaxTableCharacters = 100000;
    // And runs of one script and direction in tables (each shaped as often).
    static constexpr int kMaxTableRuns = 10000;
    // What the layout pays for tables, in all, counted in characters laid
    // out: a run of one script and direction, a line or block break and a
    // tab count for several, each cell for some; a table pays for its text
    // as often again as a quarter of its columns (the layout lays out a
    // row's cells again as it narrows the columns that do not fit), more
    // with room about and between its cells and with widths in per cent,
    // and for the tables in its cells twice what they pay (it lays a cell
    // out several times to find its columns' widths, and each time the
    // tables in it). Past it the tables end where they are, within a
    // cell's text too, and the rest follows as lines.
    static constexpr int kMaxTableLayout = 60000;
    // Tags written; later ones are dropped, their text kept.
    static constexpr int kMaxElements = 3000;
    // Columns or rows one cell spans.
    static constexpr int kMaxCellSpan = 16;
    // Pictures in one text, and those without a source, are left out.
    static constexpr int kMaxPictures = 100;
    // Picture width and height, table and cell widths, in pixels.
    static constexpr int kMaxPictureSide = 1024;
    static constexpr int kMaxWidth = 2048;
    // Font sizes.
    static constexpr int kMaxPointSize = 72;
    static constexpr int kMaxPixelSize = 96;
    // Different font families named in one text (each costs a font lookup).
    static constexpr int kMaxFontFamilies = 8;
    // Characters joined to one letter (combining marks, joiners, conjoining
    // jamo); those past it are left out.
    static constexpr int kMaxJoined = 16;
    // Characters in a row without a place the line may break (a space, an
    // ideograph); the line breaker and bidi itemiser cost grows faster than
    // the length of such a run, so a zero width space goes after each run of
    // this many.
    static constexpr int kMaxUnbroken = 100;
    // Blocks in one text (block tags, and line ends in preformatted and
    // plain text): each is laid out on its own. A line end past it is
    // written as a space (none after a space).
    static constexpr int kMaxBlocks = 2000;
    // Distinct fonts (families, size, weight, style, and the tags that set
    // them, as they nest): each is looked up and matched on its own. An
    // element past it keeps the font it is in.
    static constexpr int kMaxFonts = 64;
    // Distinct fonts (the default one included) times distinct scripts of
    // the text: each font looks up a fallback font for each script it lacks
    // on its own, so a text in many scripts is laid out in fewer fonts.
    static constexpr int kMaxFontScripts = 130;
    // Pairs of a font the text sets and a script with letters the default
    // font lacks that no font installed for the script has: for each the
    // layout looks up fallback fonts on its own, through nearly every font
    // the machine has. Past it, elements keep the font they are in (the
    // last set first) until the pairs are within it; the letters are kept.
    // (Characters of no script of their own count in the script of the
    // letter before them, as the layout looks them up.)
    static constexpr int kMaxFallbackScripts = 4;
    // The same pairs, of any letters the default font lacks: where a font
    // installed for the script has them, the lookup ends among the first
    // fallback fonts, but loads them for each font.
    static constexpr int kMaxInstalledFallbackScripts = 64;
    // Of those pairs, the ones whose script is dear (IsDearScript) are not
    // left to a font the text sets at all: each costs as much as the whole
    // budget of a text, so their letters keep the font they are in, up to
    // the default one.
    static constexpr int kMaxDearFallbackScripts = 0;
    // Scripts with letters the default font lacks and no font installed for
    // the script has, in one text: each is looked up in the default font
    // too. Such a letter of a script past it is written as a replacement
    // character (as a letter no font has would show), its marks left out.
    static constexpr int kMaxMissingScripts = 6;
    // Characters the default font lacks that no font installed for their
    // script has, in one text: the layout looks each up through the
    // fallback fonts, nearly every font the machine has, wherever it
    // stands. Those past it are written as a replacement character, their
    // marks left out. (A letter of a script the font database has no
    // writing system for counts as such a character unless one of the
    // first fallback fonts the lookup tries has it; one a later fallback
    // font has counts as the share of them the lookup tries.)
    static constexpr int kMaxUncoveredCharacters = 4000;
    // Runs of one script and direction in one text: the layout shapes each
    // on its own. The text past it is left out, an ellipsis in its place.
    static constexpr int kMaxRuns = 50000;
    // Characters (clusters) in one block: the layout's cost grows faster
    // than a block's length. Past it a block break goes at the next place
    // the line may break (after a space, or where a zero width space goes
    // in a long run); text leaving a view does not show it.
    static constexpr int kMaxBlockCharacters = 5000;
    // Tabs where lines are kept (plain and preformatted text): the layout
    // shapes each on its own. A tab past it is written as a space.
    static constexpr int kMaxTabs = 5000;

    static QString Rewrite(QStringView html);

    // Whether the layout, for each font a letter of `script` is in that
    // lacks it, loads every font the machine has: the script is one it
    // takes only from fonts with substitution tables of their own for it,
    // and no font installed for it has them (the lookup then tries every
    // font, at each size anew). False without a GUI.
    static bool IsDearScript(QChar::Script script);

    // Plain text with runs of joined characters cut, and zero width spaces
    // in long unbroken runs, as in Rewrite.
    static QString CutJoinedRuns(QStringView text);
    // The same for the text between two tags of HTML: entities count as the
    // characters they stand for; what is kept is copied as it stands.
    // Without `breakLongRuns` no zero width space is added.
    static QString CutJoinedRunsInMarkupText(QStringView text, bool breakLongRuns = true);

    // Whether the block break after `block` is one added to a long block:
    // the block ends in the zero width space that marks it (each of the
    // page's own is written twice: an odd one at the end is added), and the
    // next block goes on in the same frame or table cell.
    static bool EndsInAddedBreak(const QTextBlock& block);
    // What a view copies or drags of the selection of `cursor`, text and
    // html, as the page said it: without the zero width spaces added to its
    // long runs (the page's own are kept, once each, also one only half of
    // which is selected), its paragraphs whole across the added block
    // breaks, their formatting kept; no frame or cell boundary is touched.
    static QMimeData* SelectionWithoutAddedBreaks(const QTextCursor& cursor);
    // `cursor` widened to the whole paragraphs the page wrote, across the
    // added block breaks, its anchor kept at the same end.
    static void WidenToParagraphs(QTextCursor& cursor);
};

// The fonts of an HTML text read piece by piece (its own markup, not the
// rewrite's) kept within the rewrite's bounds of fonts and of the fallback
// lookups they cost: the pairs of a font the text sets and a script whose
// letters the default font lacks (kMaxInstalledFallbackScripts, and
// kMaxFallbackScripts of letters no installed font has), and the scripts
// and the count of those letters (kMaxMissingScripts,
// kMaxUncoveredCharacters). The fonts to leave out are known once the whole
// text is read: read it once, then again with FontsToFlatten() of the
// first reading.
class FallbackFontBound
{
public:
    // The bounds, those of a page unless told otherwise.
    struct Limits
    {
        int installedPairs = HtmlRewriter::kMaxInstalledFallbackScripts;
        int uncoveredPairs = HtmlRewriter::kMaxFallbackScripts;
        int dearPairs = HtmlRewriter::kMaxDearFallbackScripts;
        int uncoveredCharacters = HtmlRewriter::kMaxUncoveredCharacters;
        int missingScripts = HtmlRewriter::kMaxMissingScripts;
        int joined = HtmlRewriter::kMaxJoined;
    };

    explicit FallbackFontBound(QSet<int> flattened = {});
    FallbackFontBound(QSet<int> flattened, Limits limits);
    ~FallbackFontBound();

    // An element opens within the last one open, adding `part` to the font
    // it is in (empty when it sets none): false when it is to be written
    // without what it sets of the font, its text then in the font it is in.
    bool Open(const QString& part);
    void Close();
    // A block of the layout starts where the view's parser starts one: its
    // characters of no script of their own are laid out in the script of
    // its first letter, not of the letters before it.
    void StartBlock();
    // The text between two tags as CutJoinedRunsInMarkupText(text, false)
    // writes it, the bounds counted over the whole text, in the font of the
    // elements open.
    QString Text(QStringView text);
    // The fonts (numbered as the elements set them) to leave out.
    QSet<int> FontsToFlatten() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
