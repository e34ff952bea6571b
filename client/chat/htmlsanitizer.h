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

    static QString sanitize(const QString& html);
    static QString sanitize(const QString& html, const ImagePolicy& allowImage);

    // The style declarations our editor writes, with validated values;
    // anything else (and any style text over 1024 characters) is dropped.
    static QString filterStyle(const QString& style);

    // Links open only as WebLink allows (ftp included); "www." addresses
    // count as http.
    static bool isOpenableLink(const QUrl& link);
    static QUrl openableForm(const QUrl& link);

private:
    // One reading of `html`, its fonts kept within `fonts`.
    static QString clean(const QString& html, const ImagePolicy& allowImage, FallbackFontBound& fonts);
};
