/*
 * Checks the stream operations (copy, add, clear, compare, silence search, cross-fade) and the
 * stream classes they work on, chiefly how the silent flag, the deferred clear and the sample
 * memory stay in step. A table of small scenarios pins exact results, and further tests cover
 * capacity, copying and ownership. Randomised rounds run an operation and a plain strided
 * reference loop from equal starting states, then compare memory bit by bit along with the flags.
 * Many checks depend on which GetData is called: the const one carries out a pending clear and
 * keeps the silent flag, while the writable one drops the flag.
 */
#include "Support/AllocationCounterState.h"
#include "Vantry/Audio/DSP/AudioStreamOperations.h"
#include "Vantry/Audio/DSP/CAudioStream.h"
#include "Vantry/Audio/DSP/CAudioStreams.h"
#include "Vantry/Audio/DSP/CDynamicAudioStream.h"
#include "Vantry/Audio/DSP/CEmptyStreams.h"
#include "Vantry/Core/Array.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using namespace Vantry::Audio::DSP;
using TestSupport::g_bCounting;
using TestSupport::g_nAllocations;

namespace {

// Stream vectors over caller-held buffers, one stride-1 stream per buffer.
struct SBlock {
    // The streams hold raw pointers into these vectors, so a buffer must not be resized or
    // replaced once the constructor has run.
    std::vector<std::vector<float>> buffers;
    std::vector<CAudioStream> streams;

    explicit SBlock(std::vector<std::vector<float>> values)
        : buffers(std::move(values))
    {
        // Runs after the member has taken over the values, so the pointers refer to the buffers
        // held here and not to the parameter.
        for (auto& buffer : buffers)
            streams.emplace_back(buffer.data(), static_cast<int>(buffer.size()));
    }
    // The view works on the stream objects held here, so a flag set by an operation can be read
    // back from streams[i]. It must not outlive the block.
    CAudioStreams View() { return CAudioStreams(static_cast<int>(streams.size()), streams.data()); }
};

// Reads through a const reference, so looking at the samples doesn't drop the silent flag. A
// stream without data gives an empty vector, and a silent one gives zeros for its whole length.
std::vector<float> Read(const IAudioStream& stream)
{
    std::vector<float> samples;
    const float* data = stream.GetData();
    for (int k = 0; data && k < stream.GetLength(); ++k)
        samples.push_back(stream.IsSilent() ? 0.0f : data[k * stream.GetStride()]);
    return samples;
}

using Samples = std::vector<float>;

} // namespace

