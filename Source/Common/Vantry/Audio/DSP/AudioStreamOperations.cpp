/*
 * Copies, adds, clears, compares and cross-fades strided float streams. The vector functions pair
 * channels by index and hand each pair to a single-stream function, which fetches pointers and
 * strides and passes them to a sample loop, with shorter paths for contiguous memory. In
 * CAudioStream the writable GetData drops the silent flag, so flags and pointers are examined
 * through the const view before anything is written. Silence travels as a flag where a whole
 * stream is concerned and as zero samples otherwise.
 */
#include "Vantry/Audio/DSP/AudioStreamOperations.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Vantry::Audio::DSP {

namespace {

// The const reference selects the const GetData, which leaves a CAudioStream's silent flag alone.
// Calling GetData on a non-const stream just to test for null would drop the flag.
const float* ReadView(const IAudioStream& stream)
{
    return stream.GetData();
}

void CopySamples(const float* source, int sourceStride, float* destination, int destinationStride, int count)
{
    // A negative count would turn into a huge size in the casts to size_t below.
    if (count <= 0)
        return;
    // A missing source reads as silence, so the destination is still written, with zeros.
    if (!source) {
        if (destinationStride == 1) {
            std::memset(destination, 0, static_cast<std::size_t>(count) * sizeof(float));
        } else {
            for (int k = 0; k < count; ++k)
                destination[static_cast<std::ptrdiff_t>(k) * destinationStride] = 0.0f;
        }
        return;
    }
    // The two ranges may overlap when both streams are windows into one buffer, which memmove
    // allows and memcpy does not.
    if (sourceStride == 1 && destinationStride == 1) {
        std::memmove(destination, source, static_cast<std::size_t>(count) * sizeof(float));
        return;
    }
    // The index is widened before the multiplication, so a long stream with a large stride cannot
    // overflow int. With source stride 2 and destination stride 1, k = 3 copies source[6] to
    // destination[3]; source stride 0 repeats one sample.
    for (int k = 0; k < count; ++k)
        destination[static_cast<std::ptrdiff_t>(k) * destinationStride] = source[static_cast<std::ptrdiff_t>(k) * sourceStride];
}

void AddSamples(const float* source, int sourceStride, float* destination, int destinationStride, int count)
{
    if (sourceStride == 1 && destinationStride == 1) {
        for (int k = 0; k < count; ++k)
            destination[k] += source[k];
        return;
    }
    for (int k = 0; k < count; ++k)
        destination[static_cast<std::ptrdiff_t>(k) * destinationStride] += source[static_cast<std::ptrdiff_t>(k) * sourceStride];
}

void ZeroSamples(float* samples, int stride, int count)
{
    if (count <= 0)
        return;
    // With stride 0 all indices share one float, so a single write is enough.
    if (stride == 0) {
        *samples = 0.0f;
    } else if (stride == 1) {
        std::memset(samples, 0, static_cast<std::size_t>(count) * sizeof(float));
    } else {
        for (int k = 0; k < count; ++k)
            samples[static_cast<std::ptrdiff_t>(k) * stride] = 0.0f;
    }
}

void AddAudioStream(const IAudioStream& source, IAudioStream& destination, int n)
{
    // A silent source adds nothing, and returning before the writable GetData keeps the
    // destination's own silent flag. Looking at the destination's data also carries out a clear
    // still pending in a CAudioStream, so the sum starts from zeros.
    if (source.IsSilent() || !ReadView(source) || !ReadView(destination))
        return;
    const float* from = source.GetData();
    const int fromStride = source.GetStride();
    float* to = destination.GetData();
    const int toStride = destination.GetStride();
    AddSamples(from, fromStride, to, toStride, n);
}

bool IsAudible(float sample, float threshold)
{
    // The comparison is strict: a sample exactly at the threshold is inaudible.
    return std::fabs(sample) > threshold;
}

// Length of the stream up to its last audible sample; 0 for a silent-flagged or empty stream.
int LastAudible(const IAudioStream& stream, float threshold)
{
    if (stream.IsSilent())
        return 0;
    const int length = stream.GetLength();
    const float* samples = stream.GetData();
    if (!samples || length <= 0)
        return 0;
    // With stride 0 one value stands for the whole stream, so the answer is either the full length
    // or 0.
    const int stride = stream.GetStride();
    if (stride == 0)
        return IsAudible(*samples, threshold) ? length : 0;
    // Searching from the end allows a stop at the first hit: if index 5 of 8 is the last audible
    // sample, the result is 6.
    for (int k = length - 1; k >= 0; --k) {
        if (IsAudible(samples[static_cast<std::ptrdiff_t>(k) * stride], threshold))
            return k + 1;
    }
    return 0;
}

// Samples of channel i of a cross-fade side: a constant 0 beyond the vector or without data.
const float* ChannelOrZero(const IConstAudioStreams& streams, int i, int& stride)
{
    // Static, because the returned pointer is read after this function has returned. Its stride of
    // 0 makes any sample index land on this one float.
    static const float zero = 0.0f;
    stride = 0;
    if (i >= streams.GetCount())
        return &zero;
    const IAudioStream& stream = streams.GetAt(i);
    const float* data = stream.GetData();
    if (!data)
        return &zero;
    // The stride is taken over only once data is known to exist; the zero constant must keep
    // stride 0 or the fade would read past it.
    stride = stream.GetStride();
    return data;
}

// Zero and denormal results become +0.
float Flushed(float value)
{
    // The mask keeps the exponent bits, which are all clear just for zeros and subnormals. So
    // 1e-40f and -0.0f become +0, while infinities and NaN pass unchanged.
    return (std::bit_cast<std::uint32_t>(value) & 0x7F800000u) == 0 ? 0.0f : value;
}

// Samples of one cross-fade chunk are worked on together.
constexpr int kFadeChunk = 128;

// out[k] = a[k] + (b[k] - a[k]) × ramps[k], flushed; each side stride 0 or 1, output stride 1.
template <int StrideA, int StrideB>
void FadeContiguous(const float* a, const float* b, float* out, const float* ramps, int count)
{
    // A worked sample: a = 1, b = 3 and ramp 0.25 give 1 + 2 × 0.25 = 1.5. A stride of 0
    // multiplies the index away, so that side stays at its first float.
    for (int k = 0; k < count; ++k) {
        // Both inputs are read before the output is written, so out may be the same memory as a or
        // b when the strides agree.
        const float x = a[k * StrideA];
        const float y = b[k * StrideB];
        out[k] = Flushed(x + (y - x) * ramps[k]);
    }
}

void FadeRun(const float* a, int strideA, const float* b, int strideB, float* out, int strideOut,
    const float* ramps, int count)
{
    // Strides of 0 and 1 become template arguments, which gives the compiler loops with constant
    // steps. Other strides take the loop at the end, with the same arithmetic.
    if (strideOut == 1 && (strideA == 0 || strideA == 1) && (strideB == 0 || strideB == 1)) {
        if (strideA == 1 && strideB == 1)
            FadeContiguous<1, 1>(a, b, out, ramps, count);
        else if (strideA == 1)
            FadeContiguous<1, 0>(a, b, out, ramps, count);
        else if (strideB == 1)
            FadeContiguous<0, 1>(a, b, out, ramps, count);
        else
            FadeContiguous<0, 0>(a, b, out, ramps, count);
        return;
    }
    for (int k = 0; k < count; ++k) {
        const float x = a[static_cast<std::ptrdiff_t>(k) * strideA];
        const float y = b[static_cast<std::ptrdiff_t>(k) * strideB];
        out[static_cast<std::ptrdiff_t>(k) * strideOut] = Flushed(x + (y - x) * ramps[k]);
    }
}

} // namespace

