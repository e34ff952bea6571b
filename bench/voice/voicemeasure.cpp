// Measures what the voice bench recorded: 16-bit mono WAV files, also ones
// still being written (their header may not yet tell the data's size, so the
// data is taken to the end of the file).
//
//   voicemeasure samples FILE
//       the number of samples the file holds now
//   voicemeasure onset FILE FROM_SAMPLE [LEVEL]
//       the first sample at or after FROM_SAMPLE where a 5 ms stretch's RMS
//       reaches LEVEL (default 1000); -1 when none does
//   voicemeasure compare REFERENCE FILE FROM_SAMPLE TO_SAMPLE
//       finds where the reference lies in FILE between the two samples and
//       prints "lag=<sample> lpd=<dB> segsnr=<dB>": the log power
//       distance (lower is better; 0 for the same signal) over the frames
//       that carry speech, and the segmental SNR, after matching the levels
//
// Exit 0, or 2 for a bad call or an unreadable file.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Samples per second taken for every file. The stretches and frequency limits below follow from
// it: 5 ms is 80 samples, 4 ms is 64, and a 512-sample frame has bins 31.25 Hz apart.
constexpr int kRate = 16000;

// Walks the RIFF chunks after the 12-byte file header until it meets "data". The "fmt " chunk has
// to come first, since its fields decide whether the data can be read as 16-bit mono PCM. The
// output is filled only on success, with values in the 16-bit range and not scaled to 1.
bool ReadWav(const char* path, std::vector<double>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    size_t pos = 12;
    bool pcm16 = false;
    while (pos + 8 <= bytes.size()) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + pos + 4, 4);
        if (std::memcmp(bytes.data() + pos, "fmt ", 4) == 0 && pos + 8 + 16 <= bytes.size()) {
            uint16_t format = 0, channels = 0, bits = 0;
            std::memcpy(&format, bytes.data() + pos + 8, 2);
            std::memcpy(&channels, bytes.data() + pos + 10, 2);
            std::memcpy(&bits, bytes.data() + pos + 22, 2);
            pcm16 = format == 1 && channels == 1 && bits == 16;
        }
        if (std::memcmp(bytes.data() + pos, "data", 4) == 0) {
            if (!pcm16)
                return false;
            // To the end of the file: the writer may not have closed it yet.
            const size_t start = pos + 8;
            // The integer division drops an odd last byte, which is half a sample.
            const size_t count = (bytes.size() - start) / 2;
            out.resize(count);
            for (size_t i = 0; i < count; ++i) {
                int16_t v = 0;
                std::memcpy(&v, bytes.data() + start + 2 * i, 2);
                out[i] = v;
            }
            return true;
        }
        // A chunk said to be larger than the whole file cannot be stepped over, so the walk ends
        // here instead of moving on by that size.
        if (size > bytes.size())
            return false;
        // RIFF pads chunks to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
        pos += 8 + size + (size & 1);
    }
    return false;
}

// In-place radix-2 transform without scaling. The length must be a power of two, as both the
// reordering and the doubling of len depend on it.
void Fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    // Puts the input in bit-reversed order, with j counting from the top bit down: for n = 8, i =
    // 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j exchanges a pair once; otherwise the
    // second visit would undo the first.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    // Joins transforms of half the length into ones of length len, reusing the storage: u and v
    // are read before either result is written.
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2 * M_PI / double(len);
        const std::complex<double> w(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wn(1);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * wn;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wn *= w;
            }
        }
    }
}

// Power of the lower half of the spectrum; for real input the upper half mirrors it. n must be a
// power of two for Fft.
std::vector<double> PowerBins(const double* x, size_t n)
{
    std::vector<std::complex<double>> a(n);
    // A Hann window fades the frame out at its edges, so that cutting it from the signal does not
    // smear strong tones over the other bins.
    for (size_t i = 0; i < n; ++i)
        a[i] = x[i] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n)));
    Fft(a);
    std::vector<double> p(n / 2);
    for (size_t i = 0; i < n / 2; ++i)
        p[i] = std::norm(a[i]);
    return p;
}