// The behaviours callers rely on, one scenario per row.
TEST(AudioStreams, EdgeCases)
{
    // Each row runs its own lambda on fresh local data, so the rows don't depend on their order.
    const struct {
        const char* name;
        std::function<void()> check;
    } cases[] = {
        {"a silent source only marks a destination of length n silent",
            [] {
                float source[4] = {1, 2, 3, 4};
                float target[4] = {7, 7, 7, 7};
                CAudioStream from(source, 4);
                from.SetDeferredClearing(true);
                from.SetSilent(true);
                CAudioStream to(target, 4);
                to.SetDeferredClearing(true);
                // The destination length equals n, so silence can be passed on by the flag alone.
                // With a longer destination the flag would also mute samples that the copy must
                // leave as they are.
                CopyAudioStream(from, to, 4);
                EXPECT_TRUE(to.IsSilent());
                // Looks at the array directly, because going through GetData would carry out the
                // pending clear and hide that nothing has been written yet.
                EXPECT_EQ(Samples(target, target + 4), Samples({7, 7, 7, 7}));
                // The const reference selects the GetData that zeroes the pending samples but
                // keeps the flag, which the last check of this row needs.
                const IAudioStream& view = to;
                EXPECT_EQ(Samples(view.GetData(), view.GetData() + 4), Samples({0, 0, 0, 0}));
                EXPECT_TRUE(to.IsSilent());
            }},
        {"a stride-0 destination receives one sample",
            [] {
                float source[3] = {1, 2, 3};
                float target[3] = {9, 9, 9};
                CAudioStream from(source, 3);
                // The last two arguments are offset 0 and stride 0, so all three positions fall on
                // target[0]. A plain loop would leave the last sample, 3, there; the expected
                // value is the first, 1.
                CAudioStream to(target, 3, 0, 0);
                CopyAudioStream(from, to, 3);
                EXPECT_EQ(Samples(target, target + 3), Samples({1, 9, 9}));
            }},
        {"mono into stereo feeds both channels",
            [] {
                SBlock mono({{1, 2}});
                SBlock stereo({{10, 10}, {20, 20}});
                auto from = mono.View();
                auto to = stereo.View();
                // The one source channel is added to both destinations: 10 + 1 and 10 + 2 in the
                // first, 20 + 1 and 20 + 2 in the second.
                AddAudioStreams(from, to, 2);
                EXPECT_EQ(stereo.buffers[0], Samples({11, 12}));
                EXPECT_EQ(stereo.buffers[1], Samples({21, 22}));
            }},
        {"stereo into mono adds the first channel only",
            [] {
                SBlock stereo({{1, 2}, {5, 5}});
                SBlock mono({{10, 10}});
                auto from = stereo.View();
                auto to = mono.View();
                // The second channel is dropped, not mixed in; a downmix would give 16 and 17
                // instead of 11 and 12.
                AddAudioStreams(from, to, 2);
                EXPECT_EQ(mono.buffers[0], Samples({11, 12}));
            }},
        {"a silent or dataless source adds nothing and leaves the flag",
            [] {
                SBlock source({{1, 2}});
                source.streams[0].SetSilent(true);
                SBlock target({{3, 4}});
                target.streams[0].SetDeferredClearing(true);
                target.streams[0].SetSilent(true);
                auto from = source.View();
                auto to = target.View();
                // The add has to see that there is nothing to add before it asks the destination
                // for writable data, since that request alone would drop the silent flag.
                AddAudioStreams(from, to, 2);
                EXPECT_TRUE(target.streams[0].IsSilent());
                // Has a length but no memory, so the operation must test the pointer and can't go
                // by the length.
                CAudioStream empty(nullptr, 2);
                CAudioStreams emptyView(1, &empty);
                AddAudioStreams(emptyView, to, 2);
                EXPECT_TRUE(target.streams[0].IsSilent());
            }},
        {"CopyAudioStreamsClearRest silences destinations 2 and 3 by flag",
            [] {
                SBlock source({{1, 2}, {3, 4}});
                SBlock target({{9, 9}, {9, 9}, {9, 9}, {9, 9}});
                for (auto& stream : target.streams)
                    stream.SetDeferredClearing(true);
                auto from = source.View();
                auto to = target.View();
                // Two sources face four destinations. The rest have length 2, equal to n, so they
                // are only flagged, and with deferred clearing their 9s are still in memory.
                CopyAudioStreamsClearRest(from, to, 2);
                EXPECT_EQ(target.buffers[0], Samples({1, 2}));
                EXPECT_EQ(target.buffers[1], Samples({3, 4}));
                for (int i = 2; i < 4; ++i) {
                    EXPECT_TRUE(target.streams[static_cast<size_t>(i)].IsSilent());
                    EXPECT_EQ(target.buffers[static_cast<size_t>(i)], Samples({9, 9}));
                }
            }},
        {"CopyAudioStreamsClearRest zeroes n samples of longer destinations",
            [] {
                SBlock source({{1, 2}});
                SBlock target({{9, 9}, {9, 9, 9}});
                auto from = source.View();
                auto to = target.View();
                // The second destination holds 3 samples and n is 2, so flagging it would silence
                // the third as well. Two zeros are written instead, the 9 stays and the stream
                // isn't marked silent.
                CopyAudioStreamsClearRest(from, to, 2);
                EXPECT_EQ(target.buffers[1], Samples({0, 0, 9}));
                EXPECT_FALSE(target.streams[1].IsSilent());
            }},
        {"CopyAudioStreams gives further destinations the last source",
            [] {
                SBlock source({{1, 2}});
                SBlock target({{0, 0}, {0, 0}});
                auto from = source.View();
                auto to = target.View();
                // Destination 1 has no source of its own and gets source 0, the last one there is,
                // where CopyAudioStreamsClearRest would give silence.
                CopyAudioStreams(from, to, 2);
                EXPECT_EQ(target.buffers[1], Samples({1, 2}));
            }},
        {"deferred clearing zeroes at the next GetData",
            [] {
                float samples[3] = {1, 2, 3};
                CAudioStream stream(samples, 3);
                stream.SetDeferredClearing(true);
                stream.SetSilent(true);
                EXPECT_EQ(Samples(samples, samples + 3), Samples({1, 2, 3}));
                // The flag is set but the memory is untouched until someone reads it; the const
                // GetData below zeroes it and ends the pending state without ending the silence.
                EXPECT_TRUE(stream.IsClearPending());
                const IAudioStream& view = stream;
                EXPECT_EQ(Samples(view.GetData(), view.GetData() + 3), Samples({0, 0, 0}));
                EXPECT_FALSE(stream.IsClearPending());
                EXPECT_TRUE(stream.IsSilent());
            }},
        {"SetSilent (false) cancels a pending clear",
            [] {
                float samples[3] = {1, 2, 3};
                CAudioStream stream(samples, 3);
                stream.SetDeferredClearing(true);
                stream.SetSilent(true);
                // Withdrawn before any GetData call, the clear never reaches the memory and 1, 2,
                // 3 survive.
                stream.SetSilent(false);
                EXPECT_EQ(Samples(stream.GetData(), stream.GetData() + 3), Samples({1, 2, 3}));
            }},
        {"without deferred clearing SetSilent zeroes at once, stride 0 its one value",
            [] {
                float samples[3] = {1, 2, 3};
                CAudioStream stream(samples, 3, 0, 0);
                // With stride 0 the three positions share samples[0], so the clear must stop
                // there; writing three consecutive zeros would destroy the 2 and 3 that lie
                // outside the stream.
                stream.SetSilent(true);
                EXPECT_EQ(Samples(samples, samples + 3), Samples({0, 2, 3}));
            }},
        {"the writable view clears the silent flag",
            [] {
                float samples[2] = {1, 2};
                CAudioStream stream(samples, 2);
                stream.SetSilent(true);
                // The stream isn't const, so this is the writable GetData. Its caller may write
                // sound, so the stream can't go on claiming silence.
                EXPECT_NE(stream.GetData(), nullptr);
                EXPECT_FALSE(stream.IsSilent());
            }},
        {"growing a dynamic stream clears its silent flag and buffer",
            [] {
                CDynamicAudioStream stream;
                stream.SetLength(2, false);
                stream.GetData()[0] = 5;
                stream.GetData()[1] = 6;
                stream.SetDeferredClearing(true);
                stream.SetSilent(true);
                EXPECT_TRUE(stream.IsSilent());
                // Growing ends the silent state, yet the old 5 and 6 must not come back: the clear
                // that was still pending has to show up as zeros in the longer stream.
                stream.SetLength(3, false);
                EXPECT_FALSE(stream.IsSilent());
                const IAudioStream& view = stream;
                EXPECT_EQ(Samples(view.GetData(), view.GetData() + 2), Samples({0, 0}));
                EXPECT_EQ(stream.GetLength(), 3);
            }},
        {"a dynamic stream clears its samples when the flag changes either way",
            [] {
                CDynamicAudioStream stream;
                stream.SetLength(2, false);
                const IAudioStream& view = stream;
                stream.GetData()[0] = 5;
                stream.SetSilent(true);
                EXPECT_EQ(view.GetData()[0], 0.0f);
                // Writes through the const pointer on purpose, because the writable GetData would
                // drop the flag and the next SetSilent (false) would then be no change at all.
                const_cast<float*>(view.GetData())[0] = 5;
                stream.SetSilent(false);
                // Unlike the plain stream above, which keeps its samples when silence is
                // cancelled, the dynamic stream zeroes them on this change too.
                EXPECT_EQ(view.GetData()[0], 0.0f);
                stream.GetData()[1] = 4;
                stream.Clear();
                EXPECT_EQ(view.GetData()[1], 0.0f);
                EXPECT_FALSE(stream.IsSilent());
            }},
        {"a sample at the threshold is silent, just above is not, NaN is not audible",
            [] {
                const float threshold = 1e-10f;
                SBlock at({{0, threshold, -threshold}});
                EXPECT_TRUE(AreStreamsSilent(at.View(), threshold));
                // nextafter gives the smallest float above the threshold, so this pair of blocks
                // fixes the comparison as strictly greater than.
                SBlock above({{0, std::nextafter(threshold, 1.0f)}});
                EXPECT_FALSE(AreStreamsSilent(above.View(), threshold));
                // Comparisons with NaN are false, so a "greater than threshold" test never finds
                // it audible. Turning the test round to "not at or below" would change this
                // result.
                SBlock nan(std::vector<Samples> {Samples {std::numeric_limits<float>::quiet_NaN()}});
                EXPECT_TRUE(AreStreamsSilent(nan.View(), threshold));
                EXPECT_EQ(GetLastAudibleSample(nan.View(), threshold), 0);
                SBlock flagged({{1, 1}});
                flagged.streams[0].SetDeferredClearing(true);
                flagged.streams[0].SetSilent(true);
                EXPECT_TRUE(AreStreamsSilent(flagged.View(), threshold));
                // With no channels there is nothing audible, so the answer is silent.
                EXPECT_TRUE(AreStreamsSilent(CEmptyStreams(0, 0), threshold));
            }},
        {"cross-fade step 0.25 over 6 samples, later channels restart",
            [] {
                CEmptyStreams silence(2, 6);
                CEmptyStreams ones(2, 6);
                // One write makes every sample of both channels read 1, as the equal output
                // channels below confirm.
                ones.GetAt(0).GetData()[0] = 1.0f;
                SBlock out({Samples(6), Samples(6)});
                auto view = out.View();
                float position = 0.0f;
                // B is 1 and A is 0, so the output shows the position used for each sample: 0,
                // 0.25, 0.5, 0.75, then held at 1. The result is false once the end is reached.
                // The second channel starts again from the initial position, not from where the
                // first one stopped.
                EXPECT_FALSE(CrossFadeAudioStreams(silence, ones, view, 6, position, -1, 0.25f));
                EXPECT_EQ(position, 1.0f);
                EXPECT_EQ(out.buffers[0], Samples({0, 0.25f, 0.5f, 0.75f, 1, 1}));
                EXPECT_EQ(out.buffers[1], out.buffers[0]);
                position = 0.0f;
                // Two steps of 0.25 only get to 0.5, so the fade is still under way and the result
                // is true.
                EXPECT_TRUE(CrossFadeAudioStreams(silence, ones, view, 2, position, 1, 0.25f));
                EXPECT_EQ(position, 0.5f);
            }},
        {"cross-fade reads 0 beyond the count of A or B",
            [] {
                SBlock a({{2, 2}});
                SBlock b({{4, 4}});
                SBlock out({Samples(2), Samples(2)});
                auto view = out.View();
                float position = 0.5f;
                // Step 0 holds the position at 0.5, giving 2 × 0.5 + 4 × 0.5 = 3. Neither input
                // has a second channel, so both sides count as 0 there.
                CrossFadeAudioStreams(a.View(), b.View(), view, 2, position, -1, 0.0f);
                EXPECT_EQ(out.buffers[0], Samples({3, 3}));
                EXPECT_EQ(out.buffers[1], Samples({0, 0}));
            }},
        {"the only audible sample first answers 1",
            [] {
                SBlock block({{0.5f, 0, 0, 0}, {0, 0}});
                // The answer is an index plus one: the sound at index 0 gives 1, which leaves 0
                // free to mean that nothing is audible. The second channel is shorter and must not
                // be read past its 2 samples.
                EXPECT_EQ(GetLastAudibleSample(block.View(), 1e-10f), 1);
                float shared = 1.0f;
                // One shared value stands for 7 samples, so if it is audible the last audible
                // position is the full length.
                CAudioStream constant(&shared, 7, 0, 0);
                EXPECT_EQ(GetLastAudibleSample(CAudioStreams(1, &constant), 1e-10f), 7);
            }},
        {"compare: lengths, shared memory, data",
            [] {
                float x[3] = {1, 2, 3};
                float y[3] = {1, 2, 4};
                CAudioStream a(x, 3);
                CAudioStream b(y, 3);
                CAudioStream shortB(y, 2);
                EXPECT_FALSE(CompareAudioStreams(a, b, -1));
                EXPECT_TRUE(CompareAudioStreams(a, b, 2));
                // The first two samples agree, as the check before showed on the same memory, so
                // it is the difference in length that makes this false.
                EXPECT_FALSE(CompareAudioStreams(a, shortB, 2));
                // The same pair counts as equal for -1 and for 3, so with unequal lengths a true
                // result doesn't prove equal samples.
                EXPECT_TRUE(CompareAudioStreams(a, shortB, -1));
                EXPECT_TRUE(CompareAudioStreams(a, shortB, 3));
                EXPECT_FALSE(CompareAudioStreams(a, CAudioStream(y, 4), 3));
                EXPECT_TRUE(CompareAudioStreams(a, CAudioStream(x, 3), -1));
                EXPECT_TRUE(CompareAudioStreams(a, CAudioStream(nullptr, 3), -1));
            }},
        {"clear: length n marks silent, else zeroes n samples; whole clear of a dataless stream",
            [] {
                float samples[3] = {1, 2, 3};
                CAudioStream stream(samples, 3);
                // Only part of the stream is cleared, so the zeros have to be written and the flag
                // stays off; the call with 3 covers the whole length and can use the flag.
                ClearAudioStream(stream, 2);
                EXPECT_EQ(Samples(samples, samples + 3), Samples({0, 0, 3}));
                EXPECT_FALSE(stream.IsSilent());
                ClearAudioStream(stream, 3);
                EXPECT_TRUE(stream.IsSilent());
                CAudioStream empty(nullptr, 3);
                ClearWholeAudioStream(empty);
                EXPECT_TRUE(empty.IsSilent());
                CEmptyStream value(4);
                value.SetValue(2.0f);
                EXPECT_FALSE(value.IsSilent());
                ClearWholeAudioStream(value);
                EXPECT_TRUE(value.IsSilent());
                // The value is judged like a sample: NaN isn't audible, so the stream stays
                // silent.
                value.SetValue(std::numeric_limits<float>::quiet_NaN());
                EXPECT_TRUE(value.IsSilent());
            }},
    };
    for (const auto& row : cases) {
        // The checks fail inside lambdas, so the row name has to be added to the message to tell
        // which scenario it was.
        SCOPED_TRACE(row.name);
        row.check();
    }
}

