/*
 * Analyses queued stereo audio on a worker and serves the results as twelve curves. The host's
 * calls queue input and parameter sets in m_Core, and RequestStep decides whether the worker is
 * woken; ProcessBlock then feeds the analysers, and Publish leaves copies of their spectra in
 * m_pPending. UpdateOutputs moves those to m_pCollected under the same outputs lock and points the
 * curves at them. Spectra displaced while the filter runs go to the core's deferred list instead
 * of being released on the spot. Setup has to run before audio arrives, since it sizes the queue
 * and installs the block step.
 */
#include "PluginsFilters/CMorlinMulti.h"

#include "Vantry/Audio/DSP/CIOConfiguration.h"
#include "Vantry/Audio/DSP/FilterProperties.h"
#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Containers/TCollection.h"
#include "Vantry/Core/CAutoLock.h"
#include "Vantry/DataModel/Objects/CCurveInfo.h"
#include "Vantry/DataModel/Objects/CEnumToText.h"
#include "Vantry/DataModel/Objects/CLogPositionMapper.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CParamValueToText.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/Math/TBinaryFunction.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace PluginsFilters {

using Vantry::DataModel::Objects::CCurveInfo;
using Vantry::DataModel::Objects::CEnumToText;
using Vantry::DataModel::Objects::CLogPositionMapper;
using Vantry::DataModel::Objects::CParamInfo;
using Vantry::DataModel::Objects::CParamValueToText;
using Vantry::DataModel::Objects::IConstCurveInfo;
using Vantry::DataModel::Objects::IConstParamInfo;
using Vantry::Math::CFunctionMTRefCountProxy;
using Vantry::Math::IFunction;

namespace {

// One row of kParams. The bounds serve both the description shown to the host and ClampParam, so
// changing them also changes what the analysers can be given.
struct SParamSpec
{
    const char* pName;
    unsigned int type;
    const char* pUnit;
    // Null: no value-to-text of its own.
    const char* pFormat;
    double min;
    double max;
    double defaultValue;
};

// Rows are looked up by EParam value, so their order must follow the enum: row 11 is read as
// kStereoMode. A missing row would compile and leave a zeroed one at the end.
constexpr SParamSpec kParams[CMorlinMulti::kParamsCount] = {
    {"Precision", 1, "", nullptr, 1, 11, 7},
    {"Speed", 2, "%", "%.0f", 0, 200, 100},
    {"Attack", 2, "ms", "%.0f", 0, 5000, 0},
    {"Release", 2, "ms", "%.0f", 0, 5000, 300},
    {"Peak Reset", 2, "dB/s", "%.0f", 0, 60, 0},
    {"Abs Threshold", 2, "dB", "%.0f", -120, 0, -120},
    {"Rel Threshold", 2, "%", "%.0f", 0, 100, 0},
    {"Slope", 2, "dB/oct", "%.1f", -10, 10, 0},
    {"Offset", 2, "dB", "%.1f", -40, 40, 0},
    {"Reset Peak", 3, "", nullptr, 0, 1, 0},
    {"Reset Average", 3, "", nullptr, 0, 1, 0},
    {"Stereo Mode", 1, "", nullptr, 0, 2, 0},
    {"Sync", 3, "", "%.0f", 0, 1, 0},
};

// The order is that of the curve slots: 0 to 2 from analyser 1, 3 to 5 from analyser 2, 6 to 8
// their averages and 9 to 11 their maxima, as InitOutputCurves and UpdateCombinedCurves lay them
// out.
constexpr const char* kCurveNames[CMorlinMulti::kCurvesCount] = {
    "Instant Spectrum(1)",
    "Max Spectrum(1)",
    "Average Spectrum(1)",
    "Instant Spectrum(2)",
    "Max Spectrum(2)",
    "Average Spectrum(2)",
    "Instant Spectrum(Avg)",
    "Max Spectrum(Avg)",
    "Average Spectrum(Avg)",
    "Instant Spectrum(Max)",
    "Max Spectrum(Max)",
    "Average Spectrum(Max)",
};

constexpr const char* kLegalNotice = "(c) Quillon Audio. All rights reserved.";

// 0.001 and 0.01 as single-precision constants.
constexpr double kMilli = static_cast<double>(0.001f);
// Widened to double this is slightly below 0.01, so a relative threshold of 100 % becomes about
// 0.99999998 and not exactly 1.
constexpr double kCenti = static_cast<double>(0.01f);
// 1 / (10 log10 2): the exponent k of a power weighting i^k that rises one dB per octave.
constexpr double kSlopePerDBPerOctave = 0.33219280948873625;

// The descriptions shared by every instance, made on first use.
struct SDescriptions
{
    SDescriptions()
    {
        auto** ppParams = new CParamInfo*[CMorlinMulti::kParamsCount];
        for (int i = 0; i < CMorlinMulti::kParamsCount; ++i) {
            const SParamSpec& spec = kParams[i];
            Vantry::DataModel::Objects::IParamValueToText* pValueToText = nullptr;
            // The names stand in the order of EStereoMode, with Stereo as 0, Mono as 1 and
            // Mid-Side as 2; a new mode needs its name at the same position.
            if (i == CMorlinMulti::kStereoMode)
                pValueToText = new CEnumToText("Stereo;Mono;Mid-Side", 0);
            else if (spec.pFormat)
                pValueToText = new CParamValueToText(spec.pFormat);
            const char* pComment = i == CMorlinMulti::kPrecision ? "Precision of the audio to frequencies transform." : "";
            ppParams[i] = new CParamInfo(spec.type, spec.pName, spec.pUnit, pComment, pValueToText, spec.min, spec.max,
                spec.defaultValue);
        }
        params.Attach(ppParams, CMorlinMulti::kParamsCount);

        const CParamInfo x(2, "Frequency", "Hz", "", new CParamValueToText("%.0f"), 10, 22000, 10,
            new CLogPositionMapper(2, 10, 22000));
        const CParamInfo y(2, "Gain", "dB", "", nullptr, -120, 0, -120);
        auto** ppCurves = new CCurveInfo*[CMorlinMulti::kCurvesCount];
        for (int i = 0; i < CMorlinMulti::kCurvesCount; ++i)
            ppCurves[i] = new CCurveInfo(kCurveNames[i], "", x, y, nullptr);
        curves.Attach(ppCurves, CMorlinMulti::kCurvesCount);
    }

