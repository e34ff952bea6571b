#include "client/shell/htmlrewriter.h"

#include "platform/wintext.h"

#include <QColor>
#include <QFontDatabase>
#include <QRawFont>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------- tags

// Tags written as they come, and the names some others are written under.
const QHash<QString, QString>& KeptTags()
{
    static const QHash<QString, QString> tags = [] {
        QHash<QString, QString> t;
        for (const char* name : {"p", "div", "br", "hr", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "blockquote",
                                 "ul", "ol", "li", "dl", "dt", "dd", "table", "tr", "td", "th", "b", "i", "u", "s",
                                 "em", "strong", "font", "span", "a", "img", "sub", "sup", "code", "small", "big"})
            t.insert(QString::fromLatin1(name), QString::fromLatin1(name));
        t.insert(QStringLiteral("strike"), QStringLiteral("s"));
        t.insert(QStringLiteral("del"), QStringLiteral("s"));
        t.insert(QStringLiteral("ins"), QStringLiteral("u"));
        t.insert(QStringLiteral("tt"), QStringLiteral("code"));
        t.insert(QStringLiteral("kbd"), QStringLiteral("code"));
        t.insert(QStringLiteral("samp"), QStringLiteral("code"));
        t.insert(QStringLiteral("cite"), QStringLiteral("i"));
        t.insert(QStringLiteral("var"), QStringLiteral("i"));
        t.insert(QStringLiteral("dfn"), QStringLiteral("i"));
        t.insert(QStringLiteral("center"), QStringLiteral("div"));
        return t;
    }();
    return tags;
}

bool IsVoid(const QString& name)
{
    return name == u"br" || name == u"hr" || name == u"img";
}

bool IsCell(const QString& name)
{
    return name == u"td" || name == u"th";
}

// Tags that start a block of the layout.
bool IsBlock(const QString& name)
{
    static const QSet<QString> names{
        QStringLiteral("p"),  QStringLiteral("div"), QStringLiteral("h1"),  QStringLiteral("h2"),
        QStringLiteral("h3"), QStringLiteral("h4"),  QStringLiteral("h5"),  QStringLiteral("h6"),
        QStringLiteral("pre"), QStringLiteral("blockquote"), QStringLiteral("ul"), QStringLiteral("ol"),
        QStringLiteral("li"), QStringLiteral("dl"),  QStringLiteral("dt"),  QStringLiteral("dd"),
        QStringLiteral("table"), QStringLiteral("tr"), QStringLiteral("td"), QStringLiteral("th"),
        QStringLiteral("hr")};
    return names.contains(name);
}

// Elements whose content is not text for the reader, or that the parser
// reads as raw text: dropped up to their end tag.
bool DroppedWithContent(const QString& name)
{
    static const QSet<QString> names{
        QStringLiteral("script"),   QStringLiteral("style"),    QStringLiteral("title"),    QStringLiteral("iframe"),
        QStringLiteral("object"),   QStringLiteral("applet"),   QStringLiteral("textarea"), QStringLiteral("select"),
        QStringLiteral("template"), QStringLiteral("noscript"), QStringLiteral("noembed"),  QStringLiteral("noframes"),
        QStringLiteral("xmp"),      QStringLiteral("svg"),      QStringLiteral("math"),     QStringLiteral("plaintext")};
    return names.contains(name);
}

// ---------------------------------------------------------------- text

bool IsHangulL(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0xA960 && c <= 0xA97F);
}

bool IsHangulVorT(char32_t c)
{
    return (c >= 0x1160 && c <= 0x11FF) || (c >= 0xD7B0 && c <= 0xD7FF);
}

bool IsHangulSyllable(char32_t c)
{
    return c >= 0xAC00 && c <= 0xD7A3;
}

// Characters that never start a shaping cluster of their own.
bool IsExtending(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        break;
    }
    return c == 0x200C || c == 0x200D                // joiners
           || (c >= 0x1F3FB && c <= 0x1F3FF)         // skin tones
           || (c >= 0xE0020 && c <= 0xE007F);        // tag characters
}

bool IsMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
           || category == QChar::Mark_Enclosing;
}

// Places where a line may break by themselves: spaces (not the no-break
// ones), line ends, and the ideographs, kana and Hangul syllables the line
// breaker breaks between.
bool IsBreakOpportunity(char32_t c)
{
    if (c == u'\n' || c == u'\r' || c == u'\t' || c == 0x200B)
        return true;
    if (c == 0x00A0 || c == 0x2007 || c == 0x202F)
        return false;
    if (QChar::category(c) == QChar::Separator_Space)
        return true;
    return (c >= 0x2E80 && c <= 0x9FFF) || IsHangulSyllable(c) || (c >= 0xF900 && c <= 0xFAFF)
           || (c >= 0xFF01 && c <= 0xFF60) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Letters a line may break before and after: ideographs, kana, Hangul
// syllables (not the punctuation among them).
bool IsWideLetter(char32_t c)
{
    return c != 0 && IsBreakOpportunity(c) && QChar::isLetter(c);
}

// Characters that end a block: line ends where lines are kept (plain text,
// preformatted text), and everywhere the separators the document itself
// takes as the end of a block or frame.
bool IsBlockBreak(char32_t c, bool lines)
{
    return c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 || (lines && (c == u'\n' || c == u'\r'));
}

// Fonts installed for a writing system looked at for one script, at most,
// when telling what they have: each is loaded once.
constexpr int kMaxFontsLookedAt = 16;

// The writing system and the substitution table tags of the scripts the
// layout takes only from fonts whose substitution tables name them; none
// (an empty tag list) for the others.
struct OpenTypeScript
{
    QFontDatabase::WritingSystem system = QFontDatabase::Any;
    std::vector<QByteArray> tags;
    // A language written in the script, as the font configuration names it.
    const char* language = "";
};

OpenTypeScript OpenTypeScriptOf(QChar::Script script)
{
    using W = QFontDatabase;
    switch (script) {
    case QChar::Script_Syriac: return {W::Syriac, {"syrc"}, "syr"};
    case QChar::Script_Thaana: return {W::Thaana, {"thaa"}, "dv"};
    case QChar::Script_Devanagari: return {W::Devanagari, {"dev2", "deva"}, "hi"};
    case QChar::Script_Bengali: return {W::Bengali, {"bng2", "beng"}, "bn"};
    case QChar::Script_Gurmukhi: return {W::Gurmukhi, {"gur2", "guru"}, "pa"};
    case QChar::Script_Gujarati: return {W::Gujarati, {"gjr2", "gujr"}, "gu"};
    case QChar::Script_Oriya: return {W::Oriya, {"ory2", "orya"}, "or"};
    case QChar::Script_Tamil: return {W::Tamil, {"tml2", "taml"}, "ta"};
    case QChar::Script_Telugu: return {W::Telugu, {"tel2", "telu"}, "te"};
    case QChar::Script_Kannada: return {W::Kannada, {"knd2", "knda"}, "kn"};
    case QChar::Script_Malayalam: return {W::Malayalam, {"mlm2", "mlym"}, "ml"};
    case QChar::Script_Sinhala: return {W::Sinhala, {"sinh"}, "si"};
    case QChar::Script_Khmer: return {W::Khmer, {"khmr"}, "km"};
    case QChar::Script_Nko: return {W::Nko, {"nko "}, "nqo"};
    default: return {};
    }
}

// Whether the substitution table `gsub` of a font lists one of `tags`.
bool SubstitutionTableNames(const QByteArray& gsub, const std::vector<QByteArray>& tags)
{
    auto u16 = [&gsub](qsizetype at) {
        return at + 2 <= gsub.size() ? int(uchar(gsub[at])) << 8 | int(uchar(gsub[at + 1])) : -1;
    };
    const int list = u16(4);
    const int count = list < 0 ? -1 : u16(list);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = qsizetype(list) + 2 + 6 * qsizetype(i);
        if (record + 6 > gsub.size())
            return false;
        const QByteArray tag = gsub.mid(record, 4);
        if (std::find(tags.begin(), tags.end(), tag) != tags.end())
            return true;
    }
    return false;
}

// Font configuration objects, destroyed when they go out of scope.
template <auto Destroy>
struct FcDestroyer
{
    template <class T>
    void operator()(T* object) const
    {
        Destroy(object);
    }
};
using FcPatternPtr = std::unique_ptr<FcPattern, FcDestroyer<&FcPatternDestroy>>;
using FcFontSetPtr = std::unique_ptr<FcFontSet, FcDestroyer<&FcFontSetDestroy>>;
using FcObjectSetPtr = std::unique_ptr<FcObjectSet, FcDestroyer<&FcObjectSetDestroy>>;

// A pattern asking for fonts for `language` (for any language when it is
// empty); null when it cannot be made.
FcPatternPtr LanguagePattern(const char* language)
{
    FcPatternPtr pattern(FcPatternCreate());
    if (!pattern || !*language)
        return pattern;
    FcLangSet* languages = FcLangSetCreate();
    const bool added = languages && FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>(language))
                       && FcPatternAddLangSet(pattern.get(), FC_LANG, languages);
    if (languages)
        FcLangSetDestroy(languages);
    return added ? std::move(pattern) : nullptr;
}

// The fonts the layout may take letters of `script` from, for a script it
// takes only from fonts whose substitution tables name it (to be checked
// for those tables): those the font database lists for its writing system,
// then those the font configuration has for a language of the script. The
// layout's fallback fonts are every font the configuration has; the font
// database leaves a font out of the writing system when its tables name
// only the script's newer tag, which the layout takes all the same.
QStringList OpenTypeFamilies(const OpenTypeScript& openType)
{
    QStringList families = QFontDatabase::families(openType.system);
    families.resize(std::min<qsizetype>(families.size(), kMaxFontsLookedAt));
    const FcPatternPtr pattern = LanguagePattern(openType.language);
    const FcObjectSetPtr family(FcObjectSetBuild(FC_FAMILY, nullptr));
    FcFontSetPtr fonts;
    if (pattern && family)
        fonts.reset(FcFontList(nullptr, pattern.get(), family.get()));
    for (int i = 0; fonts && i < fonts->nfont && families.size() < 2 * kMaxFontsLookedAt; ++i) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch) {
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(name));
            if (!families.contains(text))
                families << text;
        }
    }
    return families;
}

// The writing systems the font database lists fonts for whose letters are
// of `script`, for the scripts whose letters the layout finds cheaply in
// such a font; none for the others: Latin (whose fonts are nearly all),
// scripts the layout takes only from fonts with tables of their own for
// them (Syriac to Sinhala, Khmer, N'Ko: FontsFor looks at those
// fonts of theirs), and those it looks up without their language.
std::vector<QFontDatabase::WritingSystem> WritingSystemsOf(QChar::Script script)
{
    using W = QFontDatabase;
    switch (script) {
    case QChar::Script_Greek: return {W::Greek};
    case QChar::Script_Cyrillic: return {W::Cyrillic};
    case QChar::Script_Armenian: return {W::Armenian};
    case QChar::Script_Hebrew: return {W::Hebrew};
    case QChar::Script_Arabic: return {W::Arabic};
    case QChar::Script_Thai: return {W::Thai};
    case QChar::Script_Lao: return {W::Lao};
    case QChar::Script_Tibetan: return {W::Tibetan};
    case QChar::Script_Myanmar: return {W::Myanmar};
    case QChar::Script_Georgian: return {W::Georgian};
    case QChar::Script_Han: return {W::SimplifiedChinese, W::TraditionalChinese, W::Japanese, W::Korean};
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana: return {W::Japanese};
    case QChar::Script_Hangul: return {W::Korean};
    case QChar::Script_Bopomofo: return {W::TraditionalChinese};
    default: return {};
    }
}

