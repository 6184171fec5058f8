/*
 * Turns audio streams, one per channel, into a WAVE file of interleaved floats. CanStore checks
 * the data and derives the stored rate before a byte is written. WriteWAV then writes a header
 * with a data size of 0, passes the samples through one bounded chunk, and seeks back to fill in
 * the sizes from the bytes fwrite accepted. The two public functions differ in who opens and
 * closes the file. Size arithmetic runs in 64 bits, and PutU32 caps what a header field cannot
 * hold.
 */
#include "Vantry/Audio/DSP/WavWriter.h"

#include "Vantry/Audio/DSP/AudioStreamOperations.h"
#include "Vantry/Audio/DSP/CAudioStream.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace Vantry::Audio::DSP {

namespace {

// Header fields are built byte by byte, but WriteSamples hands float memory straight to fwrite, so
// the samples are little-endian only on such a machine.
static_assert(std::endian::native == std::endian::little, "samples are written in memory order");

constexpr std::size_t kHeaderSize = 44;
constexpr uint64_t kMaxField = 0xFFFFFFFFu;
// 64 bits wide so that products with rate, channels and length are computed in 64 bits.
constexpr uint64_t kBytesPerSample = 4;
// Floats interleaved and written at a time.
constexpr int kChunkFloats = 16384;

void PutU16(unsigned char* to, uint32_t value)
{
    to[0] = static_cast<unsigned char>(value & 0xFF);
    to[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// Caps the value instead of wrapping: 4294967300 is stored as 4294967295, not as 4.
void PutU32(unsigned char* to, uint64_t value)
{
    const uint32_t field = value > kMaxField ? static_cast<uint32_t>(kMaxField) : static_cast<uint32_t>(value);
    PutU16(to, field & 0xFFFF);
    PutU16(to + 2, field >> 16);
}

// The sample rate as stored (truncated toward zero), or 0 when the format cannot hold it.
uint32_t GetStoredRate(double rate, uint64_t channels)
{
    // Tested before the cast, since converting a NaN or an out-of-range double to an integer is
    // undefined.
    if (!std::isfinite(rate) || rate < 1.0 || rate >= 4294967296.0)
        return 0;
    const auto stored = static_cast<uint64_t>(rate);
    // The byte rate has to fit its own field too: 44100.7 with 2 channels is stored as 44100 and
    // gives 352800 bytes per second.
    return stored * channels * kBytesPerSample <= kMaxField ? static_cast<uint32_t>(stored) : 0;
}

bool AreStreamsLongEnough(const IConstAudioStreams& streams, uint64_t length)
{
    for (int c = 0; c < streams.GetCount(); ++c)
    {
        const IAudioStream& stream = streams.GetAt(c);
        const int stride = stream.GetStride();
        // Stride 0 reads the same sample for every frame, so the length does not matter there.
        // Otherwise a negative length is caught before the cast, which would turn it into a huge
        // one.
        if (stride < 0 || (stride > 0 && (stream.GetLength() < 0 || static_cast<uint64_t>(stream.GetLength()) < length)))
            return false;
    }
    return true;
}

// Writes everything, repeating short writes; stops at a write that writes nothing.
uint64_t WriteAll(std::FILE* file, const void* bytes, std::size_t size)
{
    const auto* from = static_cast<const unsigned char*>(bytes);
    std::size_t written = 0;
    while (written < size)
    {
        const std::size_t count = std::fwrite(from + written, 1, size - written, file);
        if (count == 0)
            break;
        written += count;
    }
    return written;
}

void MakeHeader(unsigned char* header, uint32_t channels, uint32_t rate, uint64_t dataSize)
{
    std::memcpy(header, "RIFF", 4);
    // Counts what follows this field: the 44 header bytes minus the first 8, plus the samples.
    PutU32(header + 4, 36 + dataSize);
    std::memcpy(header + 8, "WAVE", 4);
    std::memcpy(header + 12, "fmt ", 4);
    PutU32(header + 16, 16);
    // Format tag 3 means IEEE float, matching the 32 bits per sample below.
    PutU16(header + 20, 3);
    PutU16(header + 22, channels);
    PutU32(header + 24, rate);
    PutU32(header + 28, static_cast<uint64_t>(rate) * channels * kBytesPerSample);
    PutU16(header + 32, channels * static_cast<uint32_t>(kBytesPerSample));
    PutU16(header + 34, 32);
    std::memcpy(header + 36, "data", 4);
    PutU32(header + 40, dataSize);
}

// Interleaves frames first .. first + frames - 1 of every channel into the chunk.
void InterleaveChunk(const IConstAudioStreams& streams, uint64_t first, int frames, float* chunk)
{
    const int channels = streams.GetCount();
    for (int c = 0; c < channels; ++c)
    {
        const IAudioStream& source = streams.GetAt(c);
        // A view of this channel's slots, starting at c and stepping by the channel count: with 2
        // channels, frame 3 of channel 1 lands in chunk[7].
        CAudioStream to(chunk, frames, c, channels);
        if (source.IsSilent())
        {
            to.SetSilent(true);
            continue;
        }
        // May be null; the offset is then left out, as no arithmetic may be done on a null
        // pointer.
        const float* samples = source.GetData();
        const int stride = source.GetStride();
        // Read only: the view is never written through.
        float* from = samples ? const_cast<float*>(samples) + static_cast<std::ptrdiff_t>(first) * stride : nullptr;
        CopyAudioStream(CAudioStream(from, frames, 0, stride), to, frames);
    }
}

// The samples chunk by chunk; the bytes written.
uint64_t WriteSamples(std::FILE* file, const IConstAudioStreams& streams, uint64_t length)
{
    const int channels = streams.GetCount();
    // At least 1, because CanStore limits the channels to 16383. Stereo gives 8192, so 20000
    // frames go out as 8192, 8192 and 3616.
    const int chunkFrames = kChunkFloats / channels;
    std::vector<float> chunk(static_cast<std::size_t>(chunkFrames) * static_cast<std::size_t>(channels));
    uint64_t written = 0;
    for (uint64_t first = 0; first < length;)
    {
        const int frames = length - first < static_cast<uint64_t>(chunkFrames) ? static_cast<int>(length - first) : chunkFrames;
        InterleaveChunk(streams, first, frames, chunk.data());
        const std::size_t size = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels) * sizeof(float);
        const uint64_t count = WriteAll(file, chunk.data(), size);
        written += count;
        // A short write ends the loop with its partial bytes already counted for the size fields.
        if (count < size)
            break;
        first += static_cast<uint64_t>(frames);
    }
    return written;
}

// Whether the data can be stored; its rate as stored.
bool CanStore(const IAudioData& data, uint32_t& rate)
{
    const IConstAudioStreams& streams = data.GetStreams();
    const int channels = streams.GetCount();
    const uint64_t length = data.GetLength();
    // The bytes per frame go into a 16-bit field: 16383 channels make 65532, 16384 would make
    // 65536. Ruling out 0 channels also keeps the division below valid.
    if (channels < 1 || static_cast<uint64_t>(channels) * kBytesPerSample > 0xFFFF)
        return false;
    rate = GetStoredRate(data.GetSampleRate(), static_cast<uint64_t>(channels));
    // The length bound keeps the expected byte count in WriteWAV from wrapping.
    return rate != 0 &&
           length <= std::numeric_limits<uint64_t>::max() / (static_cast<uint64_t>(channels) * kBytesPerSample) &&
           AreStreamsLongEnough(streams, length);
}

// The header and the samples into the open file, which starts empty.
bool WriteWAV(std::FILE* file, const IAudioData& data, uint32_t rate)
{
    const IConstAudioStreams& streams = data.GetStreams();
    const int channels = streams.GetCount();
    const uint64_t length = data.GetLength();
    unsigned char header[kHeaderSize];
    MakeHeader(header, static_cast<uint32_t>(channels), rate, 0);
    if (WriteAll(file, header, kHeaderSize) != kHeaderSize)
        return false;

    const uint64_t expected = length * static_cast<uint64_t>(channels) * kBytesPerSample;
    const uint64_t dataSize = length > 0 ? WriteSamples(file, streams, length) : 0;
    const bool result = length > 0 && dataSize == expected;

    unsigned char field[4];
    // Filled in after a short write as well, so that the header matches the bytes present: 100
    // stereo frames give 836 here and 800 in the data field.
    PutU32(field, 36 + dataSize);
    if (std::fseek(file, 4, SEEK_SET) == 0)
        WriteAll(file, field, 4);
    PutU32(field, dataSize);
    if (std::fseek(file, 40, SEEK_SET) == 0)
        WriteAll(file, field, 4);
    // The error flag is sticky, so it also covers the two field writes, whose counts are not
    // checked.
    return std::ferror(file) == 0 && result;
}

} // namespace

bool SaveAudioDataAsWAV(const char* path, const IAudioData& data)
{
    uint32_t rate = 0;
    // Checked before opening, because "wb" truncates an existing file at once.
    if (path == nullptr || !CanStore(data, rate))
        return false;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    bool result = WriteWAV(file, data, rate);
    // Buffered writes fail late: an error flushing or closing fails the save.
    result = std::fclose(file) == 0 && result;
    return result;
}

bool WriteAudioDataAsWAV(std::FILE* file, const IAudioData& data)
{
    uint32_t rate = 0;
    return file != nullptr && CanStore(data, rate) && WriteWAV(file, data, rate);
}

} // namespace Vantry::Audio::DSP