    Vantry::Containers::TCollection<CParamInfo, IConstParamInfo> params;
    Vantry::Containers::TCollection<CCurveInfo, IConstCurveInfo> curves;
};

const SDescriptions& Descriptions()
{
    static const SDescriptions s_Descriptions;
    return s_Descriptions;
}

const IFunction& EmptyCurve()
{
    static const Vantry::Math::CConstantFunction s_Curve(CMorlinMulti::kEmptyCurveValue);
    return s_Curve;
}

const Vantry::Math::IBinaryFunction& AverageFunction()
{
    return Vantry::Math::TBinaryFunction<&Vantry::Math::FunctionsLibrary::Average>::GetInstance();
}

const Vantry::Math::IBinaryFunction& MaxFunction()
{
    return Vantry::Math::TBinaryFunction<&Vantry::Math::FunctionsLibrary::Max>::GetInstance();
}

// A set with fewer parameters than the table is accepted, and the ones it lacks read their
// defaults: with 12 values, Sync (index 12) reads 0. Whatever is found is clamped, so callers can
// rely on the range.
double ParamOf(const DSP::IConstFilterProperties& properties, int index)
{
    const auto& params = properties.GetParams();
    const double value = index < params.GetCount() ? params.GetAt(index) : kParams[index].defaultValue;
    return CMorlinMulti::ClampParam(index, value);
}

bool IsUsableSampleRate(double sampleRate)
{
    // NaN fails the first comparison and infinity the second test, so neither reaches the
    // conversions to int that depend on the rate.
    return sampleRate > 0.0 && std::isfinite(sampleRate);
}

// Test hook: VANTRY_TEST_ANALYSER_STEP_DELAY_MS keeps the worker busy that long in every
// block step that has audio, so that tests can make a live host outrun the analysis.
int TestStepDelayMilliseconds()
{
    // The environment is read once, on the first call. Text that is not a number gives 0, and the
    // caller sleeps only for values above 0.
    static const int s_Delay = [] {
        const char* pText = std::getenv("VANTRY_TEST_ANALYSER_STEP_DELAY_MS");
        return pText != nullptr ? std::atoi(pText) : 0;
    }();
    return s_Delay;
}

// A NaN or infinite sample reads 0 and is counted. Masks rather than branches, so that the
// loops over a block vectorise.
inline float FiniteSample(float sample, int& nonFinite)
{
    const auto bits = std::bit_cast<std::uint32_t>(sample);
    // A float with all exponent bits set is NaN or infinite. For 1.0f (0x3F800000) finite is 1 and
    // 0 - 1 gives a mask of all ones, which keeps the sample; for infinity (0x7F800000) finite is
    // 0, the count rises by one and the zero mask yields 0.0f.
    const auto finite = static_cast<std::uint32_t>((bits & 0x7F800000u) != 0x7F800000u);
    nonFinite += static_cast<int>(finite ^ 1u);
    return std::bit_cast<float>(bits & (0u - finite));
}

} // namespace

