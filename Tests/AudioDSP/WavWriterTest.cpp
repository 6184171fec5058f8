/*
 * Tests a function that saves audio data as a 32-bit float WAV file. Each test builds streams over
 * memory it holds itself, saves them into a temporary folder and checks the result: the raw bytes
 * against a 44-byte header and interleaved samples, and in several tests also what libsndfile
 * reads back, so the layout is not judged by the helpers here alone. The remaining tests cover
 * refused input, paths that cannot be opened and a device that fails on writing, including whether
 * a file is left behind.
 */
#include "System/FileSystemTestSupport.h"
#include "Vantry/Audio/DSP/CAudioData.h"
#include "Vantry/Audio/DSP/WavWriter.h"
#include "Support/NonFinite.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using Vantry::Audio::CAudioData;
using Vantry::Audio::DSP::SaveAudioDataAsWAV;

namespace {

using Bytes = std::vector<unsigned char>;

// Audio data over test-held channels, one stride-1 stream per channel.
struct SData {
    // The streams in data are set up with pointers into these vectors, so they must not be resized
    // while data is in use. The member comes first because the constructor fills it before data
    // refers to it.
    std::vector<std::vector<float>> channels;
    CAudioData data;

    SData(std::vector<std::vector<float>> values, double rate)
        : channels(std::move(values))
    {
        data.m_SampleRate = rate;
        // The length is taken from the first channel; without channels it is 0.
        data.m_Length = channels.empty() ? 0 : channels[0].size();
        data.m_Streams.SetCount(static_cast<int>(channels.size()));
        for (size_t c = 0; c < channels.size(); ++c)
            data.m_Streams[static_cast<int>(c)].Set(channels[c].data(), static_cast<int>(channels[c].size()));
    }
};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// vector, which the size checks in the tests then report.
Bytes ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Puts the bytes together lowest first, as WAV stores them, whatever the byte order of the
// machine: 44 AC 00 00 in hex gives 44100. Each byte is widened before the shift so that the top
// one cannot run into the sign bit of an int.
uint32_t U32(const Bytes& bytes, size_t offset)
{
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8
        | static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

uint32_t U16(const Bytes& bytes, size_t offset)
{
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8;
}

std::string Tag(const Bytes& bytes, size_t offset)
{
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(offset) + 4);
}

// Needs at least 44 bytes, because the subtraction is unsigned and would wrap below that. The
// bytes are copied rather than cast, which avoids any alignment demand on the buffer; they are
// taken in the machine's own float format.
std::vector<float> Samples(const Bytes& bytes)
{
    std::vector<float> samples((bytes.size() - 44) / 4);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 4);
    return samples;
}

// The file as libsndfile reads it: format, channels, rate, frames and the interleaved samples.
struct SReadBack {
    bool opened = false;
    int format = 0;
    int channels = 0;
    int rate = 0;
    sf_count_t frames = 0;
    std::vector<float> samples;
};

SReadBack ReadWithSndFile(const std::string& path)
{
    SReadBack result;
    // libsndfile wants the format field at zero when it opens a file for reading, hence the empty
    // braces.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return result;
    result.opened = true;
    result.format = info.format;
    result.channels = info.channels;
    result.rate = info.samplerate;
    result.frames = info.frames;
    // Sized in single samples, while sf_readf_float counts in frames: 3 frames of 2 channels need
    // 6 places.
    result.samples.resize(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(file, result.samples.data(), info.frames);
    sf_close(file);
    return result;
}

void ExpectHeader(const Bytes& bytes, uint32_t channels, uint32_t rate, uint32_t dataSize)
{
    // A failed ASSERT leaves only this helper, not the calling test, but it keeps the reads below
    // inside the buffer.
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(Tag(bytes, 0), "RIFF");
    // The RIFF size leaves out its own tag and size field, so it is the file size less 8: 44 - 8 =
    // 36 plus the samples.
    EXPECT_EQ(U32(bytes, 4), 36 + dataSize);
    EXPECT_EQ(Tag(bytes, 8), "WAVE");
    EXPECT_EQ(Tag(bytes, 12), "fmt ");
    EXPECT_EQ(U32(bytes, 16), 16u);
    // Format tag 3 is IEEE float. The byte rate and the frame size further down follow from 4
    // bytes per sample.
    EXPECT_EQ(U16(bytes, 20), 3u);
    EXPECT_EQ(U16(bytes, 22), channels);
    EXPECT_EQ(U32(bytes, 24), rate);
    EXPECT_EQ(U32(bytes, 28), rate * channels * 4);
    EXPECT_EQ(U16(bytes, 32), channels * 4);
    EXPECT_EQ(U16(bytes, 34), 32u);
    EXPECT_EQ(Tag(bytes, 36), "data");
    EXPECT_EQ(U32(bytes, 40), dataSize);
}

} // namespace

