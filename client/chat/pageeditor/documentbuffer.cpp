#include "client/chat/pageeditor/documentbuffer.h"

#include <QFile>

DocumentBuffer::DocumentBuffer(QObject* parent)
    : QBuffer(parent)
{
    open(QIODevice::ReadWrite);
}

bool DocumentBuffer::load(const QString& fileName)
{
    // Loading appends; a buffer that already holds unread bytes would mix two files.
    write(QByteArray());
    if (bytesAvailable() > 0)
        return false;

    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > MaxFileSize)
        return false;
    const QByteArray raw = file.read(MaxFileSize);
    file.close();

    // Decoding and re-encoding drops invalid sequences in favour of
    // replacement characters, so the document always gets valid text.
    const QString text = QString::fromUtf8(raw);
    write(text.toUtf8());
    seek(0);
    return true;
}
