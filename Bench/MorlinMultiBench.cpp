#include <benchmark/benchmark.h>

#include "Bench/BenchSupport.h"
#include "PluginsFilters/CMorlinMulti.h"
#include "Tests/Support/AllocationCounter.h"
#include "Tests/Support/AudioBlockTestSupport.h"

#include "Vantry/Audio/DSP/FilterProperties.h"
#include "Vantry/System/CWorkerThreadsPool.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

using BenchSupport::Percentile;
using PluginsFilters::CMorlinMulti;
using namespace Vantry::Audio::DSP;
using Clock = std::chrono::steady_clock;

constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kBlockSeconds = kBlock / kSampleRate;

double ProcessCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void Prepare(CMorlinMulti& filter, double precision, double speed, int maxBlock = kBlock)
{
    ProcessingSetup setup;
    setup.applyDefaults = true;
    setup.maxBlockSize = maxBlock;
    filter.Prepare(setup, kSampleRate);
    CFilterProperties set;
    set.ResizeToFilter(filter);
    set.GetParams().SetAt(CMorlinMulti::kPrecision, precision);
    set.GetParams().SetAt(CMorlinMulti::kSpeed, speed);
    set.GetChangeFlags(kFilterParams).GetAt(CMorlinMulti::kPrecision).SetDirty();
    set.GetChangeFlags(kFilterParams).GetAt(CMorlinMulti::kSpeed).SetDirty();
    filter.OnParamsChanged(set);
}

void FillBlock(TestSupport::CTestBlock& block, long long position)
{
    block.FillSine(0, 1031.25, kSampleRate, 0.5, position);
    block.FillSine(1, 2000.0, kSampleRate, 0.25, position);
}

// The audio thread's cost of one 512-sample stereo block, the process-wide pool's workers
// analysing meanwhile; allocations of the calling thread counted.
void BM_AudioThreadBlock(benchmark::State& state)
{
    CMorlinMulti filter;
    Prepare(filter, 7, 100);
    TestSupport::CTestBlock block(2, kBlock);
    std::vector<double> micros;
    long long position = 0;
    TestSupport::g_nAllocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FillBlock(block, position);
        position += kBlock;
        // The worker takes each block before the next one, as at real-time pace.
        filter.GetCore().WaitUntilQueueTaken();
        state.ResumeTiming();
        TestSupport::t_bCountingThisThread = true;
        const auto start = Clock::now();
        filter.Process(block.Get());
        if (filter.GetOutputClock().IsDue()) {
            filter.UpdateOutputs();
            filter.GetOutputClock().Reset();
        }
        const auto end = Clock::now();
        TestSupport::t_bCountingThisThread = false;
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    const double blockMicros = kBlockSeconds * 1e6;
    state.counters["median_us"] = Percentile(micros, 0.5);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["max_us"] = Percentile(micros, 1.0);
    state.counters["p99_share_pct"] = 100.0 * Percentile(micros, 0.99) / blockMicros;
    state.counters["allocations"] = static_cast<double>(TestSupport::g_nAllocations.load());
}
BENCHMARK(BM_AudioThreadBlock)->Iterations(5000);

// Waits without spinning until a worker took the queued block.
void WaitUntilTaken(CMorlinMulti& filter)
{
    filter.GetCore().WaitUntilQueueTaken();
}

// The signal of a run: the two tones over the given number of blocks, computed once
// beforehand so that neither side pays for making it.
struct SSignal
{
    explicit SSignal(int blockCount) : blocks(blockCount), samples(2, blockCount * kBlock) { FillBlock(samples, 0); }
    void CopyBlock(TestSupport::CTestBlock& block, int b) const
    {
        for (int c = 0; c < 2; ++c)
            std::memcpy(block.Channel(c), samples.Channel(c) + static_cast<std::ptrdiff_t>(b) * kBlock,
                sizeof(float) * kBlock);
    }
    int blocks;
    mutable TestSupport::CTestBlock samples;
};

