/*
 * Collects frames of one size and encodes them as a looping GIF with a single palette. addFrame
 * turns each image into pixels that are either opaque or zero, encode reduces their colours until
 * they fit the palette and compresses each frame, and save writes the result to a file. Opacity is
 * decided when a frame is added, but the palette has to wait until all frames are known.
 */
#include "tools/icongen/gifwriter.h"

#include <QHash>
#include <QSaveFile>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Coverage below this many of 255 leaves a pixel transparent.
const int kOpaqueFrom = 96;
const int kMaxColours = 255; // index 0 is the transparent one
const int kMaxCode = 4096;

void PutWord(QByteArray& out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// Packs variable-width codes least significant bit first.
class BitSink
{
public:
    void put(int code, int width)
    {
        // Fewer than 8 bits are left over between calls, so with codes of up to 12 bits at most 19
        // of the 32 are in use.
        m_acc |= uint32_t(code) << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            m_out.append(char(m_acc & 0xff));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }
    QByteArray finish()
    {
        // The last byte is filled up with zero bits.
        if (m_bits > 0)
            m_out.append(char(m_acc & 0xff));
        m_acc = 0;
        m_bits = 0;
        return m_out;
    }

private:
    QByteArray m_out;
    uint32_t m_acc = 0;
    int m_bits = 0;
};

// GIF has no partial opacity, so soft edges are blended with the matte. A result of 0 marks a
// transparent pixel, and encode tells it from black by its alpha.
QRgb Compose(QRgb pixel, const QColor& matte)
{
    const int a = qAlpha(pixel);
    if (a < kOpaqueFrom)
        return 0;
    // Un-premultiplied source over an opaque matte.
    auto mix = [a](int s, int m) { return (s * a + m * (255 - a) + 127) / 255; };
    return qRgba(mix(qRed(pixel), matte.red()), mix(qGreen(pixel), matte.green()), mix(qBlue(pixel), matte.blue()),
                 255);
}

// Replaces each channel by the middle of its step: with shift 3, 103 becomes 96 + 4 = 100.
QRgb Coarsen(QRgb c, int shift)
{
    if (shift == 0)
        return c;
    const int half = 1 << (shift - 1);
    auto q = [shift, half](int v) { return std::min(255, ((v >> shift) << shift) + half); };
    return qRgba(q(qRed(c)), q(qGreen(c)), q(qBlue(c)), 255);
}

} // namespace

GifWriter::GifWriter(QSize size, QColor matte)
    : m_size(size)
    , m_matte(matte)
{
}

bool GifWriter::addFrame(const QImage& frame, int delayMs)
{
    // The file stores width and height in 16 bits each.
    if (frame.size() != m_size || m_size.isEmpty() || m_size.width() > 0xffff || m_size.height() > 0xffff)
        return false;
    const QImage argb = frame.convertToFormat(QImage::Format_ARGB32);
    Frame f;
    // GIF counts in hundredths of a second: 80 ms becomes 8, and anything under 15 ms becomes 1.
    f.delayCs = std::clamp((delayMs + 5) / 10, 1, 0xffff);
    f.pixels.reserve(m_size.width() * m_size.height());
    for (int y = 0; y < m_size.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < m_size.width(); ++x)
            f.pixels.append(Compose(line[x], m_matte));
    }
    m_frames.append(f);
    return true;
}