// Slides an 80-sample stretch forward one sample at a time and returns where the stretch starts,
// not where its loud part lies. A single sample of 9000 among zeros gives an RMS of about 1006, so
// with level 1000 the result can be 79 samples before it.
long Onset(const std::vector<double>& x, long from, double level)
{
    const long block = kRate / 200;
    // A negative start is raised to 0, and a last stretch of fewer than 80 samples is not judged.
    for (long i = std::max(0L, from); i + block <= long(x.size()); ++i) {
        double e = 0;
        for (long k = 0; k < block; ++k)
            e += x[size_t(i + k)] * x[size_t(i + k)];
        if (std::sqrt(e / double(block)) >= level)
            return i;
    }
    return -1;
}

// Where `ref` fits best inside out[from, to): envelopes first, then samples.
long Align(const std::vector<double>& ref, const std::vector<double>& out, long from, long to)
{
    // The coarse search works on 4 ms steps of 64 samples, which keeps the number of placements to
    // try small.
    const long block = kRate / 250;
    auto envelope = [block](const std::vector<double>& x, long a, long b) {
        std::vector<double> e;
        for (long i = a; i + block <= b; i += block) {
            double s = 0;
            for (long k = 0; k < block; ++k)
                s += std::fabs(x[size_t(i + k)]);
            e.push_back(s / double(block));
        }
        return e;
    };
    const std::vector<double> er = envelope(ref, 0, long(ref.size()));
    const std::vector<double> eo = envelope(out, from, to);
    // There is no placement when the reference is shorter than one block or the searched range
    // holds fewer blocks than the reference.
    if (er.empty() || eo.size() < er.size())
        return -1;
    // Only the reference envelope is centred. Its values then sum to about zero, so a constant
    // level in the recording adds nothing to a score and a loud steady stretch does not win by
    // loudness alone.
    auto centred = [](std::vector<double> v) {
        double m = 0;
        for (double x : v)
            m += x;
        m /= double(v.size());
        for (double& x : v)
            x -= m;
        return v;
    };
    const std::vector<double> cr = centred(er);
    long best = 0;
    double bestScore = -1e300;
    for (size_t lag = 0; lag + er.size() <= eo.size(); ++lag) {
        double s = 0;
        for (size_t k = 0; k < er.size(); ++k)
            s += cr[k] * eo[lag + k];
        if (s > bestScore) {
            bestScore = s;
            best = long(lag);
        }
    }
    // Turns the block index back into a sample position: from = 1000 and best = 10 give 1640.
    const long coarse = from + best * block;
    long fine = coarse;
    bestScore = -1e300;
    // Refines the coarse place by up to 128 samples either way on the waveform itself. Placements
    // that would reach outside the recording are skipped, which keeps the reads below in range.
    for (long lag = coarse - 2 * block; lag <= coarse + 2 * block; ++lag) {
        if (lag < 0 || lag + long(ref.size()) > long(out.size()))
            continue;
        double s = 0;
        // Every second sample is enough to rank the placements and halves the work.
        for (size_t k = 0; k < ref.size(); k += 2)
            s += ref[k] * out[size_t(lag) + k];
        if (s > bestScore) {
            bestScore = s;
            fine = lag;
        }
    }
    return fine;
}

