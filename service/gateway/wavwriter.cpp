/*
 * Records samples to a WAV file and reads such files back. Open writes a header with zero sizes,
 * Append adds samples and counts them, and Close writes the header again with sizes taken from
 * that count. Read is separate and shares no state with the recording.
 */
#include "service/gateway/wavwriter.h"

#include "platform/owneronly.h"

#include <QtEndian>

namespace {

constexpr int HEADER_BYTES = 44;
// A prompt is a few seconds; refuse to read more than a minute at 48 kHz.
constexpr qint64 MAX_READ_BYTES = 48000LL * 2 * 60 + HEADER_BYTES;

// For 640 samples the data size is 1280 and the RIFF size 36 + 1280 = 1316, which is the file's
// 1324 bytes less the first 8.
QByteArray Header(int sampleRate, qint64 samples)
{
    QByteArray h(HEADER_BYTES, '\0');
    char* p = h.data();
    const quint32 dataBytes = quint32(samples * 2);
    memcpy(p, "RIFF", 4);
    qToLittleEndian<quint32>(36 + dataBytes, p + 4);
    memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(1, p + 22);
    qToLittleEndian<quint32>(quint32(sampleRate), p + 24);
    // Bytes a second: one channel of 2 bytes at 16000 Hz gives 32000.
    qToLittleEndian<quint32>(quint32(sampleRate * 2), p + 28);
    qToLittleEndian<quint16>(2, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, p + 40);
    return h;
}

} // namespace

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const QString& path, int sampleRate, QString* error)
{
    m_file.setFileName(path);
    m_samples = 0;
    m_rate = sampleRate;
    // A call's voice is the callers' alone: owner-only from its first byte.
    QString reason;
    if (!platform::OwnerOnly::PrepareFile(path, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate) || m_file.write(Header(sampleRate, 0)) != HEADER_BYTES) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, m_file.errorString());
        // With the file closed, Append and Close do nothing after a failed Open.
        m_file.close();
        return false;
    }
    return true;
}

void WavWriter::Append(const std::vector<int16_t>& samples)
{
    // NodeCall appends each decoded packet whether it records or not; without an open file the
    // samples are dropped here.
    if (!m_file.isOpen() || samples.empty())
        return;
    QByteArray bytes(qsizetype(samples.size() * 2), Qt::Uninitialized);
    for (size_t i = 0; i < samples.size(); ++i)
        qToLittleEndian<qint16>(samples[i], bytes.data() + 2 * i);
    if (m_file.write(bytes) == bytes.size())
        m_samples += qint64(samples.size());
}

void WavWriter::Close()
{
    if (!m_file.isOpen())
        return;
    if (m_samples == 0) {
        m_file.remove();
        return;
    }
    // The new header has the same 44 bytes as the first, so it replaces that one and leaves the
    // samples behind it alone. A second Close finds the file closed and returns, which lets the
    // destructor call it again.
    m_file.seek(0);
    m_file.write(Header(m_rate, m_samples));
    m_file.close();
}

bool WavWriter::Read(const QString& path, std::vector<int16_t>* samples, int* sampleRate)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > MAX_READ_BYTES)
        return false;
    const QByteArray all = f.readAll();
    if (all.size() < 12 || !all.startsWith("RIFF") || all.mid(8, 4) != "WAVE")
        return false;
    qsizetype pos = 12;
    int rate = 0, channels = 0, bits = 0;
    while (pos + 8 <= all.size()) {
        const QByteArray id = all.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(all.constData() + pos + 4);
        pos += 8;
        // Keeps the reads below inside the buffer when a chunk claims more bytes than are left.
        if (size > quint32(all.size() - pos))
            return false;
        if (id == "fmt " && size >= 16) {
            const char* p = all.constData() + pos;
            if (qFromLittleEndian<quint16>(p) != 1)
                return false;
            channels = qFromLittleEndian<quint16>(p + 2);
            rate = int(qFromLittleEndian<quint32>(p + 4));
            bits = qFromLittleEndian<quint16>(p + 14);
        } else if (id == "data") {
            // The format chunk has to come before the data: otherwise channels is still 0 and the
            // file is refused. The outputs are written only past this check.
            if (channels != 1 || bits != 16 || rate <= 0)
                return false;
            // An odd last byte is dropped: 5 bytes give 2 samples.
            samples->resize(size / 2);
            for (quint32 i = 0; i < size / 2; ++i)
                (*samples)[i] = qFromLittleEndian<qint16>(all.constData() + pos + 2 * i);
            *sampleRate = rate;
            return true;
        }
        // RIFF pads chunks to an even length, so a chunk of 5 bytes moves the position by 6.
        // Chunks of other kinds are skipped this way.
        pos += qsizetype(size) + (size & 1);
    }
    return false;
}