TEST(AudioStreams, DynamicStreamCapacityFollowsStepGrowth)
{
    CDynamicAudioStream stream;
    EXPECT_EQ(stream.GetData(), nullptr);
    stream.SetLength(4, false);
    EXPECT_EQ(stream.GetCapacity(), 4);
    stream.SetLength(5, false);
    EXPECT_EQ(stream.GetCapacity(), 5);
    for (int k = 0; k < 5; ++k)
        stream.GetData()[k] = static_cast<float>(k + 1);
    // Asking to shrink doesn't always release memory: going from 5 to 4 keeps the capacity, while
    // the later request for 2 cuts it to 2. With false the capacity stays even at length 2.
    stream.SetLength(4, true);
    EXPECT_EQ(stream.GetCapacity(), 5);
    stream.SetLength(2, false);
    EXPECT_EQ(stream.GetCapacity(), 5);
    stream.SetLength(2, true);
    EXPECT_EQ(stream.GetCapacity(), 2);
    // The shrink to capacity 2 must carry the samples over, not just provide smaller memory.
    EXPECT_EQ(Read(stream), Samples({1, 2}));
    stream.SetLength(0, true);
    EXPECT_EQ(stream.GetData(), nullptr);

    CDynamicAudioStream source;
    source.SetLength(3, false);
    source.GetData()[2] = 9;
    source.SetDeferredClearing(true);
    source.SetSilent(true);
    CDynamicAudioStream copy;
    copy.SetDeferredClearing(true);
    // Assignment takes over length and silence. As the target defers its clearing, it ends up with
    // a pending clear of its own.
    copy = source;
    EXPECT_EQ(copy.GetLength(), 3);
    EXPECT_TRUE(copy.IsSilent());
    EXPECT_TRUE(copy.IsClearPending());
    EXPECT_TRUE(copy.IsDeferredClearing());
    // The source has deferred clearing on, but a newly constructed copy starts with it off. Its
    // samples read as zeros, not as the 9 that was written before the stream went silent.
    CDynamicAudioStream constructed(source);
    EXPECT_FALSE(constructed.IsDeferredClearing());
    EXPECT_EQ(Read(constructed), Samples({0, 0, 0}));
}

