/*
 * Delays audio per channel through circular buffers whose power-of-two size lets a bit mask do the
 * wrapping. Configure sizes and clears the lines, SetDelay sets how far back they are read, and
 * then each block goes through Process, which stores input and emits delayed output, or Feed,
 * which only stores. Both advance the write position by the block's length, so a switch between
 * them keeps the history continuous. The stream views bound each access, so short, strided, silent
 * or missing streams need no special handling in the sample loops.
 */
#include "Vantry/Audio/PluginHost/CBypassDelayLines.h"

#include "Vantry/Audio/DSP/AudioStreamOperations.h"
#include "Vantry/Audio/DSP/IAudioStream.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace Vantry::Audio::PluginHost {

namespace {

using DSP::IAudioStream;
using IAudioStreams = Containers::IVector<IAudioStream>;

// Samples moved through the stack at a time.
constexpr int kChunk = 256;
// Below this delay a chunk would be too short to pay off: the samples go one by one.
constexpr int kMinChunkedDelay = 32;

// The samples a stream can give for a block of n: sample k is read at k × stride while k is
// below count; beyond, and for a stream without samples or flagged silent, it reads as 0.
struct SReadView
{
    const float* pData = nullptr;
    int stride = 0;
    int count = 0;
};

// The samples a block of n may write: sample k goes to k × stride while k is below count.
struct SWriteView
{
    float* pData = nullptr;
    int stride = 0;
    int count = 0;
};

int Covered(int length, int n)
{
    // A negative length counts as 0. The callers have already returned for n of 0 or less, so the
    // clamp's bounds are in order.
    return std::clamp(length, 0, n);
}

SReadView ReadView(const IAudioStream* pStream, int n)
{
    SReadView view;
    // The empty view has a count of 0, so ReadSample yields zeros without touching the data
    // pointer.
    if (!pStream || pStream->IsSilent())
        return view;
    view.pData = pStream->GetData();
    if (!view.pData)
        return view;
    view.stride = pStream->GetStride();
    view.count = Covered(pStream->GetLength(), n);
    return view;
}

SWriteView WriteView(IAudioStream& stream, int n)
{
    SWriteView view;
    view.pData = stream.GetData();
    if (!view.pData)
        return view;
    view.stride = stream.GetStride();
    view.count = Covered(stream.GetLength(), n);
    return view;
}

float ReadSample(const SReadView& view, int k)
{
    // Widening before the multiplication keeps the offset from overflowing an int.
    return k < view.count ? view.pData[static_cast<std::ptrdiff_t>(k) * view.stride] : 0.0f;
}

bool IsWhole(const SReadView& view, int n)
{
    // Runs of memcpy need adjacent samples and a stream that covers the whole block.
    return view.count == n && view.stride == 1;
}

bool IsWhole(const SWriteView& view, int n)
{
    return view.count == n && view.stride == 1;
}

// Copies n samples (or fewer, as the streams allow); samples the source lacks become 0.
void CopyBounded(const IAudioStream& source, IAudioStream& destination, int n)
{
    if (source.GetLength() >= n && destination.GetLength() >= n)
    {
        DSP::CopyAudioStream(source, destination, n);
        return;
    }
    // For a block of 64 with 40 source and 50 destination samples, 0 to 39 are copied, 40 to 49
    // become 0 and nothing is written beyond.
    const SReadView from = ReadView(&source, n);
    const SWriteView to = WriteView(destination, n);
    for (int k = 0; k < to.count; ++k)
        to.pData[static_cast<std::ptrdiff_t>(k) * to.stride] = ReadSample(from, k);
}

int Wrapped(long long index, int mask)
{
    // The mask equals a power of two minus one. The wide index allows a position plus a block
    // length beyond the int range.
    return static_cast<int>(index & mask);
}

void ClearBounded(IAudioStream& stream, int n)
{
    DSP::ClearAudioStream(stream, Covered(stream.GetLength(), n));
}

} // namespace

CBypassDelayLines::CBypassDelayLines(int channels)
    : m_Lines(channels > 0 ? channels : 0)
    , m_Delays(channels > 0 ? channels : 0)
    , m_LinesClear(channels > 0 ? channels : 0)
{
    for (int c = 0; c < m_LinesClear.GetCount(); ++c)
        m_LinesClear[c] = true;
}

