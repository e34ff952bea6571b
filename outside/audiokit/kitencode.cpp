// kitencode: codes a WAV file (16-bit PCM, any rate, mixed to mono) into a
// packet file of codec 42, as the audio kit sends it.
//   kitencode [--stream ID] [--quality 0-10] input.wav output.pkt
#include "outside/audiokit/packetfile.h"
#include "outside/audiokit/resampler.h"
#include "outside/audiokit/voiceencoder.h"
#include "outside/audiokit/wavreader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace audiokit;

int main(int argc, char** argv)
{
    uint32_t stream = 1;
    int quality = 8;
    int i = 1;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        if (std::strcmp(argv[i], "--stream") == 0)
            stream = uint32_t(std::strtoul(argv[i + 1], nullptr, 0));
        else if (std::strcmp(argv[i], "--quality") == 0)
            quality = std::atoi(argv[i + 1]);
        else
            break;
    }
    if (argc - i != 2) {
        std::fprintf(stderr, "usage: kitencode [--stream ID] [--quality 0-10] input.wav output.pkt\n");
        return 2;
    }
    WavReader wav;
    if (!wav.Load(argv[i])) {
        std::fprintf(stderr, "kitencode: %s\n", wav.Error().c_str());
        return 1;
    }
    std::vector<int16_t> pcm;
    Resampler(wav.SampleRate(), kSampleRate).Process(wav.Samples().data(), wav.Samples().size(), pcm);
    // The last partial packet is filled with silence.
    const size_t packetSamples = size_t(kFrameSamples * kFramesPerPacket);
    pcm.resize((pcm.size() + packetSamples - 1) / packetSamples * packetSamples, 0);
    VoiceEncoder encoder(stream, quality);
    const auto packets = encoder.Encode(pcm.data(), pcm.size());
    if (!PacketFile::Save(argv[i + 1], packets)) {
        std::fprintf(stderr, "kitencode: cannot write %s\n", argv[i + 1]);
        return 1;
    }
    std::printf("%zu packets, stream %u\n", packets.size(), stream);
    return 0;
}