// A copy of an owning stream must own every float the source spans: with stride 0 that is
// offset + 1 floats, not offset + length × stride.
TEST(AudioStreams, CopyOfOwnedStrideZeroStreamHoldsItsSample)
{
    for (int offset : {0, 2}) {
        SCOPED_TRACE(offset);
        // For offset 2 this is 3 floats with the sample in the last one. Sizing a copy by offset +
        // length × stride would give 2 floats and lose it.
        float* data = new float[static_cast<size_t>(offset) + 1]();
        data[offset] = 5.0f;
        CAudioStream owner(data, 4, offset, 0, true);
        CAudioStream copy(owner);
        ASSERT_TRUE(copy.IsOwned());
        // Both streams own their memory, so sharing one pointer would free it twice.
        EXPECT_NE(copy.GetRawData(), owner.GetRawData());
        EXPECT_EQ(copy.GetData()[0], 5.0f);
        copy.GetData()[0] = 6.0f;
        EXPECT_EQ(owner.GetData()[0], 5.0f);
        CAudioStream assigned;
        assigned = copy;
        EXPECT_EQ(assigned.GetData()[0], 6.0f);
    }

    Vantry::Core::Array<CAudioStream> streams;
    streams.SetCount(1);
    streams[0] = CAudioStream(new float[1] {3.0f}, 8, 0, 0, true);
    // Length 3 with stride 3 reaches indices 0, 3 and 6, hence 7 floats. The marker sits in the
    // last one, where a copy that is too short would show.
    float* strided = new float[7]();
    strided[6] = 4.0f;
    streams.SetCount(2);
    streams[1] = CAudioStream(strided, 3, 0, 3, true);
    // Growing the array may move its elements, and the two owning streams must come through with
    // their samples. The added elements are default streams with no data and stride 1.
    streams.SetCount(9);
    EXPECT_EQ(streams[0].GetData()[0], 3.0f);
    EXPECT_EQ(streams[1].GetData()[6], 4.0f);
    EXPECT_TRUE(streams[2].GetData() == nullptr && streams[2].GetStride() == 1);
}