// Whether the font database has a writing system for `script`: the layout
// then takes its letters only from fonts listed for it. For the other
// scripts it tries every fallback font in turn.
bool HasWritingSystem(QChar::Script script)
{
    return script == QChar::Script_Latin || script == QChar::Script_Ogham || script == QChar::Script_Runic
           || !WritingSystemsOf(script).empty() || !OpenTypeScriptOf(script).tags.empty();
}

// The language the layout asks the font configuration for the fallback
// fonts of a script by, for the scripts the font database has no writing
// system for; empty where it asks by the languages of the user's locale.
const char* FallbackLanguageOf(QChar::Script script)
{
    switch (script) {
    case QChar::Script_Ethiopic: return "am";
    case QChar::Script_Cherokee: return "chr";
    case QChar::Script_CanadianAboriginal: return "cr";
    case QChar::Script_Mongolian: return "mn";
    case QChar::Script_Yi: return "ii";
    case QChar::Script_OldItalic: return "ett";
    case QChar::Script_Gothic: return "got";
    case QChar::Script_Deseret:
    case QChar::Script_Shavian: return "en";
    case QChar::Script_Tagalog: return "fil";
    case QChar::Script_Hanunoo: return "hnn";
    case QChar::Script_Buhid: return "bku";
    case QChar::Script_Tagbanwa: return "tbw";
    case QChar::Script_Coptic: return "cop";
    case QChar::Script_Limbu: return "lif";
    case QChar::Script_TaiLe: return "tdd";
    case QChar::Script_LinearB:
    case QChar::Script_Cypriot: return "grc";
    case QChar::Script_Ugaritic: return "uga";
    case QChar::Script_Osmanya: return "so";
    case QChar::Script_Buginese: return "bug";
    case QChar::Script_NewTaiLue: return "khb";
    case QChar::Script_Glagolitic: return "cu";
    case QChar::Script_Tifinagh: return "shi";
    case QChar::Script_SylotiNagri: return "syl";
    case QChar::Script_OldPersian: return "peo";
    case QChar::Script_Kharoshthi:
    case QChar::Script_Brahmi: return "pra";
    case QChar::Script_Balinese: return "ban";
    case QChar::Script_Cuneiform: return "akk";
    case QChar::Script_Phoenician: return "phn";
    case QChar::Script_PhagsPa: return "lzh";
    case QChar::Script_Sundanese: return "su";
    case QChar::Script_Lepcha: return "lep";
    case QChar::Script_OlChiki: return "sat";
    case QChar::Script_Vai: return "vai";
    case QChar::Script_Saurashtra: return "saz";
    case QChar::Script_KayahLi: return "eky";
    case QChar::Script_Rejang: return "rej";
    case QChar::Script_Lycian: return "xlc";
    case QChar::Script_Carian: return "xcr";
    case QChar::Script_Lydian: return "xld";
    case QChar::Script_Cham: return "cjm";
    case QChar::Script_TaiTham: return "nod";
    case QChar::Script_TaiViet: return "blt";
    case QChar::Script_Avestan: return "ae";
    case QChar::Script_EgyptianHieroglyphs: return "egy";
    case QChar::Script_Samaritan: return "smp";
    case QChar::Script_Lisu: return "lis";
    case QChar::Script_Bamum: return "bax";
    case QChar::Script_Javanese: return "jv";
    case QChar::Script_MeeteiMayek: return "mni";
    case QChar::Script_ImperialAramaic:
    case QChar::Script_Nabataean:
    case QChar::Script_Palmyrene: return "arc";
    case QChar::Script_OldSouthArabian: return "xsa";
    case QChar::Script_InscriptionalParthian: return "xpr";
    case QChar::Script_InscriptionalPahlavi:
    case QChar::Script_PsalterPahlavi: return "pal";
    case QChar::Script_OldTurkic: return "otk";
    case QChar::Script_Kaithi: return "bh";
    case QChar::Script_Batak: return "bbc";
    case QChar::Script_Mandaic: return "myz";
    case QChar::Script_Chakma: return "ccp";
    case QChar::Script_MeroiticCursive:
    case QChar::Script_MeroiticHieroglyphs: return "xmr";
    case QChar::Script_Miao: return "hmd";
    case QChar::Script_Sharada:
    case QChar::Script_Grantha:
    case QChar::Script_Siddham: return "sa";
    case QChar::Script_SoraSompeng: return "srb";
    case QChar::Script_Takri: return "doi";
    case QChar::Script_CaucasianAlbanian: return "lez";
    case QChar::Script_BassaVah: return "bsq";
    case QChar::Script_Duployan: return "fr";
    case QChar::Script_Elbasan: return "sq";
    case QChar::Script_PahawhHmong: return "hnj";
    case QChar::Script_Khojki:
    case QChar::Script_Khudawadi: return "sd";
    case QChar::Script_LinearA: return "lab";
    case QChar::Script_Mahajani: return "hi";
    case QChar::Script_Manichaean: return "xmn";
    case QChar::Script_MendeKikakui: return "men";
    case QChar::Script_Modi: return "mr";
    case QChar::Script_Mro: return "mru";
    case QChar::Script_OldNorthArabian: return "xna";
    case QChar::Script_PauCinHau: return "ctd";
    case QChar::Script_OldPermic: return "kv";
    case QChar::Script_Tirhuta: return "mai";
    case QChar::Script_WarangCiti: return "hoc";
    default: return "";
    }
}

// Fallback fonts of a script the font database has no writing system for,
// in the order the layout tries them, looked at: a letter one of the first
// this many has is found among the first fonts the lookup tries (as for a
// script with fonts of its own); one further on costs nearly as much as a
// letter no font has, each font before it tried for each letter anew.
constexpr int kMaxFallbackPosition = 16;

// The character sets of the fallback families for a text in `family` and
// a language (FallbackLanguageOf), in the order the layout tries them: the
// font configuration sorts every font for the family and the language, so
// a text in a family of its own has its own family first and then those
// of its generic family. At most `count` of them.
std::vector<FcCharSet*> SortedFallbacks(const QString& family, const char* language, qsizetype count)
{
    std::vector<FcCharSet*> order;
    const FcPatternPtr pattern = LanguagePattern(language);
    const QByteArray name = family.toUtf8();
    FcFontSetPtr fonts;
    FcResult result = FcResultNoMatch;
    if (pattern && FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()))
        && FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) {
        FcDefaultSubstitute(pattern.get());
        fonts.reset(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    }
    QSet<QString> seen;
    for (int i = 0; fonts && i < fonts->nfont && seen.size() < count; ++i) {
        FcChar8* font = nullptr;
        FcCharSet* letters = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &font) != FcResultMatch)
            continue;
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(font)).toCaseFolded();
        if (seen.contains(text))
            continue;
        seen.insert(text);
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &letters) == FcResultMatch)
            order.push_back(FcCharSetCopy(letters));
    }
    return order;
}

// The fallback orders of a language: all of them for the default family,
// the first kMaxFallbackPosition for each generic family a text may name
// (sorted when a letter is among the first for the default family). Sorted
// for the thread that asks, kept for the run of the program.
struct FallbackOrders
{
    std::vector<FcCharSet*> byDefault;
    std::vector<std::vector<FcCharSet*>> byGeneric;
};

FallbackOrders& FallbackOrdersFor(const char* language)
{
    static thread_local auto* byLanguage = new QHash<QByteArray, FallbackOrders>;
    const auto known = byLanguage->find(QByteArray(language));
    if (known != byLanguage->end())
        return *known;
    FallbackOrders orders;
    orders.byDefault = SortedFallbacks(QGuiApplication::font().family(), language, std::numeric_limits<qsizetype>::max());
    return *byLanguage->insert(QByteArray(language), std::move(orders));
}

// Whether, in every order the layout may try the fallback fonts of
// `script` in (FallbackOrdersFor), one of the first kMaxFallbackPosition
// has `c`.
bool EarlyFallbackHas(char32_t c, QChar::Script script)
{
    auto early = [c](const std::vector<FcCharSet*>& order) {
        const auto end = order.begin() + std::min<qsizetype>(qsizetype(order.size()), kMaxFallbackPosition);
        return std::any_of(order.begin(), end,
                           [c](const FcCharSet* letters) { return FcCharSetHasChar(letters, FcChar32(c)); });
    };
    const char* language = FallbackLanguageOf(script);
    FallbackOrders& orders = FallbackOrdersFor(language);
    if (!early(orders.byDefault))
        return false;
    if (orders.byGeneric.empty())
        for (const char* generic : {"serif", "monospace", "cursive", "fantasy"})
            orders.byGeneric.push_back(SortedFallbacks(QString::fromLatin1(generic), language, kMaxFallbackPosition));
    return std::all_of(orders.byGeneric.begin(), orders.byGeneric.end(), early);
}

// The share of the fallback fonts of `script` the layout tries for `c`, in
// the order for the default family: those before the first that has it
// and that one, of all of them (all when none has it).
double FallbackShareTried(char32_t c, QChar::Script script)
{
    const std::vector<FcCharSet*>& order = FallbackOrdersFor(FallbackLanguageOf(script)).byDefault;
    for (size_t i = 0; i < order.size(); ++i)
        if (FcCharSetHasChar(order[i], FcChar32(c)))
            return double(i + 1) / double(order.size());
    return 1.0;
}

// The fonts looked at for the letters of `script`: the first installed for
// its writing systems, loaded as they are needed; for a script the layout
// takes only from fonts whose substitution tables name it, those of its
// fonts (OpenTypeFamilies) that name it, loaded once. Loaded for the
// thread that asks, kept for the run of the program. Fonts installed while
// the program runs are not seen.
struct ScriptFonts
{
    QStringList families;
    std::vector<QRawFont> loaded;
};

ScriptFonts& FontsFor(QChar::Script script)
{
    static thread_local auto* byScript = new QHash<int, ScriptFonts>;
    auto it = byScript->find(int(script));
    if (it != byScript->end())
        return *it;
    ScriptFonts fonts;
    const OpenTypeScript openType = OpenTypeScriptOf(script);
    if (openType.tags.empty()) {
        for (const QFontDatabase::WritingSystem system : WritingSystemsOf(script))
            for (const QString& family : QFontDatabase::families(system))
                if (!fonts.families.contains(family) && fonts.families.size() < kMaxFontsLookedAt)
                    fonts.families << family;
    } else {
        for (const QString& family : OpenTypeFamilies(openType)) {
            QRawFont font = QRawFont::fromFont(QFont(family));
            if (font.isValid() && SubstitutionTableNames(font.fontTable("GSUB"), openType.tags)) {
                fonts.families << family;
                fonts.loaded.push_back(std::move(font));
            }
        }
    }
    return *byScript->insert(int(script), std::move(fonts));
}

// Whether the letters of `script` are looked up in the fallback fonts in
// the order the font configuration sorts them (a script with letters of
// its own the font database has no writing system for).
bool TriesFallbackOrder(QChar::Script script)
{
    return !HasWritingSystem(script) && script != QChar::Script_Common && script != QChar::Script_Inherited
           && script != QChar::Script_Unknown;
}

