// The WAV file: the written layout byte by byte, independent readers
// (Python's wave module, soxi), round trips, the result codes and malformed
// input. Built with the sanitizers.
#include "client/calls/wavfile.h"

#include "platform/wintext.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Derives the dependent fields from the three arguments, so the tests can vary rate, width and
// channels without keeping block size and byte rate in step by hand.
WAVEFORMATEX Pcm(DWORD rate, WORD bits, WORD channels)
{
    WAVEFORMATEX f;
    f.wFormatTag = WavFile::FormatPcm;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    // Bytes per frame across all channels: 16-bit stereo gives 2 * 16 / 8 = 4, and at 44100 Hz the
    // byte rate below becomes 176400.
    f.nBlockAlign = WORD(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// Shifting out one byte at a time makes the result independent of the host's byte order;
// Le32(1000) is E8 03 00 00.
QByteArray Le32(DWORD v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

// The count-and-character constructor keeps zero bytes, which a C string would end at.
QByteArray Le16(WORD v)
{
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8));
}

// A file that cannot be opened reads as empty, so a comparison against expected bytes fails in the
// test instead of stopping here.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT macros need it; a failure leaves this helper only, and the caller
// carries on with the failure recorded.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// gtest builds a new fixture for each test, so every test starts in its own empty directory and
// file names may repeat between tests.
class WavFileTest : public ::testing::Test
{
protected:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Writes `samples` with `format` and closes; returns the file's bytes.
    QByteArray WriteWav(const QString& path, const WAVEFORMATEX& format, const QByteArray& samples,
                        const BYTE* extra = nullptr)
    {
        // The checks here are EXPECT, not ASSERT, because the helper returns a value.
        WavFile wav;
        EXPECT_EQ(wav.Open(platform::WideOf(path), &format, WavFile::ModeWrite, extra), WavFile::ResultOk);
        // Starts at a value no caller writes, so the zero-length case shows that Write really
        // stores 0.
        UINT wrote = 99;
        EXPECT_EQ(wav.Write(UINT(samples.size()), reinterpret_cast<const BYTE*>(samples.constData()), &wrote),
                  WavFile::ResultOk);
        EXPECT_EQ(wrote, UINT(samples.size()));
        // Must come before the read-back: the fact value is settled only by Close.
        EXPECT_EQ(wav.Close(), WavFile::ResultOk);
        return ReadAll(path);
    }

    QTemporaryDir dir;
};

// The bytes a PCM file of `samples` must hold.
QByteArray ExpectedPcmFile(const WAVEFORMATEX& f, const QByteArray& samples)
{
    // Chunks are padded to an even length: 1001 sample bytes take up 1002.
    const DWORD padded = DWORD(samples.size() + samples.size() % 2);
    QByteArray b("RIFF");
    // "WAVE" is 4, the fmt chunk 8 + 16, the fact chunk 8 + 4 and the data header 8. With 1001
    // samples the field is 48 + 1002 = 1050, so it counts the pad byte but not its own 8-byte
    // header.
    b += Le32(4 + 24 + 12 + 8 + padded);
    b += "WAVEfmt ";
    b += Le32(16) + Le16(f.wFormatTag) + Le16(f.nChannels) + Le32(f.nSamplesPerSec) + Le32(f.nAvgBytesPerSec)
        + Le16(f.nBlockAlign) + Le16(f.wBitsPerSample);
    b += QByteArray("fact") + Le32(4) + Le32(0);
    // The data size is the unpadded one; it is how a reader tells the last sample from the pad
    // byte.
    b += QByteArray("data") + Le32(DWORD(samples.size())) + samples;
    if (samples.size() % 2)
        b.append('\0');
    return b;
}

TEST_F(WavFileTest, WrittenPcmFileHasTheLayoutByteForByte)
{
    struct Case
    {
        const char* name;
        WAVEFORMATEX format;
        int bytes;
    };
    // Covers an even length, an odd length that needs padding, no samples at all, and 4-byte
    // frames.
    const Case cases[] = {
        {"even.wav", Pcm(11025, 8, 1), 1000},
        {"odd.wav", Pcm(11025, 8, 1), 1001},
        {"empty.wav", Pcm(8000, 16, 2), 0},
        {"stereo.wav", Pcm(44100, 16, 2), 4 * 441},
    };
    for (const Case& c : cases) {
        // Steps of 7 run through all 256 byte values before repeating, so a lost, doubled or
        // shifted byte shows up in the comparison.
        QByteArray samples;
        for (int i = 0; i < c.bytes; ++i)
            samples.append(char(i * 7));
        EXPECT_EQ(WriteWav(Path(c.name), c.format, samples), ExpectedPcmFile(c.format, samples)) << c.name;
    }
}

TEST_F(WavFileTest, FactChunkHoldsAllOnesWhileTheFileIsBeingWritten)
{
    const WAVEFORMATEX f = Pcm(11025, 8, 1);
    WavFile wav;
    ASSERT_EQ(wav.Open(platform::WideOf(Path("open.wav")), &f, WavFile::ModeWrite), WavFile::ResultOk);
    const BYTE data[3] = {1, 2, 3};
    UINT wrote = 0;
    ASSERT_EQ(wav.Write(3, data, &wrote), WavFile::ResultOk);
    // Reads through a second handle while the writer is still open, so it sees only what has
    // already reached the file.
    const QByteArray partial = ReadAll(Path("open.wav"));
    // 48 is the end of the fact chunk: 12 for the RIFF header, 24 for fmt, 12 for fact. The slices
    // below need that much.
    ASSERT_GE(partial.size(), 48);
    EXPECT_EQ(partial.mid(36, 4), QByteArray("fact"));
    EXPECT_EQ(partial.mid(44, 4), Le32(0xFFFFFFFFu));
    ASSERT_EQ(wav.Close(), WavFile::ResultOk);
    EXPECT_EQ(ReadAll(Path("open.wav")).mid(44, 4), Le32(0));
}

// Python's wave module and soxi are readers we did not write.
TEST_F(WavFileTest, IndependentReadersSeeRateWidthChannelsAndFrames)
{
    struct Case
    {
        const char* name;
        WAVEFORMATEX format;
        int frames;
    };
    // The first case has an odd data size of 11025 bytes, so a reader that took the pad byte for a
    // sample would report 11026 frames.
    const Case cases[] = {
        {"rec.wav", Pcm(11025, 8, 1), 11025},
        {"tone.wav", Pcm(8000, 16, 1), 801},
        {"stereo.wav", Pcm(22050, 16, 2), 300},
    };
    for (const Case& c : cases) {
        const QString path = Path(c.name);
        WriteWav(path, c.format, QByteArray(c.frames * c.format.nBlockAlign, '\x40'));

        // The path goes in as an argument and not as part of the script text, so it needs no
        // quoting.
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, wave\nw = wave.open(sys.argv[1])\n"
                                     "print(w.getframerate(), w.getsampwidth(), w.getnchannels(), w.getnframes())"),
                      path});
        // Also false when the program cannot be started, so the exit code and output are looked at
        // only after a real run.
        ASSERT_TRUE(python.waitForFinished(30000)) << "python3 did not run";
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        // wave reports the sample width in bytes, hence the division by 8; rec.wav must print
        // "11025 1 1 11025".
        EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
                  QStringLiteral("%1 %2 %3 %4")
                      .arg(c.format.nSamplesPerSec)
                      .arg(c.format.wBitsPerSample / 8)
                      .arg(c.format.nChannels)
                      .arg(c.frames))
            << c.name;

        // soxi answers one question per run.
        for (const auto& [option, expected] : {std::pair{"-r", int(c.format.nSamplesPerSec)},
                                               std::pair{"-b", int(c.format.wBitsPerSample)},
                                               std::pair{"-c", int(c.format.nChannels)}, std::pair{"-s", c.frames}}) {
            QProcess one;
            one.start(QStringLiteral("soxi"), {QString::fromLatin1(option), path});
            ASSERT_TRUE(one.waitForFinished(30000)) << "soxi did not run";
            ASSERT_EQ(one.exitCode(), 0) << one.readAllStandardError().toStdString();
            // toInt gives 0 for text that is not a number, and no expected value is 0, so
            // unreadable output fails too.
            EXPECT_EQ(QString::fromUtf8(one.readAllStandardOutput()).trimmed().toInt(), expected)
                << c.name << " soxi " << option;
        }
    }
}