namespace {

// The generic loops of the operations, without the stride-1 paths, as the reference.
void ReferenceCopy(const IAudioStream& source, IAudioStream& destination, int n)
{
    if (&source == &destination)
        return;
    // Reading the pointer through a const reference keeps the destination's silent flag while it
    // is still open whether anything will be written.
    const IAudioStream& target = destination;
    if (source.GetData() == target.GetData() && source.GetStride() == destination.GetStride())
        return;
    // The flag alone is enough only if the destination ends exactly at n and the source covers n.
    // Otherwise a silent source goes through the loop below, where its data reads as zeros.
    if (source.GetLength() >= n && destination.GetLength() == n && source.IsSilent()) {
        destination.SetSilent(true);
        return;
    }
    const float* from = source.GetData();
    // A source without data is read as one zero with stride 0, so the same loop fills the
    // destination with zeros.
    const int fromStride = from ? source.GetStride() : 0;
    const float zero = 0.0f;
    if (!from)
        from = &zero;
    // Taken after the early returns because it drops the silent flag. With n 0 the flag still goes
    // although no sample is written, and the tested operation has to match that.
    float* to = destination.GetData();
    const int toStride = destination.GetStride();
    if (!to || (from == to && fromStride == toStride))
        return;
    // With stride 0 a full loop would leave the last source sample; a single step keeps the first.
    const int count = toStride == 0 && n >= 1 ? 1 : n;
    for (int k = 0; k < count; ++k)
        to[k * toStride] = from[k * fromStride];
}

void ReferenceAdd(const IAudioStream& source, IAudioStream& destination, int n)
{
    const IAudioStream& target = destination;
    // Leaves before the writable GetData call, so adding nothing can't change the destination's
    // flag.
    if (n < 1 || source.IsSilent() || !source.GetData() || !target.GetData())
        return;
    const float* from = source.GetData();
    float* to = destination.GetData();
    // No shortcut for stride 0 here, unlike the copy: adding 1, 2 and 3 to a shared value raises
    // it by 6.
    for (int k = 0; k < n; ++k)
        to[k * destination.GetStride()] += from[k * source.GetStride()];
}

void ReferenceClear(IAudioStream& stream, int n)
{
    if (n == stream.GetLength()) {
        stream.SetSilent(true);
        return;
    }
    const IAudioStream& view = stream;
    // Tested through the const view, so a stream without data keeps its flag on a partial clear.
    if (!view.GetData())
        return;
    float* to = stream.GetData();
    const int count = stream.GetStride() == 0 && n >= 1 ? 1 : n;
    for (int k = 0; k < count; ++k)
        to[k * stream.GetStride()] = 0.0f;
}

// Description of a stream together with its memory. Make gives a stream pointing into that memory,
// so two streams that are written separately need two copies of this struct.
struct SRandomStream {
    std::vector<float> memory;
    int length = 0;
    int stride = 1;
    bool withData = true;
    bool silent = false;
    bool deferred = false;