// Whether a font looked at for `script` (FontsFor) has `c`. The layout
// looks a letter its font lacks up in fallback fonts, those for the
// language of the letter's script first: when one of them has the letter,
// the lookup ends among the first it looks at; otherwise it goes through
// nearly every font the machine has, for each font and script on its own.
// (A letter of a font installed while the program runs counts as had by
// none, which is the costly case.) For a script the font database has no
// writing system for, the fonts looked at are the first the lookup tries
// (EarlyFallbackHas).
bool InstalledFontHas(char32_t c, QChar::Script script)
{
    if (TriesFallbackOrder(script))
        return EarlyFallbackHas(c, script);
    ScriptFonts& fonts = FontsFor(script);
    for (size_t i = 0; i < size_t(fonts.families.size()); ++i) {
        if (i == fonts.loaded.size())
            fonts.loaded.push_back(QRawFont::fromFont(QFont(fonts.families[qsizetype(i)])));
        if (fonts.loaded[i].isValid() && fonts.loaded[i].supportsCharacter(uint(c)))
            return true;
    }
    return false;
}

// Follows a text across its pieces and tags for what its layout pays for:
// the characters joined to one letter (those past the bound are left out),
// the characters since the last break opportunity (a zero width space goes
// after a long run), the blocks (a line end past the bound becomes a space),
// the tabs where lines are kept (one past the bound becomes a space)
// and the runs of one script and direction (the text past the bound is
// left out). An inline tag ends none of these: the layout shapes a letter
// with its marks as one whatever formats they carry.
class JoinedRun
{
public:
    enum Verdict { Drop, Keep, KeepAfterBreak, KeepAfterBlockBreak, AsSpace, CutHere };

    explicit JoinedRun(bool breakLongRuns = true) : m_bBreakLongRuns(breakLongRuns) { }
    // Runs of one script and direction so far.
    int Runs() const { return m_runs; }

    // Whether line ends make blocks (plain or preformatted text).
    void SetLines(bool lines) { m_bLines = lines; }
    // Characters no installed font has that the text keeps (the rest are
    // written as a replacement character).
    void SetMaxUncovered(int characters) { m_maxUncovered = characters; }
    // Scripts of such characters the text keeps letters of.
    void SetMaxMissingScripts(int scripts) { m_maxMissingScripts = scripts; }
    // Characters joined to one letter that the text keeps.
    void SetMaxJoined(int characters) { m_maxJoined = characters; }
    // The font the text is in: 0 the default one, others each one distinct
    // font the text sets. An inline tag ends no piece of one script: the
    // layout gives scripts to the characters of a block whatever formats
    // they carry.
    void SetFont(int font) { m_font = font; }
    // A block starts that takes no block of the bound (an element that ends
    // a block closes): its characters of no script of their own are laid
    // out in the script of its first letter.
    void StartPiece() { ResetPiece(); }
    // Whether zero width spaces are added to long runs: a character of the
    // page's own that stands for one is then written twice (see
    // kAddedBlockBreak).
    bool BreaksLongRuns() const { return m_bBreakLongRuns; }
    // The pairs of a font and a script whose letters the default font
    // lacks met so far, each as font * QChar::ScriptCount + script, and
    // those of them with letters no font installed for the script has.
    const QSet<qint64>& FallbackPairs() const { return m_fallbackPairs; }
    const QSet<qint64>& UncoveredPairs() const { return m_uncoveredPairs; }
    // Those of them in scripts that are dear (HtmlRewriter::IsDearScript).
    const QSet<qint64>& DearPairs() const { return m_dearPairs; }
    // What to write instead of the character just kept, when a letter of a
    // script past the text's share of scripts the default font lacks was
    // replaced; 0 when it is written as it stands.
    char32_t Replacement() const { return m_replacement; }
    // A space was written for a tag left out.
    void WroteSpace()
    {
        ++m_blockCharacters;
        m_previous = u' ';
    }

    // What to do with `c`: leave it out, keep it, keep it after a zero
    // width space, keep it after an added block break (kAddedBlockBreak),
    // write a space instead, or leave it and the rest of the
    // text out (an ellipsis tells where).
    Verdict Take(char32_t c)
    {
        m_replacement = 0;
        if (m_bCut)
            return Drop;
        bool asSpace = false;
        if (c == u'\t' && m_bLines && ++m_tabs > HtmlRewriter::kMaxTabs) {
            asSpace = true;
            c = u' ';
        } else if (IsBlockBreak(c, m_bLines)) {
            if (TakeBlock()) {
                Break();
            } else if (QChar::isSpace(m_previous)) {
                return Drop; // one space stands for a row of them
            } else {
                asSpace = true;
                c = u' ';
            }
        }
        // A joiner joins what follows it to the cluster only while the
        // cluster is within its bound: past it, the joiner itself was left
        // out and what follows starts a cluster of its own (else each
        // character after it would be taken for joined and left out).
        const bool joins = IsExtending(c) || (m_previous == 0x200D && m_joined < m_maxJoined)
                           || (IsHangulL(c) && IsHangulL(m_previous))
                           || (IsHangulVorT(c) && (IsHangulL(m_previous) || IsHangulVorT(m_previous)
                                                   || IsHangulSyllable(m_previous)));
        if (!joins) {
            const char32_t before = m_previous;
            m_bReplacing = MissingPastBound(c);
            if (m_bReplacing) {
                c = ReplacementCharacter();
                m_replacement = c;
            }
            if (NewRunPastBound(c)) {
                m_bCut = true;
                return CutHere;
            }
            m_joined = 0;
            m_previous = c;
            const bool unbroken = Unbroken(c);
            if (asSpace) {
                ++m_blockCharacters;
                return AsSpace;
            }
            // A long block ends at a place the line may break anyway: before
            // a letter after a space or an added zero width space, or
            // between two ideographs (or kana, Hangul syllables).
            const bool breakBefore = IsBreakOpportunity(c) ? IsWideLetter(c) && IsWideLetter(before)
                                                           : unbroken || IsBreakOpportunity(before);
            if (++m_blockCharacters > HtmlRewriter::kMaxBlockCharacters && m_bBreakLongRuns && breakBefore
                && TakeBlock(true)) {
                // It starts the new block: counted again as such.
                if (MissingPastBound(c)) {
                    m_bReplacing = true;
                    m_replacement = ReplacementCharacter();
                }
                // The added break counts in the run it stands in, as a
                // character of the text leaving the layout would.
                ++m_unbroken;
                return KeepAfterBlockBreak;
            }
            return unbroken ? KeepAfterBreak : Keep;
        }
        // Marks on a replaced letter go with it, and marks the default font
        // lacks past the share of scripts of letters no font has.
        if (m_bReplacing || ++m_joined > m_maxJoined || MissingPastBound(c))
            return Drop;
        m_previous = c;
        return Keep;
    }
    // A block starts (a tag, a line end, or, with `split`, an added break
    // in a long block): false, and nothing is to be written for it, when
    // the text has its share of blocks. A share of them is kept for the
    // added breaks alone, so that no block of a text within the caps grows
    // past kMaxBlockCharacters however the page spends its blocks.
    bool TakeBlock(bool split = false)
    {
        constexpr int reserve = HtmlRewriter::kMaxBlocks / 16;
        if (m_blocks >= HtmlRewriter::kMaxBlocks - (split ? 0 : reserve))
            return false;
        ++m_blocks;
        m_blockCharacters = split ? 1 : 0;
        ResetPiece();
        return true;
    }

private:
    // A line ends: nothing joins across it.
    void Break()
    {
        m_joined = 0;
        m_previous = 0;
        ResetPiece();
    }

    // A block starts: its script is that of its first letter.
    void ResetPiece()
    {
        m_pieceScript = QChar::Script_Common;
        m_pending.clear();
        m_pendingKeys.clear();
        m_pendingFonts.clear();
        m_bPendingOverflow = false;
    }

    // The first letter of a block is of `script`: the characters of no
    // script of their own before it that the default font lacks are looked
    // up in its script, in the fonts they are in. False when that makes one
    // script of letters no installed font has past the text's share of them
    // (the letter is then to be replaced, and its block goes on without a
    // script).
    bool TakePending(QChar::Script script)
    {
        if (m_pendingFonts.isEmpty())
            return true;
        std::vector<double> tried;
        tried.reserve(m_pending.size());
        bool uncovered = m_bPendingOverflow;
        for (const auto& [font, c] : m_pending) {
            tried.push_back(FallbackShareTried(c, script));
            uncovered = uncovered || tried.back() > 0;
        }
        if (uncovered && !m_missingScripts.contains(script)) {
            if (m_missingScripts.size() >= m_maxMissingScripts)
                return false;
            m_missingScripts.insert(script);
        }
        auto note = [this, script](int font, bool uncoveredHere) {
            const qint64 pair = qint64(font) * QChar::ScriptCount + script;
            m_fallbackPairs.insert(pair);
            if (!uncoveredHere)
                return;
            m_uncoveredPairs.insert(pair);
            if (HtmlRewriter::IsDearScript(script))
                m_dearPairs.insert(pair);
        };
        for (size_t i = 0; i < m_pending.size(); ++i)
            note(m_pending[i].first, tried[i] > 0);
        // Past the characters kept apart, every font they were in counts
        // as one with letters no installed font has.
        if (m_bPendingOverflow)
            for (const int font : std::as_const(m_pendingFonts))
                note(font, true);
        m_pending.clear();
        m_pendingKeys.clear();
        m_pendingFonts.clear();
        m_bPendingOverflow = false;
        return true;
    }

    // True when a break opportunity is to go before `c`, which starts a
    // cluster.
    bool Unbroken(char32_t c)
    {
        if (!m_bBreakLongRuns)
            return false;
        if (IsBreakOpportunity(c)) {
            m_unbroken = 0;
            return false;
        }
        if (++m_unbroken <= HtmlRewriter::kMaxUnbroken)
            return false;
        m_unbroken = 1;
        return true;
    }

    // True when `c` is a character the default font lacks, of a script past
    // the text's share of scripts of such characters that no font installed
    // for the script has (each is looked up in every fallback font the
    // machine has), or one such character past the text's share of them
    // (one found late among the fallback fonts counts as the share of
    // them the lookup tries).
    // Notes the pair of the font the text is in and the script otherwise:
    // the writer keeps the fonts of those pairs bounded.
    // Characters are looked up in the script the layout gives them, as it
    // itemises a block across its tags: those of no script of their own
    // (punctuation, symbols, unassigned ones) and marks take the script of
    // the letter before them in their block; before the first letter of a
    // block, that of the first letter (until it comes they count as one
    // script of their own, and then in its script too).
    bool MissingPastBound(char32_t c)
    {
        QChar::Script script = QChar::script(c);
        if (QChar::isSpace(c))
            return false;
        const bool noScript =
            script == QChar::Script_Common || script == QChar::Script_Inherited || script == QChar::Script_Unknown;
        if (noScript) {
            const QChar::Category category = QChar::category(c);
            if (category == QChar::Other_Format || category == QChar::Other_Control)
                return false;
            script = m_pieceScript;
        } else if (m_pieceScript == QChar::Script_Common) {
            if (!TakePending(script))
                return true;
            m_pieceScript = script;
        } else if (IsMark(c)) {
            script = m_pieceScript;
        } else {
            m_pieceScript = script;
        }
        if (DefaultFontHas(c))
            return false;
        if (noScript && m_pieceScript == QChar::Script_Common) {
            m_pendingFonts.insert(m_font);
            const qint64 key = qint64(m_font) << 32 | qint64(c);
            if (!m_pendingKeys.contains(key)) {
                if (m_pending.size() < kMaxPending) {
                    m_pendingKeys.insert(key);
                    m_pending.emplace_back(m_font, c);
                } else {
                    m_bPendingOverflow = true;
                }
            }
        }
        const double tried = FallbackShareTried(c, script);
        const bool uncovered = tried > 0;
        // Each such character is looked up through the fallback fonts
        // again wherever it stands, whatever its font and script.
        if (uncovered && (m_uncoveredCharacters += tried) > m_maxUncovered)
            return true;
        const qint64 pair = qint64(m_font) * QChar::ScriptCount + script;
        if (m_uncoveredPairs.contains(pair))
            return false;
        m_fallbackPairs.insert(pair);
        if (!uncovered)
            return false;
        if (!m_missingScripts.contains(script)) {
            if (m_missingScripts.size() >= m_maxMissingScripts)
                return true;
            m_missingScripts.insert(script);
        }
        m_uncoveredPairs.insert(pair);
        if (HtmlRewriter::IsDearScript(script))
            m_dearPairs.insert(pair);
        return false;
    }