// Two analysers per instance, configured as the filter configures them.
std::vector<std::unique_ptr<CMorlinMulti::Analyzer>> MakeBareAnalysers(int instances, double precision, double speed)
{
    std::vector<std::unique_ptr<CMorlinMulti::Analyzer>> analyzers;
    const int size = 1 << (static_cast<int>(precision) + 4);
    const double frames = size * (speed * 0.095 + 1.0) / kSampleRate;
    const int frameCount = static_cast<int>((frames > 1.0 ? frames : 1.0) + 0.5);
    for (int i = 0; i < 2 * instances; ++i) {
        analyzers.push_back(std::make_unique<CMorlinMulti::Analyzer>());
        analyzers.back()->SetFloor(CMorlinMulti::kFloor);
        analyzers.back()->Configure(size, frameCount, kSampleRate, 0.0,
            kSampleRate * static_cast<double>(0.001f) * 300.0, 22000.0);
    }
    return analyzers;
}

// The bare analysis of the signal: two analysers per instance, as the filter configures them,
// on the calling thread. Thread CPU seconds.
double RunBareAnalysers(const SSignal& signal, int instances, double precision, double speed)
{
    const auto analyzers = MakeBareAnalysers(instances, precision, speed);
    TestSupport::CTestBlock block(2, kBlock);
    const double base0 = BenchSupport::ThreadCpuSeconds();
    for (int b = 0; b < signal.blocks; ++b) {
        signal.CopyBlock(block, b);
        for (int i = 0; i < instances; ++i) {
            for (int c = 0; c < 2; ++c) {
                // As the filter's step takes a block: its samples, then one update.
                CMorlinMulti::Analyzer& analyzer = *analyzers[static_cast<size_t>(2 * i + c)];
                analyzer.AddSamples(block.Channel(c), kBlock);
                benchmark::DoNotOptimize(analyzer.UpdateSpectra());
            }
        }
    }
    return BenchSupport::ThreadCpuSeconds() - base0;
}

// Feeds the signal to one filter as its host would, the outputs collected at the output clock
// (50 Hz of audio). Live, the producer waits for the worker only when the queue is nearly
// full, as a live host never waits and the filter wakes its worker when a frame completes or
// the queue fills (waiting for every block would add a wake-up and two context switches per
// block that live rendering does not have); offline, every block is analysed within Process.
void FeedFilter(CMorlinMulti& filter, const SSignal& signal, bool offline)
{
    TestSupport::CTestBlock block(2, kBlock);
    for (int b = 0; b < signal.blocks; ++b) {
        signal.CopyBlock(block, b);
        if (!offline && filter.GetCore().IsQueueNearlyFull())
            WaitUntilTaken(filter);
        filter.Process(block.Get());
        if (filter.GetOutputClock().IsDue()) {
            filter.UpdateOutputs();
            filter.GetOutputClock().Reset();
        }
    }
    WaitUntilTaken(filter);
}

// Feeds the signal to one filter at the pace of real time (a block every kBlockSeconds, as a
// live host's audio callback), the outputs collected when the output clock is due; the number of
// collections.
long long FeedFilterPaced(CMorlinMulti& filter, const SSignal& signal)
{
    TestSupport::CTestBlock block(2, kBlock);
    long long ticks = 0;
    const auto start = Clock::now();
    for (int b = 0; b < signal.blocks; ++b) {
        std::this_thread::sleep_until(
            start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(b * kBlockSeconds)));
        signal.CopyBlock(block, b);
        filter.Process(block.Get());
        if (filter.GetOutputClock().IsDue()) {
            filter.UpdateOutputs();
            filter.GetOutputClock().Reset();
            ++ticks;
        }
    }
    return ticks;
}