    CAudioStream Make() { return CAudioStream(withData ? memory.data() : nullptr, length, 0, stride); }
};

SRandomStream RandomStream(std::mt19937& rng, int n)
{
    SRandomStream s;
    // Gives n - 1 to n + 2, so lengths equal to n, which can take the flag route, and longer ones
    // both occur.
    s.length = n + static_cast<int>(rng() % 3) - (rng() % 4 == 0 ? 1 : 0);
    if (s.length < 0)
        s.length = 0;
    // Three quarters of the streams end up with stride 1, the rest with 0, 2 or 3.
    s.stride = rng() % 3 == 0 ? static_cast<int>(rng() % 4) : 1;
    s.withData = rng() % 8 != 0;
    s.silent = rng() % 4 == 0;
    s.deferred = rng() % 2 == 0;
    // Bigger than the stream needs: length 5 with stride 3 ends at index 12 but gets 22 floats. A
    // write past the end or into the gaps then shows up in the memory comparison.
    s.memory.resize(static_cast<size_t>(s.length + 2) * static_cast<size_t>(s.stride > 0 ? s.stride : 1) + 1);
    std::uniform_real_distribution<float> values(-1.0f, 1.0f);
    for (float& v : s.memory) {
        const unsigned pick = rng() % 16;
        // Subnormals and negative zero are mixed in because a fast path could treat them
        // differently, and -0.0 == 0.0 would hide a lost sign.
        v = pick == 0 ? FLT_MIN / 4 : pick == 1 ? -0.0f : values(rng);
    }
    return s;
}

void Prepare(CAudioStream& stream, const SRandomStream& s)
{
    // Must come before SetSilent, which would otherwise zero the memory at once and leave no clear
    // pending.
    stream.SetDeferredClearing(s.deferred);
    if (s.silent)
        stream.SetSilent(true);
}

bool SameState(const SRandomStream& a, const CAudioStream& sa, const SRandomStream& b, const CAudioStream& sb)
{
    // Covers the whole memory, including gaps and tail. The pending state counts too, since a
    // clear done early and one still due would look alike to a later reader.
    return a.memory.size() == b.memory.size()
        && std::memcmp(a.memory.data(), b.memory.data(), a.memory.size() * sizeof(float)) == 0
        && sa.IsSilent() == sb.IsSilent() && sa.IsClearPending() == sb.IsClearPending();
}

} // namespace