TEST_F(WavFileTest, ReadBackGivesFormatSizeAndSamplesThenNothing)
{
    // 301 one-byte samples make the data chunk odd, so the file ends in a pad byte that reading
    // must leave out.
    const WAVEFORMATEX f = Pcm(11025, 8, 1);
    QByteArray samples;
    for (int i = 0; i < 301; ++i)
        samples.append(char(i));
    WriteWav(Path("r.wav"), f, samples);

    WavFile wav;
    ASSERT_EQ(wav.Open(platform::WideOf(Path("r.wav")), nullptr, WavFile::ModeRead), WavFile::ResultOk);
    ASSERT_NE(wav.GetFormat(), nullptr);
    EXPECT_EQ(wav.GetFormat()->nSamplesPerSec, 11025u);
    EXPECT_EQ(wav.GetFormat()->wBitsPerSample, 8);
    // A 16-byte fmt chunk has no cbSize field, so the reader has to supply the 0 itself.
    EXPECT_EQ(wav.GetFormat()->cbSize, 0);
    EXPECT_EQ(wav.GetSize(), 301u);

    std::vector<BYTE> buf(1000);
    DWORD got = 0;
    ASSERT_EQ(wav.Read(buf.data(), 200, &got), WavFile::ResultOk);
    EXPECT_EQ(got, 200u);
    ASSERT_EQ(wav.Read(buf.data() + 200, 1000, &got), WavFile::ResultOk);
    EXPECT_EQ(got, 101u);  // only what is left, never the pad byte
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buf.data()), 301), samples);
    // Reading at the end is a success with 0 bytes, not an error; callers detect the end by the
    // count.
    ASSERT_EQ(wav.Read(buf.data(), 10, &got), WavFile::ResultOk);
    EXPECT_EQ(got, 0u);

    ASSERT_EQ(wav.Rewind(), WavFile::ResultOk);
    // The previous read returned nothing, so getting 5 bytes now shows that Rewind went back to
    // the samples.
    ASSERT_EQ(wav.Read(buf.data(), 5, &got), WavFile::ResultOk);
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(buf[4], 4);
    EXPECT_EQ(wav.Close(), WavFile::ResultOk);
    EXPECT_EQ(wav.Close(), WavFile::ResultNotOpen);
}