// No block step can run yet: Setup hands m_BlockStep to the core. Until spectra are collected, the
// first six curves read the constant placeholder.
CMorlinMulti::CMorlinMulti(Vantry::System::CWorkerThreadsPool* pPool)
    : m_pPool(pPool)
    , m_Core(0)
    , m_BlockStep(this, &CMorlinMulti::ProcessBlock)
    , m_pSpectra(new CCurveTablePool)
{
    m_CurveDirtyFlags.GetVector().SetSize(kCurvesCount, true);
    SetInputParamInfos(Descriptions().params);
    SetOutputCurveInfos(Descriptions().curves);
    InitOutputCurves();
}

// The block step is bound to the new object and not copied, since it calls back through its own
// pointer. The clone has its own table pool, shares no spectra with the source, starts in live
// mode and has no worker sample rate until its Setup runs.
CMorlinMulti::CMorlinMulti(const CMorlinMulti& other)
    : CBaseCoreDSPFilter(other)
    , m_pPool(other.m_pPool)
    , m_Core(0)
    , m_BlockStep(this, &CMorlinMulti::ProcessBlock)
    , m_TailSamples(other.m_TailSamples.load(std::memory_order_relaxed))
    , m_OutputClock(other.m_OutputClock)
    , m_bResetAverage(other.m_bResetAverage)
    , m_bResetPeak(other.m_bResetPeak)
    , m_StereoMode(other.m_StereoMode)
    , m_bSync(other.m_bSync)
{
    m_pSpectra = new CCurveTablePool;
    m_CurveDirtyFlags.GetVector().SetSize(kCurvesCount, true);
    for (int i = 0; i < kCurvesCount; ++i) {
        if (other.m_CurveDirtyFlags.GetVector()[i].IsDirty())
            m_CurveDirtyFlags.GetVector()[i].SetDirty();
    }
    InitOutputCurves();
}

CMorlinMulti::~CMorlinMulti()
{
    // Removing the task comes first, because a block step still running could publish into
    // m_pPending while the loop below releases it.
    m_Core.RemoveWorkerTask();
    for (int i = 0; i < kSpectraCount; ++i) {
        if (m_pCollected[i])
            CCurveTablePool::Release(m_pCollected[i]);
        if (m_pPending[i])
            CCurveTablePool::Release(m_pPending[i]);
    }
    // Published spectra still deferred or held by readers free themselves when let go.
    m_Core.EndBlock();
    // The pool may delete itself inside this call, so m_pSpectra must not be used after it.
    m_pSpectra->Close();
    delete m_pPlaceholder;
}

DSP::IFilter* CMorlinMulti::Clone() const
{
    return new CMorlinMulti(*this);
}

const DSP::IConstFilterProductInfo& CMorlinMulti::GetProductInfo() const
{
    static const DSP::CFilterProductInfo s_Info("Quillon Audio", "Morlin Multi", "2.3", kLegalNotice,
        "Multi-Track Spectrum Analyzer", 13, "");
    return s_Info;
}

// Made once and never destroyed: a host's render thread may still ask for it while the process
// exits and the static objects are destroyed.
const DSP::IProcessInfo& CMorlinMulti::GetProcessInfo() const
{
    static const DSP::CProcessInfo* const s_pInfo = []
    {
        const DSP::CInputInfo inputs[2] = {DSP::CInputInfo("Left"), DSP::CInputInfo("Right")};
        return new DSP::CProcessInfo(2, 0, inputs);
    }();
    return *s_pInfo;
}

double CMorlinMulti::ClampParam(int index, double value)
{
    const SParamSpec& spec = kParams[index];
    // NaN compares false with both bounds and would otherwise pass through unchanged. Infinities
    // need no such test: they end at min or max. The index is not checked and must be below
    // kParamsCount.
    if (std::isnan(value))
        return spec.defaultValue;
    return value < spec.min ? spec.min : (value > spec.max ? spec.max : value);
}

