#include <benchmark/benchmark.h>

#include "Bench/BenchSupport.h"

#include "PluginsFilters/CMorlinMulti.h"
#include "Tests/Support/AudioBlockTestSupport.h"
#include "Vantry/Audio/DSP/FilterProperties.h"
#include "Vantry/System/CWorkerThreadsPool.h"

#include "VantryExt/AUPlugin/AUPlugEntry.h"

#include <AudioUnit/AudioUnit.h>
#include <CoreFoundation/CoreFoundation.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <random>
#include <thread>
#include <vector>

// Rendering the analyser through the kit at 48 kHz: stereo noise in blocks of 512 and 64
// frames, for 1 and 16 instances, each fed its own input and paced at no more than 8x real
// time so that the analyser's workers keep up; beside it the two bare analysers of each
// instance fed the same samples on one thread (the analysis that cannot be avoided). Counters: render-thread time per block and
// instance (median and 99th percentile, µs) and whole-process CPU time per second of audio as
// a multiple of real time. Then saving and loading the analyser's state through the host
// calls. Targets: render under 20 µs per 512-frame block (p99 under 100 µs), 16 instances
// at least 30x real time; state under 2 ms each way. Each render runs paced by sleeping
// (warm:0, cold after each sleep) and by spinning (warm:1), and a lone instance's median is
// also given as a multiple of the filter's own block (x_filter_block).

namespace {

using PluginsFilters::CMorlinMulti;

constexpr double kRate = 48000.0;

AudioComponent AnalyserComponent()
{
    static const bool s_Home = (BenchSupport::UseBenchHome("vantry-bench-aurender"), true);
    (void)s_Home;
    const AudioComponentDescription desc{0x61756D66 /* 'aumf' */, 0x4D724D75 /* 'MrMu' */, 0x516C6C61 /* 'Qlla' */,
        0, 0};
    if (AudioComponent found = AudioComponentFindNext(nullptr, &desc))
        return found;
    return AudioComponentRegister(&desc, CFSTR("Quillon Audio: Morlin Multi"), 0x20302, AudioUnitPlugFactoryEntry);
}

AudioStreamBasicDescription StereoFormat()
{
    AudioStreamBasicDescription format{};
    format.mSampleRate = kRate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagsNativeFloatPacked | kAudioFormatFlagIsNonInterleaved;
    format.mBytesPerPacket = 4;
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = 4;
    format.mChannelsPerFrame = 2;
    format.mBitsPerChannel = 32;
    return format;
}

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One opened, initialised instance with its own noise and output buffers.
class CInstance
{
public:
    CInstance(UInt32 frames, unsigned seed) : m_Noise(2 * static_cast<size_t>(frames)), m_Output(m_Noise.size())
    {
        std::minstd_rand random(seed);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        for (float& sample : m_Noise)
            sample = noise(random);
        AudioComponentInstanceNew(AnalyserComponent(), &m_Unit);
        const AudioStreamBasicDescription format = StereoFormat();
        for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output})
            AudioUnitSetProperty(m_Unit, kAudioUnitProperty_StreamFormat, scope, 0, &format, sizeof(format));
        AURenderCallbackStruct callback{&CInstance::Feed, this};
        AudioUnitSetProperty(m_Unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback,
            sizeof(callback));
        UInt32 maxFrames = 4096;
        AudioUnitSetProperty(m_Unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &maxFrames,
            sizeof(maxFrames));
        m_bReady = AudioUnitInitialize(m_Unit) == noErr;
        List()->mNumberBuffers = 2;
        for (UInt32 c = 0; c < 2; ++c)
            List()->mBuffers[c] = {1, frames * 4, m_Output.data() + c * frames};
        m_Frames = frames;
    }
    ~CInstance() { AudioComponentInstanceDispose(m_Unit); }
    CInstance(const CInstance&) = delete;
    CInstance& operator=(const CInstance&) = delete;

    bool IsReady() const { return m_bReady; }

    bool Render(Float64 sampleTime)
    {
        AudioUnitRenderActionFlags flags = 0;
        AudioTimeStamp stamp{};
        stamp.mSampleTime = sampleTime;
        stamp.mFlags = kAudioTimeStampSampleTimeValid;
        return AudioUnitRender(m_Unit, &flags, &stamp, 0, m_Frames, List()) == noErr;
    }

    AudioUnit Unit() const { return m_Unit; }

