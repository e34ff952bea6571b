// Writes 16-bit mono PCM as a WAV file; the header's sizes are filled in at
// Close. A file that never got a sample is removed. Owner thread only.
#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

class WavWriter
{
public:
    ~WavWriter();
    bool Open(const QString& path, int sampleRate, QString* error);
    void Append(const std::vector<int16_t>& samples);
    void Close();
    qint64 SampleCount() const { return m_samples; }

    // Reads a 16-bit mono WAV's samples (any rate); false on anything else.
    static bool Read(const QString& path, std::vector<int16_t>* samples, int* sampleRate);

private:
    QFile m_file;
    qint64 m_samples = 0;
    int m_rate = 0;
};