// The stride-1 paths give the bit pattern of the generic loops.
TEST(AudioStreams, FastPathsMatchStridedLoops)
{
    std::mt19937 rng(20261217);
    for (int round = 0; round < 3000; ++round) {
        const int n = static_cast<int>(rng() % 40);
        SRandomStream source = RandomStream(rng, n);
        SRandomStream destination = RandomStream(rng, n);
        // Only streams that hold n samples take part: counts are trusted by the operations.
        if (source.length < n || destination.length < n)
            continue;
        // Copied before any stream is prepared, because preparing a silent one can already zero
        // its memory.
        SRandomStream destinationCopy = destination;
        CAudioStream from = source.Make();
        // Both source streams share one memory. That does no harm, as the operations don't write
        // sound to it and a clear by either stream leaves the zeros the other would read anyway.
        CAudioStream fromCopy = source.Make();
        Prepare(from, source);
        Prepare(fromCopy, source);
        CAudioStream to = destination.Make();
        CAudioStream reference = destinationCopy.Make();
        Prepare(to, destination);
        Prepare(reference, destinationCopy);
        const unsigned operation = rng() % 3;
        SCOPED_TRACE(testing::Message() << "round " << round << " operation " << operation << " n " << n);
        switch (operation) {
        case 0:
            CopyAudioStream(from, to, n);
            ReferenceCopy(fromCopy, reference, n);
            break;
        case 1: {
            CAudioStreams sources(1, &from);
            CAudioStreams destinations(1, &to);
            AddAudioStreams(sources, destinations, n);
            ReferenceAdd(fromCopy, reference, n);
            break;
        }
        default:
            ClearAudioStream(to, n);
            ReferenceClear(reference, n);
            break;
        }
        // Compares the destinations after the operation and stops at the first mismatch; the fixed
        // seed makes the reported round repeatable.
        ASSERT_TRUE(SameState(destination, to, destinationCopy, reference));
    }
}

