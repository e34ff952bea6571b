// Cleans HTML that came from a peer (or from any file or server) before it
// is shown or stored. Only what our own editor produces survives: blocks,
// line breaks, bold/italic/underline, spans with a few validated font
// styles, and pictures of our own emoticon and face sets. Everything else
// is dropped (tags) or escaped (stray characters); script-like elements
// lose their content too.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class FallbackFontBound;

class HtmlSanitizer
{
public:
    // Decides whether a picture source may be shown.
    using ImagePolicy = std::function<bool(const QString& src)>;

    // Pictures of the emoticon set and of "<program folder>/faces".
    static ImagePolicy defaultImagePolicy();
    static bool isOwnPicture(const QString& path);
    // Registers the emoticon and face pictures with RichTextRule, the only
    // pictures a chat view shows besides compiled-in ones.
    static void registerOwnPictures();
    static constexpr int kFaceCount = 40;

    // A chat view shows message after message, each in fonts of its own:
    // each new pair of a font and a script the default font lacks makes the
    // layout look fallback fonts up and keep them while the view lives. In
    // one text, at most this many such pairs for the fonts it sets, and
    // none with letters no installed font has or of a dear script: the
    // fonts past it are left out, their text in the font around it.
    static constexpr int kMaxFallbackPairs = 4;
    // Characters no installed font has in one text, counted as
    // HtmlRewriter::kMaxUncoveredCharacters counts them: each is looked up
    // through nearly every font, wherever it stands. Those past it are
    // shown as a replacement character. (The other bounds are a page's,
    // HtmlRewriter's.)
    static constexpr int kMaxUncoveredCharacters = 200;

    static QString sanitize(const QString& html);
    static QString sanitize(const QString& html, const ImagePolicy& allowImage);
    // `html` shown within the font `font` names (any text telling fonts
    // apart, e.g. QFont::key()): it counts in the bounds as the first font
    // the text sets.
    // `*fontKept` is false when the text is to be shown in the default font
    // instead.
    static QString sanitizeInFont(const QString& html, const QString& font, bool* fontKept);
    // `html` cleaned as sanitize() cleans it, but every letter kept and no
    // font left out: what the records keep of a message (whatever shows it
    // again cleans it within the bounds).
    static QString sanitizeKeepingLetters(const QString& html);

    // The style declarations our editor writes, with validated values;
    // anything else (and any style text over 1024 characters) is dropped.
    static QString filterStyle(const QString& style);

    // Links open only as WebLink allows (ftp included); "www." addresses
    // count as http.
    static bool isOpenableLink(const QUrl& link);
    static QUrl openableForm(const QUrl& link);

private:
    // `html` read once, and again without the fonts past the bounds when
    // there are any; the font named first (the one `font` sets, when it
    // sets one) is kept when `*firstKept`. Without `shown`, every letter
    // and font is kept.
    static QString bounded(const QString& html, const ImagePolicy& allowImage, const QString& font, bool* firstKept,
                           bool shown = true);
    // One reading of `html`, its fonts kept within `fonts`.
    static QString clean(const QString& html, const ImagePolicy& allowImage, FallbackFontBound& fonts);
};