QByteArray GifWriter::CompressIndices(const QByteArray& indices)
{
    const int clear = 256;
    const int end = 257;
    BitSink sink;
    int width = 9;
    int next = 258;
    // (prefix code, next byte) -> code; 0 means absent (no string has code 0
    // as a longer entry, codes start at 258).
    std::vector<uint16_t> table(size_t(kMaxCode) * 256, 0);
    sink.put(clear, width);
    if (indices.isEmpty()) {
        sink.put(end, width);
        return sink.finish();
    }
    int current = uint8_t(indices.at(0));
    for (qsizetype i = 1; i < indices.size(); ++i) {
        const int byte = uint8_t(indices.at(i));
        // Each known string has its own row of 256 slots, one for every byte that could follow.
        const size_t slot = size_t(current) * 256 + size_t(byte);
        if (table[slot] != 0) {
            current = table[slot];
            continue;
        }
        sink.put(current, width);
        if (next < kMaxCode) {
            table[slot] = uint16_t(next);
            // The reader widens its codes one entry later than it learns them.
            if (next == (1 << width) && width < 12)
                ++width;
            ++next;
        } else {
            // All 4096 codes are taken. The clear code makes the reader drop its table too, so
            // both sides start again with 9 bits.
            sink.put(clear, width);
            std::fill(table.begin(), table.end(), 0);
            width = 9;
            next = 258;
        }
        current = byte;
    }
    sink.put(current, width);
    sink.put(end, width);
    return sink.finish();
}

QByteArray GifWriter::encode() const
{
    if (m_frames.isEmpty())
        return {};

    // One palette for all frames: the colours in use, made coarser until
    // they fit.
    QVector<QRgb> palette;
    int shift = 0;
    // At shift 6 a channel can only be 32, 96, 160 or 224, which leaves at most 64 colours, so the
    // loop ends with a palette that fits.
    for (; shift <= 6; ++shift) {
        std::map<QRgb, int> seen;
        for (const Frame& f : m_frames)
            for (QRgb c : f.pixels)
                if (qAlpha(c) != 0)
                    seen.emplace(Coarsen(c, shift), 0);
        if (int(seen.size()) <= kMaxColours || shift == 6) {
            palette.clear();
            palette.append(qRgb(m_matte.red(), m_matte.green(), m_matte.blue())); // transparent slot
            for (const auto& entry : seen)
                palette.append(entry.first);
            break;
        }
    }
    QHash<QRgb, int> indexOf;
    for (int i = 1; i < palette.size(); ++i)
        indexOf.insert(palette.at(i), i);

    QByteArray out("GIF89a");
    PutWord(out, m_size.width());
    PutWord(out, m_size.height());
    out.append(char(0xf7)); // global table of 256 entries, 8-bit colour
    out.append(char(0));    // background: the transparent slot
    out.append(char(0));
    for (int i = 0; i < 256; ++i) {
        // The header promises 256 entries, so unused ones are filled with black.
        const QRgb c = i < palette.size() ? palette.at(i) : qRgb(0, 0, 0);
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // Loop for ever.
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
    PutWord(out, 0);
    out.append(char(0));

    for (const Frame& f : m_frames) {
        // Control: each frame is cleared to the background before the next,
        // pixels of index 0 are transparent.
        out.append("\x21\xf9\x04", 3);
        out.append(char((2 << 2) | 1));
        PutWord(out, f.delayCs);
        out.append(char(0));
        out.append(char(0));

        out.append(char(0x2c));
        PutWord(out, 0);
        PutWord(out, 0);
        PutWord(out, m_size.width());
        PutWord(out, m_size.height());
        out.append(char(0));

        QByteArray indices;
        indices.reserve(f.pixels.size());
        for (QRgb c : f.pixels)
            indices.append(char(qAlpha(c) == 0 ? 0 : indexOf.value(Coarsen(c, shift), 0)));
        const QByteArray codes = CompressIndices(indices);
        // Eight bits per index; this fixes the clear code at 256, the end code at 257 and the
        // first width at 9, as CompressIndices assumes.
        out.append(char(8));
        // Data goes out in blocks led by a length byte: 600 bytes become 255, 255 and 90, and a
        // zero length ends them.
        for (qsizetype at = 0; at < codes.size(); at += 255) {
            const qsizetype n = std::min<qsizetype>(255, codes.size() - at);
            out.append(char(n));
            out.append(codes.constData() + at, n);
        }
        out.append(char(0));
    }
    out.append(char(0x3b));
    return out;
}

bool GifWriter::save(const QString& path) const
{
    const QByteArray bytes = encode();
    if (bytes.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    // QSaveFile writes to a temporary file and replaces the target only here. A failed write also
    // makes commit return false, which leaves an existing file as it was.
    return file.commit();
}
