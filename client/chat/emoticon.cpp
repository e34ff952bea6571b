#include "client/chat/emoticon.h"

QString Emoticon::htmlCode() const
{
    // Escaped so that a folder name with '&' or '"' still gives one tag.
    return QStringLiteral("<img src=\"%1\" />").arg(path.toHtmlEscaped());
}

QString Emoticon::htmlText() const
{
    return text.toHtmlEscaped();
}
