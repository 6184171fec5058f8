// Makes the example input two-tones.wav: 3 s of 48 kHz stereo, 16-bit PCM, a steady 440 Hz
// sine on the left channel and a steady 2500 Hz sine on the right, each at -12 dBFS, with
// 10 ms fades at both ends so that the edges add no clicks. The same program always makes
// the same bytes. scripts/make-example builds and runs it:
//
//   c++ -std=c++20 -O2 Examples/make-two-tones.cpp -lsndfile -o make-two-tones
//   ./make-two-tones Examples/two-tones.wav

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make-two-tones OUTPUT.wav\n");
        return 1;
    }
    constexpr int kRate = 48000;
    constexpr int kFrames = 3 * kRate;
    constexpr int kFade = kRate / 100;
    constexpr double kFrequencies[2] = {440.0, 2500.0};
    const double amplitude = std::pow(10.0, -12.0 / 20.0);
    std::vector<short> samples(2 * kFrames);
    for (int i = 0; i < kFrames; ++i)
    {
        const int edge = i < kFade ? i : kFrames - 1 - i < kFade ? kFrames - 1 - i : kFade;
        const double gain = amplitude * edge / kFade;
        for (int c = 0; c < 2; ++c)
        {
            const double value = gain * std::sin(2.0 * M_PI * kFrequencies[c] * i / kRate);
            samples[2 * i + c] = static_cast<short>(std::lround(value * 32767.0));
        }
    }
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
    if (!file)
    {
        std::fprintf(stderr, "make-two-tones: %s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    const sf_count_t written = sf_writef_short(file, samples.data(), kFrames);
    sf_close(file);
    return written == kFrames ? 0 : 1;
}