// The contiguous cross-fade gives the bit pattern of the interleaved (strided) one.
TEST(AudioStreams, CrossFadeFastPathMatchesStridedLoop)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> values(-1.0f, 1.0f);
    for (int n : {0, 1, 127, 128, 129, 300}) {
        SCOPED_TRACE(n);
        for (int silentB = 0; silentB < 2; ++silentB) {
            // The first n values feed A and the next n feed B. The extra element keeps the vector
            // from being empty when n is 0.
            std::vector<float> planar(static_cast<size_t>(4 * n + 1));
            for (float& v : planar)
                v = rng() % 13 == 0 ? FLT_MIN / 8 : values(rng);
            std::vector<float> interleaved(planar.size());
            SBlock planarA({Samples(planar.begin(), planar.begin() + n)});
            SBlock planarB({Samples(planar.begin() + n, planar.begin() + 2 * n)});
            for (int k = 0; k < n; ++k) {
                // A takes the even places and B the odd ones, so the stride-2 streams with offsets
                // 0 and 1 see the same samples as the contiguous pair.
                interleaved[static_cast<size_t>(2 * k)] = planar[static_cast<size_t>(k)];
                interleaved[static_cast<size_t>(2 * k + 1)] = planar[static_cast<size_t>(n + k)];
            }
            CAudioStream stridedA(interleaved.data(), n, 0, 2);
            CAudioStream stridedB(interleaved.data(), n, 1, 2);
            CEmptyStreams silence(1, n);
            std::vector<float> outPlanar(static_cast<size_t>(n) + 1, 9.0f);
            std::vector<float> outStrided(static_cast<size_t>(2 * n) + 1, 9.0f);
            CAudioStream planarOut(outPlanar.data(), n);
            CAudioStream stridedOut(outStrided.data(), n, 0, 2);
            // The call moves the position on, so each variant needs its own variable with the same
            // start.
            float positionPlanar = 0.1f;
            float positionStrided = 0.1f;
            // From 0.1 the rising fade needs about 90 samples to reach 1 and the falling one about
            // 20 to reach 0. The longer lengths therefore run past the end of the ramp, while
            // length 1 stays inside it.
            const float step = silentB ? -1.0f / 200.0f : 1.0f / 100.0f;
            CAudioStreams outPlanarView(1, &planarOut);
            CAudioStreams outStridedView(1, &stridedOut);
            CAudioStreams stridedAView(1, &stridedA);
            CAudioStreams stridedBView(1, &stridedB);
            if (silentB) {
                CrossFadeAudioStreams(planarA.View(), silence, outPlanarView, n, positionPlanar, -1, step);
                CrossFadeAudioStreams(stridedAView, silence, outStridedView, n, positionStrided, -1, step);
            } else {
                CrossFadeAudioStreams(planarA.View(), planarB.View(), outPlanarView, n, positionPlanar, -1, step);
                CrossFadeAudioStreams(stridedAView, stridedBView, outStridedView, n, positionStrided, -1, step);
            }
            EXPECT_EQ(positionPlanar, positionStrided);
            for (int k = 0; k < n; ++k) {
                const float x = outPlanar[static_cast<size_t>(k)];
                const float y = outStrided[static_cast<size_t>(2 * k)];
                // Compares bytes because == would accept 0.0 for -0.0.
                ASSERT_EQ(std::memcmp(&x, &y, sizeof(float)), 0) << "sample " << k;
            }
        }
    }
}

TEST(AudioStreams, CrossFadeFlushesDenormalsToPositiveZero)
{
    float a[3] = {0.0f, -0.0f, 1.0f};
    float b[3] = {FLT_MIN, -0.0f, 1.0f};
    float out[3] = {7, 7, 7};
    CAudioStream streamA(a, 3);
    CAudioStream streamB(b, 3);
    CAudioStream streamOut(out, 3);
    CAudioStreams vectorA(1, &streamA);
    CAudioStreams vectorB(1, &streamB);
    CAudioStreams vectorOut(1, &streamOut);
    float position = 0.5f;
    // The first sample comes to FLT_MIN / 2, a subnormal that must become 0. The second is the sum
    // of two negative zeros, which would stay -0.0 without the flush.
    CrossFadeAudioStreams(vectorA, vectorB, vectorOut, 3, position, -1, 0.0f);
    EXPECT_EQ(out[0], 0.0f);
    // EXPECT_EQ with 0.0f also passes for -0.0, so the sign needs its own check.
    EXPECT_FALSE(std::signbit(out[0]));
    EXPECT_FALSE(std::signbit(out[1]));
    EXPECT_EQ(out[2], 1.0f);
}

TEST(AudioStreams, OperationsAllocateNothing)
{
    SBlock source({Samples(64, 0.5f), Samples(64, 0.25f)});
    SBlock target({Samples(64), Samples(64), Samples(64)});
    auto from = source.View();
    auto to = target.View();
    CEmptyStreams silence(2, 64);
    CDynamicAudioStream dynamic;
    dynamic.SetLength(64, false);
    float position = 0.0f;
    // Everything that needs memory is built before this point. The results go into plain locals
    // and are checked after counting stops, so allocations by the test framework aren't counted.
    g_nAllocations = 0;
    g_bCounting = true;
    CopyAudioStreams(from, to, 64);
    CopyAudioStreamsClearRest(from, to, 64);
    AddAudioStreams(from, to, 64);
    const bool silent = AreStreamsSilent(to, 1e-10f);
    const int last = GetLastAudibleSample(to, 1e-10f);
    // The target's first channel holds 0.5 from the copy plus 0.5 from the add, so it differs from
    // the source's 0.5.
    const bool equal = CompareAudioStreams(from.GetAt(0), to.GetAt(0), -1);
    CrossFadeAudioStreams(silence, from, to, 64, position, -1, 0.01f);
    ClearAudioStreams(to);
    dynamic.SetSilent(true);
    // Shortening with false keeps the capacity of 64, so no new memory is needed.
    dynamic.SetLength(32, false);
    g_bCounting = false;
    EXPECT_EQ(g_nAllocations.load(), 0);
    EXPECT_FALSE(silent);
    EXPECT_EQ(last, 64);
    EXPECT_FALSE(equal);
}