    // 0 when a font installed for `script` has `c` (InstalledFontHas);
    // otherwise the share of the fallback fonts the layout tries for it,
    // 1 for one no font has. Without a GUI nothing is laid out and every
    // character counts as had.
    double FallbackShareTried(char32_t c, QChar::Script script)
    {
        const qint64 key = qint64(c) * QChar::ScriptCount + script;
        const auto known = m_installed.constFind(key);
        if (known != m_installed.constEnd())
            return *known;
        double tried = 0;
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && !::InstalledFontHas(c, script))
            tried = TriesFallbackOrder(script) ? ::FallbackShareTried(c, script) : 1.0;
        m_installed.insert(key, tried);
        return tried;
    }

    // Whether the default font (not its fallbacks) has a glyph for `c`;
    // without a GUI nothing is laid out and every letter counts as had.
    bool DefaultFontHas(char32_t c)
    {
        const auto known = m_had.constFind(c);
        if (known != m_had.constEnd())
            return *known;
        bool has = true;
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            if (!m_font0)
                m_font0.emplace(QRawFont::fromFont(QGuiApplication::font()));
            has = !m_font0->isValid() || m_font0->supportsCharacter(uint(c));
        }
        m_had.insert(c, has);
        return has;
    }

    // What a letter past the share of scripts the default font lacks is
    // written as.
    char32_t ReplacementCharacter() { return DefaultFontHas(0xFFFD) ? char32_t(0xFFFD) : char32_t(u'?'); }

    // True when `c` starts a run of another script or direction (the layout
    // shapes each such run on its own) past the text's share of them.
    bool NewRunPastBound(char32_t c)
    {
        bool change = false;
        const QChar::Script script = QChar::script(c);
        if (script != QChar::Script_Common && script != QChar::Script_Inherited && script != QChar::Script_Unknown
            && script != m_script) {
            m_script = script;
            change = true;
        }
        int direction = 0;
        switch (QChar::direction(c)) {
        case QChar::DirL:
            direction = 1;
            m_strongRight = false;
            break;
        case QChar::DirR:
        case QChar::DirAL:
            direction = 2;
            m_strongRight = true;
            break;
        case QChar::DirEN:
            // Digits after left-to-right letters take their direction.
            direction = m_strongRight ? 3 : 0;
            break;
        case QChar::DirAN:
            direction = 3;
            break;
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            change = true;
            break;
        default:
            break;
        }
        if (direction != 0 && direction != m_direction) {
            m_direction = direction;
            change = true;
        }
        return change && ++m_runs > HtmlRewriter::kMaxRuns;
    }

    bool m_bBreakLongRuns = true;
    bool m_bLines = false;
    bool m_bCut = false;
    bool m_strongRight = false;
    int m_joined = 0;
    int m_unbroken = 0;
    int m_blocks = 0;
    int m_blockCharacters = 0;
    int m_runs = 0;
    int m_tabs = 0;
    double m_uncoveredCharacters = 0;
    int m_maxMissingScripts = HtmlRewriter::kMaxMissingScripts;
    int m_maxJoined = HtmlRewriter::kMaxJoined;
    int m_maxUncovered = HtmlRewriter::kMaxUncoveredCharacters;
    int m_direction = 0;
    QChar::Script m_script = QChar::Script_Unknown;
    char32_t m_previous = 0;
    int m_font = 0;
    bool m_bReplacing = false;
    char32_t m_replacement = 0;
    QChar::Script m_pieceScript = QChar::Script_Common;
    // The characters of no script the default font lacks before the first
    // letter of the block, each once with the font it is in, up to a few;
    // the fonts of all of them.
    static constexpr size_t kMaxPending = 64;
    std::vector<std::pair<int, char32_t>> m_pending;
    QSet<qint64> m_pendingKeys;
    QSet<int> m_pendingFonts;
    bool m_bPendingOverflow = false;
    QSet<qint64> m_fallbackPairs;
    QSet<qint64> m_uncoveredPairs;
    QSet<qint64> m_dearPairs;
    QSet<int> m_missingScripts;
    QHash<char32_t, bool> m_had;
    QHash<qint64, double> m_installed;
    std::optional<QRawFont> m_font0;
};

// Where the text past the bound of runs was left out: an ellipsis, after a
// break place.
constexpr QStringView kCutMark = u"\u200B\u2026";

constexpr char32_t kZeroWidthSpace = 0x200B;

// A block break added to a long block: a zero width space tells it from the
// page's own when text leaves the view. The zero width spaces the rewrite
// adds (in long runs, before these breaks and before the ellipsis of the
// cut) are never next to one another; each of the page's own is written
// twice (as two it lays out as one), so that in a row of them in a block
// half are the page's, and an odd one out is added.
constexpr QStringView kAddedBlockBreak = u"\u200B\u2029";

void AppendCodePoint(QString& out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

// How text is written: escaped as text, escaped as a quoted attribute
// value, or as the characters themselves.
enum class Form { Text, Attribute, Raw };

void AppendEscaped(QString& out, char32_t c, Form form)
{
    if (c == 0)
        return;
    if (form != Form::Raw) {
        switch (c) {
        case u'&':
            out += QLatin1String("&amp;");
            return;
        case u'<':
            out += QLatin1String("&lt;");
            return;
        case u'>':
            out += QLatin1String("&gt;");
            return;
        case u'"':
            if (form == Form::Attribute) {
                out += QLatin1String("&quot;");
                return;
            }
            break;
        default:
            break;
        }
    }
    AppendCodePoint(out, c);
}

// The named entities are written as they stand (none of them is a mark);
// these few are read, for they take part in what a text means here.
char32_t NamedEntity(QStringView name)
{
    static const QHash<QString, char32_t> names{
        {QStringLiteral("amp"), u'&'},     {QStringLiteral("lt"), u'<'},      {QStringLiteral("gt"), u'>'},
        {QStringLiteral("quot"), u'"'},    {QStringLiteral("apos"), u'\''},   {QStringLiteral("zwj"), 0x200D},
        {QStringLiteral("zwnj"), 0x200C}};
    return names.value(name.toString(), 0);
}

// Reads the entity at `pos` ("&name;", "&#123;", "&#x1F600;"). Returns its
// length and sets either `c` (a character) or `verbatim` (a named entity to
// write as it stands); 0 when none starts there.
qsizetype ReadEntity(QStringView t, qsizetype pos, char32_t* c, QStringView* verbatim)
{
    qsizetype i = pos + 1;
    if (i < t.size() && t[i] == u'#') {
        ++i;
        int base = 10;
        if (i < t.size() && (t[i] == u'x' || t[i] == u'X')) {
            base = 16;
            ++i;
        }
        const qsizetype digits = i;
        quint64 value = 0;
        while (i < t.size() && i - digits < 8) {
            const char16_t d = t[i].toLower().unicode();
            int v = -1;
            if (d >= u'0' && d <= u'9')
                v = d - u'0';
            else if (d >= u'a' && d <= u'f')
                v = d - u'a' + 10;
            if (v < 0 || v >= base)
                break;
            value = value * base + v;
            ++i;
        }
        // As the layout's parser reads them: only with their ';'.
        if (i == digits || i >= t.size() || t[i] != u';')
            return 0;
        ++i;
        const bool valid = value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
        *c = valid ? char32_t(value) : char32_t(0xFFFD);
        *verbatim = {};
        return i - pos;
    }
    const qsizetype start = i;
    while (i < t.size() && i - start <= 16 && t[i].unicode() < 128 && t[i].isLetterOrNumber())
        ++i;
    if (i == start || i >= t.size() || t[i] != u';' || i - start > 16)
        return 0;
    const QStringView name = t.mid(start, i - start);
    if (const char32_t known = NamedEntity(name)) {
        *c = known;
        *verbatim = {};
    } else {
        *c = 0;
        *verbatim = t.mid(pos, i + 1 - pos);
    }
    return i + 1 - pos;
}

// Appends text (entities read, joined runs cut when `run` is given) in
// the form asked.
void AppendText(QString& out, QStringView t, JoinedRun* run, Form form)
{
    for (qsizetype i = 0; i < t.size();) {
        char32_t c = t[i].unicode();
        qsizetype length = 1;
        if (c == u'&') {
            QStringView verbatim;
            char32_t decoded = 0;
            if (const qsizetype n = ReadEntity(t, i, &decoded, &verbatim)) {
                length = n;
                if (!verbatim.isEmpty()) {
                    i += length;
                    const JoinedRun::Verdict verdict = run ? run->Take(u'x') : JoinedRun::Keep;
                    if (verdict == JoinedRun::CutHere)
                        out += kCutMark;
                    if (verdict == JoinedRun::Drop || verdict == JoinedRun::CutHere)
                        continue;
                    if (verdict == JoinedRun::KeepAfterBreak)
                        AppendCodePoint(out, 0x200B);
                    if (verdict == JoinedRun::KeepAfterBlockBreak)
                        out += kAddedBlockBreak;
                    out += verbatim;
                    continue;
                }
                c = decoded;
            }
        } else if (QChar::isHighSurrogate(c) && i + 1 < t.size() && t[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(t[i], t[i + 1]);
            length = 2;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD;
        }
        i += length;
        if (run) {
            const JoinedRun::Verdict verdict = run->Take(c);
            if (verdict == JoinedRun::CutHere)
                out += kCutMark;
            if (verdict == JoinedRun::Drop || verdict == JoinedRun::CutHere)
                continue;
            if (verdict == JoinedRun::KeepAfterBreak)
                AppendCodePoint(out, 0x200B);
            if (verdict == JoinedRun::KeepAfterBlockBreak)
                out += kAddedBlockBreak;
            if (verdict == JoinedRun::AsSpace)
                c = u' ';
            else if (const char32_t replacement = run->Replacement())
                c = replacement;
            if (c == kZeroWidthSpace && run->BreaksLongRuns())
                AppendCodePoint(out, c);
        }
        AppendEscaped(out, c, form);
    }
}

// An attribute value with its entities read.
QString Decoded(QStringView value)
{
    QString out;
    AppendText(out, value, nullptr, Form::Raw);
    return out;
}

// ---------------------------------------------------------------- values

QString Color(const QString& value)
{
    static const QRegularExpression form(
        QStringLiteral("^(#[0-9a-fA-F]{3}|#[0-9a-fA-F]{6}|[A-Za-z]{1,24}|rgb\\(\\s*\\d{1,3}\\s*,\\s*\\d{1,3}\\s*,\\s*\\d{1,3}\\s*\\))$"));
    const QString v = value.trimmed();
    if (!form.match(v).hasMatch())
        return {};
    if (!v.startsWith(QLatin1String("rgb")) && !QColor(v).isValid())
        return {};
    return v;
}

// A non-negative whole number (digits first, anything after ignored as the
// parser does), clamped to `limit`; -1 when none.
int Number(const QString& value, int limit)
{
    const QString v = value.trimmed();
    qsizetype i = 0;
    qint64 n = 0;
    while (i < v.size() && v[i] >= u'0' && v[i] <= u'9') {
        n = std::min<qint64>(n * 10 + (v[i].unicode() - u'0'), qint64(limit) * 10);
        ++i;
    }
    if (i == 0)
        return -1;
    return int(std::min<qint64>(n, limit));
}

// A length in pixels or per cent.
QString Length(const QString& value, int limit)
{
    const int n = Number(value, limit);
    if (n < 0)
        return {};
    if (value.trimmed().endsWith(u'%'))
        return QString::number(std::min(n, 100)) + u'%';
    return QString::number(n);
}

QString OneOf(const QString& value, std::initializer_list<const char*> words)
{
    const QString v = value.trimmed().toLower();
    for (const char* w : words)
        if (v == QLatin1String(w))
            return v;
    return {};
}

// Font families, each counted against the text's budget of families.
class Families
{
public:
    // Up to three acceptable families of a list, quoted, comma separated.
    QString Filter(const QString& list)
    {
        static const QRegularExpression form(QStringLiteral("^[\\w \\-]{1,64}$"),
                                             QRegularExpression::UseUnicodePropertiesOption);
        QStringList kept;
        for (QString family : list.split(u',')) {
            family = family.trimmed();
            if (family.size() >= 2 && (family.front() == u'\'' || family.front() == u'"') && family.back() == family.front())
                family = family.mid(1, family.size() - 2).trimmed();
            if (!form.match(family).hasMatch())
                continue;
            const QString key = family.toLower();
            if (!m_seen.contains(key)) {
                if (m_seen.size() >= HtmlRewriter::kMaxFontFamilies)
                    continue;
                m_seen.insert(key);
            }
            kept << family;
            if (kept.size() == 3)
                break;
        }
        return kept.join(QLatin1String(", "));
    }

private:
    QSet<QString> m_seen;
};

QString FontSize(const QString& value)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,6})(\\.\\d{1,3})?(pt|px)$"));
    const QString v = value.trimmed().toLower();
    const auto m = form.match(v);
    if (!m.hasMatch())
        return OneOf(v, {"xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large"});
    const int limit = m.captured(3) == u"pt" ? HtmlRewriter::kMaxPointSize : HtmlRewriter::kMaxPixelSize;
    const int whole = std::clamp(m.captured(1).toInt(), 1, limit);
    return QString::number(whole) + m.captured(3);
}