private:
    static OSStatus Feed(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
        AudioBufferList* ioData)
    {
        auto& self = *static_cast<CInstance*>(refCon);
        for (UInt32 c = 0; c < ioData->mNumberBuffers && c < 2; ++c)
        {
            auto* pData = static_cast<float*>(ioData->mBuffers[c].mData);
            const float* pNoise = self.m_Noise.data() + c * self.m_Frames;
            for (UInt32 s = 0; s < frames; ++s)
                pData[s] = pNoise[s];
        }
        return noErr;
    }

    AudioBufferList* List() { return reinterpret_cast<AudioBufferList*>(m_ListMemory.data()); }

    std::vector<float> m_Noise;
    std::vector<float> m_Output;
    // A buffer list with room for two buffers.
    std::vector<AudioBuffer> m_ListMemory = std::vector<AudioBuffer>(3);
    UInt32 m_Frames = 0;
    AudioUnit m_Unit = nullptr;
    bool m_bReady = false;
};

// Waits until the given time: asleep (the render then runs cold, as after a host's idle
// time) or spinning (warm: what the render itself costs).
void PaceUntil(std::chrono::steady_clock::time_point next, bool spin)
{
    if (!spin)
    {
        std::this_thread::sleep_until(next);
        return;
    }
    while (std::chrono::steady_clock::now() < next)
        __builtin_ia32_pause();
}

// The filter's own block on the render thread, without the kit around it, paced the same way:
// what BM_AudioThreadBlock of the filter's benchmark times. Median in µs.
double FilterBlockMedian(UInt32 frames, bool spin, int blocks)
{
    CMorlinMulti filter;
    Vantry::Audio::DSP::ProcessingSetup setup;
    setup.applyDefaults = true;
    setup.maxBlockSize = static_cast<int>(frames);
    filter.Prepare(setup, kRate);
    TestSupport::CTestBlock block(2, static_cast<int>(frames));
    std::minstd_rand random(1000u);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (int c = 0; c < 2; ++c)
        for (UInt32 s = 0; s < frames; ++s)
            block.Channel(c)[s] = noise(random);
    const auto blockPeriod = std::chrono::duration<double>(frames / kRate / 8.0);
    std::vector<double> times;
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < blocks; ++i)
    {
        const double before = BenchSupport::ThreadCpuSeconds();
        filter.Process(block.Get());
        if (filter.GetOutputClock().IsDue())
        {
            filter.UpdateOutputs();
            filter.GetOutputClock().Reset();
        }
        times.push_back((BenchSupport::ThreadCpuSeconds() - before) * 1e6);
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(blockPeriod);
        PaceUntil(next, spin);
    }
    return BenchSupport::Percentile(times, 0.5);
}

