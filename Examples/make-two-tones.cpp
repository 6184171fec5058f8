// Makes the example inputs: two-tones.wav, 3 s of 48 kHz stereo, 16-bit PCM, a steady 440 Hz
// sine on the left channel and a steady 2500 Hz sine on the right, each at -12 dBFS; and
// beside it two mono files of the same length and level for further tracks, tone-110.wav
// (110 Hz) and tone-6000.wav (6000 Hz). Every file has 10 ms fades at both ends so that the
// edges add no clicks. The same program always makes the same bytes. scripts/make-example
// builds and runs it:
//
//   c++ -std=c++20 -O2 Examples/make-two-tones.cpp -lsndfile -o make-two-tones
//   ./make-two-tones Examples/two-tones.wav

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kFrames = 3 * kRate;
constexpr int kFade = kRate / 100;

// One steady sine per channel, interleaved.
bool WriteTones(const std::string& path, const std::vector<double>& frequencies)
{
    const int channels = static_cast<int>(frequencies.size());
    const double amplitude = std::pow(10.0, -12.0 / 20.0);
    std::vector<short> samples(static_cast<size_t>(channels) * kFrames);
    for (int i = 0; i < kFrames; ++i)
    {
        const int edge = i < kFade ? i : kFrames - 1 - i < kFade ? kFrames - 1 - i : kFade;
        const double gain = amplitude * edge / kFade;
        for (int c = 0; c < channels; ++c)
        {
            const double value = gain * std::sin(2.0 * M_PI * frequencies[static_cast<size_t>(c)] * i / kRate);
            samples[static_cast<size_t>(channels * i + c)] = static_cast<short>(std::lround(value * 32767.0));
        }
    }
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
    {
        std::fprintf(stderr, "make-two-tones: %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    const sf_count_t written = sf_writef_short(file, samples.data(), kFrames);
    sf_close(file);
    return written == kFrames;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make-two-tones OUTPUT.wav (the mono files go beside it)\n");
        return 1;
    }
    const std::string stereo = argv[1];
    const size_t slash = stereo.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : stereo.substr(0, slash + 1);
    const bool written = WriteTones(stereo, {440.0, 2500.0}) && WriteTones(folder + "tone-110.wav", {110.0})
        && WriteTones(folder + "tone-6000.wav", {6000.0});
    return written ? 0 : 1;
}