QString Style(const QString& style, Families& families)
{
    QStringList out;
    for (const QString& declaration : style.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = declaration.indexOf(u':');
        if (colon <= 0)
            continue;
        const QString property = declaration.left(colon).trimmed().toLower();
        QString value = declaration.mid(colon + 1).trimmed();
        if (value.endsWith(QLatin1String("!important"), Qt::CaseInsensitive))
            value.chop(10);
        if (property == u"color" || property == u"background-color")
            value = Color(value);
        else if (property == u"font-weight")
            value = OneOf(value, {"normal", "bold", "100", "200", "300", "400", "500", "600", "700", "800", "900"});
        else if (property == u"font-style")
            value = OneOf(value, {"normal", "italic", "oblique"});
        else if (property == u"text-decoration")
            value = OneOf(value, {"none", "underline", "overline", "line-through"});
        else if (property == u"text-align")
            value = OneOf(value, {"left", "right", "center", "justify"});
        else if (property == u"font-size")
            value = FontSize(value);
        else if (property == u"font-family")
            value = families.Filter(value);
        else
            value.clear();
        if (!value.isEmpty())
            out << property + u':' + value;
        if (out.size() >= 8)
            break;
    }
    return out.join(u';');
}

// ---------------------------------------------------------------- reading

struct Tag
{
    QString name;
    bool closing = false;
    QList<std::pair<QString, QString>> attributes; // lower-case name, raw value

    QString Value(QLatin1String key) const
    {
        for (const auto& a : attributes)
            if (a.first == key)
                return a.second;
        return {};
    }
};

bool IsNameStart(QChar c)
{
    return c.unicode() < 128 && c.isLetter();
}

// Reads the tag at `pos` (a '<' followed by a letter, or by '/' and a
// letter). Returns the index past its '>', or the end of the text.
qsizetype ReadTag(QStringView t, qsizetype pos, Tag* tag)
{
    qsizetype i = pos + 1;
    tag->closing = t[i] == u'/';
    if (tag->closing)
        ++i;
    const qsizetype nameStart = i;
    while (i < t.size() && t[i].unicode() < 128 && t[i].isLetterOrNumber())
        ++i;
    tag->name = t.mid(nameStart, i - nameStart).toString().toLower();
    while (i < t.size()) {
        while (i < t.size() && (t[i].isSpace() || t[i] == u'/'))
            ++i;
        if (i >= t.size())
            break;
        if (t[i] == u'>')
            return i + 1;
        const qsizetype keyStart = i;
        while (i < t.size() && !t[i].isSpace() && t[i] != u'>' && t[i] != u'=' && t[i] != u'/')
            ++i;
        if (i == keyStart)
            ++i; // a lone '=': skip it
        const QString key = t.mid(keyStart, i - keyStart).toString().toLower();
        while (i < t.size() && t[i].isSpace())
            ++i;
        QString value;
        if (i < t.size() && t[i] == u'=') {
            ++i;
            while (i < t.size() && t[i].isSpace())
                ++i;
            if (i < t.size() && (t[i] == u'"' || t[i] == u'\'')) {
                const qsizetype end = t.indexOf(t[i], i + 1);
                if (end < 0)
                    return t.size();
                value = t.mid(i + 1, end - i - 1).toString();
                i = end + 1;
            } else {
                const qsizetype valueStart = i;
                while (i < t.size() && !t[i].isSpace() && t[i] != u'>')
                    ++i;
                value = t.mid(valueStart, i - valueStart).toString();
            }
        }
        if (!key.isEmpty() && tag->attributes.size() < 32)
            tag->attributes.append({key, value});
    }
    return t.size();
}

// Index past the end tag of `name` at or after `from`, or the end.
qsizetype SkipElement(QStringView t, const QString& name, qsizetype from)
{
    const QString endTag = QLatin1String("</") + name;
    for (qsizetype pos = from;;) {
        const qsizetype at = t.indexOf(endTag, pos, Qt::CaseInsensitive);
        if (at < 0)
            return t.size();
        const qsizetype after = at + endTag.size();
        if (after >= t.size())
            return t.size();
        const QChar c = t[after];
        if (c == u'>' || c.isSpace() || c == u'/') {
            const qsizetype close = t.indexOf(u'>', after);
            return close < 0 ? t.size() : close + 1;
        }
        pos = after;
    }
}

// ---------------------------------------------------------------- writing

// The fonts (by their number; `parents` the font each is set within, the
// default one first) to leave out, each with the fonts set within it, so
// that `fallbackPairs` of a font and a script the default font lacks stay
// within `limits` (a page's: kMaxInstalledFallbackScripts), and those of
// them in `uncoveredPairs` (letters no font installed for the script has)
// (kMaxFallbackScripts), and those in `dearPairs` (dear scripts)
// (kMaxDearFallbackScripts): the last set first, until they do.
QSet<int> FlattenedFonts(const std::vector<int>& parents, const QSet<qint64>& fallbackPairs,
                         const QSet<qint64>& uncoveredPairs, const QSet<qint64>& dearPairs,
                         const FallbackFontBound::Limits& limits)
{
    const int n = int(parents.size());
    std::vector<bool> flat(n, false);
    std::vector<int> real(n, 0);
    // Each round leaves out one more font: at most n rounds.
    for (;;) {
        for (int i = 1; i < n; ++i) {
            flat[i] = flat[i] || flat[parents[i]];
            real[i] = flat[i] ? real[parents[i]] : i;
        }
        // The pairs as the fonts left out so far make them, and the last
        // font set among those of the bound exceeded.
        auto count = [&real](const QSet<qint64>& of, int* last) {
            QSet<qint64> pairs;
            for (const qint64 pair : of) {
                const int font = real[pair / QChar::ScriptCount];
                if (font == 0)
                    continue;
                pairs.insert(qint64(font) * QChar::ScriptCount + pair % QChar::ScriptCount);
                *last = std::max(*last, font);
            }
            return pairs.size();
        };
        int last = 0;
        if (count(dearPairs, &last) <= limits.dearPairs) {
            last = 0;
            if (count(uncoveredPairs, &last) <= limits.uncoveredPairs) {
                last = 0;
                if (count(fallbackPairs, &last) <= limits.installedPairs)
                    break;
            }
        }
        flat[last] = true;
    }
    QSet<int> out;
    for (int i = 1; i < n; ++i)
        if (flat[i])
            out.insert(i);
    return out;
}

class Writer
{
public:
    // `maxFonts`: the distinct fonts an element may set; `flattened`: those
    // (numbered as FontsToFlatten gives them) an element may not set.
    Writer(qsizetype size, int maxFonts, QSet<int> flattened = {})
        : m_flattened(std::move(flattened)), m_maxFonts(maxFonts)
    {
        m_out.reserve(size + 64);
    }

    void Text(QStringView text)
    {
        // Text in a table outside its cells (in a caption, a row group, a
        // row) would stand in no cell, and the view would drop it: the
        // tables end there and it follows as lines.
        if (!m_tables.empty() && !InOpenCell() && !Decoded(text).trimmed().isEmpty())
            EndTables(false);
        // In tables, a piece at a time: past what the table layout may pay
        // for, the tables end there, and the rest follows as lines.
        while (!text.isEmpty()) {
            qsizetype end = text.size();
            if (!m_tables.empty()) {
                // As much as may be written within the bound, whatever it
                // holds: each character written at most twice, and a run
                // and a break each.
                const qint64 each = 2 * (1 + kRunLayout + kSeparatorLayout) * LayoutPer();
                const qint64 room = (HtmlRewriter::kMaxTableLayout - TableLayout()) / each - 1;
                if (room < kMinPiece)
                    EndTables(false);
                if (!m_tables.empty() && room >= kMinPiece)
                    end = PieceEnd(text, std::min<qint64>(room - kMaxEntity, kMaxPiece));
            }
            const QStringView piece = text.left(end);
            text = text.mid(piece.size());
            const qsizetype before = m_out.size();
            const int runsBefore = m_run.Runs();
            AppendText(m_out, piece, &m_run, Form::Text);
            if (m_tables.empty())
                continue;
            m_tableCharacters += m_out.size() - before;
            m_tableRuns += m_run.Runs() - runsBefore;
            qint64 cost = (m_out.size() - before) + kRunLayout * qint64(m_run.Runs() - runsBefore);
            for (qsizetype i = before; i < m_out.size(); ++i) {
                const char16_t c = m_out[i].unicode();
                cost += c == u'\t' || c == 0x2028 || c == 0x2029 || c == u'\n' ? kSeparatorLayout : 0;
            }
            m_tables.back().layout += cost;
        }
    }

