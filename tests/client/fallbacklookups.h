// Counting, in a laid out document, what its letters cost in fallback font
// lookups; shared by the tests of the views that show text from peers.
#pragma once

#include "client/shell/htmlrewriter.h"

#include <QFontDatabase>
#include <QHash>
#include <QRawFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

#include <set>
#include <utility>
#include <vector>

namespace fallbacklookups {

// What the layout pays for letters the document's default font lacks: a
// fallback lookup for each pair of a font and a script with such letters
// (fonts told apart by what they are looked up by, not by lines drawn under
// or through them; characters of no script of their own in the script the
// layout gives them, that of the letters before them in their block, or
// after them when none is before). Costly are the pairs with letters no
// installed font has: the lookup goes through every font. `inSetFonts`
// counts those pairs of fonts other than the default one, `scripts` their
// scripts, `anyInSetFonts` the pairs of fonts other than the default one
// whichever fonts have their letters, `dearInSetFonts` the pairs of fonts
// other than the default one and scripts the rewrite counts as dear (their
// lookup loads every font whatever fonts have the letters). (Whichever fonts the machine has, the
// rewrite keeps them within its bounds.)
struct FallbackLookups
{
    int inSetFonts = 0;
    int scripts = 0;
    int anyInSetFonts = 0;
    int dearInSetFonts = 0;
};

// Whether some font installed on the machine has `c`.
inline bool InstalledFontHas(char32_t c)
{
    static std::vector<QRawFont> fonts;
    static QHash<char32_t, bool> known;
    if (fonts.empty())
        for (const QString& family : QFontDatabase::families())
            fonts.push_back(QRawFont::fromFont(QFont(family)));
    const auto it = known.constFind(c);
    if (it != known.constEnd())
        return *it;
    bool has = false;
    for (const QRawFont& font : fonts)
        has = has || (font.isValid() && font.supportsCharacter(uint(c)));
    known.insert(c, has);
    return has;
}

// The script the layout gives each character of `text` (one block):
// characters of no script of their own take that of the letter before them,
// or after them at the start.
inline std::vector<QChar::Script> LaidOutScripts(const std::u32string& text)
{
    std::vector<QChar::Script> scripts(text.size(), QChar::Script_Common);
    QChar::Script script = QChar::Script_Common;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const QChar::Script own = QChar::script(text[i]);
        if (own == QChar::Script_Common || own == QChar::Script_Inherited || own == QChar::Script_Unknown
            || own == script)
            continue;
        if (script == QChar::Script_Common) {
            script = own;
            continue;
        }
        const QChar::Category category = QChar::category(text[i]);
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        std::fill(scripts.begin() + qsizetype(start), scripts.begin() + qsizetype(i), script);
        start = i;
        script = own;
    }
    std::fill(scripts.begin() + qsizetype(start), scripts.end(), script);
    return scripts;
}

inline FallbackLookups FallbackLookupsOf(QTextDocument* doc)
{
    const QRawFont primary = QRawFont::fromFont(doc->defaultFont());
    auto lookedUpBy = [doc](const QTextCharFormat& format) {
        QFont font = format.font().resolve(doc->defaultFont());
        font.setUnderline(false);
        font.setStrikeOut(false);
        font.setOverline(false);
        return font.key() + u'/' + QString::number(format.intProperty(QTextFormat::FontSizeAdjustment));
    };
    const QString plain = lookedUpBy(QTextCharFormat());
    std::set<std::pair<QString, int>> pairs;
    std::set<std::pair<QString, int>> uncovered;
    std::set<int> scripts;
    FallbackLookups lookups;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const std::u32string blockText = block.text().toStdU32String();
        const std::vector<QChar::Script> laidOut = LaidOutScripts(blockText);
        // Each fragment's place in the block, in characters of 32 bits.
        size_t first = 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString key = lookedUpBy(it.fragment().charFormat());
            const std::u32string text = it.fragment().text().toStdU32String();
            first += text.size();
            for (size_t i = 0; i < text.size(); ++i) {
                const char32_t c = text[i];
                const QChar::Category category = QChar::category(c);
                if (QChar::isSpace(c) || category == QChar::Other_Format || category == QChar::Other_Control
                    || primary.supportsCharacter(uint(c)))
                    continue;
                const size_t at = first - text.size() + i;
                const int script = at < laidOut.size() ? int(laidOut[at]) : int(QChar::Script_Common);
                if (!pairs.count({key, script})) {
                    pairs.insert({key, script});
                    lookups.anyInSetFonts += key != plain;
                    lookups.dearInSetFonts += key != plain && HtmlRewriter::IsDearScript(QChar::Script(script));
                }
                if (uncovered.count({key, script}) || InstalledFontHas(c))
                    continue;
                uncovered.insert({key, script});
                scripts.insert(script);
                lookups.inSetFonts += key != plain;
            }
        }
    }
    lookups.scripts = int(scripts.size());
    return lookups;
}

} // namespace fallbacklookups