int CBypassDelayLines::GetLineSize() const
{
    // The smallest line decides, since a longer delay would be clamped there. Without channels the
    // result is 0.
    int size = 0;
    for (int c = 0; c < m_Lines.GetCount(); ++c)
    {
        const int lineSize = m_Lines[c].GetSize();
        if (c == 0 || lineSize < size)
            size = lineSize;
    }
    return size;
}

void CBypassDelayLines::Configure(int maxDelay, int channels)
{
    if (channels >= 0)
    {
        // The old count must be read before resizing, so that existing channels keep their delay
        // and just the added ones start at 0. SetDelay has to follow to give them all the same
        // delay.
        const int old = m_Delays.GetCount();
        m_Lines.SetSize(channels, false);
        m_Delays.SetSize(channels, false);
        m_LinesClear.SetSize(channels, false);
        for (int c = old; c < channels; ++c)
            m_Delays[c] = 0;
    }
    m_MaxDelay = maxDelay > 0 ? maxDelay : 0;
    // A latency of 5000 wants 10000 samples, more than the minimum of 8192, and is rounded up to
    // 16384. The wide arithmetic keeps the doubling from overflowing before the cap applies.
    const long long wanted = std::max({2LL * m_MaxDelay, static_cast<long long>(kMinLineSize),
        static_cast<long long>(m_LargestRequest)});
    const int reserve = Core::TCircularBuffer<float>::RoundSize(
        static_cast<int>(std::min(wanted, static_cast<long long>(kMaxLineSize))));
    for (int c = 0; c < m_Lines.GetCount(); ++c)
    {
        // Lines grow but do not shrink here, so a smaller latency keeps the larger buffer.
        if (m_Lines[c].GetSize() < reserve)
            m_Lines[c].SetSize(reserve);
        ClearLine(c);
    }
    m_LargestRequest = 0;
}

void CBypassDelayLines::SetDelay(int delay)
{
    if (delay < 0)
        delay = 0;
    m_RequestedDelay = delay;
    // The unclamped value is remembered, so the next Configure can reserve room for a delay that
    // had to be cut short now.
    if (delay > m_LargestRequest)
        m_LargestRequest = delay;
    bool clamped = false;
    for (int c = 0; c < m_Delays.GetCount(); ++c)
    {
        const int size = m_Lines[c].GetSize();
        clamped = clamped || delay > size;
        // A delay equal to the size still works, because the processing reads a slot before
        // overwriting it.
        m_Delays[c] = delay > size ? size : delay;
    }
    // One call counts once, however many channels were clamped. Relaxed order is enough for a
    // plain counter that publishes no other data.
    if (clamped)
        m_ClampedDelays.fetch_add(1, std::memory_order_relaxed);
}

void CBypassDelayLines::ClearLine(int channel)
{
    m_Lines[channel].Clear();
    m_LinesClear[channel] = true;
}

void CBypassDelayLines::Process(const DSP::ProcessBlock& block)
{
    const int n = block.sampleCount;
    if (n <= 0 || !block.pOutputs)
        return;
    IAudioStreams& outputs = *block.pOutputs;
    // Outputs beyond the number of lines are left untouched.
    const int outputCount = std::min(outputs.GetCount(), m_Lines.GetCount());
    if (!block.pInputs)
    {
        // Drain: the lines' content comes out, zeros follow.
        for (int c = 0; c < outputCount; ++c)
        {
            // ProcessChannel dereferences its input when the delay is 0, so a drain without input
            // must be handled here.
            if (m_Delays[c] == 0)
                ClearBounded(outputs.GetAt(c), n);
            else
                ProcessChannel(c, nullptr, outputs.GetAt(c), n);
        }
        return;
    }
    const IAudioStreams& inputs = *block.pInputs;
    const int channels = std::min(inputs.GetCount(), outputCount);
    for (int c = 0; c < channels; ++c)
        ProcessChannel(c, &inputs.GetAt(c), outputs.GetAt(c), n);
    // These outputs have a line but no input: they are flagged silent and their lines do not
    // advance.
    for (int c = channels; c < outputCount; ++c)
        outputs.GetAt(c).SetSilent(true);
}