void CMorlinMulti::ConfigureAnalyzer(Analyzer& analyzer, const double* v, double fs)
{
    // Precision 1 to 11 gives 32 to 32768 samples, and the default 7 gives 1 << 11 = 2048;
    // fractions are cut off. The values must be clamped already, as nothing here bounds the shift.
    const int size = 1 << (static_cast<int>(v[kPrecision]) + 4);
    const double releaseSamples = fs * kMilli * v[kRelease];
    const double attackSamples = kMilli * fs * v[kAttack];
    const double frames = static_cast<double>(size) * (v[kSpeed] * 0.095 + 1.0) / fs;
    // At least one frame, rounded to the nearest count. At 48000 Hz and Speed 100, Precision 7
    // gives 2048 * 10.5 / 48000 = 0.448, raised to 1, while Precision 11 gives 7.168, so 7.
    const int frameCount = static_cast<int>((frames > 1.0 ? frames : 1.0) + 0.5);
    analyzer.Configure(size, frameCount, fs, attackSamples, releaseSamples, 22000.0);
    // The lowest setting stands for no threshold of its own and uses the analyser's floor instead.
    // The exact comparison works because clamping yields precisely -120. The line below turns
    // decibels into power: -60 dB becomes 10^-6.
    const double threshold = v[kAbsThreshold] == -120.0 ? analyzer.GetFloor() : v[kAbsThreshold];
    analyzer.SetAbsoluteThreshold(std::pow(10.0, 2.0 * threshold / 20.0));
    analyzer.SetRelativeThreshold(v[kRelThreshold] * kCenti);
    analyzer.SetSlope(v[kSlope] * kSlopePerDBPerOctave);
    // Also a power factor, hence the 2: an offset of 20 dB multiplies by 100, not by 10.
    analyzer.SetOffsetGain(std::pow(10.0, 2.0 * v[kOffset] / 20.0));
    // Converts dB per second to dB per sample: 60 dB/s at 48000 Hz is 0.00125.
    analyzer.SetPeakDecay(fs != 0.0 ? v[kPeakReset] / fs : 0.0);
}

// The order matters: the worker task is removed before the rate and the streams change, and the
// process command is installed once queue, properties and deferred list are ready for it.
void CMorlinMulti::Setup(const DSP::ProcessingSetup& setup, bool)
{
    m_OutputClock.SetSampleRate(GetSampleRate());
    m_Core.RemoveWorkerTask();
    // No block step runs from here on: its copy of the sample rate may change.
    m_WorkerSampleRate = GetSampleRate();
    m_Core.EndBlock();
    // The slack is allocated here, never on the audio thread.
    const double fs = GetSampleRate();
    // At 48000 Hz the slack is 960 samples. The cap of 1.0e7 keeps an extreme rate within the
    // range of int, and an unusable rate gets no slack.
    const int slack = IsUsableSampleRate(fs) ? static_cast<int>(std::ceil(std::min(kQueueSlackSeconds * fs, 1.0e7))) : 0;
    m_Core.SetupStreams(2, setup.maxBlockSize, BufferingFactor(fs, setup.maxBlockSize), slack);
    m_QueueLength.store(m_Core.GetQueueCapacity(), std::memory_order_relaxed);
    m_MaxBlockLength.store(setup.maxBlockSize, std::memory_order_relaxed);
    m_Core.BindPropertiesToFilter(*this);
    // Publish and UpdateOutputs each defer up to six spectra at a time, so 64 places hold ten full
    // sets between two block steps.
    m_Core.SetDeferredReleaseCapacity(kReleaseReserve);
    m_Core.SetProcessCommand(&m_BlockStep, m_pPool);
    // With a distance of 0, any queued count meets the test in RequestStep until the first block
    // step has stored a real distance.
    m_SamplesToFrame.store(0, std::memory_order_relaxed);
    m_bWakeOwed.store(true, std::memory_order_relaxed);
}

// At 48000 Hz, blocks of 64 need 2400 / 64 = 37.5, so 38 blocks plus 2, which makes 40; blocks of
// 4096 need 1 + 2 = 3 and get the minimum of 4. The cap on the quotient keeps the conversion to
// int in range.
int CMorlinMulti::BufferingFactor(double sampleRate, int maxBlockSize)
{
    if (!IsUsableSampleRate(sampleRate) || maxBlockSize <= 0)
        return kBufferingFactor;
    // Blocks before the wake, then the two the worker has to take them.
    const double blocks = std::ceil(std::min(kWakeIntervalSeconds * sampleRate / maxBlockSize, 1.0e6));
    return std::max(kBufferingFactor, 2 + static_cast<int>(blocks));
}

