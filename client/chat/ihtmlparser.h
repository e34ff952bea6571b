// Message-HTML operations the chat manager offers its chat windows.
#pragma once

#include <QFont>
#include <QString>

class IHtmlParser
{
public:
    virtual ~IHtmlParser() = default;
    // Replaces text by a whole rich-text document showing it in the font
    // and colour.
    virtual void toHtml(const QFont& font, const QString& colour, QString& text) = 0;
    // Every face picture becomes its face code.
    virtual void imagesToFaceCodes(QString& html) = 0;
    // Every face code becomes its face picture.
    virtual void faceCodesToImages(QString& text) = 0;
};