    void Open(const Tag& tag)
    {
        const QString name = KeptTags().value(tag.name);
        if (name.isEmpty())
            return;
        if (m_droppedTables > 0 && (name == u"table" || name == u"tr" || IsCell(name))) {
            // Inside a table past the nesting bound: its rows and cells
            // keep their text apart.
            if (name == u"table") {
                ++m_droppedTables;
            } else if (name == u"tr" && m_elements < HtmlRewriter::kMaxElements && ++m_elements) {
                m_out += QLatin1String("<br />");
                TableTakes(1 + kSeparatorLayout);
            } else {
                Space();
            }
            return;
        }
        if (m_elements >= HtmlRewriter::kMaxElements)
            return;
        if (IsVoid(name)) {
            if (name == u"img") {
                // Each picture is looked up and scaled on its own.
                if (m_pictures >= HtmlRewriter::kMaxPictures || Decoded(tag.Value(QLatin1String("src"))).trimmed().isEmpty())
                    return;
                ++m_pictures;
            }
            if (name == u"hr" && !m_run.TakeBlock())
                return;
            ++m_elements;
            m_out += u'<' + name + Attributes(name, tag) + QLatin1String(" />");
            // A line of its own in a cell, laid out as often as the cell.
            if (name != u"img")
                TableTakes(1 + kSeparatorLayout);
            return;
        }
        // Past the text tables may hold, or what their layout may pay for,
        // the tables open end, and the rows and cells that follow keep their
        // text apart as those of a table past the nesting bound do (each
        // table's closing tag ends it).
        if (!m_tables.empty()
            && (m_tableCharacters > HtmlRewriter::kMaxTableCharacters || m_tableRuns > HtmlRewriter::kMaxTableRuns
                || TableLayout() > HtmlRewriter::kMaxTableLayout)
            && (name == u"table" || name == u"tr" || IsCell(name))) {
            EndTables(name == u"table");
            if (name == u"tr" && m_elements < HtmlRewriter::kMaxElements && ++m_elements)
                m_out += QLatin1String("<br />");
            else if (name != u"tr")
                Space();
            return;
        }
        if (name == u"table" && int(m_tables.size()) >= HtmlRewriter::kMaxTableDepth) {
            ++m_droppedTables;
            return;
        }
        // Rows and cells within the table's share of grid places; a row or
        // cell past it keeps its text in the cell before.
        Grid grid;
        if (name == u"tr" || IsCell(name)) {
            if (m_tables.empty()) {
                if (name == u"tr")
                    m_out += QLatin1String("<br />");
                else
                    Space();
                return;
            }
            grid = m_tables.back();
            if (name == u"tr") {
                ++grid.rows;
            } else {
                const int columns = CellSpan(tag, "colspan");
                const int rows = CellSpan(tag, "rowspan");
                grid.rows = std::max(grid.rows, 1);
                grid.rowWidth += columns;
                grid.columns = std::max(grid.columns, grid.rowWidth);
                grid.spanning += rows > 1 ? columns : 0;
                grid.extraRows = std::max(grid.extraRows, rows - 1);
                grid.percent = grid.percent || Length(Decoded(tag.Value(QLatin1String("width"))), 1).endsWith(u'%');
            }
            if (PlacesInUse() - m_tables.back().Places() + grid.Places() > HtmlRewriter::kMaxTableCells) {
                // Past the places the cell's text goes on in the cell open in
                // its row; in a row with none it would stand in no cell, and
                // the view would drop it: the tables end there and it
                // follows as lines.
                if (IsCell(name)) {
                    if (!InOpenCell())
                        EndTables(false);
                    Space();
                }
                return;
            }
            if (name == u"tr")
                grid.rowWidth = 0;
            // A cell that widens its table past what the layout may pay
            // for ends the tables; its text follows.
            if (IsCell(name) && TableLayout(&grid, kCellLayout + 1 + kSeparatorLayout) > HtmlRewriter::kMaxTableLayout) {
                EndTables(false);
                Space();
                return;
            }
        }
        CloseImplied(name);
        if (int(m_open.size()) >= HtmlRewriter::kMaxDepth)
            return;
        if (IsBlock(name) && !m_run.TakeBlock()) {
            Space();
            return;
        }
        ++m_elements;
        if (name == u"table")
            m_tables.push_back(TableGrid(tag));
        else if (name == u"tr" || IsCell(name))
            m_tables.back() = grid;
        if (IsCell(name))
            m_tables.back().layout += kCellLayout + 1 + kSeparatorLayout;
        else if (name != u"table" && name != u"tr" && IsBlock(name))
            TableTakes(1 + kSeparatorLayout);
        QString attributes = Attributes(name, tag);
        if (tag.name == u"center")
            attributes = QStringLiteral(" align=\"center\"");
        // Each font (families, size, weight, style, and the tags that set
        // them) is looked up and matched on its own: past the text's share
        // of them an element keeps the font it is in.
        QString written = name;
        const QString parentFont = m_fonts.empty() ? QString() : m_fonts.back();
        QString font = parentFont;
        const QString part = FontPart(name, attributes);
        if (!part.isEmpty()) {
            font = parentFont + u'|' + part;
            if (!m_fontsSeen.contains(font)) {
                if (m_fontsSeen.size() >= m_maxFonts) {
                    font = parentFont;
                    written = WithoutFont(name, &attributes);
                } else {
                    m_fontsSeen.insert(font);
                }
            }
        }
        const int index = FontIndex(font, FontIndex(parentFont));
        const bool flattened = font != parentFont && m_flattened.contains(index);
        if (flattened)
            written = WithoutFont(name, &attributes);
        // A flattened element's line ends count as blocks still, so that
        // the text reads the same as it did when the fonts were chosen.
        const bool lines = written == u"pre" || (flattened && name == u"pre");
        m_open.push_back(name);
        m_written.push_back(written);
        m_lines.push_back(lines);
        m_fonts.push_back(font);
        m_run.SetFont(index);
        if (lines)
            m_run.SetLines(++m_pre > 0);
        m_out += u'<' + written + attributes + u'>';
    }

    void Close(const Tag& tag)
    {
        const QString name = KeptTags().value(tag.name);
        if (name.isEmpty() || IsVoid(name))
            return;
        if (m_droppedTables > 0) {
            // The end of a table left out ends its last line.
            if (name == u"table") {
                --m_droppedTables;
                if (m_elements < HtmlRewriter::kMaxElements && ++m_elements)
                    m_out += QLatin1String("<br />");
                else
                    Space();
            }
            if (name == u"table" || name == u"tr" || IsCell(name))
                return;
        }
        const auto it = std::find(m_open.rbegin(), m_open.rend(), name);
        if (it == m_open.rend())
            return;
        CloseDownTo(std::prev(it.base()) - m_open.begin());
    }

    QString Finish()
    {
        CloseDownTo(0);
        return std::move(m_out);
    }

    // The fonts the text sets (by their number) to leave out, each with the
    // fonts set within it, whose text then takes the font it is in, so that
    // the pairs of a font the text sets and a script the default font lacks
    // stay within kMaxFallbackScripts and kMaxInstalledFallbackScripts
    // whatever the markup: the last set first, until they do. Those of the
    // default font are bounded by the scripts (kMaxMissingScripts, and the
    // few scripts with fonts of their own).
    QSet<int> FontsToFlatten() const
    {
        return FlattenedFonts(m_fontParents, m_run.FallbackPairs(), m_run.UncoveredPairs(), m_run.DearPairs(),
                              FallbackFontBound::Limits());
    }

private:
    // The grid a table's layout makes: its rows by its columns, where cells
    // that span rows may push the cells of the rows below to the right.
    struct Grid
    {
        int rows = 0;
        int rowWidth = 0;
        int columns = 0;
        int spanning = 0;
        int extraRows = 0;
        // What its layout pays for its own text and cells, and for the
        // tables in its cells (see TableLayout).
        qint64 layout = 0;
        qint64 nested = 0;
        // The room about and between its cells, in pixels; whether it or
        // one of its cells has its width in per cent.
        int spacing = 0;
        bool percent = false;
        qint64 Places() const { return qint64(rows + extraRows) * std::max(1, columns + spanning); }
    };

    // What the layout pays for a table (HtmlRewriter::kMaxTableLayout),
    // `nested` more in the tables in its cells: its own text and cells,
    // and twice what the tables in its cells pay, as often again as a
    // quarter of its columns (the layout lays out the cells of a row again
    // as it narrows the columns that do not fit), more by a sixty-fourth
    // for each pixel of room about and between its cells, and by half with
    // widths in per cent.
    static qint64 LayoutOf(const Grid& g, qint64 nested)
    {
        return (4 + std::max(1, g.columns + g.spanning)) * (64 + g.spacing) * (g.percent ? 3 : 2)
               * (g.layout + 2 * (g.nested + nested)) / (4 * 64 * 2);
    }
    // A table as its tag sets it out: the room about and between its
    // cells, and widths in per cent.
    static Grid TableGrid(const Tag& tag)
    {
        Grid g;
        for (const char* key : {"cellspacing", "cellpadding"}) {
            const int n = Number(Decoded(tag.Value(QLatin1String(key))), 32);
            g.spacing += n < 0 ? 2 : n;
        }
        g.percent = Length(Decoded(tag.Value(QLatin1String("width"))), 1).endsWith(u'%');
        return g;
    }
    // What the layout pays for the tables so far, with `innermost` for the
    // innermost table open, and `more` of its own.
    qint64 TableLayout(const Grid* innermost = nullptr, qint64 more = 0) const
    {
        qint64 inner = 0;
        for (auto it = m_tables.rbegin(); it != m_tables.rend(); ++it) {
            Grid g = it == m_tables.rbegin() && innermost ? *innermost : *it;
            if (it == m_tables.rbegin())
                g.layout += more;
            inner = LayoutOf(g, inner);
        }
        return m_tableLayoutDone + inner;
    }
    // What the tables pay for one more of the innermost table's own (at
    // least 1).
    qint64 LayoutPer() const
    {
        constexpr qint64 many = qint64(1) << 20;
        return std::max<qint64>(1, (TableLayout(nullptr, many) - TableLayout() + many - 1) / many);
    }
    // Counts `cost` of the innermost table's own: past what the layout may
    // pay for, the tables end instead.
    void TableTakes(qint64 cost)
    {
        if (m_tables.empty())
            return;
        if (TableLayout(nullptr, cost) > HtmlRewriter::kMaxTableLayout)
            EndTables(false);
        else
            m_tables.back().layout += cost;
    }

    // Where the next piece of text in a table ends, at most `piece`
    // characters on, or kMaxEntity more: not within an entity or a pair of
    // surrogates, after a space where there is one.
    static constexpr qsizetype kMaxPiece = 256;
    static constexpr qsizetype kMaxEntity = 20;
    static constexpr qsizetype kMinPiece = 2 * kMaxEntity;
    static qsizetype PieceEnd(QStringView text, qsizetype piece)
    {
        if (text.size() <= piece)
            return text.size();
        qsizetype end = piece;
        // After a space where there is one, so that where the tables end no
        // word is cut in two.
        const qsizetype space = text.left(end).lastIndexOf(u' ');
        if (space >= end / 2)
            end = space + 1;
        const qsizetype amp = text.left(end).lastIndexOf(u'&');
        if (amp >= 0 && end - amp <= kMaxEntity && text.mid(amp, end - amp).indexOf(u';') < 0) {
            end = amp;
            if (end == 0) {
                const qsizetype semicolon = text.left(kMaxEntity).indexOf(u';');
                end = semicolon < 0 ? piece : semicolon + 1;
            }
        }
        if (end < text.size() && text[end].isLowSurrogate())
            --end;
        return std::max<qsizetype>(end, 1);
    }

    // The tables open end here; the rows and cells of theirs that follow
    // keep their text apart (`andNext`: also those of a table opening now).
    void EndTables(bool andNext)
    {
        m_droppedTables += int(m_tables.size()) + (andNext ? 1 : 0);
        CloseDownTo(std::find(m_open.begin(), m_open.end(), QStringLiteral("table")) - m_open.begin());
    }

    // Whether the innermost table element open is a cell.
    bool InOpenCell() const
    {
        for (auto it = m_open.crbegin(); it != m_open.crend(); ++it) {
            if (IsCell(*it))
                return true;
            if (*it == u"tr" || *it == u"table")
                return false;
        }
        return false;
    }