void CMorlinMulti::ResetState()
{
    m_OutputClock.Reset();
    // This merely asks for the reset. The analysers belong to the block step, which clears them
    // when it next runs, and the owed wake makes the next live block schedule it.
    m_Core.RequestReset();
    m_bWakeOwed.store(true, std::memory_order_relaxed);
}

// Acts on a change in either direction, not on the state, so handing over the same set repeatedly
// does not restart the analysis.
void CMorlinMulti::FollowSync(const DSP::IConstFilterProperties& properties)
{
    const bool sync = ParamOf(properties, kSync) > 0.5;
    if (sync == m_bSync)
        return;
    m_bSync = sync;
    m_OutputClock.Reset();
    m_Core.RequestReset();
}

void CMorlinMulti::OnParamsChanged(const DSP::IConstFilterProperties& properties)
{
    // Before the filter has a sample rate there is nothing to configure, so changes arriving then
    // are ignored.
    if (GetSampleRate() == 0.0 || !DSP::HasPropertyChanges(properties))
        return;
    FollowSync(properties);
    // The worker is not woken from here; the flag makes the next block do it, whatever that
    // block's length.
    if (m_Core.HandOverProperties(properties))
        m_bWakeOwed.store(true, std::memory_order_relaxed);
}

void CMorlinMulti::ProcessWithSync(const DSP::ProcessBlock& block)
{
    m_OutputClock.AddSamples(block.sampleCount);
    bool schedule = false;
    if (block.pVariations) {
        schedule = m_Core.HandOverProperties(block.pVariations->GetCurrent());
        FollowSync(block.pVariations->GetCurrent());
        // The call stands on the left of the || so that the pending set is handed over even when
        // the current one already asked for a step.
        schedule = m_Core.HandOverProperties(block.pVariations->GetPending()) || schedule;
        FollowSync(block.pVariations->GetPending());
    }
    const bool buffered = m_Core.BufferInput(block);
    if (schedule || buffered)
        RequestStep(schedule);
}

void CMorlinMulti::OnSamplesSkipped(int n)
{
    // Skipped time still advances the clock and goes through the queue, so the analysers see it in
    // order with the audio around it.
    m_OutputClock.AddSamples(n);
    if (m_Core.AddSkippedSamples(n))
        RequestStep(false);
}

void CMorlinMulti::RequestStep(bool urgent)
{
    // The step runs in the calling thread's time here, so neither the owed wake nor the distance
    // to the next frame is consulted.
    if (IsOfflineRendering()) {
        m_Core.FinishQueued(true);
        return;
    }
    // The plain load spares the common case an atomic exchange on each block. The exchange stands
    // on the left of the || so that the flag is cleared even when the step is urgent anyway.
    if (m_bWakeOwed.load(std::memory_order_relaxed))
        urgent = m_bWakeOwed.exchange(false, std::memory_order_relaxed) || urgent;
    // Scheduling is worthwhile once the queue reaches the next frame's end or threatens to fill.
    // Otherwise the input waits: with 1024 samples to the frame and blocks of 256, the fourth
    // block schedules the step.
    if (urgent || m_Core.IsQueueNearlyFull() ||
        m_Core.GetQueuedCount() >= m_SamplesToFrame.load(std::memory_order_relaxed))
        m_Core.Schedule();
    else
        m_Core.MarkPending();
}

void CMorlinMulti::SetOfflineRendering(bool offline)
{
    // Only the change from live to offline gets past this line; repeated calls and the return to
    // live leave the queue alone.
    if (m_bOffline.exchange(offline, std::memory_order_acq_rel) == offline || !offline)
        return;
    // What a live run left queued is analysed now; staged input waits for the next block.
    m_Core.FinishQueued(false);
}

DSP::SInputAnalysisReport CMorlinMulti::GetInputAnalysisReport() const
{
    DSP::SInputAnalysisReport report;
    report.droppedBlocks = m_Core.GetDroppedBlocks();
    report.droppedSamples = m_Core.GetDroppedSamples();
    report.nonFiniteSamples = m_NonFiniteSamples.load(std::memory_order_relaxed);
    // The acquire pairs with the release store in NoteAnalysis: the analyser fields read below are
    // at least as recent as this frame count. The report as a whole is no snapshot, since a step
    // may store new values between the loads.
    report.completedFrames = m_CompletedFrames.load(std::memory_order_acquire);
    report.frameLength = m_FrameLength.load(std::memory_order_relaxed);
    report.framesInFlight = m_FramesInFlight.load(std::memory_order_relaxed);
    report.binCount = m_BinCount.load(std::memory_order_relaxed);
    report.binSpacing = m_BinSpacing.load(std::memory_order_relaxed);
    report.queueLength = m_QueueLength.load(std::memory_order_relaxed);
    report.maxBlockLength = m_MaxBlockLength.load(std::memory_order_relaxed);
    return report;
}

