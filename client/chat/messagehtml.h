// Text helpers of the chat: from editor HTML to the wire, from the wire to
// the display, and to the plain text kept in the chat record.
#pragma once

#include <QString>

// Every "%keyword%" in html becomes value.
void replaceKeyword(QString& html, const QString& keyword, const QString& value);

// The HTML with every web address (http://, https://, ftp://, or "www." at
// the very start) made a link. Addresses are looked for only in the text
// between tags and are escaped in the link, so tags are never touched.
QString toDisplayText(const QString& html);

// Old Windows font names that other systems know under another name.
QString normalizeFontNames(const QString& text);

// The body of an editor document with its formatting tags removed and
// paragraphs turned into "<div>" blocks. Meant for our own editor's HTML
// and pastes; HTML from a peer goes through HtmlSanitizer.
QString cleanHtml(const QString& html);

// The plain text of a cleaned message for the chat record: no tags, line
// ends or control characters, every picture as "(imageWord)", character
// references read as the chat view reads them.
QString toRecordText(const QString& html, const QString& imageWord);

// Emoticon texts to pictures and back (the process-wide emoticon set).
QString toFaceImages(const QString& text);
QString toFaceCodes(const QString& html);