void CopyAudioStream(const IAudioStream& source, IAudioStream& destination, int n)
{
    if (&source == &destination)
        return;
    // Both streams already view the same samples, so there is nothing to move and the flags stay
    // as they are. Two streams without data and with equal strides also end here.
    if (ReadView(source) == ReadView(destination) && source.GetStride() == destination.GetStride())
        return;
    // The silent flag speaks for the whole destination, so it replaces the copy only if n covers
    // that stream exactly and the source has n samples. With a destination of 512 and n = 256,
    // zeros are written instead and the other 256 samples survive.
    if (source.GetLength() >= n && destination.GetLength() == n && source.IsSilent()) {
        destination.SetSilent(true);
        return;
    }
    const float* from = source.GetData();
    const int fromStride = source.GetStride();
    // The writable GetData comes after the silent shortcut: it marks a CAudioStream as no longer
    // silent, which is right only when samples are about to be written.
    float* to = destination.GetData();
    const int toStride = destination.GetStride();
    if (!to || (from == to && fromStride == toStride))
        return;
    // A destination of stride 0 has room for one value. Limiting the count makes it take the first
    // source sample; a full loop would leave the last one there.
    const int count = toStride == 0 && n >= 1 ? 1 : n;
    CopySamples(from, from ? fromStride : 0, to, toStride, count);
}

