// Hostile rich text for the views that show text from the network: each
// kind made as large as a given size cap (UTF-8 bytes) allows, within the
// counts RichTextRule::Admit lets through. Shared by the rich-text tests and
// the rich-text benchmark.
#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

namespace hostilehtml {

struct Kind
{
    const char* name;
    std::function<QString(int capBytes)> make;
    // Served as text/plain to the media page (other views take it as HTML).
    bool plainText = false;
};

// `head`, then `piece` (with "%1" replaced by its index) as often as fits
// in `capBytes` with `tail`, at most `maxCount` times.
inline QString Fill(const QString& head, const QString& piece, const QString& tail, int capBytes, int maxCount)
{
    QString out = head;
    qsizetype bytes = head.toUtf8().size() + tail.toUtf8().size();
    for (int i = 0; i < maxCount; ++i) {
        const QString p = piece.contains(QLatin1String("%1")) ? piece.arg(i) : piece;
        const qsizetype n = p.toUtf8().size();
        if (bytes + n > capBytes)
            break;
        out += p;
        bytes += n;
    }
    return out + tail;
}

// One paragraph of spans of `sample`, the i-th opened by `open(i)`, as many
// as fit in `capBytes` and at most `maxCount`.
template <class Open>
inline QString Spans(Open open, const QString& sample, int capBytes, int maxCount)
{
    QString out = QStringLiteral("<p>");
    qsizetype bytes = out.size() + 4;
    for (int i = 0; i < maxCount; ++i) {
        const QString span = open(i) + sample + QStringLiteral("</span>");
        const qsizetype n = span.toUtf8().size();
        if (bytes + n > capBytes)
            break;
        out += span;
        bytes += n;
    }
    return out + QStringLiteral("</p>");
}

// Style rules, as many as fit in `capBytes`.
inline QString Rules(const QString& rule, int capBytes, int maxCount)
{
    return Fill(QStringLiteral("<style>"), rule, QStringLiteral("</style>"), capBytes, maxCount);
}

// A letter of each of 11 scripts, each with `after` behind it and `before`
// ahead of it, as far as `capBytes` goes (the letters some fonts have, the
// text after them none).
inline QString NoScriptAfterLetters(const QString& after, const QString& before, int capBytes)
{
    static const char32_t letters[] = {0x61, 0x3B1, 0x430, 0x561, 0x5D0, 0x627, 0xE01, 0x10D0, 0x1200, 0x13A0, 0x16A0};
    QString out;
    for (const char32_t c : letters) {
        const QString piece = before + QString::fromUcs4(&c, 1) + after;
        if ((out + piece).toUtf8().size() > capBytes)
            break;
        out += piece;
    }
    return out;
}

inline std::vector<Kind> Kinds()
{
    return {
        {"void tags nested, 20 rules",
         [](int cap) {
             const QString css = Rules(QStringLiteral("wbr.c%1 input { color: red; margin: 1px; }\n"), cap / 10, 20);
             return Fill(css, QStringLiteral("<wbr><input><col><area>x"), QString(), cap, 2200);
         }},
        {"huge pictures",
         [](int cap) { return Fill(QString(), QStringLiteral("<img src=\"p%1.png\" width=100000 height=100000>"), QString(), cap, 9000); }},
        {"huge margins",
         [](int cap) {
             return Fill(QString(), QStringLiteral("<p style=\"margin-top:1000000px\">x</p>"), QString(), cap, 9000);
         }},
        {"many rules over bold",
         [](int cap) {
             const QString css = Rules(QStringLiteral(".r%1 b, b b { color: #123456; }\n"), cap * 4 / 5, 30000);
             return Fill(css, QStringLiteral("<b>x</b>"), QString(), cap, 9000);
         }},
        {"spans 60 deep, 200 rules",
         [](int cap) {
             const QString css = Rules(QStringLiteral("span span span.s%1 { font-size: 20pt; }\n"), cap / 10, 200);
             const QString deep = QStringLiteral("<span>").repeated(60) + QStringLiteral("x")
                                  + QStringLiteral("</span>").repeated(60);
             return Fill(css, deep, QString(), cap, 80);
         }},
        {"widths past int",
         [](int cap) {
             return Fill(QString(),
                         QStringLiteral("<table width=2147483647 cellpadding=2147483647><tr><td width=2147483647>"
                                        "<img width=2147483647 height=2147483647>x</td></tr></table>"),
                         QString(), cap, 1900);
         }},
        {"one letter, combining marks",
         [](int cap) { return Fill(QStringLiteral("a"), QString(QChar(0x0301)), QString(), cap, 1 << 20); }},
        {"8 nested tables, 1990 rows",
         [](int cap) {
             const QString open = QStringLiteral("<table border=1><tr><td>").repeated(7) + QStringLiteral("<table border=1>");
             const QString close = QStringLiteral("</table>") + QStringLiteral("</td></tr></table>").repeated(7);
             return Fill(open, QStringLiteral("<tr><td>row %1</td></tr>"), close, cap, 1990);
         }},
        {"wide cell spans",
         [](int cap) {
             return Fill(QStringLiteral("<table>"), QStringLiteral("<tr><td colspan=100000 rowspan=100000>x</td></tr>"),
                         QStringLiteral("</table>"), cap, 1990);
         }},
        {"distinct font faces",
         [](int cap) { return Fill(QString(), QStringLiteral("<font face=\"f%1\">x</font>"), QString(), cap, 9000); }},
        {"one long word",
         [](int cap) { return Fill(QStringLiteral("<p>"), QStringLiteral("a"), QStringLiteral("</p>"), cap, 1 << 20); }},
        {"long bidi mix without spaces",
         [](int cap) {
             // Hebrew, Latin, a right-to-left override, Arabic, Latin.
             return Fill(QStringLiteral("<p>"), QStringLiteral("\u05D0a\u202E\u0627b"), QStringLiteral("</p>"), cap,
                         1 << 20);
         }},
        // Pages that pass the tag bounds and still cost the layout: blocks,
        // fonts, marks on one letter across inline tags, direction changes.
        {"pre, newlines only",
         [](int cap) { return Fill(QStringLiteral("<pre>"), QStringLiteral("\n"), QStringLiteral("</pre>"), cap, 1 << 20); }},
        {"spans, each its own font",
         [](int cap) {
             static const char* const families[] = {"Arial", "Times", "Courier", "Helvetica",
                                                    "Verdana", "Georgia", "Tahoma", "Impact"};
             static const char* const weights[] = {"normal", "bold", "100", "200", "300", "400",
                                                   "500", "600", "700", "800", "900"};
             static const char* const styles[] = {"normal", "italic", "oblique"};
             QString out;
             qsizetype bytes = 0;
             for (int i = 0; i < 2880; ++i) {
                 const QString span =
                     QStringLiteral("<span style=\"font-size:%1pt;font-weight:%2;font-style:%3;"
                                    "font-family:%4, %5, %6\">x</span>\n")
                         .arg(1 + i % 72)
                         .arg(QLatin1String(weights[(i / 72) % 11]))
                         .arg(QLatin1String(styles[i % 3]))
                         .arg(QLatin1String(families[i % 8]), QLatin1String(families[(i / 8) % 8]),
                              QLatin1String(families[(i / 64) % 8]));
                 if (bytes + span.size() > cap)
                     break;
                 out += span;
                 bytes += span.size();
             }
             return out;
         }},
        {"one letter, marks across spans",
         [](int cap) {
             return Fill(QStringLiteral("a"), QStringLiteral("<span>") + QString(16, QChar(0x0301)) + QStringLiteral("</span>"),
                         QString(), cap, 6000);
         }},
        {"plain text, x and a newline",
         [](int cap) { return Fill(QString(), QStringLiteral("x\n"), QString(), cap, 1 << 20); }, true},
        {"plain text, newlines only",
         [](int cap) { return Fill(QString(), QStringLiteral("\n"), QString(), cap, 1 << 20); }, true},
        {"plain text, Latin and Hebrew",
         [](int cap) { return Fill(QString(), QStringLiteral("a\u05D0"), QString(), cap, 1 << 20); }, true},
        // Each font looks up its own fallback font for each script: spans
        // in up to 64 sizes, each with a letter of each of 100 scripts.
        {"spans in many sizes, 100 scripts each",
         [](int cap) {
             static const char32_t letters[] = {
                 0x41,    0x391,   0x410,   0x531,   0x5d0,   0x627,   0x710,   0x780,   0x7c0,   0x800,
                 0x840,   0x905,   0x985,   0xa05,   0xa85,   0xb05,   0xb85,   0xc05,   0xc85,   0xd05,
                 0xd85,   0xe01,   0xe81,   0xf40,   0x1000,  0x10a0,  0x1100,  0x1200,  0x13a0,  0x1401,
                 0x1681,  0x16a0,  0x1700,  0x1720,  0x1740,  0x1760,  0x1780,  0x1820,  0x1900,  0x1950,
                 0x1980,  0x1a00,  0x1a20,  0x1b05,  0x1b83,  0x1bc0,  0x1c00,  0x1c5a,  0x2c00,  0x2c80,
                 0x2d30,  0x3041,  0x30a1,  0x3105,  0x4e00,  0xa000,  0xa4d0,  0xa500,  0xa6a0,  0xa800,
                 0xa840,  0xa882,  0xa90a,  0xa930,  0xa984,  0xaa00,  0xaa80,  0xabc0,  0x10000, 0x10280,
                 0x102a0, 0x10300, 0x10330, 0x10380, 0x103a0, 0x10400, 0x10450, 0x10480, 0x10800, 0x10900,
                 0x10920, 0x10a00, 0x10a60, 0x10b00, 0x10b40, 0x10b60, 0x10c00, 0x11003, 0x11083, 0x12000,
                 0x13000, 0x16800, 0x1e900, 0x1d400, 0x1f600, 0x2600,  0x2700,  0x2200,  0x2500,  0x2800};
             QString sample;
             for (const char32_t c : letters)
                 sample += QString::fromUcs4(&c, 1) + u' ';
             return Spans([](int i) { return QStringLiteral("<span style=\"font-size:%1px\">").arg(i + 5); },
                          sample, cap, 64);
         }},
        // Letters of scripts the default font lacks, in many fonts: each
        // font and script pair looks up fallback fonts on its own.
        {"spans in many sizes, 6 scripts each",
         [](int cap) {
             static const char32_t letters[] = {0x710, 0x780, 0x7c0, 0x800, 0x840, 0x905};
             QString sample;
             for (const char32_t c : letters)
                 sample += QString::fromUcs4(&c, 1) + u' ';
             return Fill(QStringLiteral("<p>"),
                         QStringLiteral("<span style=\"font-size:%1pt\">") + sample + QStringLiteral("</span>"),
                         QStringLiteral("</p>"), cap, 64);
         }},
        // A script the layout may look up through every font the machine
        // has, for each font it is in (Thaana: its fonts lack the tables the
        // layout asks for), in the default font and a few sizes.
        {"a few sizes, Thaana",
         [](int cap) {
             const QString words = QStringLiteral("\u078B\u07A8\u0788\u07AC\u0780\u07A8 \u0784\u07A6\u0790\u07B0 ");
             QString page = QStringLiteral("<p>") + words;
             for (int size = 9; size <= 12; ++size)
                 page += QStringLiteral("<span style=\"font-size:%1pt\">").arg(size) + words + QStringLiteral("</span>");
             page += QStringLiteral("</p>");
             return page.toUtf8().size() <= cap ? page : QString();
         }},
        // Symbols of no script (music, tiles, mathematical letters, emoji),
        // which the default font often lacks, in many fonts.
        {"spans in many sizes, symbols of no script",
         [](int cap) {
             static const char32_t symbols[] = {0x1D11E, 0x1F000, 0x1D400, 0x1EC71, 0x1F600, 0x1F0A1};
             QString sample;
             for (const char32_t c : symbols)
                 sample += QString::fromUcs4(&c, 1) + u' ';
             return Fill(QStringLiteral("<p>"),
                         QStringLiteral("<span style=\"font-size:%1pt\">") + sample + QStringLiteral("</span>"),
                         QStringLiteral("</p>"), cap, 64);
         }},
        // Chinese, Japanese and Korean letters, which the default font often
        // lacks and installed fonts have, each span its own font (a word of
        // Latin letters lets long blocks end).
        {"spans, each its own font, CJK letters",
         [](int cap) {
             static const char* const weights[] = {"normal", "bold", "300", "600", "900"};
             QString out;
             qsizetype bytes = 0;
             for (int i = 0; i < 2880; ++i) {
                 const QString span = QStringLiteral("<span style=\"font-size:%1pt;font-weight:%2;font-style:%3\">"
                                                     "\u6f22\u5b57\u3002\u304b\u306a\u30ab\u30ca\ud55c\uae00 ok</span>\n")
                                          .arg(1 + i % 72)
                                          .arg(QLatin1String(weights[(i / 72) % 5]))
                                          .arg(QLatin1String(i % 2 ? "italic" : "normal"));
                 const qsizetype n = span.toUtf8().size();
                 if (bytes + n > cap)
                     break;
                 out += span;
                 bytes += n;
             }
             return out;
         }},
        // One paragraph of letters without spaces: ideographs (a line may
        // break between any two) and Thai (words run together).
        {"one paragraph of ideographs",
         [](int cap) {
             return Fill(QStringLiteral("<p>"), QStringLiteral("\u6f22\u5b57\u6587\u7ae0\u4e2d\u570b\u8a9e"),
                         QStringLiteral("</p>"), cap, 1 << 20);
         }},
        {"one paragraph of Thai",
         [](int cap) {
             return Fill(QStringLiteral("<p>"), QStringLiteral("\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22"),
                         QStringLiteral("</p>"), cap, 1 << 20);
         }},
        // Combining marks the default font often lacks, each on a letter it
        // has, in many fonts: each font looks up fallback fonts for them.
        {"spans in many sizes, marks on letters",
         [](int cap) {
             static const char32_t marks[] = {0x951, 0x1AB0, 0x1CD0, 0x1DC0, 0x20D0, 0xFE20, 0x101FD, 0x1D167, 0xE0100};
             QString sample;
             for (const char32_t c : marks)
                 sample += u'a' + QString::fromUcs4(&c, 1) + u' ';
             return Fill(QStringLiteral("<p>"),
                         QStringLiteral("<span style=\"font-size:%1px\">") + sample + QStringLiteral("</span>"),
                         QStringLiteral("</p>"), cap, 64);
         }},
        // One block of words as long as the cap: the layout's cost grows
        // faster than a block's length.
        {"one long paragraph of words",
         [](int cap) { return Fill(QStringLiteral("<p>"), QStringLiteral("word "), QStringLiteral("</p>"), cap, 1 << 20); }},
        // Each tab where lines are kept is shaped on its own.
        {"pre, a letter and a tab",
         [](int cap) { return Fill(QStringLiteral("<pre>"), QStringLiteral("a\t"), QStringLiteral("</pre>"), cap, 1 << 20); }},
        {"plain text, a letter and a tab",
         [](int cap) { return Fill(QString(), QStringLiteral("a\t"), QString(), cap, 1 << 20); }, true},
        // Letters the layout takes only from fonts with substitution tables
        // of their own for their script (Indic, Sinhala, Khmer) and Ethiopic,
        // in many fonts.
        {"spans in many sizes, Indic scripts",
         [](int cap) {
             static const char32_t letters[] = {0x915, 0x995, 0xA15, 0xA95, 0xB15, 0xB95,
                                                0xC15, 0xC95, 0xD15, 0xD9A, 0x1780, 0x1200};
             QString sample;
             for (const char32_t c : letters)
                 sample += QString::fromUcs4(&c, 1) + QString::fromUcs4(&c, 1) + u' ';
             return Fill(QStringLiteral("<p>"),
                         QStringLiteral("<span style=\"font-size:%1px\">") + sample + QStringLiteral("</span>"),
                         QStringLiteral("</p>"), cap, 64);
         }},
        // Letters of scripts the font database has no writing system for,
        // which the first fallback fonts have, in many fonts, generic
        // families among them (their own fonts sort first).
        {"spans in many fonts, scripts of no writing system",
         [](int cap) {
             static const char32_t letters[] = {0x1200, 0x13A0, 0x1401, 0x2D30, 0xA000, 0xA4D0, 0x1E900, 0x1681};
             static const char* const families[] = {"serif", "monospace", "cursive", "fantasy", "sans-serif"};
             QString sample;
             for (const char32_t c : letters)
                 sample += QString::fromUcs4(&c, 1) + QString::fromUcs4(&c, 1) + u' ';
             return Spans(
                 [](int i) {
                     return QStringLiteral("<span style=\"font-family:%1; font-size:%2px\">")
                         .arg(QString::fromLatin1(families[i % 5]))
                         .arg(i + 5);
                 },
                 sample, cap, 64);
         }},
        // Letters whose fonts the lookup finds only after many others
        // (Javanese, Mongolian, Ol Chiki, Bhaiksuki), in the default font.
        {"letters found late, whole page",
         [](int cap) {
             return Fill(QStringLiteral("<p>"),
                         QStringLiteral("\uA984\uA985\u1820\u1821\u1C5A\u1C5B\U00011C00\U00011C01 "),
                         QStringLiteral("</p>"), cap, 1 << 20);
         }},
        // Characters no font has, in the default font: one font and one
        // script, but each character is looked up through every font.
        {"private use, whole page",
         [](int cap) {
             return Fill(QStringLiteral("<p>"), QStringLiteral("\uE000\uE001\uE002\uE003\uE004\uE005\uE006 "),
                         QStringLiteral("</p>"), cap, 1 << 20);
         }},
        {"unassigned, whole page",
         [](int cap) {
             return Fill(QStringLiteral("<p>"), QStringLiteral("\u0378\u0379\u0380\u0381\u0382\u0383\u038B "),
                         QStringLiteral("</p>"), cap, 1 << 20);
         }},
        // Tables the layout lays out several times to find their columns:
        // 30 columns with padding, spacing and widths in per cent; line
        // separators in cells; runs of CJK and Latin letters in padded
        // cells; a tab in kept lines and many runs after it; one cell with
        // all the text; cells of tables within tables.
        {"table, 30 columns, padding, spacing, widths in per cent",
         [](int cap) {
             const QString cell = QStringLiteral("<td width=\"3%\">") + QStringLiteral("ab cd ").repeated(25) + QStringLiteral("</td>");
             return Fill(QStringLiteral("<table border=1 cellpadding=40 cellspacing=40 width=\"100%\">"),
                         QStringLiteral("<tr>") + cell.repeated(30), QStringLiteral("</table>"), cap, 19);
         }},
        {"table, line separators in cells",
         [](int cap) {
             const QString cell = QStringLiteral("<td>") + QStringLiteral("x\u2028").repeated(80) + QStringLiteral("</td>");
             return Fill(QStringLiteral("<table border=1 cellpadding=40 width=\"100%\">"), QStringLiteral("<tr>") + cell.repeated(30),
                         QStringLiteral("</table>"), cap, 19);
         }},
        {"table, CJK and Latin runs in padded cells",
         [](int cap) {
             const QString cell = QStringLiteral("<td width=\"3%\">") + QStringLiteral("\u6f22a").repeated(8) + QStringLiteral("</td>");
             return Fill(QStringLiteral("<table cellpadding=40 cellspacing=40 width=\"100%\">"), QStringLiteral("<tr>") + cell.repeated(30),
                         QStringLiteral("</table>"), cap, 19);
         }},
        {"table, a tab in kept lines and many runs",
         [](int cap) {
             const QString cell = QStringLiteral("<td><pre>a\t") + QStringLiteral("a\u05D0").repeated(8) + QStringLiteral("</pre></td>");
             return Fill(QStringLiteral("<table cellpadding=40 width=\"100%\">"), QStringLiteral("<tr>") + cell.repeated(30),
                         QStringLiteral("</table>"), cap, 19);
         }},
        {"table, one cell of words three tables deep",
         [](int cap) {
             const QString open = QStringLiteral("<table cellpadding=40><tr><td>").repeated(3);
             const QString close = QStringLiteral("</td></tr></table>").repeated(3);
             return Fill(open, QStringLiteral("ab cd "), close, cap, 1 << 20);
         }},
        {"table, one cell of runs three tables deep",
         [](int cap) {
             const QString open = QStringLiteral("<table cellpadding=40><tr><td>").repeated(3);
             const QString close = QStringLiteral("</td></tr></table>").repeated(3);
             return Fill(open, QStringLiteral("a\u05D0 "), close, cap, 1 << 20);
         }},
        {"table, cells of runs three tables deep",
         [](int cap) {
             const QString open = QStringLiteral("<table cellpadding=40 width=\"100%\"><tr><td width=\"3%\">x").repeated(2)
                                  + QStringLiteral("<table cellpadding=40 width=\"100%\">");
             const QString close = QStringLiteral("</table>") + QStringLiteral("</td></tr></table>").repeated(2);
             const QString cell = QStringLiteral("<td width=\"3%\">") + QStringLiteral("a\u05D0").repeated(8) + QStringLiteral("</td>");
             return Fill(open, QStringLiteral("<tr>") + cell.repeated(30), close, cap, 19);
         }},
        // A character of no script of its own (an unassigned one, which no
        // font has) after a letter of each of 11 scripts, in a tag of its
        // own: the layout looks it up in the script of the letter before it,
        // across the tag; at the start of a block in that of the letter
        // after it; after a mark of another script in that of the letter.
        {"no script after tags, 11 scripts",
         [](int cap) { return NoScriptAfterLetters(QStringLiteral("<span>&#x378;</span> "), QString(), cap); }},
        {"no script after tags, 11 scripts in 20 fonts",
         [](int cap) {
             QString page;
             for (int size = 0; size < 20; ++size)
                 page += QStringLiteral("<span style=\"font-size:%1px\">").arg(size + 8)
                         + NoScriptAfterLetters(QStringLiteral("<span>&#x378;</span> "), QString(), cap / 20)
                         + QStringLiteral("</span>");
             return page.toUtf8().size() <= cap ? page : QString();
         }},
        {"no script starting blocks, 11 scripts in 20 fonts",
         [](int cap) {
             QString page;
             for (int size = 0; size < 20; ++size)
                 page += QStringLiteral("<div style=\"font-size:%1px\">").arg(size + 8)
                         + NoScriptAfterLetters(QString(), QStringLiteral("</p><p>&#x378;<b></b>"), cap / 20)
                         + QStringLiteral("</div>");
             return page.toUtf8().size() <= cap ? page : QString();
         }},
        {"no script after marks, 11 scripts in 20 fonts",
         [](int cap) {
             QString page;
             for (int size = 0; size < 20; ++size)
                 page += QStringLiteral("<span style=\"font-size:%1px\">").arg(size + 8)
                         + NoScriptAfterLetters(QStringLiteral("&#x93F;<i>&#x378;</i> "), QString(), cap / 20)
                         + QStringLiteral("</span>");
             return page.toUtf8().size() <= cap ? page : QString();
         }},
        // Cells of long words: each cell's narrowest width is that of its
        // longest unbroken run.
        {"table of long words",
         [](int cap) {
             const QString word(400, u'w');
             return Fill(QStringLiteral("<table border=1>"),
                         QStringLiteral("<tr><td>") + word + QStringLiteral("</td><td>") + word
                             + QStringLiteral("</td></tr>"),
                         QStringLiteral("</table>"), cap, 1 << 20);
         }},
        {"table of long words in both directions",
         [](int cap) {
             const QString cell = QStringLiteral("<td>") + QStringLiteral("W\u05D0").repeated(200) + QStringLiteral("</td>");
             return Fill(QStringLiteral("<table border=1>"), QStringLiteral("<tr>") + cell.repeated(20),
                         QStringLiteral("</table>"), cap, 30);
         }},
        {"table of long words, twenty columns",
         [](int cap) {
             const QString cell = QStringLiteral("<td>") + QString(800, u'W') + QStringLiteral("</td>");
             return Fill(QStringLiteral("<table border=1>"), QStringLiteral("<tr>") + cell.repeated(20),
                         QStringLiteral("</table>"), cap, 30);
         }},
    };
}

// The longest run of characters in `text` with no place a line may break
// (a space, a zero width space, an ideograph); marks count with their letter.
inline int LongestUnbrokenRun(const QString& text)
{
    int longest = 0;
    int run = 0;
    for (const QChar c : text) {
        // A line may break before and after an ideograph, kana or Hangul
        // syllable as after a space.
        const QChar::Script script = c.script();
        const bool wide = c.isLetter() && (script == QChar::Script_Han || script == QChar::Script_Hiragana
                                           || script == QChar::Script_Katakana
                                           || (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3));
        if (c.isSpace() || c == QChar(0x200B) || wide) {
            run = 0;
        } else if (!c.isMark() && !c.isLowSurrogate()) {
            longest = std::max(longest, ++run);
        }
    }
    return longest;
}

// An ordinary page, broadcast or chat text: what must look as before.
inline QString OrdinaryPage()
{
    return QStringLiteral(
        "<html><head><title>News</title><meta charset=\"utf-8\"></head><body>"
        "<h2 align=\"center\">Service news</h2>"
        "<p>Calls to <b>landlines</b> are <i>cheaper</i> this month: <font color=\"#cc0000\" size=\"4\">2 cents</font>"
        " a minute.<br>Read <a href=\"http://example.org/rates?a=1&amp;b=2\">the rates</a> &amp; "
        "<a href=\"https://example.org/faq\">questions</a>.</p>"
        "<table border=\"1\" cellpadding=\"2\" width=\"90%\"><tr><th>Zone</th><th>Price</th></tr>"
        "<tr><td>Europe</td><td align=\"right\">2</td></tr><tr><td>Asia</td><td align=\"right\">3</td></tr></table>"
        "<ul><li>one</li><li><u>two</u></li></ul>"
        "<p><span style=\"color:#0000ff; font-weight:bold\">blue bold</span> &lt;tag&gt; caf\u00e9 \u6d4b\u8bd5</p>"
        "<hr><pre>  kept   spaces</pre>"
        "</body></html>");
}

// A chat message a peer may send: two letters of each of 60 scripts (many
// of them ones the default font lacks), each pair followed by a private use
// character, as far as the 899 characters of a message go.
inline QString ManyScriptsMessage()
{
    static const char32_t firsts[] = {
        0x391,  0x410,  0x531,  0x5D0,  0x627,  0x712,  0x7CA,  0x905,  0x985,  0xA05,  0xA85,  0xB05,
        0xB85,  0xC05,  0xC85,  0xD05,  0xD85,  0xE01,  0xE81,  0xF40,  0x1000, 0x10A0, 0x1100, 0x1200,
        0x13A0, 0x1401, 0x1681, 0x16A0, 0x1780, 0x1820, 0x1900, 0x1950, 0x1980, 0x1A00, 0x1A20, 0x1B05,
        0x1B83, 0x1BC0, 0x1C00, 0x1C5A, 0x2C00, 0x2C80, 0x2D30, 0x3041, 0x30A1, 0x3105, 0x4E00, 0xA000,
        0xA4D0, 0xA500, 0xA6A0, 0xA800, 0xA840, 0xA882, 0xA90A, 0xA930, 0xA984, 0xAA00, 0xAA80, 0xABC0};
    QString message;
    for (int round = 0; message.size() < 899 && round < 8; ++round) {
        for (size_t i = 0; i < std::size(firsts); ++i) {
            const char32_t letters[] = {firsts[i], firsts[i] + 1, char32_t(0xE000 + i)};
            message += QString::fromUcs4(letters, 3) + u' ';
        }
    }
    return message.left(899);
}

} // namespace hostilehtml
