// Reader and writer of RIFF WAVE sound files: "RIFF"/"WAVE", a "fmt " chunk,
// a "fact" chunk and the "data" chunk. A name that is no readable file is
// looked up among the program's own sounds in the Qt resources
// (":/WAVE/<name>", then ":/WAV/<name>"). Results are HRESULT values: 0 for
// success, a negative code for failure. A plain object of one thread; every
// size read from a file is checked against the file before it is used.
#pragma once

#include "platform/wintypes.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;

using HRESULT = int32_t;

// The wave format as a file carries it (the 18-byte WAVEFORMATEX). For a
// format other than PCM, cbSize extra bytes follow it in the "fmt " chunk;
// they travel beside the record (see WavFile::Open).
struct WAVEFORMATEX
{
    WORD wFormatTag = 0;
    WORD nChannels = 0;
    DWORD nSamplesPerSec = 0;
    DWORD nAvgBytesPerSec = 0;
    WORD nBlockAlign = 0;
    WORD wBitsPerSample = 0;
    WORD cbSize = 0;
};

class WavFile
{
public:
    static constexpr HRESULT ResultOk = 0;
    static constexpr HRESULT ResultFail = HRESULT(0x80004005u);         // E_FAIL
    static constexpr HRESULT ResultInvalidArg = HRESULT(0x80070057u);   // E_INVALIDARG
    static constexpr HRESULT ResultOutOfMemory = HRESULT(0x8007000Eu);  // E_OUTOFMEMORY
    static constexpr HRESULT ResultNotOpen = HRESULT(0x800401F0u);      // CO_E_NOTINITIALIZED

    static constexpr DWORD ModeRead = 1;
    static constexpr DWORD ModeWrite = 2;
    static constexpr WORD FormatPcm = 1;

    WavFile();
    ~WavFile();
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    // Mode 1 reads `fileName` (the format argument is not used); any other
    // mode creates or truncates it and writes the header of `format`. A
    // format other than PCM with cbSize > 0 takes its extra bytes from
    // `extra`. An object that is open is closed first.
    HRESULT Open(LPCTSTR fileName, const WAVEFORMATEX* format, DWORD mode, const BYTE* extra = nullptr);
    // Appends to the "data" chunk; `wrote` tells how many bytes were taken.
    HRESULT Write(UINT sizeToWrite, const BYTE* source, UINT* wrote);
    // Reads on in the "data" chunk, at most what is left of it.
    HRESULT Read(BYTE* buffer, DWORD sizeToRead, DWORD* sizeRead);
    // Reading: back to the first sample. Writing: starts the "data" chunk
    // (again), dropping samples written before.
    HRESULT Rewind();
    // Writing: fixes the chunk sizes, sets "fact" to 0 and closes. Reading:
    // closes. Without an open file: not open.
    HRESULT Close();

    // The format read by the last successful Open for reading, or null.
    const WAVEFORMATEX* GetFormat() const { return m_format.get(); }
    const std::vector<BYTE>& GetExtraBytes() const { return m_extra; }
    // Size of the "data" chunk of the file open for reading.
    DWORD GetSize() const { return m_dataSize; }
    bool IsOpen() const { return m_device != nullptr; }

private:
    HRESULT OpenForReading(LPCTSTR fileName);
    HRESULT OpenForWriting(LPCTSTR fileName, const WAVEFORMATEX* format, const BYTE* extra);
    HRESULT ReadHeader();
    HRESULT RewindForReading();
    HRESULT RewindForWriting();
    HRESULT FinishWriting();
    void DropDevice();
    // Finds the chunk `id` among the chunks of the "RIFF" chunk; false when
    // it is missing or runs past the end of the file.
    bool FindChunk(const char* id, qint64* dataOffset, DWORD* size);

    std::unique_ptr<WAVEFORMATEX> m_format;
    std::vector<BYTE> m_extra;
    std::unique_ptr<QIODevice> m_device;
    QByteArray m_resourceCopy;
    DWORD m_mode = 0;
    DWORD m_dataSize = 0;
    // Reading: bytes of "data" not read yet. Writing: bytes written.
    qint64 m_dataLeft = 0;
    qint64 m_written = 0;
    qint64 m_dataOffset = -1;  // first sample byte
    qint64 m_riffEnd = 0;      // end of the RIFF chunk, bounded by the file
};
