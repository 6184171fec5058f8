/*
 * Tests a buffer that collects MIDI events in arrival order and, when a block is over, sorts them
 * by time, drops those before the block end and shifts the rest back by the block length. Events
 * carry their arrival index in their data bytes, so a test can tell equal times apart and see
 * whether the sort is stable. A table of small cases covers capacity, growth, flags, views and
 * copying. Random runs then compare AdvanceBlock and the bare sort with std::stable_sort, and the
 * last test counts allocations.
 */
#include "Support/AllocationCounter.h"
#include "Vantry/Audio/MIDI/CBufferMIDITarget.h"
#include "Vantry/Audio/MIDI/SortMIDIEventsByTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <utility>
#include <vector>

using namespace Vantry::Audio::MIDI;
using TestSupport::g_bCounting;
using TestSupport::g_nAllocations;

namespace {

using CEventsView = Vantry::Containers::TConstVectorAdapter<CMIDIEvent, IConstMIDIEvent, std::vector<CMIDIEvent>>;

// Event tagged with its arrival index in bytes 1 and 2 (14 bits).
CMIDIEvent Tagged(int tag, double time)
{
    // MIDI data bytes carry 7 bits, so the index is split: 300 = 2 * 128 + 44 becomes 44 in byte 1
    // and 2 in byte 2. Indices from 16384 on would wrap.
    CMIDIEvent event;
    event.GetBytes()[0] = 0x90;
    event.GetBytes()[1] = static_cast<unsigned char>(tag & 0x7F);
    event.GetBytes()[2] = static_cast<unsigned char>((tag >> 7) & 0x7F);
    event.SetTime(time);
    return event;
}

int TagOf(const IConstMIDIEvent& event)
{
    // Undoes the split: 44 | 2 << 7 = 300. The shift binds tighter than the or.
    return event.GetBytes()[1] | event.GetBytes()[2] << 7;
}

// (tag, time) of the buffered events in order, read through the buffer's view.
std::vector<std::pair<int, double>> Contents(const CBufferMIDITarget& buffer)
{
    std::vector<std::pair<int, double>> contents;
    const auto& events = buffer.GetEvents();
    for (int i = 0; i < events.GetCount(); ++i)
        contents.emplace_back(TagOf(events.GetAt(i)), events.GetAt(i).GetTime());
    return contents;
}

// Tags count from 0 in each call, so events sent by a second call repeat the tags of the first.
// The answers are ignored; a case that overflows the buffer has to look at the count.
void SendTimes(CBufferMIDITarget& buffer, std::initializer_list<double> times)
{
    int tag = 0;
    for (double time : times)
        buffer.SendEvent(Tagged(tag++, time));
}

using Contents_t = std::vector<std::pair<int, double>>;

} // namespace

