/*
 * Writes and reads sound files chunk by chunk through one QIODevice: a QFile, or for reading also
 * a QBuffer over a copied resource. Open picks the path by mode. Writing lays down a header whose
 * sizes are still zero, Write appends samples, and Close, through FinishWriting, puts in the real
 * sizes. Reading locates the chunks once with FindChunk, after which Read counts m_dataLeft down.
 * Both paths share m_dataOffset, the first sample byte, where -1 means that no "data" chunk is
 * placed yet.
 */
#include "client/calls/wavfile.h"

#include "platform/wintext.h"

#include <QBuffer>
#include <QFile>

#include <cstring>
#include <new>

namespace {

constexpr qint64 kChunkHeader = 8;
constexpr qint64 kFormHeader = 12;  // "RIFF", size, "WAVE"
constexpr DWORD kPcmFormatSize = 16;
constexpr DWORD kFactWriting = 0xFFFFFFFFu;
constexpr qint64 kMaxRiffSize = 0xFFFFFFFFll;

// Low byte first whatever the machine's own order: 0x1234 goes out as 34 12.
void PutWord(QByteArray& out, WORD v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void PutDword(QByteArray& out, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// The casts to uint8_t keep a byte of 0x80 or more from turning negative where char is signed,
// which would set the high bits of the result.
WORD GetWord(const char* p)
{
    return WORD(uint8_t(p[0]) | (uint8_t(p[1]) << 8));
}

DWORD GetDword(const char* p)
{
    return DWORD(uint8_t(p[0])) | (DWORD(uint8_t(p[1])) << 8) | (DWORD(uint8_t(p[2])) << 16)
        | (DWORD(uint8_t(p[3])) << 24);
}

bool ReadExactly(QIODevice* device, char* dest, qint64 size)
{
    return device->read(dest, size) == size;
}

bool WriteAll(QIODevice* device, const QByteArray& bytes)
{
    return device->write(bytes) == bytes.size();
}

// Moves the device's position, so it belongs after the last sample: FinishWriting is its one user.
bool WriteDwordAt(QIODevice* device, qint64 offset, DWORD value)
{
    QByteArray bytes;
    PutDword(bytes, value);
    return device->seek(offset) && WriteAll(device, bytes);
}

} // namespace

WavFile::WavFile() = default;

WavFile::~WavFile()
{
    Close();
}

HRESULT WavFile::Open(LPCTSTR fileName, const WAVEFORMATEX* format, DWORD mode, const BYTE* extra)
{
    // Close goes by m_mode, so the old file is finished before the new mode is stored.
    if (m_device)
        Close();
    m_mode = mode;
    if (mode == ModeRead)
        return OpenForReading(fileName);
    return OpenForWriting(fileName, format, extra);
}

HRESULT WavFile::OpenForWriting(LPCTSTR fileName, const WAVEFORMATEX* format, const BYTE* extra)
{
    if (!fileName || !*fileName || !format)
        return ResultInvalidArg;
    // For PCM, cbSize and extra are ignored. Another format that announces extra bytes without
    // passing them is refused here, before the file is truncated.
    const bool pcm = format->wFormatTag == FormatPcm;
    if (!pcm && format->cbSize > 0 && !extra)
        return ResultInvalidArg;

    auto file = std::make_unique<QFile>(platform::FromWide(fileName));
    if (!file->open(QIODevice::ReadWrite | QIODevice::Truncate))
        return ResultFail;
    m_device = std::move(file);

    QByteArray header("RIFF");
    PutDword(header, 0);  // fixed by Close
    header.append("WAVE");
    header.append("fmt ");
    // PCM takes the plain 16 bytes; other formats take 18, with the cbSize field, plus the extra
    // bytes: cbSize 32 gives 50.
    const DWORD fmtSize = pcm ? kPcmFormatSize : DWORD(18 + format->cbSize);
    PutDword(header, fmtSize);
    PutWord(header, format->wFormatTag);
    PutWord(header, format->nChannels);
    PutDword(header, format->nSamplesPerSec);
    PutDword(header, format->nAvgBytesPerSec);
    PutWord(header, format->nBlockAlign);
    PutWord(header, format->wBitsPerSample);
    if (!pcm) {
        PutWord(header, format->cbSize);
        if (format->cbSize > 0)
            header.append(reinterpret_cast<const char*>(extra), format->cbSize);
        // Chunks start at even offsets: cbSize 1 gives 19 bytes and one zero behind them, which
        // fmtSize does not count and FindChunk steps over.
        if (fmtSize % 2)
            header.append('\0');
    }
    header.append("fact");
    PutDword(header, 4);
    PutDword(header, kFactWriting);
    if (!WriteAll(m_device.get(), header)) {
        DropDevice();
        return ResultFail;
    }
    // The place of the "data" chunk's header: 12 + 24 + 12 = 48 for PCM.
    m_riffEnd = header.size();
    return RewindForWriting();
}

HRESULT WavFile::RewindForWriting()
{
    // Derived once per file, so a later Rewind returns to the same spot: 48 + 8 = 56 for PCM.
    if (m_dataOffset < 0)
        m_dataOffset = m_riffEnd + kChunkHeader;
    // A new "data" chunk where the first one began: earlier samples go.
    QByteArray chunk("data");
    PutDword(chunk, 0);
    // Cutting the file before the new header is written keeps the tail of a longer take from
    // staying behind a shorter one. The device ends up at the first sample byte, where Write goes
    // on.
    auto* file = qobject_cast<QFile*>(m_device.get());
    if ((file && !file->resize(m_dataOffset - kChunkHeader)) || !m_device->seek(m_dataOffset - kChunkHeader)
        || !WriteAll(m_device.get(), chunk))
        return ResultFail;
    m_written = 0;
    return ResultOk;
}

HRESULT WavFile::OpenForReading(LPCTSTR fileName)
{
    if (!fileName || !*fileName)
        return ResultInvalidArg;
    m_format.reset();
    m_extra.clear();

    const QString name = platform::FromWide(fileName);
    auto file = std::make_unique<QFile>(name);
    // QFile itself treats a name starting with ':' as a resource path; such a name goes to the
    // branch below, where the sound folders are put before it.
    if (!name.startsWith(QLatin1Char(':')) && file->open(QIODevice::ReadOnly)) {
        m_device = std::move(file);
    } else {
        // The program's own sounds, compiled in as resources.
        QFile resource(QStringLiteral(":/WAVE/") + name);
        if (!resource.open(QIODevice::ReadOnly)) {
            resource.setFileName(QStringLiteral(":/WAV/") + name);
            if (!resource.open(QIODevice::ReadOnly))
                return ResultFail;
        }
        try {
            m_resourceCopy = resource.readAll();
        } catch (const std::bad_alloc&) {
            return ResultOutOfMemory;
        }
        if (m_resourceCopy.size() != resource.size())
            return ResultFail;
        // QBuffer keeps a pointer to m_resourceCopy, so the array must stay alive and unchanged
        // for as long as the device is open.
        auto buffer = std::make_unique<QBuffer>(&m_resourceCopy);
        buffer->open(QIODevice::ReadOnly);
        m_device = std::move(buffer);
    }

    const HRESULT header = ReadHeader();
    if (header != ResultOk) {
        DropDevice();
        return header;
    }
    return RewindForReading();
}

// Sets m_riffEnd first, because FindChunk searches up to it: in a file of 1000 bytes, a stated
// size of 992 gives 1000, and so does 5000. m_format is filled at the very end, so a header
// refused halfway leaves it null.
HRESULT WavFile::ReadHeader()
{
    char form[kFormHeader];
    if (!ReadExactly(m_device.get(), form, kFormHeader) || std::memcmp(form, "RIFF", 4) != 0
        || std::memcmp(form + 8, "WAVE", 4) != 0)
        return ResultFail;
    // A RIFF size beyond the file (a file cut short) is bounded by the file;
    // each chunk inside must then still fit.
    m_riffEnd = std::min<qint64>(kChunkHeader + qint64(GetDword(form + 4)), m_device->size());

    qint64 fmtOffset = 0;
    DWORD fmtSize = 0;
    if (!FindChunk("fmt ", &fmtOffset, &fmtSize) || fmtSize < kPcmFormatSize || !m_device->seek(fmtOffset))
        return ResultFail;
    char raw[kPcmFormatSize];
    if (!ReadExactly(m_device.get(), raw, kPcmFormatSize))
        return ResultFail;
    auto format = std::make_unique<WAVEFORMATEX>();
    // Taken field by field instead of copying the struct, so byte order and padding do not matter.
    format->wFormatTag = GetWord(raw);
    format->nChannels = GetWord(raw + 2);
    format->nSamplesPerSec = GetDword(raw + 4);
    format->nAvgBytesPerSec = GetDword(raw + 8);
    format->nBlockAlign = GetWord(raw + 12);
    format->wBitsPerSample = GetWord(raw + 14);
    if (format->wFormatTag != FormatPcm) {
        char extraSize[2];
        if (fmtSize < 18 || !ReadExactly(m_device.get(), extraSize, 2))
            return ResultFail;
        format->cbSize = GetWord(extraSize);
        // The announced extra bytes must lie inside the chunk: with fmtSize 20, cbSize 2 passes
        // and 4 fails.
        if (fmtSize < DWORD(18 + format->cbSize))
            return ResultFail;
        std::vector<BYTE> extra(format->cbSize);
        if (!extra.empty() && !ReadExactly(m_device.get(), reinterpret_cast<char*>(extra.data()), qint64(extra.size())))
            return ResultFail;
        m_extra = std::move(extra);
    }
    m_format = std::move(format);
    return ResultOk;
}

bool WavFile::FindChunk(const char* id, qint64* dataOffset, DWORD* size)
{
    qint64 at = kFormHeader;
    char header[kChunkHeader];
    // Each round moves on by at least the 8 header bytes, so chunks of size 0 cannot hold the
    // loop.
    while (at + kChunkHeader <= m_riffEnd) {
        if (!m_device->seek(at) || !ReadExactly(m_device.get(), header, kChunkHeader))
            return false;
        const DWORD chunkSize = GetDword(header + 4);
        const qint64 body = at + kChunkHeader;
        if (body + qint64(chunkSize) > m_riffEnd)
            return false;  // runs past the end: nothing after it can be trusted
        if (std::memcmp(header, id, 4) == 0) {
            *dataOffset = body;
            *size = chunkSize;
            return true;
        }
        // An odd chunk is followed by a pad byte outside its size: body 20 with size 19 puts the
        // next header at 40.
        at = body + qint64(chunkSize) + (chunkSize % 2);
    }
    return false;
}

HRESULT WavFile::RewindForReading()
{
    qint64 offset = 0;
    DWORD size = 0;
    if (!FindChunk("data", &offset, &size) || !m_device->seek(offset))
        return ResultFail;
    m_dataOffset = offset;
    m_dataSize = size;
    m_dataLeft = size;
    return ResultOk;
}

// Writes at the device's current position, without a seek. The size check counts a possible pad
// byte and leaves out the first 8 bytes, as the RIFF size does: with the data at 56 and nothing
// written, up to 4294967246 bytes pass.
HRESULT WavFile::Write(UINT sizeToWrite, const BYTE* source, UINT* wrote)
{
    if (!m_device)
        return ResultNotOpen;
    if (!source || !wrote)
        return ResultInvalidArg;
    *wrote = 0;
    if (m_mode == ModeRead)
        return ResultFail;
    // The RIFF size is 32 bits: the file may not grow beyond it.
    if (m_dataOffset + m_written + qint64(sizeToWrite) + 1 - kChunkHeader > kMaxRiffSize)
        return ResultFail;
    const qint64 n = m_device->write(reinterpret_cast<const char*>(source), sizeToWrite);
    // A partial write is counted although the call fails, so the sizes written later match the
    // bytes that are really there.
    if (n > 0) {
        m_written += n;
        *wrote = UINT(n);
    }
    return n == qint64(sizeToWrite) ? ResultOk : ResultFail;
}

HRESULT WavFile::Read(BYTE* buffer, DWORD sizeToRead, DWORD* sizeRead)
{
    if (!m_device)
        return ResultNotOpen;
    if (!buffer || !sizeRead)
        return ResultInvalidArg;
    *sizeRead = 0;
    if (m_mode != ModeRead)
        return ResultFail;
    // Stops at the end of "data", so chunks behind it are not handed out as samples. With 100
    // bytes left, a request for 256 gives 100; the next one gives ResultOk with 0 bytes, which is
    // how the end shows.
    const qint64 n = std::min<qint64>(sizeToRead, m_dataLeft);
    if (n == 0)
        return ResultOk;
    if (!ReadExactly(m_device.get(), reinterpret_cast<char*>(buffer), n))
        return ResultFail;
    m_dataLeft -= n;
    *sizeRead = DWORD(n);
    return ResultOk;
}

HRESULT WavFile::Rewind()
{
    if (!m_device)
        return ResultNotOpen;
    if (m_mode != ModeRead)
        return RewindForWriting();
    // Uses the offset found when the file was opened; no second search is needed.
    if (m_dataOffset < 0 || !m_device->seek(m_dataOffset))
        return ResultFail;
    m_dataLeft = m_dataSize;
    return ResultOk;
}

HRESULT WavFile::Close()
{
    if (!m_device)
        return ResultNotOpen;
    if (m_mode != ModeRead) {
        const HRESULT finished = FinishWriting();
        if (finished != ResultOk)
            return finished;  // the file stays open, as the caller may retry
    }
    DropDevice();
    return ResultOk;
}

// Writes at offsets taken from m_dataOffset and m_written and changes neither, so it can run again
// after a failure. For PCM with 5 sample bytes: pad at 61, file end 62, "data" size 5 at 52, RIFF
// size 54 at 4, "fact" at 44.
HRESULT WavFile::FinishWriting()
{
    QIODevice* device = m_device.get();
    const qint64 dataEnd = m_dataOffset + m_written;
    if (m_written % 2) {
        if (!device->seek(dataEnd) || !WriteAll(device, QByteArray(1, '\0')))
            return ResultFail;
    }
    const qint64 fileEnd = dataEnd + (m_written % 2);
    // The "fact" value is the last word before the "data" chunk's header.
    const qint64 factValue = m_dataOffset - kChunkHeader - 4;
    if (!WriteDwordAt(device, m_dataOffset - 4, DWORD(m_written)) || !WriteDwordAt(device, 4, DWORD(fileEnd - kChunkHeader))
        || !WriteDwordAt(device, factValue, 0))
        return ResultFail;
    // QFile buffers writes and its close() returns nothing, so a full disk has to be noticed here.
    if (auto* file = qobject_cast<QFile*>(device); file && !file->flush())
        return ResultFail;
    return ResultOk;
}

// The device goes before the array it may read from. m_format, m_extra and m_dataSize stay, so the
// getters still answer after closing.
void WavFile::DropDevice()
{
    if (m_device)
        m_device->close();
    m_device.reset();
    m_resourceCopy.clear();
    m_dataOffset = -1;
    m_dataLeft = 0;
    m_written = 0;
    m_riffEnd = 0;
}