void BM_Render(benchmark::State& state)
{
    const auto frames = static_cast<UInt32>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    const bool warm = state.range(2) != 0;
    std::vector<std::unique_ptr<CInstance>> instances;
    for (int i = 0; i < count; ++i)
    {
        instances.push_back(std::make_unique<CInstance>(frames, 1000u + static_cast<unsigned>(i)));
        if (!instances.back()->IsReady())
        {
            state.SkipWithError("initialise failed");
            return;
        }
    }
    const auto blockPeriod = std::chrono::duration<double>(frames / kRate / 8.0);
    std::vector<double> renderTimes;
    Float64 sampleTime = 0;
    int64_t blocks = 0;
    const double cpuStart = ProcessCpuSeconds();
    const long long wakes0 = Vantry::System::GetGlobalWorkerThreadsPool().GetWakeRequestCount();
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        for (auto& pInstance : instances)
        {
            const double before = BenchSupport::ThreadCpuSeconds();
            if (!pInstance->Render(sampleTime))
                state.SkipWithError("render failed");
            renderTimes.push_back((BenchSupport::ThreadCpuSeconds() - before) * 1e6);
        }
        sampleTime += frames;
        ++blocks;
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(blockPeriod);
        PaceUntil(next, warm);
    }
    const double cpu = ProcessCpuSeconds() - cpuStart;
    const double audioSeconds = static_cast<double>(blocks) * frames / kRate * count;
    const double median = BenchSupport::Percentile(renderTimes, 0.5);
    state.counters["render_us_median"] = median;
    state.counters["render_us_p99"] = BenchSupport::Percentile(renderTimes, 0.99);
    // Spinning shows as CPU time: the multiple of real time is read from sleeping runs only.
    if (!warm)
        state.counters["cpu_x_realtime"] = cpu > 0.0 ? audioSeconds / cpu : 0.0;
    // Worker wake-ups the render thread asked for (each a system call), per block and instance.
    const long long wakes = Vantry::System::GetGlobalWorkerThreadsPool().GetWakeRequestCount() - wakes0;
    state.counters["wakes_per_block"] =
        blocks > 0 ? static_cast<double>(wakes) / static_cast<double>(blocks * count) : 0.0;
    if (count == 1)
    {
        instances.clear();
        const double filter = FilterBlockMedian(frames, warm, 5000);
        state.counters["filter_block_us_median"] = filter;
        state.counters["x_filter_block"] = filter > 0.0 ? median / filter : 0.0;
    }
}
BENCHMARK(BM_Render)
    ->ArgsProduct({{512, 64}, {1, 16}, {0, 1}})
    ->ArgNames({"frames", "instances", "warm"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The analysis work alone: two analysers per instance at the analyser's defaults (2,048
// points, one frame, 300 ms release), every sample added and the spectra updated per block.
void BM_BareAnalysers(benchmark::State& state)
{
    const auto frames = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    std::vector<std::unique_ptr<CMorlinMulti::Analyzer>> analyzers;
    for (int i = 0; i < 2 * count; ++i)
    {
        analyzers.push_back(std::make_unique<CMorlinMulti::Analyzer>());
        analyzers.back()->SetFloor(CMorlinMulti::kFloor);
        analyzers.back()->Configure(2048, 1, kRate, 0.0, kRate * 0.3, 22000.0);
    }
    std::minstd_rand random(1000u);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> samples(static_cast<size_t>(frames));
    for (float& sample : samples)
        sample = noise(random);
    int64_t blocks = 0;
    const double cpuStart = BenchSupport::ThreadCpuSeconds();
    for (auto _ : state)
    {
        for (auto& pAnalyzer : analyzers)
        {
            for (const float sample : samples)
                pAnalyzer->AddSample(sample);
            benchmark::DoNotOptimize(pAnalyzer->UpdateSpectra());
        }
        ++blocks;
    }
    const double cpu = BenchSupport::ThreadCpuSeconds() - cpuStart;
    const double audioSeconds = static_cast<double>(blocks) * frames / kRate * count;
    state.counters["cpu_x_realtime"] = cpu > 0.0 ? audioSeconds / cpu : 0.0;
}
BENCHMARK(BM_BareAnalysers)
    ->ArgsProduct({{512, 64}, {1, 16}})
    ->ArgNames({"frames", "instances"})
    ->Unit(benchmark::kMicrosecond);

void BM_SaveState(benchmark::State& state)
{
    CInstance instance(512, 7);
    for (auto _ : state)
    {
        CFPropertyListRef saved = nullptr;
        UInt32 size = sizeof(saved);
        if (AudioUnitGetProperty(instance.Unit(), kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &saved,
                &size) != noErr)
            state.SkipWithError("save failed");
        CFRelease(saved);
    }
}
BENCHMARK(BM_SaveState)->Unit(benchmark::kMicrosecond);

void BM_RestoreState(benchmark::State& state)
{
    CInstance instance(512, 7);
    CFPropertyListRef saved = nullptr;
    UInt32 size = sizeof(saved);
    AudioUnitGetProperty(instance.Unit(), kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &saved, &size);
    for (auto _ : state)
        if (AudioUnitSetProperty(instance.Unit(), kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &saved,
                sizeof(saved)) != noErr)
            state.SkipWithError("restore failed");
    CFRelease(saved);
}
BENCHMARK(BM_RestoreState)->Unit(benchmark::kMicrosecond);

} // namespace