void CopyAudioStreams(const IConstAudioStreams& sources, IAudioStreams& destinations, int n)
{
    const int sourceCount = sources.GetCount();
    const int destinationCount = destinations.GetCount();
    // Without sources there is no last one to repeat (the index would be -1), so the destinations
    // keep their content.
    if (sourceCount <= 0 || destinationCount <= 0)
        return;
    // Two sources and four destinations are paired as 0, 1, 1, 1.
    for (int i = 0; i < destinationCount; ++i)
        CopyAudioStream(sources.GetAt(i < sourceCount ? i : sourceCount - 1), destinations.GetAt(i), n);
}

void CopyAudioStreamsClearRest(const IConstAudioStreams& sources, IAudioStreams& destinations, int n)
{
    const int sourceCount = sources.GetCount();
    const int destinationCount = destinations.GetCount();
    for (int i = 0; i < destinationCount; ++i) {
        if (i < sourceCount)
            CopyAudioStream(sources.GetAt(i), destinations.GetAt(i), n);
        else
            ClearAudioStream(destinations.GetAt(i), n);
    }
}

void AddAudioStreams(const IConstAudioStreams& sources, IAudioStreams& destinations, int n)
{
    const int sourceCount = sources.GetCount();
    const int destinationCount = destinations.GetCount();
    // Returning here for n < 1 leaves the destinations' silent flags untouched.
    if (n < 1 || sourceCount <= 0 || destinationCount <= 0)
        return;
    for (int i = 0; i < destinationCount; ++i)
        AddAudioStream(sources.GetAt(i < sourceCount ? i : sourceCount - 1), destinations.GetAt(i), n);
}

void ClearAudioStream(IAudioStream& stream, int n)
{
    if (n == stream.GetLength()) {
        stream.SetSilent(true);
        return;
    }
    // Only part of the stream is to be zeroed, so it cannot be flagged silent; the writable
    // GetData below drops the flag of a CAudioStream.
    if (!ReadView(stream))
        return;
    ZeroSamples(stream.GetData(), stream.GetStride(), n);
}

void ClearWholeAudioStream(IAudioStream& stream)
{
    // The samples are zeroed here even if SetSilent would only defer the work. The flag has to be
    // set last, since the writable GetData would drop it again.
    if (ReadView(stream))
        ZeroSamples(stream.GetData(), stream.GetStride(), stream.GetLength());
    stream.SetSilent(true);
}

void ClearAudioStreams(IAudioStreams& streams)
{
    const int count = streams.GetCount();
    for (int i = 0; i < count; ++i)
        ClearWholeAudioStream(streams.GetAt(i));
}

// Stops at the first stream with an audible sample. An empty vector counts as silent.
bool AreStreamsSilent(const IConstAudioStreams& streams, float threshold)
{
    const int count = streams.GetCount();
    for (int i = 0; i < count; ++i) {
        if (LastAudible(streams.GetAt(i), threshold) > 0)
            return false;
    }
    return true;
}