TEST(WavWriterTest, TwoChannelsOfThreeSamples)
{
    FileSystemTest::CTempFolder folder;
    const std::string path = folder / "two.wav";
    SData data({{0.1f, 0.2f, 0.3f}, {-1.0f, -2.0f, 3.5f}}, 44100.0);
    ASSERT_TRUE(SaveAudioDataAsWAV(path.c_str(), data.data));

    const Bytes bytes = ReadBytes(path);
    // 44 + 2 channels * 3 samples * 4 bytes = 68. The RIFF size is then 36 + 24 = 60 and the byte
    // rate 44100 * 8 = 352800.
    ASSERT_EQ(bytes.size(), 68u);
    ExpectHeader(bytes, 2, 44100, 24);
    EXPECT_EQ(U32(bytes, 4), 60u);
    EXPECT_EQ(U32(bytes, 28), 352800u);
    EXPECT_EQ(U16(bytes, 32), 8u);
    // -2.0 and 3.5 lie outside the usual range of -1 to 1 and must arrive unclipped.
    const std::vector<float> interleaved{0.1f, -1.0f, 0.2f, -2.0f, 0.3f, 3.5f};
    EXPECT_EQ(Samples(bytes), interleaved);

    const SReadBack back = ReadWithSndFile(path);
    ASSERT_TRUE(back.opened);
    EXPECT_EQ(back.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.rate, 44100);
    EXPECT_EQ(back.frames, 3);
    EXPECT_EQ(back.samples, interleaved);
}

TEST(WavWriterTest, RateIsTruncatedAndOneSampleMakesFortyEightBytes)
{
    FileSystemTest::CTempFolder folder;
    const std::string path = folder / "one.wav";
    // 48000.9 would round to 48001, so the expected 48000 tells truncation from rounding.
    SData data({{0.25f}}, 48000.9);
    ASSERT_TRUE(SaveAudioDataAsWAV(path.c_str(), data.data));
    const Bytes bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 48u);
    ExpectHeader(bytes, 1, 48000, 4);
    EXPECT_EQ(Samples(bytes), std::vector<float>{0.25f});

    const SReadBack back = ReadWithSndFile(path);
    ASSERT_TRUE(back.opened);
    EXPECT_EQ(back.rate, 48000);
    EXPECT_EQ(back.samples, std::vector<float>{0.25f});
}

TEST(WavWriterTest, SilentAndEmptyStreamsWriteZeros)
{
    FileSystemTest::CTempFolder folder;
    const std::string path = folder / "silent.wav";
    SData data({{1.0f, 2.0f, 3.0f, 4.0f}, {5.0f, 6.0f, 7.0f, 8.0f}, {9.0f, 9.0f, 9.0f, 9.0f}}, 8000.0);
    // Silent with its samples left in place, and a stream without samples.
    data.data.m_Streams[1].SetDeferredClearing(true);
    data.data.m_Streams[1].SetSilent(true);
    data.data.m_Streams[2].Set(nullptr, 4);
    ASSERT_TRUE(SaveAudioDataAsWAV(path.c_str(), data.data));

    // The second channel still holds 5 to 8 in memory, so its zeros can come only from the silent
    // flag. The third has a length of 4 but no samples to read.
    const std::vector<float> expected{1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0};
    EXPECT_EQ(Samples(ReadBytes(path)), expected);
    EXPECT_EQ(ReadWithSndFile(path).samples, expected);
}

TEST(WavWriterTest, LengthZeroWritesTheHeaderAndFails)
{
    FileSystemTest::CTempFolder folder;
    const std::string path = folder / "empty.wav";
    SData data({{}, {}}, 44100.0);
    // A false answer does not mean that there is no file: here a complete header with a data size
    // of 0 is left, and libsndfile accepts it.
    EXPECT_FALSE(SaveAudioDataAsWAV(path.c_str(), data.data));
    const Bytes bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 44u);
    ExpectHeader(bytes, 2, 44100, 0);

    const SReadBack back = ReadWithSndFile(path);
    ASSERT_TRUE(back.opened);
    EXPECT_EQ(back.frames, 0);
}

TEST(WavWriterTest, UnopenablePathsFail)
{
    FileSystemTest::CTempFolder folder;
    SData data({{0.5f}}, 44100.0);
    const std::string path = folder / "missing/out.wav";
    EXPECT_FALSE(SaveAudioDataAsWAV(path.c_str(), data.data));
    // The missing folder must not be created on the way to the failure.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    EXPECT_FALSE(SaveAudioDataAsWAV(nullptr, data.data));
}