TEST(BufferMIDITarget, QueueEdgeCases)
{
    const struct {
        const char* name;
        std::function<void()> check;
    } cases[] = {
        {"capacity 0 refuses every event",
            [] {
                CBufferMIDITarget buffer(0);
                EXPECT_FALSE(buffer.SendEvent(CMIDIEvent()));
                std::vector<CMIDIEvent> events(2);
                EXPECT_FALSE(buffer.SendEvents(CEventsView(events)));
                EXPECT_EQ(buffer.GetCount(), 0);
                EXPECT_TRUE(buffer.IsSorted());
            }},
        {"capacity 4 holding 3 takes the first of 3 more and answers false",
            [] {
                CBufferMIDITarget buffer(4);
                SendTimes(buffer, {0, 0, 0});
                std::vector<CMIDIEvent> events = {Tagged(7, 1), Tagged(8, 1), Tagged(9, 1)};
                // False means that not everything fitted, not that nothing was taken: tag 7 fills
                // the last place while 8 and 9 are refused. After that even a single event gets no
                // room.
                EXPECT_FALSE(buffer.SendEvents(CEventsView(events)));
                EXPECT_EQ(buffer.GetCount(), 4);
                EXPECT_EQ(Contents(buffer).back(), std::make_pair(7, 1.0));
                EXPECT_FALSE(buffer.SendEvents(CEventsView(events)));
                EXPECT_FALSE(buffer.SendEvent(CMIDIEvent()));
            }},
        {"an empty vector is accepted and keeps the sorted flag",
            [] {
                CBufferMIDITarget buffer(2);
                std::vector<CMIDIEvent> none;
                EXPECT_TRUE(buffer.SendEvents(CEventsView(none)));
                EXPECT_TRUE(buffer.IsSorted());
                std::vector<CMIDIEvent> one = {Tagged(0, 0)};
                EXPECT_TRUE(buffer.SendEvents(CEventsView(one)));
                // One event is in order by itself, yet the flag falls. It records that something
                // was appended since the last sort and is not worked out from the times.
                EXPECT_FALSE(buffer.IsSorted());
            }},
        {"5, 2, 9 advanced by 4 give 1 and 5",
            [] {
                CBufferMIDITarget buffer(8);
                SendTimes(buffer, {5, 2, 9});
                // Sorted, the times are 2, 5, 9. The event at 2 lies before the block end at 4 and
                // goes; the others become 5 - 4 = 1 and 9 - 4 = 5 and keep tags 0 and 2.
                buffer.AdvanceBlock(4);
                EXPECT_EQ(Contents(buffer), (Contents_t {{0, 1.0}, {2, 5.0}}));
                EXPECT_TRUE(buffer.IsSorted());
            }},
        {"equal times keep their arrival order",
            [] {
                CBufferMIDITarget buffer(8);
                SendTimes(buffer, {6, 5, 5});
                // Tags 1 and 2 share time 5 and must stay in that order ahead of tag 0, which
                // arrived first but is later in time.
                buffer.AdvanceBlock(4);
                EXPECT_EQ(Contents(buffer), (Contents_t {{1, 1.0}, {2, 1.0}, {0, 2.0}}));
            }},
        {"an event exactly at the block end stays at time 0",
            [] {
                CBufferMIDITarget buffer(8);
                SendTimes(buffer, {1, 3, 3.5});
                // The limit belongs to the next block: 3 - 3 = 0 is kept, and only the event at 1
                // is dropped.
                buffer.AdvanceBlock(3);
                EXPECT_EQ(Contents(buffer), (Contents_t {{1, 0.0}, {2, 0.5}}));
            }},
        {"every event before the block end: empty; none: only shifted",
            [] {
                CBufferMIDITarget buffer(8);
                SendTimes(buffer, {1, 2});
                buffer.AdvanceBlock(10);
                EXPECT_EQ(buffer.GetCount(), 0);
                // The emptied buffer is used again. Both times lie past 10, so nothing is dropped
                // and they turn into 1 and 2.
                SendTimes(buffer, {11, 12});
                buffer.AdvanceBlock(10);
                EXPECT_EQ(Contents(buffer), (Contents_t {{0, 1.0}, {1, 2.0}}));
            }},
        {"advancing an empty buffer only sets the sorted flag",
            [] {
                CBufferMIDITarget buffer(8);
                SendTimes(buffer, {1});
                buffer.Clear();
                buffer.AdvanceBlock(5);
                EXPECT_TRUE(buffer.IsSorted());
                EXPECT_EQ(buffer.GetCount(), 0);
                EXPECT_EQ(buffer.GetCapacity(), 8);
            }},
        {"Clear keeps the capacity; the views follow the count",
            [] {
                CBufferMIDITarget buffer(3);
                // Both views are fetched once, before anything is sent, and stay valid through
                // sending and clearing. They show the same storage: a time set through the
                // writable one is read back through the other.
                const auto& view = buffer.GetEvents();
                auto& writable = buffer.GetWritableEvents();
                SendTimes(buffer, {1, 2});
                EXPECT_EQ(view.GetCount(), 2);
                EXPECT_EQ(writable.GetCount(), 2);
                writable.GetAt(1).SetTime(7);
                EXPECT_EQ(view.GetAt(1).GetTime(), 7.0);
                buffer.Clear();
                EXPECT_EQ(view.GetCount(), 0);
                EXPECT_EQ(buffer.GetCapacity(), 3);
                EXPECT_TRUE(buffer.IsSorted());
                EXPECT_TRUE(buffer.SendEvent(Tagged(5, 0)));
                EXPECT_EQ(view.GetCount(), 1);
            }},
        {"with the grow flag a full buffer grows to exactly the new count",
            [] {
                CBufferMIDITarget buffer(1);
                buffer.SetGrow(true);
                SendTimes(buffer, {3, 2});
                EXPECT_EQ(buffer.GetCapacity(), 2);
                std::vector<CMIDIEvent> events = {Tagged(7, 1), Tagged(8, 0)};
                EXPECT_TRUE(buffer.SendEvents(CEventsView(events)));
                // The buffer holds 2 events and gets 2 more, so the capacity follows to 4; sending
                // its own 4 back then makes 8.
                EXPECT_EQ(buffer.GetCapacity(), 4);
                // Its own events sent back into it survive the move of the storage.
                EXPECT_TRUE(buffer.SendEvents(buffer.GetEvents()));
                EXPECT_EQ(buffer.GetCapacity(), 8);
                // The argument refers to an element of the full buffer, which has to grow for it.
                // The event must therefore be read before the old storage is released.
                EXPECT_TRUE(buffer.SendEvent(buffer.GetEvents().GetAt(0)));
                // A block length of 0 drops and shifts nothing, so this only sorts. Each of the 4
                // events is there twice, and tag 0, the first to arrive, a third time through the
                // single send.
                buffer.AdvanceBlock(0);
                EXPECT_EQ(Contents(buffer),
                    (Contents_t {{8, 0.0}, {8, 0.0}, {7, 1.0}, {7, 1.0}, {1, 2.0}, {1, 2.0}, {0, 3.0}, {0, 3.0}, {0, 3.0}}));
            }},
        {"CopyFrom takes the events and both flags, growing only when needed",
            [] {
                CBufferMIDITarget source(4);
                source.SetGrow(true);
                SendTimes(source, {4, 1, 2});
                CBufferMIDITarget copy(8);
                copy.CopyFrom(source);
                // 3 events fit into 8 places, so the storage stays. The copy with a capacity of 1
                // grows to 3, the number of events, and not to the source's capacity of 4.
                EXPECT_EQ(copy.GetCapacity(), 8);
                EXPECT_TRUE(copy.IsGrow());
                EXPECT_FALSE(copy.IsSorted());
                EXPECT_EQ(Contents(copy), Contents(source));
                CBufferMIDITarget small(1);
                small.CopyFrom(source);
                EXPECT_EQ(small.GetCapacity(), 3);
                EXPECT_EQ(Contents(small), Contents(source));
                source.Clear();
                small.CopyFrom(source);
                // The flag is taken over from the cleared source, although this buffer held
                // unsorted events a moment ago.
                EXPECT_TRUE(small.IsSorted());
                EXPECT_EQ(small.GetCount(), 0);
            }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        row.check();
    }
}

// AdvanceBlock against std::stable_sort: many equal times, arrival index as the tie check.
TEST(BufferMIDITarget, AdvanceBlockMatchesStableSort)
{
    // A fixed seed with plain remainders, in place of the library's distributions, gives the same
    // events on each run and with each standard library.
    std::mt19937 rng(1217);
    for (int round = 0; round < 60; ++round) {
        // The first ten rounds use 0 to 9 events to cover the smallest sizes. Later ones go up to
        // 3000, well below the 16384 tags, so each tag in a round is unique.
        const int count = round < 10 ? round : static_cast<int>(rng() % 3001);
        // At most 64 whole times, some moved by a half, leave many ties among up to 3000 events.
        const int distinct = 1 + static_cast<int>(rng() % 64);
        std::vector<CMIDIEvent> events;
        for (int i = 0; i < count; ++i) {
            double time = static_cast<double>(rng() % static_cast<unsigned>(distinct));
            if (rng() % 5 == 0)
                time += 0.5;
            events.push_back(Tagged(i, time));
        }
        // Exactly as large as needed and without the grow flag, so a single event stored twice
        // would make a later send fail.
        CBufferMIDITarget buffer(count);
        // Mixed single and vector appends.
        for (int i = 0; i < count;) {
            const int chunk = std::min(count - i, 1 + static_cast<int>(rng() % 40));
            if (chunk == 1) {
                ASSERT_TRUE(buffer.SendEvent(events[static_cast<size_t>(i)]));
            } else {
                std::vector<CMIDIEvent> part(events.begin() + i, events.begin() + i + chunk);
                ASSERT_TRUE(buffer.SendEvents(CEventsView(part)));
            }
            i += chunk;
        }
        // Runs from 0, where nothing is dropped, to distinct, where everything is: the latest time
        // possible is distinct - 0.5.
        const double block = static_cast<double>(rng() % static_cast<unsigned>(distinct + 1));
        // The reference list is sorted only after its events went into the buffer; sorting it
        // earlier would hand the buffer events already in order.
        std::stable_sort(events.begin(), events.end(),
            [](const CMIDIEvent& a, const CMIDIEvent& b) { return a.GetTime() < b.GetTime(); });
        Contents_t expected;
        for (const CMIDIEvent& event : events) {
            // Keeps an event at exactly the block end, like AdvanceBlock.
            if (event.GetTime() >= block)
                expected.emplace_back(TagOf(event), event.GetTime() - block);
        }
        buffer.AdvanceBlock(block);
        ASSERT_EQ(Contents(buffer), expected) << "round " << round << ", " << count << " events";
    }
}

// The sort alone over sizes around its run and buffer lengths, with reversed and equal runs.
TEST(BufferMIDITarget, SortIsStableAcrossSizes)
{
    std::mt19937 rng(26);
    for (int count : {2, 3, 23, 24, 25, 48, 49, 511, 512, 513, 1024, 1025, 1100, 2048, 5000, 20000}) {
        for (int pattern = 0; pattern < 4; ++pattern) {
            std::vector<CMIDIEvent> events;
            for (int i = 0; i < count; ++i) {
                // Pattern 0 has eight times and so many ties, 1 runs strictly backwards, 2 has all
                // times equal and must leave the order untouched, and 3 spreads the times widely.
                const double time = pattern == 0 ? static_cast<double>(rng() % 8)
                    : pattern == 1                ? static_cast<double>(count - i)
                    : pattern == 2                ? 1.0
                                                  : static_cast<double>(rng() % 100000);
                // With 20000 events the tags repeat, so index 16384 carries tag 0 again. A swap of
                // two such events with equal times would not be noticed, but they lie 16384 places
                // apart.
                events.push_back(Tagged(i % 16384, time));
            }
            std::vector<CMIDIEvent> expected = events;
            std::stable_sort(expected.begin(), expected.end(),
                [](const CMIDIEvent& a, const CMIDIEvent& b) { return a.GetTime() < b.GetTime(); });
            SortMIDIEventsByTime(events.data(), count);
            for (int i = 0; i < count; ++i) {
                ASSERT_EQ(TagOf(events[static_cast<size_t>(i)]), TagOf(expected[static_cast<size_t>(i)]))
                    << count << " events, pattern " << pattern << ", index " << i;
                ASSERT_EQ(events[static_cast<size_t>(i)].GetTime(), expected[static_cast<size_t>(i)].GetTime());
            }
        }
    }
}

TEST(BufferMIDITarget, QueueOperationsAllocateNothing)
{
    // Both buffers have room for the 2048 + 1 events sent below, so nothing here needs to grow.
    CBufferMIDITarget buffer(3000);
    CBufferMIDITarget other(3000);
    std::vector<CMIDIEvent> events;
    std::mt19937 rng(5);
    for (int i = 0; i < 2048; ++i)
        events.push_back(Tagged(i, static_cast<double>(rng() % 100)));
    // The view and the reference to the buffer's events are set up before the counting starts, so
    // the counted part holds buffer calls only.
    const CEventsView view(events);
    const auto& read = buffer.GetEvents();

    // The count is cleared before counting is switched on. Until it is off again, results go into
    // plain ints, because the test macros could allocate themselves.
    g_nAllocations = 0;
    g_bCounting = true;
    buffer.SendEvents(view);
    const int afterVector = read.GetCount();
    buffer.SendEvent(events[0]);
    const int afterOne = read.GetCount();
    other.CopyFrom(buffer);
    // Sorts 2049 unsorted events. std::stable_sort may fetch temporary memory for this, so the
    // buffer's own sort has to manage without.
    buffer.AdvanceBlock(50);
    other.AdvanceBlock(0);
    buffer.Clear();
    const int afterClear = read.GetCount();
    buffer.SendEvent(events[1]);
    g_bCounting = false;

    EXPECT_EQ(g_nAllocations.load(), 0);
    EXPECT_EQ(afterVector, 2048);
    EXPECT_EQ(afterOne, 2049);
    EXPECT_EQ(afterClear, 0);
    EXPECT_EQ(read.GetCount(), 1);
}
