/*
 * Copies a QString into a caller's fixed-width byte field as unterminated UTF-8, or refuses it
 * whole.
 */
#include "client/shell/utf8buffer.h"

#include <QByteArray>

#include <cstring>

int ToUtf8Buffer(const QString& text, char* buffer, int size)
{
    QByteArray utf8 = text.toUtf8();
    const qsizetype zero = utf8.indexOf('\0');
    if (zero >= 0)
        utf8.truncate(zero);
    // Tested before the buffer, so empty text gives 0 even with a null one.
    if (utf8.isEmpty())
        return 0;
    if (!buffer || size < 0 || utf8.size() > size)
        return -1;
    std::memcpy(buffer, utf8.constData(), size_t(utf8.size()));
    return int(utf8.size());
}