// Runs inside the block step, which is why it may touch the analysers without a lock. It uses
// m_WorkerSampleRate, which Setup changes only while no task exists.
void CMorlinMulti::ApplyParams(const DSP::IConstFilterProperties& properties)
{
    double v[kParamsCount];
    for (int i = 0; i < kParamsCount; ++i)
        v[i] = ParamOf(properties, i);
    m_StereoMode = static_cast<int>(v[kStereoMode] + 0.5);
    const double fs = m_WorkerSampleRate;
    if (IsUsableSampleRate(fs)) {
        ConfigureAnalyzer(m_Analyzer1, v, fs);
        // Analyser 2 is configured in Mono too, so that its curves read the floor.
        ConfigureAnalyzer(m_Analyzer2, v, fs);
    }
    // Mono feeds analyser 1 alone, so without this reset analyser 2 would keep the spectra of the
    // previous mode.
    if (m_StereoMode == kMono)
        m_Analyzer2.Reset();
    const bool resetPeak = v[kResetPeak] > 0.5;
    // Each flip of the parameter, up or down, clears the maxima once; holding it at 1 does not
    // keep them cleared. Reset Average below works the same way.
    if (resetPeak != m_bResetPeak) {
        m_bResetPeak = resetPeak;
        m_Analyzer1.ResetMax();
        m_Analyzer2.ResetMax();
    }
    const bool resetAverage = v[kResetAverage] > 0.5;
    if (resetAverage != m_bResetAverage) {
        m_bResetAverage = resetAverage;
        m_Analyzer1.ResetAverage();
        m_Analyzer2.ResetAverage();
    }
    if (IsUsableSampleRate(fs)) {
        const double floorMagnitude = std::fabs(m_Analyzer1.GetFloor());
        const double decay = m_Analyzer1.GetPeakDecay();
        // Estimates how long the curves take to sink to the floor after the input ends. With a
        // floor of -300 dB and a release of 14400 samples (300 ms at 48000 Hz), this is 0.05 * 300
        // * 14400 = 216000.
        const int release = static_cast<int>(0.05 * floorMagnitude * m_Analyzer1.GetReleaseSamples());
        // Peaks falling by 0.00125 dB per sample need 300 / 0.00125 = 240000 samples. Without
        // decay they would not fall at all, so they then add nothing to the tail. The longer of
        // the two times counts, plus two frame lengths.
        const int peak = decay > 0.00001 ? static_cast<int>(floorMagnitude / decay) : 0;
        m_TailSamples.store((release > peak ? release : peak) + 2 * m_Analyzer1.GetSize(), std::memory_order_relaxed);
    }
}

