// Writes an animated GIF (GIF89a, one global palette, looping forever) from
// frames drawn with alpha. Qt reads GIF but cannot write it, so the icon
// tool brings its own small encoder.
//
// Frames are composed over a matte colour (the background the picture is
// meant for): pixels with little coverage become transparent, the rest are
// blended over the matte, so soft edges stay clean on that background.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QVector>

#include <cstdint>

class GifWriter
{
public:
    GifWriter(QSize size, QColor matte);

    // Adds a frame shown for `delayMs` (kept to 1/100 s). Frames of another
    // size are refused.
    bool addFrame(const QImage& frame, int delayMs);
    int frameCount() const { return int(m_frames.size()); }

    // The whole file; empty when there is no frame.
    QByteArray encode() const;
    bool save(const QString& path) const;

    // The LZW code stream of GIF image data (minimum code size 8) for
    // palette indices, without the block framing. Public for tests.
    static QByteArray CompressIndices(const QByteArray& indices);

private:
    struct Frame {
        QVector<QRgb> pixels; // composed over the matte; 0 alpha = transparent
        int delayCs = 0;
    };

    QSize m_size;
    QColor m_matte;
    QList<Frame> m_frames;
};