    qint64 PlacesInUse() const
    {
        qint64 places = m_placesDone;
        for (const Grid& g : m_tables)
            places += g.Places();
        return places;
    }

    // A space written for a tag left out: it counts in its block.
    void Space()
    {
        m_out += u' ';
        m_run.WroteSpace();
        if (!m_tables.empty())
            ++m_tables.back().layout;
    }

    // The font's number for the text's runs: 0 for the default one; a new
    // font is set within the font numbered `parent`.
    int FontIndex(const QString& font, int parent = 0)
    {
        if (font.isEmpty())
            return 0;
        auto it = m_fontIndex.find(font);
        if (it == m_fontIndex.end()) {
            it = m_fontIndex.insert(font, int(m_fontIndex.size()) + 1);
            m_fontParents.push_back(parent);
        }
        return *it;
    }

    // Closes the open elements from index `from` on, innermost first.
    void CloseDownTo(std::ptrdiff_t from)
    {
        while (std::ptrdiff_t(m_open.size()) > from) {
            const QString name = m_open.back();
            const QString written = m_written.back();
            const bool lines = m_lines.back();
            m_open.pop_back();
            m_written.pop_back();
            m_lines.pop_back();
            m_fonts.pop_back();
            m_run.SetFont(FontIndex(m_fonts.empty() ? QString() : m_fonts.back()));
            // What follows the end of a block is laid out in a block of its own.
            if (IsBlock(name))
                m_run.StartPiece();
            if (name == u"table") {
                m_placesDone += m_tables.back().Places();
                const qint64 layout = LayoutOf(m_tables.back(), 0);
                m_tables.pop_back();
                (m_tables.empty() ? m_tableLayoutDone : m_tables.back().nested) += layout;
            }
            if (lines)
                m_run.SetLines(--m_pre > 0);
            m_out += QLatin1String("</") + written + u'>';
        }
    }

    // What an element adds to the font it is in: the font its tag sets and
    // the font attributes written for it; empty when it adds nothing.
    static QString FontPart(const QString& name, const QString& attributes)
    {
        QString part = InheritsFont(name) ? QString() : name;
        for (const QString& declaration : StyleOf(attributes).split(u';', Qt::SkipEmptyParts))
            if (declaration.startsWith(QLatin1String("font-")))
                part += u';' + declaration;
        if (name == u"font") {
            for (auto it = FontAttribute().globalMatch(attributes); it.hasNext();)
                part += u';' + it.next().captured(0);
        }
        return part;
    }

    // Tags that keep the font they are in unless their attributes set one.
    static bool InheritsFont(const QString& name)
    {
        return name == u"span" || name == u"font" || name == u"a" || name == u"u" || name == u"s" || name == u"p"
               || name == u"div" || name == u"blockquote" || name == u"ul" || name == u"ol" || name == u"li"
               || name == u"dl" || name == u"dt" || name == u"dd" || name == u"table" || name == u"tr"
               || name == u"td";
    }

    static const QRegularExpression& StyleAttribute()
    {
        static const QRegularExpression style(QStringLiteral(" style=\"([^\"]*)\""));
        return style;
    }

    static const QRegularExpression& FontAttribute()
    {
        static const QRegularExpression attribute(QStringLiteral(" (?:size|face)=\"[^\"]*\""));
        return attribute;
    }

    // The style written in `attributes` (the rewrite's own, quoted).
    static QString StyleOf(const QString& attributes)
    {
        return StyleAttribute().match(attributes).captured(1);
    }

    // The tag written for `name` when it may not set a font, its font
    // attributes taken out of `attributes`.
    static QString WithoutFont(const QString& name, QString* attributes)
    {
        QStringList kept;
        for (const QString& declaration : StyleOf(*attributes).split(u';', Qt::SkipEmptyParts))
            if (!declaration.startsWith(QLatin1String("font-")))
                kept << declaration;
        attributes->remove(StyleAttribute());
        if (!kept.isEmpty())
            *attributes += QLatin1String(" style=\"") + kept.join(u';') + u'"';
        if (name == u"font")
            attributes->remove(FontAttribute());
        if (InheritsFont(name))
            return name;
        if (name.size() == 2 && name[0] == u'h' && name[1].isDigit())
            return QStringLiteral("p");
        if (name == u"th")
            return QStringLiteral("td");
        if (name == u"pre")
            return QStringLiteral("div");
        return QStringLiteral("span");
    }

    // The parser ends a cell at the next cell, a row at the next row, an
    // item at the next item, a paragraph at the next paragraph.
    void CloseImplied(const QString& name)
    {
        auto closeNearest = [this](std::initializer_list<const char*> targets,
                                   std::initializer_list<const char*> scopes) {
            for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
                for (const char* s : scopes)
                    if (*it == QLatin1String(s))
                        return;
                for (const char* target : targets) {
                    if (*it == QLatin1String(target)) {
                        CloseDownTo(std::prev(it.base()) - m_open.begin());
                        return;
                    }
                }
            }
        };
        if (IsCell(name))
            closeNearest({"td", "th"}, {"tr", "table"});
        else if (name == u"tr")
            closeNearest({"tr"}, {"table"});
        else if (name == u"li")
            closeNearest({"li"}, {"ul", "ol", "table"});
        else if (name == u"dt" || name == u"dd")
            closeNearest({"dt", "dd"}, {"dl", "table"});
        else if (name == u"p" && !m_open.empty() && m_open.back() == u"p")
            CloseDownTo(std::ptrdiff_t(m_open.size()) - 1);
    }

    static int CellSpan(const Tag& tag, const char* key)
    {
        return std::max(1, Number(Decoded(tag.Value(QLatin1String(key))), HtmlRewriter::kMaxCellSpan));
    }

    QString Attributes(const QString& name, const Tag& tag)
    {
        QString out;
        auto add = [&out](const char* key, const QString& value) {
            if (value.isEmpty())
                return;
            out += u' ' + QLatin1String(key) + QLatin1String("=\"");
            for (const QChar c : value)
                AppendEscaped(out, c.unicode(), Form::Attribute);
            out += u'"';
        };
        auto value = [&tag](const char* key) { return Decoded(tag.Value(QLatin1String(key))); };
        const bool block = name == u"p" || name == u"div" || (name.size() == 2 && name[0] == u'h' && name[1].isDigit())
                           || name == u"blockquote";
        if (name == u"a") {
            add("href", value("href").trimmed());
            static const QRegularExpression anchor(QStringLiteral("^[\\w\\-.:]{1,64}$"));
            const QString id = value("name");
            if (anchor.match(id).hasMatch())
                add("name", id);
        } else if (name == u"img") {
            add("src", value("src").trimmed());
            const int width = Number(value("width"), HtmlRewriter::kMaxPictureSide);
            const int height = Number(value("height"), HtmlRewriter::kMaxPictureSide);
            if (width >= 0)
                add("width", QString::number(width));
            if (height >= 0)
                add("height", QString::number(height));
            add("alt", platform::LeftWhole(value("alt"), 256));
        } else if (name == u"font") {
            add("color", Color(value("color")));
            static const QRegularExpression size(QStringLiteral("^[+-]?[1-7]$"));
            const QString s = value("size").trimmed();
            if (size.match(s).hasMatch())
                add("size", s);
            add("face", m_families.Filter(value("face")));
        } else if (name == u"table") {
            const int border = Number(value("border"), 8);
            if (border >= 0)
                add("border", QString::number(border));
            for (const char* key : {"cellspacing", "cellpadding"}) {
                const int n = Number(value(key), 32);
                if (n >= 0)
                    add(key, QString::number(n));
            }
            add("width", Length(value("width"), HtmlRewriter::kMaxWidth));
            add("align", OneOf(value("align"), {"left", "right", "center"}));
            add("bgcolor", Color(value("bgcolor")));
        } else if (IsCell(name)) {
            for (const char* key : {"colspan", "rowspan"}) {
                if (!tag.Value(QLatin1String(key)).isEmpty())
                    add(key, QString::number(CellSpan(tag, key)));
            }
            add("width", Length(value("width"), HtmlRewriter::kMaxWidth));
            add("align", OneOf(value("align"), {"left", "right", "center", "justify"}));
            add("valign", OneOf(value("valign"), {"top", "middle", "bottom"}));
            add("bgcolor", Color(value("bgcolor")));
        } else if (name == u"ol" || name == u"ul") {
            static const QRegularExpression type(QStringLiteral("^(disc|circle|square|1|a|A|i|I)$"));
            const QString t = value("type").trimmed();
            if (type.match(t).hasMatch())
                add("type", t);
        } else if (block) {
            add("align", OneOf(value("align"), {"left", "right", "center", "justify"}));
        }
        if (name == u"span" || name == u"font" || block || IsCell(name) || name == u"li" || name == u"a"
            || name == u"b" || name == u"i" || name == u"u" || name == u"em" || name == u"strong") {
            const QString style = value("style");
            if (!style.isEmpty() && style.size() <= 1024)
                add("style", Style(style, m_families));
        }
        return out;
    }

    QString m_out;
    // The open elements as the source names them, as written, and the
    // font each is in.
    std::vector<QString> m_open;
    std::vector<QString> m_written;
    std::vector<bool> m_lines;
    std::vector<QString> m_fonts;
    QSet<QString> m_fontsSeen;
    QHash<QString, int> m_fontIndex;
    // The font each font (by number) is set within, the default one first.
    std::vector<int> m_fontParents{0};
    QSet<int> m_flattened;
    int m_maxFonts = HtmlRewriter::kMaxFonts;
    int m_pre = 0;
    JoinedRun m_run;
    Families m_families;
    int m_elements = 0;
    int m_pictures = 0;
    // The open tables, innermost last, and the places of closed ones.
    std::vector<Grid> m_tables;
    qint64 m_placesDone = 0;
    int m_droppedTables = 0;
    qsizetype m_tableCharacters = 0;
    int m_tableRuns = 0;
    // What the layout pays for a table's text (HtmlRewriter::
    // kMaxTableLayout): a character counts 1, a run of one script and
    // direction kRunLayout more, a line or block break or a tab
    // kSeparatorLayout more, a cell kCellLayout; and the tables closed.
    static constexpr qint64 kRunLayout = 8;
    static constexpr qint64 kSeparatorLayout = 2;
    static constexpr qint64 kCellLayout = 8;
    qint64 m_tableLayoutDone = 0;
};

} // namespace