// Finding no placement is a result and not an error: it prints -1 for all three values and still
// returns 0.
int Compare(const std::vector<double>& ref, const std::vector<double>& out, long from, long to)
{
    to = std::min(to, long(out.size()));
    const long lag = Align(ref, out, std::max(0L, from), to);
    if (lag < 0) {
        std::printf("lag=-1 lpd=-1 segsnr=-1\n");
        return 0;
    }
    // Match the levels: the path may change the gain.
    double er = 0, eo = 0;
    for (size_t k = 0; k < ref.size(); ++k) {
        er += ref[k] * ref[k];
        eo += out[size_t(lag) + k] * out[size_t(lag) + k];
    }
    // The gain gives the matched stretch the same energy as the reference; a stretch of pure zeros
    // keeps gain 1 to avoid dividing by zero.
    const double gain = eo > 0 ? std::sqrt(er / eo) : 1;
    std::vector<double> aligned(ref.size());
    for (size_t k = 0; k < ref.size(); ++k)
        aligned[k] = out[size_t(lag) + k] * gain;

    constexpr size_t kFrame = 512;
    constexpr size_t kHop = 256;
    // Frames within 40 dB of the loudest reference frame carry speech.
    std::vector<double> frameEnergy;
    for (size_t i = 0; i + kFrame <= ref.size(); i += kHop) {
        double e = 0;
        for (size_t k = 0; k < kFrame; ++k)
            e += ref[i + k] * ref[i + k];
        frameEnergy.push_back(e);
    }
    const double loudest = frameEnergy.empty() ? 0 : *std::max_element(frameEnergy.begin(), frameEnergy.end());
    // The bounds round down to bins 3 and 224, so 221 bins from about 94 Hz to just under 7000 Hz
    // are compared.
    const size_t lowBin = 100 * kFrame / kRate;
    const size_t highBin = 7000 * kFrame / kRate;
    double lpdSum = 0, snrSum = 0;
    int frames = 0;
    for (size_t f = 0; f < frameEnergy.size(); ++f) {
        if (frameEnergy[f] < loudest * 1e-4)
            continue;
        const size_t i = f * kHop;
        const auto pr = PowerBins(&ref[i], kFrame);
        const auto po = PowerBins(&aligned[i], kFrame);
        // The floor lies 30 dB under the strongest reference bin and is added to both spectra, so
        // differences between very weak bins count little. The tiny constant keeps the logarithm
        // defined for silent frames.
        const double floor = 1e-3 * *std::max_element(pr.begin(), pr.end()) + 1e-9;
        double d = 0;
        for (size_t b = lowBin; b < highBin; ++b) {
            const double diff = 10 * std::log10((pr[b] + floor) / (po[b] + floor));
            d += diff * diff;
        }
        // One frame's distance is the root mean square of its bin differences in dB; the printed
        // value is the mean over the frames used.
        lpdSum += std::sqrt(d / double(highBin - lowBin));
        double noise = 0;
        for (size_t k = 0; k < kFrame; ++k) {
            const double e = ref[i + k] - aligned[i + k];
            noise += e * e;
        }
        const double snr = 10 * std::log10((frameEnergy[f] + 1e-9) / (noise + 1e-9));
        // Limits one frame's weight in the mean: an identical frame has no noise and would
        // otherwise give a huge ratio, but counts as 35 dB.
        snrSum += std::clamp(snr, -10.0, 35.0);
        ++frames;
    }
    // A reference shorter than 512 samples yields no frame, so both measures print as -1 although
    // a lag was found.
    std::printf("lag=%ld lpd=%.2f segsnr=%.2f\n", lag, frames ? lpdSum / frames : -1.0,
        frames ? snrSum / frames : -1.0);
    return 0;
}

int Usage()
{
    std::fprintf(stderr, "usage: voicemeasure samples FILE | onset FILE FROM [LEVEL] | compare REF FILE FROM TO\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string what = argv[1];
    std::vector<double> x;
    // For compare the recording is the second path; the reference, the first, is read further
    // down. The file is opened before the command is checked, so an unknown command with an
    // unreadable file reports the file.
    const char* file = what == "compare" ? (argc > 3 ? argv[3] : "") : argv[2];
    if (!ReadWav(file, x)) {
        std::fprintf(stderr, "voicemeasure: cannot read %s as a 16-bit mono WAV\n", file);
        return 2;
    }
    if (what == "samples") {
        std::printf("%zu\n", x.size());
        return 0;
    }
    if (what == "onset" && argc >= 4) {
        std::printf("%ld\n", Onset(x, std::atol(argv[3]), argc > 4 ? std::atof(argv[4]) : 1000.0));
        return 0;
    }
    if (what == "compare" && argc >= 6) {
        std::vector<double> ref;
        if (!ReadWav(argv[2], ref)) {
            std::fprintf(stderr, "voicemeasure: cannot read %s as a 16-bit mono WAV\n", argv[2]);
            return 2;
        }
        return Compare(ref, x, std::atol(argv[4]), std::atol(argv[5]));
    }
    return Usage();
}