// Analysis of seconds of audio by instances at once, each fed live by a producer thread;
// against the same samples through two bare analysers per instance on one thread.
// dropped_blocks shows that nothing is lost, wakes_per_block the wake-ups asked for.
void BM_AnalyserRealTime(benchmark::State& state)
{
    const int instances = static_cast<int>(state.range(0));
    const double precision = static_cast<double>(state.range(1));
    const double speed = static_cast<double>(state.range(2));
    const SSignal signal(static_cast<int>(static_cast<double>(state.range(3)) / kBlockSeconds));
    const double audioSeconds = signal.blocks * kBlockSeconds;

    double filterCpu = 0.0;
    double filterWall = 0.0;
    double baselineCpu = 0.0;
    double analyserKilobytes = 0.0;
    long long wakes = 0;
    long long droppedBlocks = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<CMorlinMulti>> filters;
        for (int i = 0; i < instances; ++i) {
            filters.push_back(std::make_unique<CMorlinMulti>());
            Prepare(*filters.back(), precision, speed);
        }
        const double cpu0 = ProcessCpuSeconds();
        const auto wall0 = Clock::now();
        const long long wakes0 = Vantry::System::GetGlobalWorkerThreadsPool().GetWakeRequestCount();
        std::vector<std::thread> producers;
        for (int i = 0; i < instances; ++i)
            producers.emplace_back([&filter = *filters[static_cast<size_t>(i)], &signal] {
                FeedFilter(filter, signal, false);
            });
        for (std::thread& producer : producers)
            producer.join();
        wakes += Vantry::System::GetGlobalWorkerThreadsPool().GetWakeRequestCount() - wakes0;
        for (auto& pFilter : filters)
            droppedBlocks += pFilter->GetCore().GetDroppedBlocks();
        // What one instance's two analysers hold for their frames, window and powers.
        analyserKilobytes = static_cast<double>(filters[0]->GetAnalyzer(0).GetBufferBytes() +
                                filters[0]->GetAnalyzer(1).GetBufferBytes()) / 1024.0;
        // The last block step ends when the task can be removed.
        for (auto& pFilter : filters)
            pFilter->GetCore().RemoveWorkerTask();
        filterWall += std::chrono::duration<double>(Clock::now() - wall0).count();
        filterCpu += ProcessCpuSeconds() - cpu0;
        baselineCpu += RunBareAnalysers(signal, instances, precision, speed);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["realtime_x_wall"] = audioSeconds * iterations / filterWall;
    state.counters["realtime_x_cpu"] = instances * audioSeconds * iterations / filterCpu;
    state.counters["baseline_realtime_x_cpu"] = instances * audioSeconds * iterations / baselineCpu;
    state.counters["cpu_ratio_to_baseline"] = filterCpu / baselineCpu;
    state.counters["analyser_buffers_kb"] = analyserKilobytes;
    state.counters["dropped_blocks"] = static_cast<double>(droppedBlocks);
    state.counters["wakes_per_block"] = static_cast<double>(wakes) / (iterations * signal.blocks * instances);
    state.counters["worker_threads"] = Vantry::System::GetGlobalWorkerThreadsPool().GetThreadsCount();
    state.counters["max_workers"] = Vantry::System::GetGlobalWorkerThreadsPool().GetMaxThreadsCount();
}
BENCHMARK(BM_AnalyserRealTime)
    ->ArgNames({"instances", "precision", "speed", "seconds"})
    ->Args({1, 7, 100, 4})
    ->Args({8, 7, 100, 4})
    ->Args({1, 11, 200, 4})
    ->Args({8, 11, 200, 10})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One filter, live (a producer thread feeding its worker) or offline (every block analysed
// within Process on the calling thread), against its two bare analysers, over 10 s of audio at
// N = 1024 ... 16384 (Precision 6 ... 10, one frame). Process CPU time of the filter over the
// bare analysers' thread CPU time: cpu_ratio_to_baseline (aims: live 1.3, offline 1.15).
void BM_FilterAgainstBareAnalysers(benchmark::State& state)
{
    const double precision = static_cast<double>(state.range(0));
    const bool offline = state.range(1) != 0;
    const SSignal signal(static_cast<int>(10.0 / kBlockSeconds));
    double filterCpu = 0.0;
    double baselineCpu = 0.0;
    long long droppedBlocks = 0;
    long long wakes = 0;
    long long frames = 0;
    for (auto _ : state) {
        CMorlinMulti filter;
        Prepare(filter, precision, 0);
        filter.SetOfflineRendering(offline);
        const long long wakes0 = Vantry::System::GetGlobalWorkerThreadsPool().GetWakeRequestCount();
        double cpu = 0.0;
        if (offline) {
            // Everything runs on this thread.
            const double cpu0 = BenchSupport::ThreadCpuSeconds();
            FeedFilter(filter, signal, true);
            cpu = BenchSupport::ThreadCpuSeconds() - cpu0;
        } else {
            const double cpu0 = ProcessCpuSeconds();
            std::thread producer([&filter, &signal] { FeedFilter(filter, signal, false); });
            producer.join();
            filter.GetCore().RemoveWorkerTask();
            cpu = ProcessCpuSeconds() - cpu0;
        }
        filterCpu += cpu;
        wakes += Vantry::System::GetGlobalWorkerThreadsPool().GetWakeRequestCount() - wakes0;
        droppedBlocks += filter.GetCore().GetDroppedBlocks();
        frames += filter.GetInputAnalysisReport().completedFrames;
        baselineCpu += RunBareAnalysers(signal, 1, precision, 0);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["N"] = 1 << (static_cast<int>(precision) + 4);
    state.counters["cpu_ratio_to_baseline"] = filterCpu / baselineCpu;
    state.counters["filter_ms_per_s"] = filterCpu * 1e3 / (iterations * signal.blocks * kBlockSeconds);
    state.counters["bare_ms_per_s"] = baselineCpu * 1e3 / (iterations * signal.blocks * kBlockSeconds);
    state.counters["dropped_blocks"] = static_cast<double>(droppedBlocks);
    state.counters["wakes_per_block"] = static_cast<double>(wakes) / (iterations * signal.blocks);
    state.counters["frames_per_block"] = static_cast<double>(frames) / (iterations * signal.blocks);
}
BENCHMARK(BM_FilterAgainstBareAnalysers)
    ->ArgNames({"precision", "offline"})
    ->ArgsProduct({{6, 7, 8, 9, 10}, {0, 1}})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// What the publication of the spectra costs live: one filter fed in real time (a 512-sample
// stereo block every 512 / 48000 s, the outputs collected when the output clock at 50 Hz is due)
// for the given seconds at N = 256 (Precision 4) or 32768 (Precision 11). publications_per_s:
// the block steps whose analysers updated (the filter publishes on each), counted on two bare
// analysers fed the same blocks; clock_ticks_per_s: the collections; cpu_percent: the process's
// CPU time over the wall time, the feeding thread's sleep left out.
void BM_PublicationsLive(benchmark::State& state)
{
    const double precision = static_cast<double>(state.range(0));
    const SSignal signal(static_cast<int>(static_cast<double>(state.range(1)) / kBlockSeconds));
    double cpu = 0.0;
    double wall = 0.0;
    long long ticks = 0;
    long long publications = 0;
    for (auto _ : state) {
        CMorlinMulti filter;
        Prepare(filter, precision, 100.0);
        filter.GetOutputClock().SetRefreshRate(50.0);
        const double cpu0 = ProcessCpuSeconds();
        const auto wall0 = Clock::now();
        ticks += FeedFilterPaced(filter, signal);
        WaitUntilTaken(filter);
        filter.GetCore().RemoveWorkerTask();
        cpu += ProcessCpuSeconds() - cpu0;
        wall += std::chrono::duration<double>(Clock::now() - wall0).count();

        const auto analyzers = MakeBareAnalysers(1, precision, 100.0);
        TestSupport::CTestBlock block(2, kBlock);
        for (int b = 0; b < signal.blocks; ++b) {
            signal.CopyBlock(block, b);
            bool updated = false;
            for (int c = 0; c < 2; ++c) {
                analyzers[static_cast<size_t>(c)]->AddSamples(block.Channel(c), kBlock);
                updated = analyzers[static_cast<size_t>(c)]->UpdateSpectra() || updated;
            }
            publications += updated ? 1 : 0;
        }
    }
    const double audioSeconds = signal.blocks * kBlockSeconds * static_cast<double>(state.iterations());
    state.counters["publications_per_s"] = static_cast<double>(publications) / audioSeconds;
    state.counters["clock_ticks_per_s"] = static_cast<double>(ticks) / audioSeconds;
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_PublicationsLive)
    ->ArgNames({"precision", "seconds"})
    ->Args({4, 10})
    ->Args({11, 10})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One filter fed live at the pace of real time (a block every 10.7 ms, as a live host's audio
// callback), at FFT 2048 and the given Speed, against its two bare analysers: the CPU per second
// of audio of the filter off the feeding thread (its worker) and of the feeding thread (the
// block steps and the pacing's sleeps), the worker wake-ups asked per second of audio, and what
// each wake costs the worker beyond the bare analysis.
void BM_LiveFilterWakes(benchmark::State& state)
{
    const double precision = static_cast<double>(state.range(0));
    const double speed = static_cast<double>(state.range(1));
    const SSignal signal(static_cast<int>(4.0 / kBlockSeconds));
    const double audioSeconds = signal.blocks * kBlockSeconds;
    double workerCpu = 0.0;
    double feederCpu = 0.0;
    double baselineCpu = 0.0;
    long long wakes = 0;
    long long droppedBlocks = 0;
    for (auto _ : state) {
        CMorlinMulti filter;
        Prepare(filter, precision, speed);
        const long long wakes0 = Vantry::System::GetGlobalWorkerThreadsPool().GetWakeRequestCount();
        const double cpu0 = ProcessCpuSeconds();
        double feeder = 0.0;
        std::thread producer([&filter, &signal, &feeder] {
            const double own0 = BenchSupport::ThreadCpuSeconds();
            FeedFilterPaced(filter, signal);
            feeder = BenchSupport::ThreadCpuSeconds() - own0;
        });
        producer.join();
        WaitUntilTaken(filter);
        filter.GetCore().RemoveWorkerTask();
        const double total = ProcessCpuSeconds() - cpu0;
        feederCpu += feeder;
        workerCpu += total - feeder;
        wakes += Vantry::System::GetGlobalWorkerThreadsPool().GetWakeRequestCount() - wakes0;
        droppedBlocks += filter.GetCore().GetDroppedBlocks();
        baselineCpu += RunBareAnalysers(signal, 1, precision, speed);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["N"] = 1 << (static_cast<int>(precision) + 4);
    state.counters["worker_ratio_to_baseline"] = workerCpu / baselineCpu;
    state.counters["worker_ms_per_s"] = workerCpu * 1e3 / (iterations * audioSeconds);
    state.counters["feeder_ms_per_s"] = feederCpu * 1e3 / (iterations * audioSeconds);
    state.counters["bare_ms_per_s"] = baselineCpu * 1e3 / (iterations * audioSeconds);
    state.counters["wakes_per_audio_s"] = static_cast<double>(wakes) / (iterations * audioSeconds);
    state.counters["us_per_wake"] =
        wakes > 0 ? (workerCpu - baselineCpu) * 1e6 / static_cast<double>(wakes) : 0.0;
    state.counters["dropped_blocks"] = static_cast<double>(droppedBlocks);
}
BENCHMARK(BM_LiveFilterWakes)
    ->ArgNames({"precision", "speed"})
    ->Args({7, 100})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// What one change of the average spectrum costs its shared-slot reader: the output factory's
// copy of the filter's curve 11 (a combination over the two channel spectra), then the slot's
// copy of that copy, then both freed; allocations per tick counted on this thread.
void BM_AverageSpectrumCopies(benchmark::State& state)
{
    CMorlinMulti filter;
    Prepare(filter, 7, 100);
    const Vantry::Math::IFunction& curve = filter.GetOutputCurveValues().GetAt(11);
    long allocations = 0;
    long ticks = 0;
    for (auto _ : state) {
        TestSupport::t_bCountingThisThread = true;
        const long before = TestSupport::g_nAllocations.load();
        std::unique_ptr<Vantry::Math::IFunction> pRead(curve.Clone());
        std::unique_ptr<Vantry::Math::IFunction> pSlot(pRead->Clone());
        benchmark::DoNotOptimize(pSlot->GetValue(1000.0));
        pRead.reset();
        pSlot.reset();
        allocations += TestSupport::g_nAllocations.load() - before;
        TestSupport::t_bCountingThisThread = false;
        ++ticks;
    }
    state.counters["allocations_per_tick"] = static_cast<double>(allocations) / static_cast<double>(ticks);
}
BENCHMARK(BM_AverageSpectrumCopies);

// From the block that completes a frame to the pending flag, through the process-wide pool.
void BM_FrameToPending(benchmark::State& state)
{
    CMorlinMulti filter;
    Prepare(filter, 7, 100);
    TestSupport::CTestBlock block(2, kBlock);
    long long position = 0;
    int fed = 0;
    std::vector<double> micros;
    auto feed = [&] {
        FillBlock(block, position);
        position += kBlock;
        ++fed;
        filter.Process(block.Get());
    };
    // The first step configures and publishes; frames of 2048 samples count from its block,
    // so every fourth block completes one.
    feed();
    while (!filter.HasPendingSpectra())
        std::this_thread::yield();
    filter.UpdateOutputs();
    for (auto _ : state) {
        while ((fed + 1) % 4 != 0) {
            feed();
            filter.GetCore().WaitUntilQueueTaken();
        }
        // Let the last step end before the completing block.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        filter.UpdateOutputs();
        const auto start = Clock::now();
        feed();
        while (!filter.HasPendingSpectra())
            std::this_thread::yield();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        filter.UpdateOutputs();
    }
    state.counters["median_us"] = Percentile(micros, 0.5);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["max_us"] = Percentile(micros, 1.0);
}
BENCHMARK(BM_FrameToPending)->Iterations(500);

// Heap bytes one instance holds at Precision 11 (32768-point frames, Speed 200), prepared
// for the given block length at 48 kHz and run for two seconds of audio, its spectra
// collected: the whole instance (analysers, queue, published spectra) and the input queue's
// share (queue, staging and working streams of both channels).
void BM_InstanceMemory(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    constexpr int kInstances = 4;
    double instanceKilobytes = 0.0;
    double queueKilobytes = 0.0;
    for (auto _ : state) {
        const auto before = mallinfo2().uordblks;
        std::vector<std::unique_ptr<CMorlinMulti>> filters;
        for (int i = 0; i < kInstances; ++i) {
            filters.push_back(std::make_unique<CMorlinMulti>());
            CMorlinMulti& filter = *filters.back();
            Prepare(filter, 11, 200, block);
            TestSupport::CTestBlock input(2, block);
            long long position = 0;
            for (long long fed = 0; fed < static_cast<long long>(2.0 * kSampleRate); fed += block) {
                input.FillSine(0, 1031.25, kSampleRate, 0.5, position);
                input.FillSine(1, 2000.0, kSampleRate, 0.25, position);
                position += block;
                filter.GetCore().WaitUntilQueueTaken();
                filter.Process(input.Get());
                if (filter.GetOutputClock().IsDue()) {
                    filter.UpdateOutputs();
                    filter.GetOutputClock().Reset();
                }
            }
            filter.GetCore().WaitUntilQueueTaken();
        }
        const auto after = mallinfo2().uordblks;
        instanceKilobytes = static_cast<double>(after - before) / kInstances / 1024.0;
        queueKilobytes = 3.0 * 2.0 * filters[0]->GetCore().GetQueueCapacity() * sizeof(float) / 1024.0;
    }
    state.counters["instance_kb"] = instanceKilobytes;
    state.counters["queue_kb"] = queueKilobytes;
}
BENCHMARK(BM_InstanceMemory)->Arg(512)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