namespace {

// The distinct scripts of the characters in `t`, entities read, tags and
// all (more than the text shows, never fewer).
int ScriptsIn(QStringView t)
{
    std::vector<bool> seen(QChar::ScriptCount, false);
    int count = 0;
    for (qsizetype i = 0; i < t.size();) {
        char32_t c = t[i].unicode();
        qsizetype length = 1;
        if (c == u'&') {
            QStringView verbatim;
            if (const qsizetype n = ReadEntity(t, i, &c, &verbatim))
                length = n;
        } else if (QChar::isHighSurrogate(c) && i + 1 < t.size() && t[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(t[i], t[i + 1]);
            length = 2;
        }
        i += length;
        const QChar::Script script = QChar::script(c);
        if (script == QChar::Script_Common || script == QChar::Script_Inherited || script == QChar::Script_Unknown
            || seen[script])
            continue;
        seen[script] = true;
        ++count;
    }
    return count;
}

// The distinct fonts elements may set in a text of `scripts` scripts, the
// default font aside.
int FontsFor(int scripts)
{
    const int fonts = std::max(1, HtmlRewriter::kMaxFontScripts / std::max(1, scripts));
    return std::min(HtmlRewriter::kMaxFonts, fonts - 1);
}

// Writes the rewrite of `t` to `out`.
void Write(QStringView t, Writer& out)
{
    qsizetype pos = 0;
    while (pos < t.size()) {
        const qsizetype lt = t.indexOf(u'<', pos);
        const qsizetype textEnd = lt < 0 ? t.size() : lt;
        if (textEnd > pos)
            out.Text(t.mid(pos, textEnd - pos));
        if (lt < 0)
            break;
        pos = lt;
        const QStringView rest = t.mid(pos);
        if (rest.startsWith(u"<!--")) {
            const qsizetype end = t.indexOf(u"-->", pos + 4);
            pos = end < 0 ? t.size() : end + 3;
            continue;
        }
        if (rest.startsWith(u"<!") || rest.startsWith(u"<?")) {
            const qsizetype end = t.indexOf(u'>', pos);
            pos = end < 0 ? t.size() : end + 1;
            continue;
        }
        const bool opening = rest.size() > 1 && IsNameStart(rest[1]);
        const bool closing = rest.size() > 2 && rest[1] == u'/' && IsNameStart(rest[2]);
        if (!opening && !closing) {
            out.Text(u"&lt;");
            ++pos;
            continue;
        }
        Tag tag;
        pos = ReadTag(t, pos, &tag);
        if (tag.closing) {
            out.Close(tag);
        } else if (DroppedWithContent(tag.name)) {
            pos = SkipElement(t, tag.name, pos);
        } else {
            out.Open(tag);
        }
    }
}

} // namespace

QString HtmlRewriter::Rewrite(QStringView t)
{
    // The fonts to leave out are known once the whole text is read: when
    // there are any, it is written again without them.
    const int maxFonts = FontsFor(ScriptsIn(t));
    Writer first(t.size(), maxFonts);
    Write(t, first);
    QSet<int> flattened = first.FontsToFlatten();
    if (flattened.isEmpty())
        return first.Finish();
    Writer second(t.size(), maxFonts, std::move(flattened));
    Write(t, second);
    return second.Finish();
}

namespace {

// Copies `text` leaving out the joined characters past the bound; with
// `entities`, an entity counts as the character it stands for.
QString CutRuns(QStringView text, bool entities, JoinedRun& run)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        qsizetype length = 1;
        if (entities && c == u'&') {
            QStringView verbatim;
            if (const qsizetype n = ReadEntity(text, i, &c, &verbatim)) {
                length = n;
                if (!verbatim.isEmpty())
                    c = u'x';
            }
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        const JoinedRun::Verdict verdict = run.Take(c);
        if (verdict == JoinedRun::CutHere)
            out += kCutMark;
        if (verdict == JoinedRun::KeepAfterBreak)
            out += QChar(0x200B);
        if (verdict == JoinedRun::KeepAfterBlockBreak)
            out += kAddedBlockBreak;
        if (verdict == JoinedRun::AsSpace)
            out += u' ';
        else if (verdict != JoinedRun::Drop && verdict != JoinedRun::CutHere && run.Replacement())
            AppendCodePoint(out, run.Replacement());
        else if (verdict != JoinedRun::Drop && verdict != JoinedRun::CutHere)
            out += text.mid(i, length).toString().repeated(c == kZeroWidthSpace && run.BreaksLongRuns() ? 2 : 1);
        i += length;
    }
    return out;
}

QString CutRuns(QStringView text, bool entities, bool breakLongRuns = true)
{
    JoinedRun run(breakLongRuns);
    run.SetLines(true);
    return CutRuns(text, entities, run);
}

} // namespace

QString HtmlRewriter::CutJoinedRuns(QStringView text)
{
    return CutRuns(text, false);
}

QString HtmlRewriter::CutJoinedRunsInMarkupText(QStringView text, bool breakLongRuns)
{
    return CutRuns(text, true, breakLongRuns);
}

namespace {

// The zero width spaces in a row that end `text`.
qsizetype TrailingZeroWidthSpaces(const QString& text)
{
    qsizetype n = 0;
    while (n < text.size() && text[text.size() - 1 - n] == QChar(kZeroWidthSpace))
        ++n;
    return n;
}

// The zero width spaces in a row in `doc` that end just before `position`
// (a row is within one block).
int ZeroWidthSpacesBefore(const QTextDocument* doc, int position)
{
    int n = 0;
    while (position - n > 0 && doc->characterAt(position - n - 1) == QChar(kZeroWidthSpace))
        ++n;
    return n;
}

} // namespace

bool HtmlRewriter::EndsInAddedBreak(const QTextBlock& block)
{
    // A block break of the page's own, a frame's or a cell's boundary, is
    // never one added.
    const QTextBlock next = block.next();
    if (!block.isValid() || !next.isValid() || block.length() < 2
        || block.document()->characterAt(next.position() - 1) != QChar::ParagraphSeparator
        || TrailingZeroWidthSpaces(block.text()) % 2 == 0)
        return false;
    const QTextCursor here(block);
    const QTextCursor there(next);
    if (here.currentFrame() != there.currentFrame())
        return false;
    QTextTable* table = here.currentTable();
    return !table || table->cellAt(here) == table->cellAt(there);
}

QMimeData* HtmlRewriter::SelectionWithoutAddedBreaks(const QTextCursor& selection)
{
    // A selection of text (not of table cells) may start or end between
    // the halves of a pair that stands for one of the page's own zero
    // width spaces: it is widened to the whole pair, the page's space, so
    // that the pairs and the added one in the rows it holds stand as in the
    // view. (An added one just before its start, before an added block
    // break or a letter, is taken too, and goes as it would.)
    QTextCursor whole = selection;
    QTextDocument* source = selection.document();
    if (source && selection.hasSelection() && !selection.hasComplexSelection()) {
        int start = selection.selectionStart();
        int end = selection.selectionEnd();
        // Before the start or the end, an odd one out is the first half of
        // a pair (or an added one, which ends its row).
        if (ZeroWidthSpacesBefore(source, start) % 2 == 1)
            --start;
        if (source->characterAt(end) == QChar(kZeroWidthSpace) && ZeroWidthSpacesBefore(source, end) % 2 == 1)
            ++end;
        whole.setPosition(start);
        whole.setPosition(end, QTextCursor::KeepAnchor);
    }
    // The paragraphs are joined again in a document, whatever formats run
    // across their added breaks. Its frames are known only once the edit
    // that makes them ends, so what to take out is found after it; each
    // edit is one, so that nothing is laid out on the way.
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    cursor.insertFragment(whole.selection());
    cursor.endEditBlock();
    // Ranges to take out, in order: the added zero width spaces, one of
    // each pair that stands for one of the page's, and the added block
    // breaks, each with the format its joined paragraph keeps.
    struct Cut
    {
        int from;
        int to;
        std::optional<QTextBlockFormat> format;
    };
    std::vector<Cut> cuts;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        const bool joined = EndsInAddedBreak(block);
        for (qsizetype i = 0; i < text.size();) {
            if (text[i] != QChar(kZeroWidthSpace)) {
                ++i;
                continue;
            }
            qsizetype n = 1;
            while (i + n < text.size() && text[i + n] == QChar(kZeroWidthSpace))
                ++n;
            // The last of them go (they are all alike), up to the break.
            const int from = block.position() + int(i + n / 2);
            int to = block.position() + int(i + n);
            std::optional<QTextBlockFormat> format;
            if (joined && i + n == text.size()) {
                // The paragraph keeps its first block's format and its last
                // one's space below.
                format = block.blockFormat();
                format->setBottomMargin(block.next().blockFormat().bottomMargin());
                ++to;
            }
            cuts.push_back({from, to, format});
            i += n;
        }
    }
    // From the end, so that the positions before stay valid.
    cursor.beginEditBlock();
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
        cursor.setPosition(it->from);
        cursor.setPosition(it->to, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        if (it->format)
            cursor.setBlockFormat(*it->format);
    }
    cursor.endEditBlock();
    auto* data = new QMimeData;
    data->setText(doc.toPlainText());
    data->setHtml(QTextDocumentFragment(&doc).toHtml());
    return data;
}

void HtmlRewriter::WidenToParagraphs(QTextCursor& cursor)
{
    const QTextDocument* doc = cursor.document();
    if (!doc)
        return;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QTextBlock first = doc->findBlock(start);
    for (QTextBlock before = first.previous(); EndsInAddedBreak(before); before = before.previous())
        first = before;
    // The block the selection ends in, and whether it takes its break too.
    QTextBlock last = doc->findBlock(end > start ? end - 1 : end);
    const bool withBreak = end == last.position() + last.length();
    while (EndsInAddedBreak(last))
        last = last.next();
    const int newStart = first.position();
    const int newEnd = std::max(end, std::min(last.position() + last.length() - (withBreak ? 0 : 1),
                                              doc->characterCount() - 1));
    const bool backwards = cursor.anchor() > cursor.position();
    cursor.setPosition(backwards ? newEnd : newStart);
    cursor.setPosition(backwards ? newStart : newEnd, QTextCursor::KeepAnchor);
}

struct FallbackFontBound::State
{
    QSet<int> flattened;
    Limits limits;
    // Each font by the font it is set within and what it adds to it.
    QHash<QPair<int, QString>, int> fonts;
    std::vector<int> parents{0};
    // The font of each open element.
    std::vector<int> open;
    JoinedRun run{false};
};

FallbackFontBound::FallbackFontBound(QSet<int> flattened) : FallbackFontBound(std::move(flattened), Limits()) { }

FallbackFontBound::FallbackFontBound(QSet<int> flattened, Limits limits) : m_state(std::make_unique<State>())
{
    m_state->flattened = std::move(flattened);
    m_state->limits = limits;
    m_state->run.SetLines(true);
    m_state->run.SetMaxUncovered(limits.uncoveredCharacters);
    m_state->run.SetMaxMissingScripts(limits.missingScripts);
    m_state->run.SetMaxJoined(limits.joined);
}

FallbackFontBound::~FallbackFontBound() = default;

bool FallbackFontBound::Open(const QString& part)
{
    State& s = *m_state;
    const int parent = s.open.empty() ? 0 : s.open.back();
    int font = parent;
    bool kept = true;
    if (!part.isEmpty()) {
        auto it = s.fonts.constFind({parent, part});
        if (it != s.fonts.constEnd()) {
            font = *it;
        } else if (int(s.parents.size()) > HtmlRewriter::kMaxFonts) {
            // Past the text's share of fonts an element keeps the font it
            // is in.
            kept = false;
        } else {
            font = int(s.parents.size());
            s.fonts.insert({parent, part}, font);
            s.parents.push_back(parent);
        }
        // The numbers stay those of the first reading: a font left out
        // keeps its number, its text counted in it.
        kept = kept && !s.flattened.contains(font);
    }
    s.open.push_back(font);
    s.run.SetFont(font);
    return kept;
}

void FallbackFontBound::Close()
{
    State& s = *m_state;
    if (!s.open.empty())
        s.open.pop_back();
    s.run.SetFont(s.open.empty() ? 0 : s.open.back());
}

void FallbackFontBound::StartBlock()
{
    m_state->run.StartPiece();
}

QString FallbackFontBound::Text(QStringView text)
{
    return CutRuns(text, true, m_state->run);
}

QSet<int> FallbackFontBound::FontsToFlatten() const
{
    return FlattenedFonts(m_state->parents, m_state->run.FallbackPairs(), m_state->run.UncoveredPairs(),
                          m_state->run.DearPairs(), m_state->limits);
}

bool HtmlRewriter::IsDearScript(QChar::Script script)
{
    if (OpenTypeScriptOf(script).tags.empty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return FontsFor(script).families.isEmpty();
}