void CBypassDelayLines::ProcessChannel(int channel, const IAudioStream* pInput, IAudioStream& output, int n)
{
    const int delay = m_Delays[channel];
    if (delay == 0)
    {
        // A delay of 0 stores nothing, so old content would come out once the delay rises again.
        // The flag limits the clearing to the first such block.
        if (!m_LinesClear[channel])
            ClearLine(channel);
        CopyBounded(*pInput, output, n);
        return;
    }
    Core::TCircularBuffer<float>& line = m_Lines[channel];
    m_LinesClear[channel] = false;
    float* pLine = line.GetData();
    const int mask = line.GetMask();
    const int size = line.GetSize();
    // The position is the slot written last. With size 8, position 2 and delay 5, the next sample
    // goes to slot 3 and the output comes from (3 - 5) & 7 = 6, written five samples earlier.
    int position = line.GetWritePosition();
    const SReadView in = ReadView(pInput, n);
    const SWriteView out = WriteView(output, n);
    // A null input qualifies and is stored as zeros. A silent one has a count of 0 and takes the
    // loop below.
    if (delay >= kMinChunkedDelay && (!pInput || IsWhole(in, n)) && IsWhole(out, n))
    {
        // Each chunk is at most the delay long, so its outputs all come from the line; they
        // are taken before the inputs are stored (a delay of the line's size reads the slots
        // it overwrites) and written last (the input may share the output's buffer).
        float chunk[kChunk];
        for (int k = 0; k < n;)
        {
            const int read = (position + 1 - delay) & mask;
            const int write = (position + 1) & mask;
            // Neither run may cross the end of the line. With size 8192, position 8100, delay 100
            // and 512 samples left, the read starts at 8001 and the write at 8101, so 91 samples
            // go first; the next chunk writes from slot 0.
            const int count = std::min({n - k, delay, kChunk, size - read, size - write});
            const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(float);
            std::memcpy(chunk, pLine + read, bytes);
            if (in.pData)
                std::memcpy(pLine + write, in.pData + k, bytes);
            else
                std::memset(pLine + write, 0, bytes);
            std::memcpy(out.pData + k, chunk, bytes);
            position = (position + count) & mask;
            k += count;
        }
    }
    else
    {
        for (int k = 0; k < n; ++k)
        {
            // The old sample is taken before its slot may be overwritten, and the output is
            // written after the input is read, as both may share a buffer.
            const float sample = pLine[(position + 1 - delay) & mask];
            position = (position + 1) & mask;
            pLine[position] = ReadSample(in, k);
            // A short output drops samples, but the line still advances by the full block.
            if (k < out.count)
                out.pData[static_cast<std::ptrdiff_t>(k) * out.stride] = sample;
        }
    }
    line.SetWritePosition(position);
}

void CBypassDelayLines::Feed(const DSP::ProcessBlock& block)
{
    const int n = block.sampleCount;
    if (n <= 0 || !block.pInputs || !block.pOutputs)
        return;
    const IAudioStreams& inputs = *block.pInputs;
    // The output count limits the channels as in Process, although no output is written.
    const int channels = std::min({inputs.GetCount(), block.pOutputs->GetCount(), m_Lines.GetCount()});
    for (int c = 0; c < channels; ++c)
    {
        Core::TCircularBuffer<float>& line = m_Lines[c];
        // Samples are stored even at a delay of 0, so the next Process at that delay has to clear
        // the line.
        m_LinesClear[c] = false;
        float* pLine = line.GetData();
        const int mask = line.GetMask();
        const int size = line.GetSize();
        const int position = line.GetWritePosition();
        const SReadView in = ReadView(&inputs.GetAt(c), n);
        if (!in.pData || IsWhole(in, n))
        {
            // Only the last size samples stay in the line: stored in at most two runs.
            const int stored = std::min(n, size);
            // With size 8192, position 0 and 10000 samples, the last 8192 are stored from slot
            // 1809: 6383 up to the end, then 1809 from slot 0, ending at slot 1808.
            int write = Wrapped(position + 1LL + n - stored, mask);
            for (int k = n - stored; k < n;)
            {
                const int count = std::min(n - k, size - write);
                const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(float);
                if (in.pData)
                    std::memcpy(pLine + write, in.pData + k, bytes);
                else
                    std::memset(pLine + write, 0, bytes);
                write = (write + count) & mask;
                k += count;
            }
        }
        else
        {
            int write = position;
            for (int k = 0; k < n; ++k)
            {
                write = (write + 1) & mask;
                pLine[write] = ReadSample(in, k);
            }
        }
        // The position moves by the whole block, including samples skipped above: 10000 & 8191 =
        // 1808, the slot written last.
        line.SetWritePosition(Wrapped(static_cast<long long>(position) + n, mask));
    }
}

} // namespace Vantry::Audio::PluginHost
