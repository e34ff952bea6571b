// Counting, in a laid out document, what its letters cost in fallback font
// lookups; shared by the tests of the views that show text from peers.
#pragma once

#include <QRawFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

#include <set>
#include <utility>

namespace fallbacklookups {

// What the layout pays for letters the document's default font lacks: a
// fallback lookup for each pair of a font and such a script (fonts told
// apart by what they are looked up by, not by lines drawn under or through
// them). `inSetFonts` counts the pairs of fonts other than the default one,
// `scripts` the scripts. (Whichever fonts the machine has, the rewrite keeps
// them within its bounds.)
struct FallbackLookups
{
    int inSetFonts = 0;
    int scripts = 0;
};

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
    std::set<int> scripts;
    FallbackLookups lookups;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString key = lookedUpBy(it.fragment().charFormat());
            for (const char32_t c : it.fragment().text().toUcs4()) {
                QChar::Script script = QChar::script(c);
                const QChar::Category category = QChar::category(c);
                if (script == QChar::Script_Inherited || QChar::isSpace(c) || category == QChar::Other_Format
                    || category == QChar::Other_Control)
                    continue;
                // Symbols of no script are looked up in fallback fonts too.
                if (script == QChar::Script_Unknown)
                    script = QChar::Script_Common;
                if (pairs.count({key, int(script)}) || primary.supportsCharacter(uint(c)))
                    continue;
                pairs.insert({key, int(script)});
                scripts.insert(int(script));
                lookups.inSetFonts += key != plain;
            }
        }
    }
    lookups.scripts = int(scripts.size());
    return lookups;
}

} // namespace fallbacklookups