TEST_F(WavFileTest, NonPcmFormatKeepsItsExtraBytes)
{
    // Pcm only fills in the common fields; the tag and the extra size are replaced below.
    WAVEFORMATEX f = Pcm(8000, 4, 1);
    f.wFormatTag = 0x11;  // IMA ADPCM
    f.cbSize = 3;
    const BYTE extra[3] = {0xF9, 0x01, 0x7E};
    const QByteArray file = WriteWav(Path("adpcm.wav"), f, QByteArray(10, 'x'), extra);
    // 21 is the 16 common bytes, the 2-byte cbSize and the 3 extra bytes.
    EXPECT_EQ(file.mid(12, 8), QByteArray("fmt ") + Le32(21));
    // The chunk body starts at 20, so cbSize sits at 36 and the extra bytes at 38 to 40, which
    // puts the pad byte at 41.
    EXPECT_EQ(file.mid(20 + 16, 5), Le16(3) + QByteArray("\xF9\x01\x7E", 3));
    EXPECT_EQ(file.at(41), '\0');  // the odd chunk is padded

    WavFile wav;
    ASSERT_EQ(wav.Open(platform::WideOf(Path("adpcm.wav")), nullptr, WavFile::ModeRead), WavFile::ResultOk);
    EXPECT_EQ(wav.GetFormat()->wFormatTag, 0x11);
    EXPECT_EQ(wav.GetFormat()->cbSize, 3);
    // WAVEFORMATEX holds only the count of extra bytes, so the bytes themselves come from a
    // separate accessor.
    EXPECT_EQ(wav.GetExtraBytes(), (std::vector<BYTE>{0xF9, 0x01, 0x7E}));
    EXPECT_EQ(wav.GetSize(), 10u);
}

