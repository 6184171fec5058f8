/*
 * Times putting a buffer of MIDI events into time order and reports an error if that allocates.
 * One fixed event list feeds all three benchmarks: two copy it from a prefilled buffer into a
 * working one, and the third sorts a vector copy as the yardstick. Taking the refill time from the
 * AdvanceBlock time leaves roughly the cost of the block step.
 */
#include <benchmark/benchmark.h>

#include "Tests/Support/AllocationCounter.h"

#include <algorithm>
#include <random>
#include <vector>

#include "Vantry/Audio/MIDI/CBufferMIDITarget.h"

// AdvanceBlock on 2,048 unsorted events (random times, many equal), with its stable sort,
// against std::stable_sort of the same events. Both refill their events every iteration;
// BM_RefillOnly measures that refill alone.
using namespace Vantry::Audio::MIDI;

namespace {

constexpr int kEvents = 2048;

std::vector<CMIDIEvent> UnsortedEvents()
{
    // The fixed seed gives each benchmark the same events, so their times can be compared.
    std::mt19937 rng(2048);
    std::vector<CMIDIEvent> events(kEvents);
    for (int i = 0; i < kEvents; ++i) {
        // The second byte wraps at 128, so event 130 carries 2.
        events[static_cast<size_t>(i)].GetBytes()[1] = static_cast<unsigned char>(i & 0x7F);
        // 2,048 events share 256 possible times, about eight to each, so ties are common.
        events[static_cast<size_t>(i)].SetTime(static_cast<double>(rng() % 256));
    }
    return events;
}

void Fill(CBufferMIDITarget& buffer, const std::vector<CMIDIEvent>& events)
{
    for (const CMIDIEvent& event : events)
        buffer.SendEvent(event);
}

void BM_AdvanceBlock(benchmark::State& state)
{
    const std::vector<CMIDIEvent> events = UnsortedEvents();
    CBufferMIDITarget unsorted(kEvents);
    Fill(unsorted, events);
    CBufferMIDITarget queue(kEvents);
    TestSupport::g_bCounting = true;
    // Read after the buffers are built and filled, so their setup is not counted.
    const long before = TestSupport::g_nAllocations.load();
    for (auto _ : state) {
        queue.CopyFrom(unsorted);
        queue.AdvanceBlock(0.0);
        benchmark::DoNotOptimize(queue.GetEvents().GetAt(0).GetTime());
    }
    const long allocations = TestSupport::g_nAllocations.load() - before;
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("AdvanceBlock allocated");
}
BENCHMARK(BM_AdvanceBlock);

void BM_RefillOnly(benchmark::State& state)
{
    const std::vector<CMIDIEvent> events = UnsortedEvents();
    CBufferMIDITarget unsorted(kEvents);
    Fill(unsorted, events);
    CBufferMIDITarget queue(kEvents);
    for (auto _ : state) {
        queue.CopyFrom(unsorted);
        benchmark::DoNotOptimize(queue.GetEvents().GetAt(0).GetTime());
    }
}
BENCHMARK(BM_RefillOnly);

void BM_StdStableSortBaseline(benchmark::State& state)
{
    const std::vector<CMIDIEvent> events = UnsortedEvents();
    std::vector<CMIDIEvent> work(events);
    TestSupport::g_bCounting = true;
    const long before = TestSupport::g_nAllocations.load();
    for (auto _ : state) {
        // The vector already has the full size, so it does not grow here.
        std::copy(events.begin(), events.end(), work.begin());
        std::stable_sort(work.begin(), work.end(),
            [](const CMIDIEvent& a, const CMIDIEvent& b) { return a.GetTime() < b.GetTime(); });
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["allocations"] = static_cast<double>(TestSupport::g_nAllocations.load() - before);
}
BENCHMARK(BM_StdStableSortBaseline);

} // namespace
