// kitdecode: decodes a packet file of codec 42 into a 16 kHz mono WAV file,
// concealing lost packets as the kit's playback does. --loss drops that
// share of the packets (pseudo-random, repeatable with --seed) to hear it.
//   kitdecode [--loss PERCENT] [--seed N] input.pkt output.wav
#include "outside/audiokit/packetfile.h"
#include "outside/audiokit/voicedecoder.h"
#include "outside/audiokit/wavwriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

using namespace audiokit;

int main(int argc, char** argv)
{
    double loss = 0;
    unsigned seed = 1;
    int i = 1;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        if (std::strcmp(argv[i], "--loss") == 0)
            loss = std::atof(argv[i + 1]) / 100.0;
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = unsigned(std::strtoul(argv[i + 1], nullptr, 0));
        else
            break;
    }
    if (argc - i != 2) {
        std::fprintf(stderr, "usage: kitdecode [--loss PERCENT] [--seed N] input.pkt output.wav\n");
        return 2;
    }
    std::vector<std::vector<uint8_t>> packets;
    std::string error;
    if (!PacketFile::Load(argv[i], packets, &error)) {
        std::fprintf(stderr, "kitdecode: %s\n", error.c_str());
        return 1;
    }
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dice(0.0, 1.0);
    VoiceDecoder decoder;
    std::vector<int16_t> pcm;
    size_t bad = 0, dropped = 0;
    for (const auto& p : packets) {
        if (dice(rng) < loss) {
            ++dropped;
            continue;
        }
        if (!decoder.DecodePacket(p.data(), p.size(), pcm, &error)) {
            ++bad;
            std::fprintf(stderr, "kitdecode: packet skipped: %s\n", error.c_str());
        }
    }
    if (!WavWriter::Save(argv[i + 1], pcm.data(), pcm.size(), kSampleRate)) {
        std::fprintf(stderr, "kitdecode: cannot write %s\n", argv[i + 1]);
        return 1;
    }
    std::printf("%zu packets, %zu dropped, %zu bad, %zu samples\n", packets.size(), dropped, bad, pcm.size());
    return bad == packets.size() && !packets.empty() ? 1 : 0;
}
