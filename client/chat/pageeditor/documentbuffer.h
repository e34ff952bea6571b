// In-memory copy of one HTML file, kept only while the paged document loads it.
#pragma once

#include <QBuffer>
#include <QString>

class DocumentBuffer : public QBuffer
{
    Q_OBJECT
public:
    // Files above this size are refused: the editor shows one page, and a
    // runaway file must not exhaust memory.
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

    explicit DocumentBuffer(QObject* parent = nullptr);

    // Replaces the buffer's content by the file's text (read as UTF-8) and
    // rewinds it. False when the buffer is not fresh or the file cannot be read.
    bool load(const QString& fileName);
};