int GetLastAudibleSample(const IConstAudioStreams& streams, float threshold)
{
    int last = 0;
    const int count = streams.GetCount();
    for (int i = 0; i < count; ++i) {
        const int streamLast = LastAudible(streams.GetAt(i), threshold);
        if (streamLast > last)
            last = streamLast;
    }
    return last;
}

bool CompareAudioStreams(const IAudioStream& a, const IAudioStream& b, int length)
{
    const int lengthA = a.GetLength();
    const int lengthB = b.GetLength();
    if (length < 0)
        length = lengthA > lengthB ? lengthA : lengthB;
    // One stream goes on past the compared range and the other does not: lengths 10 and 8 differ
    // at once when length is 8, but are both cut short when it is 6.
    if ((lengthA > length) != (lengthB > length))
        return false;
    int count = length;
    if (lengthA < count)
        count = lengthA;
    if (lengthB < count)
        count = lengthB;
    const float* samplesA = a.GetData();
    const float* samplesB = b.GetData();
    const int strideA = a.GetStride();
    const int strideB = b.GetStride();
    // Missing data on either side counts as equal, as does an empty range. Identical memory is not
    // read, so even NaN samples match there.
    if ((samplesA == samplesB && strideA == strideB) || !samplesA || !samplesB || count <= 0)
        return true;
    for (int k = 0; k < count; ++k) {
        // Exact comparison without tolerance: +0 equals -0, while a NaN differs from everything.
        if (samplesA[static_cast<std::ptrdiff_t>(k) * strideA] != samplesB[static_cast<std::ptrdiff_t>(k) * strideB])
            return false;
    }
    return true;
}

// Fades in chunks, with the ramp as the outer step and the channels inside it. The first pass over
// the outputs calls GetData for its effects alone: for a CAudioStream it carries out pending
// clears and drops the silent flag before either side is read, even when n is 0.
bool CrossFadeAudioStreams(const IConstAudioStreams& a, const IConstAudioStreams& b, IAudioStreams& out, int n,
    float& position, int channelLimit, float step)
{
    int channels = out.GetCount();
    if (channelLimit >= 0 && channelLimit < channels)
        channels = channelLimit;
    // Every channel follows the same ramp: it is worked out once per chunk for all of them.
    for (int i = 0; i < channels; ++i)
        out.GetAt(i).GetData();
    float ramps[kFadeChunk];
    float ramp = position;
    for (int done = 0; channels > 0 && done < n; done += kFadeChunk) {
        // The last chunk takes the remainder: n = 300 runs as 128, 128 and 44.
        const int count = n - done < kFadeChunk ? n - done : kFadeChunk;
        for (int k = 0; k < count; ++k) {
            // The value is stored before it advances, so the first sample uses the position as
            // given, which must therefore already lie in [0, 1]. From 0.5 with step 0.25, four
            // samples get 0.5, 0.75, 1 and 1, and 1 is written back.
            ramps[k] = ramp;
            ramp += step;
            if (ramp < 0.0f)
                ramp = 0.0f;
            else if (ramp > 1.0f)
                ramp = 1.0f;
        }
        for (int i = 0; i < channels; ++i) {
            IAudioStream& output = out.GetAt(i);
            float* samplesOut = output.GetData();
            if (!samplesOut)
                continue;
            const int strideOut = output.GetStride();
            int strideA = 0;
            const float* samplesA = ChannelOrZero(a, i, strideA);
            int strideB = 0;
            const float* samplesB = ChannelOrZero(b, i, strideB);
            // The pointers are those of sample 0, so each chunk adds its own offset. For a side
            // that is the zero constant, stride 0 keeps the offset at 0.
            FadeRun(samplesA + static_cast<std::ptrdiff_t>(done) * strideA, strideA,
                samplesB + static_cast<std::ptrdiff_t>(done) * strideB, strideB,
                samplesOut + static_cast<std::ptrdiff_t>(done) * strideOut, strideOut, ramps, count);
        }
    }
    // Without channels no ramp was run, and the caller's position stays put.
    if (channels > 0)
        position = ramp;
    return position > 0.0f && position < 1.0f;
}

} // namespace Vantry::Audio::DSP