TEST_F(WavFileTest, ResultCodesOfMisuse)
{
    WavFile closed;
    BYTE b[4] = {};
    UINT wrote = 0;
    DWORD read = 0;
    EXPECT_EQ(closed.Write(4, b, &wrote), WavFile::ResultNotOpen);
    EXPECT_EQ(closed.Read(b, 4, &read), WavFile::ResultNotOpen);
    EXPECT_EQ(closed.Rewind(), WavFile::ResultNotOpen);
    EXPECT_EQ(closed.Close(), WavFile::ResultNotOpen);
    // Unusable arguments, including write mode without a format, give ResultInvalidArg; a
    // well-formed request for a file that is not there gives ResultFail.
    EXPECT_EQ(closed.Open(nullptr, nullptr, WavFile::ModeRead), WavFile::ResultInvalidArg);
    EXPECT_EQ(closed.Open(u"", nullptr, WavFile::ModeRead), WavFile::ResultInvalidArg);
    EXPECT_EQ(closed.Open(platform::WideOf(Path("x.wav")), nullptr, WavFile::ModeWrite), WavFile::ResultInvalidArg);
    EXPECT_EQ(closed.Open(platform::WideOf(Path("none.wav")), nullptr, WavFile::ModeRead), WavFile::ResultFail);
    EXPECT_EQ(closed.Open(platform::WideOf(Path("no/such/folder.wav")), nullptr, WavFile::ModeRead),
              WavFile::ResultFail);

    const WAVEFORMATEX f = Pcm(11025, 8, 1);
    WavFile wav;
    ASSERT_EQ(wav.Open(platform::WideOf(Path("w.wav")), &f, WavFile::ModeWrite), WavFile::ResultOk);
    EXPECT_EQ(wav.Write(4, nullptr, &wrote), WavFile::ResultInvalidArg);
    EXPECT_EQ(wav.Write(4, b, nullptr), WavFile::ResultInvalidArg);
    EXPECT_EQ(wav.Write(0, b, &wrote), WavFile::ResultOk);
    EXPECT_EQ(wrote, 0u);
    // A file is open here, only in the wrong mode, so the answer is ResultFail and not
    // ResultNotOpen.
    EXPECT_EQ(wav.Read(b, 4, &read), WavFile::ResultFail);
    // Opening again closes the first file properly.
    ASSERT_EQ(wav.Open(platform::WideOf(Path("w2.wav")), &f, WavFile::ModeWrite), WavFile::ResultOk);
    // The expected file is the bare 56 bytes of headers, which also shows that the refused and
    // zero-length writes added nothing.
    EXPECT_EQ(ReadAll(Path("w.wav")), ExpectedPcmFile(f, {}));
    // The file is open for writing, yet the null buffer decides the result: arguments are checked
    // before the mode.
    EXPECT_EQ(wav.Read(nullptr, 4, &read), WavFile::ResultInvalidArg);
}

