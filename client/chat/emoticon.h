// One emoticon: a picture that stands for a short text in chat messages.
#pragma once

#include <QMetaType>
#include <QPixmap>
#include <QString>

struct Emoticon
{
    QString path;        // "<program folder>/emoticons/<object>"
    QString text;        // the text the picture stands for
    QString description; // not set by the emoticon file
    QPixmap picture;
    QPixmap buttonPicture;

    // "<img src=\"<path>\" />": what the editor gets for this emoticon.
    QString htmlCode() const;
    // The text as it appears inside HTML text.
    QString htmlText() const;
};

Q_DECLARE_METATYPE(Emoticon)