TEST(WavWriterTest, UnwritableDataIsRefusedBeforeAnyFileIsMade)
{
    struct SCase {
        const char* name;
        int channels;
        int streamLength;
        uint64_t length;
        double rate;
        int stride;
    };
    // Some rows sit at field limits. 600000000 * 2 * 4 = 4.8e9 exceeds 32 bits, and 16384 * 4 =
    // 65536 is one more than the 16-bit frame size can hold, although the channel count itself
    // fits. A rate of 0.5 would be truncated to 0.
    const std::vector<SCase> cases{
        {"no streams", 0, 4, 4, 44100.0, 1},
        {"a short stream", 2, 3, 4, 44100.0, 1},
        {"a negative stride", 1, 4, 4, 44100.0, -1},
        {"rate NaN", 1, 4, 4, kNaN, 1},
        {"rate infinite", 1, 4, 4, kInf, 1},
        {"rate 0", 1, 4, 4, 0.0, 1},
        {"rate 0.5", 1, 4, 4, 0.5, 1},
        {"rate -1", 1, 4, 4, -1.0, 1},
        {"rate 5e9", 1, 4, 4, 5e9, 1},
        {"byte rate above 32 bits", 2, 4, 4, 600000000.0, 1},
        {"20000 channels", 20000, 4, 4, 8000.0, 1},
        {"16384 channels", 16384, 4, 4, 8000.0, 1},
        {"length beyond the streams", 1, 4, 1ull << 40, 44100.0, 1},
    };
    FileSystemTest::CTempFolder folder;
    std::vector<float> samples(8, 0.5f);
    for (const SCase& c : cases)
    {
        CAudioData data;
        data.m_SampleRate = c.rate;
        data.m_Length = c.length;
        data.m_Streams.SetCount(c.channels);
        // Only the first stream gets the row's length, so "a short stream" has lengths 3 and 4. A
        // negative stride starts at the last of the 8 values, so walking back over 4 samples stays
        // inside the vector.
        for (int i = 0; i < c.channels; ++i)
            data.m_Streams[i].Set(samples.data() + (c.stride < 0 ? 7 : 0), i == 0 ? c.streamLength : 4, 0, c.stride);
        const std::string path = folder / (std::string(c.name) + ".wav");
        EXPECT_FALSE(SaveAudioDataAsWAV(path.c_str(), data)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    }
}

TEST(WavWriterTest, ManyFramesAreWrittenInChunksWithTheSameLayout)
{
    // An odd number of frames, so no even chunk length divides it and the last chunk is a partial
    // one.
    constexpr int kFrames = 100003;
    std::vector<float> first(kFrames);
    std::vector<float> strided(2 * kFrames);
    for (int k = 0; k < kFrames; ++k)
    {
        first[static_cast<size_t>(k)] = static_cast<float>(k) * 0.5f;
        strided[static_cast<size_t>(2 * k)] = -static_cast<float>(k);
        // The places between the strided samples hold a value that would stand out at once if the
        // stride were ignored.
        strided[static_cast<size_t>(2 * k + 1)] = 1e9f;
    }
    float constant = 0.75f;
    CAudioData data;
    data.m_SampleRate = 96000.0;
    data.m_Length = kFrames;
    data.m_Streams.SetCount(3);
    data.m_Streams[0].Set(first.data(), kFrames);
    data.m_Streams[1].Set(strided.data(), kFrames, 0, 2);
    // Stride 0: one value for every sample, whatever its length.
    data.m_Streams[2].Set(&constant, 1, 0, 0);

    std::vector<float> reference;
    for (int k = 0; k < kFrames; ++k)
    {
        reference.push_back(first[static_cast<size_t>(k)]);
        reference.push_back(strided[static_cast<size_t>(2 * k)]);
        reference.push_back(constant);
    }

    FileSystemTest::CTempFolder folder;
    const std::string path = folder / "long.wav";
    ASSERT_TRUE(SaveAudioDataAsWAV(path.c_str(), data));
    const Bytes bytes = ReadBytes(path);
    // 12 bytes per frame give 44 + 12 * 100003 = 1200080. The third stream has length 1, so a
    // stride of 0 must be exempt from the refusal of short streams.
    ASSERT_EQ(bytes.size(), 44u + 12u * kFrames);
    ExpectHeader(bytes, 3, 96000, 12u * kFrames);
    EXPECT_TRUE(Samples(bytes) == reference);

    const SReadBack back = ReadWithSndFile(path);
    ASSERT_TRUE(back.opened);
    EXPECT_EQ(back.channels, 3);
    EXPECT_EQ(back.frames, kFrames);
    EXPECT_TRUE(back.samples == reference);
}

TEST(WavWriterTest, FailingWritesFail)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // The device opens normally and fails on writing. These 68 bytes may stay in a write buffer
    // until it is flushed or closed, so an error that late has to be reported too; the 200044
    // bytes below are far more likely to fail during the writes.
    SData small({{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}}, 44100.0);
    EXPECT_FALSE(SaveAudioDataAsWAV("/dev/full", small.data));
    SData large({std::vector<float>(50000, 0.5f)}, 44100.0);
    EXPECT_FALSE(SaveAudioDataAsWAV("/dev/full", large.data));
}