TEST_F(WavFileTest, MalformedAndTruncatedFilesFailToOpen)
{
    const WAVEFORMATEX f = Pcm(11025, 8, 1);
    // A valid 76-byte file that each variant damages in one place. The fmt size is at offset 16,
    // the format tag at 20, the data size at 52 and the samples at 56.
    const QByteArray good = ExpectedPcmFile(f, QByteArray(20, 'a'));
    QByteArray shortFmt = good;
    shortFmt.replace(16, 4, Le32(14));
    QByteArray hugeData = good;
    // Chosen so that 32-bit arithmetic would wrap: 56 + 0xFFFFFFF0 comes out as 40, which looks
    // like a position inside the file.
    hugeData.replace(52, 4, Le32(0xFFFFFFF0u));
    QByteArray hugeFmt = good;
    hugeFmt.replace(16, 4, Le32(0x7FFFFFFFu));
    // For a tag other than PCM the reader wants cbSize at offset 36, but the 16-byte chunk ends
    // there and the "fact" id begins.
    QByteArray nonPcmHugeExtra = good;
    nonPcmHugeExtra.replace(20, 2, Le16(0x11));  // tag other than PCM, but a 16-byte chunk
    // Ends right after the fact chunk, so each chunk present is whole and only data is absent.
    QByteArray noData = good.left(44 + 4);
    QByteArray hugeRiff = good;
    hugeRiff.replace(4, 4, Le32(0xFFFFFFFFu));  // bounded by the file: still readable

    struct Case
    {
        const char* name;
        QByteArray bytes;
        HRESULT result;
    };
    // A data chunk that claims more than the file holds is refused at Open, not shortened: "data
    // cut" still says 20 bytes with 15 present. Only the outer RIFF size may overshoot.
    const Case cases[] = {
        {"empty", QByteArray(), WavFile::ResultFail},
        {"not riff", QByteArray("RIFX") + good.mid(4), WavFile::ResultFail},
        {"not wave", good.left(8) + "AVI " + good.mid(12), WavFile::ResultFail},
        {"header cut", good.left(10), WavFile::ResultFail},
        {"fmt shorter than 16", shortFmt, WavFile::ResultFail},
        {"fmt size past the end", hugeFmt, WavFile::ResultFail},
        {"extra size outside fmt", nonPcmHugeExtra, WavFile::ResultFail},
        {"fmt cut", good.left(30), WavFile::ResultFail},
        {"no data chunk", noData, WavFile::ResultFail},
        {"data size past the end", hugeData, WavFile::ResultFail},
        {"data cut", good.left(good.size() - 5), WavFile::ResultFail},
        {"riff size past the end", hugeRiff, WavFile::ResultOk},
        {"good", good, WavFile::ResultOk},
    };
    for (const Case& c : cases) {
        // All cases share one path; WriteFile truncates, so a short case keeps no tail from a
        // longer one.
        const QString path = Path("bad.wav");
        WriteFile(path, c.bytes);
        WavFile wav;
        EXPECT_EQ(wav.Open(platform::WideOf(path), nullptr, WavFile::ModeRead), c.result) << c.name;
        // Larger than the 20 samples, so the count below is limited by the file and not by the
        // buffer.
        std::vector<BYTE> buf(64);
        DWORD got = 0;
        if (c.result == WavFile::ResultOk) {
            EXPECT_EQ(wav.Read(buf.data(), DWORD(buf.size()), &got), WavFile::ResultOk) << c.name;
            EXPECT_EQ(got, 20u) << c.name;
        }
    }
}

TEST_F(WavFileTest, RandomlyDamagedFilesNeverReadPastTheirEnd)
{
    const QByteArray good = ExpectedPcmFile(Pcm(8000, 16, 1), QByteArray(64, 'z'));
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed: unsigned overflow wraps, so each run
    // damages the files identically and a failing round can be repeated.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 300; ++round) {
        // The + 1 lets the cut fall anywhere from an empty file to the full 120 bytes.
        QByteArray bytes = good.left(int(next() % (good.size() + 1)));
        // Overwrites up to four bytes, possibly the same one twice. An empty file is skipped
        // because the index is taken modulo its size. The new value uses higher bits, as the low
        // bits of such a generator repeat quickly.
        for (int k = 0; k < 4 && !bytes.isEmpty(); ++k)
            bytes[int(next() % bytes.size())] = char(next() >> 16);
        const QString path = Path("fuzz.wav");
        WriteFile(path, bytes);
        WavFile wav;
        // Refusing a damaged file is a valid outcome; only files that still open go on to the
        // read.
        if (wav.Open(platform::WideOf(path), nullptr, WavFile::ModeRead) != WavFile::ResultOk)
            continue;
        // Bigger than the largest possible file here, so a reader trusting a damaged size would
        // have room to return too much and fail the check below.
        std::vector<BYTE> buf(256);
        DWORD got = 0;
        const HRESULT r = wav.Read(buf.data(), DWORD(buf.size()), &got);
        EXPECT_LE(qint64(got), qint64(bytes.size()));
        EXPECT_TRUE(r == WavFile::ResultOk || r == WavFile::ResultFail);
    }
}