void CMorlinMulti::ProcessBlock()
{
    m_Core.BeginBlock(0);
    bool changed = false;
    // Reset and parameters come before the samples, so that the input taken with them is analysed
    // in the new state.
    if (m_Core.IsResetRequested()) {
        m_Analyzer1.Reset();
        m_Analyzer2.Reset();
        changed = true;
    }
    if (DSP::HasPropertyChanges(m_Core.GetProperties())) {
        ApplyParams(m_Core.GetProperties());
        changed = true;
    }
    const int n = m_Core.GetSampleCount();
    if (n > 0 && m_Core.IsSkipped()) {
        m_Analyzer1.SkipSamples(n);
        m_Analyzer2.SkipSamples(n);
    } else if (n > 0 && m_Core.GetStreams().GetCount() >= 2) {
        if (const int delay = TestStepDelayMilliseconds(); delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        const DSP::IAudioStream& left = m_Core.GetStreams().GetAt(0);
        const DSP::IAudioStream& right = m_Core.GetStreams().GetAt(1);
        // Limits the loop to what both streams really hold, should either be shorter than the
        // announced sample count.
        const int count = n < left.GetLength() ? (n < right.GetLength() ? n : right.GetLength()) : left.GetLength();
        const float* pLeft = left.GetData();
        const float* pRight = right.GetData();
        // One NaN would stay in the smoothed power for good. Counted per piece, in lanes as
        // wide as the samples.
        long long nonFiniteTotal = 0;
        // The analysers take the block in pieces, each mixed on the stack first.
        constexpr int kPiece = 1024;
        float first[kPiece];
        float second[kPiece];
        // A mix is digital silence only where both channels are: 0 there, else not.
        float source[kPiece];
        for (int start = 0; start < count; start += kPiece) {
            const int length = count - start < kPiece ? count - start : kPiece;
            const float* l = pLeft + start;
            const float* r = pRight + start;
            int nonFinite = 0;
            switch (m_StereoMode) {
            case kMono:
                for (int i = 0; i < length; ++i) {
                    const float leftSample = FiniteSample(l[i], nonFinite);
                    const float rightSample = FiniteSample(r[i], nonFinite);
                    first[i] = (rightSample + leftSample) * 0.5f;
                    // Opposite channels show why the mix alone won't do: 0.5 and -0.5 mix to 0,
                    // yet the source reads 1 and marks the sample as signal.
                    source[i] = std::fabs(leftSample) + std::fabs(rightSample);
                }
                m_Analyzer1.AddSamples(first, length, source);
                break;
            case kMidSide:
                for (int i = 0; i < length; ++i) {
                    const float leftSample = FiniteSample(l[i], nonFinite);
                    const float rightSample = FiniteSample(r[i], nonFinite);
                    first[i] = (rightSample + leftSample) * 0.5f;
                    // Half the difference, on the same scale as the mid signal: left 0.2 and right
                    // 0.6 give mid 0.4 and side 0.2.
                    second[i] = (rightSample - leftSample) * 0.5f;
                    source[i] = std::fabs(leftSample) + std::fabs(rightSample);
                }
                m_Analyzer1.AddSamples(first, length, source);
                m_Analyzer2.AddSamples(second, length, source);
                break;
            default:
                for (int i = 0; i < length; ++i) {
                    first[i] = FiniteSample(l[i], nonFinite);
                    second[i] = FiniteSample(r[i], nonFinite);
                }
                m_Analyzer1.AddSamples(first, length);
                m_Analyzer2.AddSamples(second, length);
                break;
            }
            nonFiniteTotal += nonFinite;
        }
        if (nonFiniteTotal > 0)
            m_NonFiniteSamples.fetch_add(nonFiniteTotal, std::memory_order_relaxed);
    } else if (n <= 0 && !changed) {
        // With no input, reset or parameter change the spectra cannot have changed, but the block
        // begun above must still be ended.
        m_Core.EndBlock();
        return;
    }
    // Both calls are made before their results are tested; joined by || directly, the second
    // analyser would miss its update whenever the first had one.
    const bool updated1 = m_Analyzer1.UpdateSpectra();
    const bool updated2 = m_Analyzer2.UpdateSpectra();
    if (updated1 || updated2)
        Publish();
    NoteAnalysis();
    const int toFrame1 = m_Analyzer1.GetSamplesToNextFrame();
    // In Mono analyser 2 receives no samples, so its distance would stand still and could wake the
    // worker for frames that do not come.
    const int toFrame2 = m_StereoMode == kMono ? toFrame1 : m_Analyzer2.GetSamplesToNextFrame();
    m_SamplesToFrame.store(toFrame1 < toFrame2 ? toFrame1 : toFrame2, std::memory_order_relaxed);
    m_Core.EndBlock();
}

void CMorlinMulti::NoteAnalysis()
{
    const auto& table = m_Analyzer1.GetInstantSpectrum().GetTable();
    const int bins = table.GetCount();
    m_FrameLength.store(m_Analyzer1.GetSize(), std::memory_order_relaxed);
    m_FramesInFlight.store(m_Analyzer1.GetFrameCount(), std::memory_order_relaxed);
    m_BinCount.store(bins, std::memory_order_relaxed);
    // Spacing is the table's range divided by its intervals, one fewer than its points; with one
    // point or none it reads 0 and avoids a division by zero.
    m_BinSpacing.store(bins > 1 ? (table.GetMax() - table.GetMin()) / (bins - 1) : 0.0, std::memory_order_relaxed);
    // Stored last and with release order, so that a reader who sees this count also sees the
    // fields above.
    m_CompletedFrames.store(static_cast<long long>(m_Analyzer1.GetTransformCount()), std::memory_order_release);
}

void CMorlinMulti::Publish()
{
    // The order is that of curve slots 0 to 5, since UpdateOutputs copies by index.
    const Analyzer::Spectrum* spectra[kSpectraCount] = {&m_Analyzer1.GetInstantSpectrum(),
        &m_Analyzer1.GetMaxSpectrum(), &m_Analyzer1.GetAverageSpectrum(), &m_Analyzer2.GetInstantSpectrum(),
        &m_Analyzer2.GetMaxSpectrum(), &m_Analyzer2.GetAverageSpectrum()};
    // Copies into recycled tables: after warm-up nothing is allocated here.
    CFunctionMTRefCountProxy* published[kSpectraCount];
    // The tables are copied before the lock is taken, which leaves just pointer exchanges under it
    // and makes a failed TryLock in UpdateOutputs less likely.
    for (int i = 0; i < kSpectraCount; ++i)
        published[i] = m_pSpectra->Publish(*spectra[i]);
    Vantry::Core::CAutoLock lock(m_Core.GetOutputsLock());
    for (int i = 0; i < kSpectraCount; ++i) {
        // A set nobody collected is replaced by the newer one and its spectra are deferred, so
        // pending sets do not pile up when outputs are read rarely.
        if (m_pPending[i])
            m_Core.DeferRelease(m_pPending[i], &CCurveTablePool::Release);
        m_pPending[i] = published[i];
    }
    m_bPending = true;
}

void CMorlinMulti::UpdateOutputs()
{
    // Never waits for the worker: a busy lock leaves the spectra pending for the next time.
    if (!m_Core.GetOutputsLock().TryLock())
        return;
    // Publish fills all six slots before it raises this flag, so past this test no pending pointer
    // is null.
    if (!m_bPending) {
        m_Core.GetOutputsLock().Unlock();
        return;
    }
    bool released = false;
    for (int i = 0; i < kSpectraCount; ++i) {
        // Null on the first collection, when the slot still holds the placeholder, which must not
        // go to the pool.
        if (m_pCollected[i]) {
            m_Core.DeferRelease(m_pCollected[i], &CCurveTablePool::Release);
            released = true;
        }
        m_pCollected[i] = m_pPending[i];
        m_CurveValues.m_pCurves[i] = m_pPending[i];
        // The reference now belongs to m_pCollected; leaving the pointer here would make the next
        // Publish defer the same spectrum again.
        m_pPending[i] = nullptr;
    }
    m_bPending = false;
    m_Core.GetOutputsLock().Unlock();
    // The combinations keep raw pointers to the spectra just replaced, so they are redirected
    // before the curves are marked changed.
    UpdateCombinedCurves();
    for (Vantry::Core::CDirty& flag : m_CurveDirtyFlags.GetVector())
        flag.SetDirty();
    // The next block step releases them; it is owed, not woken for (no system call here).
    // Offline the next block step, run by the render, releases them: no worker run then
    // takes input out of turn.
    if (released && !IsOfflineRendering())
        m_Core.MarkPending();
}

bool CMorlinMulti::HasPendingSpectra()
{
    Vantry::Core::CAutoLock lock(m_Core.GetOutputsLock());
    return m_bPending;
}

void CMorlinMulti::UpdateCombinedCurves()
{
    // Pairs each spectrum of analyser 1 with its counterpart three slots on: k = 1 combines the
    // maxima in slots 1 and 4. Averages go to combinations 0 to 2, maxima to 3 to 5. Must be
    // called whenever slots 0 to 5 change.
    for (int k = 0; k < 3; ++k) {
        const IFunction* pFirst = m_CurveValues.m_pCurves[k];
        const IFunction* pSecond = m_CurveValues.m_pCurves[k + 3];
        m_Combinations[k].SetFunctions(pFirst, pSecond, &AverageFunction(), 0);
        m_Combinations[3 + k].SetFunctions(pFirst, pSecond, &MaxFunction(), 0);
    }
}

void CMorlinMulti::InitOutputCurves()
{
    // One clone, owned by the filter and deleted in the destructor, serves all six spectrum slots
    // until real spectra arrive.
    m_pPlaceholder = EmptyCurve().Clone();
    for (int i = 0; i < kSpectraCount; ++i) {
        m_pPending[i] = nullptr;
        m_pCollected[i] = nullptr;
        m_CurveValues.m_pCurves[i] = m_pPlaceholder;
        m_CurveValues.m_pCurves[kSpectraCount + i] = &m_Combinations[i];
    }
    UpdateCombinedCurves();
    // Has to precede the first ConfigureAnalyzer, which reads the floor back as the threshold for
    // the lowest setting: -300 dB gives a power of 10^-30.
    m_Analyzer1.SetFloor(kFloor);
    m_Analyzer2.SetFloor(kFloor);
}

} // namespace PluginsFilters