TEST_F(WavFileTest, ProgramSoundResourceIsTheFallback)
{
    // ":/WAVE/beep.wav" is compiled into this test.
    WavFile wav;
    // The bare name has no directory, and the sound is found among the compiled-in resources; the
    // last check shows that a name found nowhere still fails.
    ASSERT_EQ(wav.Open(u"beep.wav", nullptr, WavFile::ModeRead), WavFile::ResultOk);
    EXPECT_EQ(wav.GetFormat()->nSamplesPerSec, 8000u);
    EXPECT_EQ(wav.GetSize(), 16u);
    EXPECT_EQ(wav.Close(), WavFile::ResultOk);
    EXPECT_EQ(wav.Open(u"nothing-by-this-name.wav", nullptr, WavFile::ModeRead), WavFile::ResultFail);
}

} // namespace

namespace {

// Energy of one frequency in the samples (Goertzel).
double Power(const std::vector<int16_t>& samples, double frequency, double rate)
{
    // The filter's one constant, twice the cosine of the phase step per sample. At a quarter of
    // the rate it is 0, and the samples 1, 0, -1, 0 end with s1 = 0 and s2 = -2, a power of 4.
    const double coeff = 2 * std::cos(2 * 3.14159265358979323846 * frequency / rate);
    double s1 = 0, s2 = 0;
    for (int16_t x : samples) {
        // s1 and s2 are the previous two outputs; s2 has to take the old s1 before s1 is
        // overwritten.
        const double s = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Squared magnitude, not scaled by length, so results compare only between calls on the same
    // samples.
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

// The key tones the build synthesises are the standard pairs of their keys.
TEST(KeyTones, EachKeyToneHoldsItsRowAndColumnFrequency)
{
    const struct
    {
        const char* name;
        double row;
        double column;
    } keys[] = {{"1", 697, 1209}, {"2", 697, 1336}, {"3", 697, 1477}, {"4", 770, 1209},
                {"5", 770, 1336}, {"6", 770, 1477}, {"7", 852, 1209}, {"8", 852, 1336},
                {"9", 852, 1477}, {"star", 941, 1209}, {"0", 941, 1336}, {"pound", 941, 1477}};
    // Every frequency used in the table, so each key is also tested against the five it must not
    // contain.
    const double all[] = {697, 770, 852, 941, 1209, 1336, 1477};
    for (const auto& key : keys) {
        const QString path = QStringLiteral(OXU_TEST_SOUND_DIR "/sound_%1.wav").arg(QLatin1String(key.name));
        WavFile wav;
        ASSERT_EQ(wav.Open(platform::WideOf(path), nullptr, WavFile::ModeRead), WavFile::ResultOk) << key.name;
        // The decoding below takes two bytes per sample, so any other width has to stop the test
        // here.
        ASSERT_EQ(wav.GetFormat()->wBitsPerSample, 16);
        std::vector<BYTE> bytes(wav.GetSize());
        DWORD got = 0;
        ASSERT_EQ(wav.Read(bytes.data(), DWORD(bytes.size()), &got), WavFile::ResultOk);
        // More than 500 samples; over a much shorter stretch, neighbours such as 697 and 770 Hz
        // blur together.
        ASSERT_GT(got, 1000u);
        std::vector<int16_t> samples(got / 2);
        // Joins the bytes low one first; the cast restores the sign, so FF FF becomes -1.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        const double rate = wav.GetFormat()->nSamplesPerSec;
        // Taking the weaker of the two means both tones must be present. A factor of 100 in power
        // is 10 in amplitude.
        const double weakestOwn = std::min(Power(samples, key.row, rate), Power(samples, key.column, rate));
        for (double f : all) {
            // Exact comparison of doubles works because both sides come from the same whole-number
            // literals.
            if (f != key.row && f != key.column) {
                EXPECT_GT(weakestOwn, 100 * Power(samples, f, rate)) << key.name << " at " << f;
            }
        }
    }
    // This sound has no key pair to check, so it only has to open as a valid file.
    WavFile error;
    EXPECT_EQ(error.Open(platform::WideOf(QStringLiteral(OXU_TEST_SOUND_DIR "/error.wav")), nullptr, WavFile::ModeRead),
              WavFile::ResultOk);
}

} // namespace
