#pragma once

#include "PluginsFilters/CCurveTablePool.h"
#include "Vantry/Audio/DSP/CBaseCoreDSPFilter.h"
#include "Vantry/Audio/DSP/COutputDataSync.h"
#include "Vantry/Audio/DSP/CThreadedFilterCore.h"
#include "Vantry/Audio/DSP/IInputAnalysis.h"
#include "Vantry/Audio/DSP/TFFTAnalyzer.h"
#include "Vantry/Core/CDirty.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TLookupTable.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"
#include "Vantry/Math/CFunctionMTRefCountProxy.h"
#include "Vantry/Math/CFunctionsCombination.h"

#include <atomic>

namespace PluginsFilters {

namespace DSP = Vantry::Audio::DSP;

// The product's filter: two FFT analysers over the two input channels (left and right, their
// mono sum, or mid and side) publishing the instant, max and average spectrum of each, plus six
// curves combining the two by average and by maximum. The audio thread only queues input and
// parameter changes; the block step analyses on a worker of the pool and leaves new spectra
// pending under the core's outputs lock until UpdateOutputs collects them. Offline, each block
// is analysed before the call that delivered it returns, so no input is dropped.
class CMorlinMulti : public DSP::CBaseCoreDSPFilter, public DSP::IInputAnalysis
{
public:
    using Analyzer = DSP::TFFTAnalyzer<float, double, Vantry::Core::CDoubleSplineLookupTable>;

    enum EParam
    {
        kPrecision,
        kSpeed,
        kAttack,
        kRelease,
        kPeakReset,
        kAbsThreshold,
        kRelThreshold,
        kSlope,
        kOffset,
        kResetPeak,
        kResetAverage,
        kStereoMode,
        kSync,
        kParamsCount
    };
    enum EStereoMode
    {
        kStereo,
        kMono,
        kMidSide
    };
    static constexpr int kSpectraCount = 6;
    static constexpr int kCurvesCount = 12;
    static constexpr int kReleaseReserve = 64;
    // Blocks of the maximum size the input queue holds at least: the worker is woken only when
    // a frame completes or two blocks are queued, and still has two block periods (and the
    // slack below) to take them.
    static constexpr int kBufferingFactor = 4;
    // When no frame completes sooner, the worker is woken once this much audio is queued at
    // most (and two blocks at least): short blocks then wake it no more often than this,
    // since the curves change only when a frame completes.
    static constexpr double kWakeIntervalSeconds = 0.05;
    // The blocks of the maximum size the queue holds at the rate: kBufferingFactor, or more
    // where the wake interval spans more than two blocks.
    static int BufferingFactor(double sampleRate, int maxBlockSize);
    // Beyond the blocks, the queue holds this much audio more (sized when prepared, never on
    // the audio thread): a worker woken that late still loses nothing, however short the
    // blocks.
    static constexpr double kQueueSlackSeconds = 0.02;
    static constexpr double kFloor = -300.0;
    static constexpr double kEmptyCurveValue = -200.0;

    // The block step runs as a task of the given pool (null: the process-wide one).
    explicit CMorlinMulti(Vantry::System::CWorkerThreadsPool* pPool = nullptr);
    CMorlinMulti& operator=(const CMorlinMulti&) = delete;
    ~CMorlinMulti() override;

    DSP::IFilter* Clone() const override;
    const DSP::IConstFilterProductInfo& GetProductInfo() const override;
    void Unprepare() override {}
    void OnParamsChanged(const DSP::IConstFilterProperties& properties) override;
    const DSP::IProcessInfo& GetProcessInfo() const override;
    int GetTailSamples() const override { return m_TailSamples.load(std::memory_order_relaxed); }
    DSP::IOutputDataSync* GetOutputDataSync() override { return &m_OutputClock; }
    void UpdateOutputs() override;
    const Vantry::Containers::IConstVector<Vantry::Math::IFunction>& GetOutputCurveValues() const override
    {
        return m_CurveValues;
    }
    DSP::IDirtyFlags& GetOutputCurveDirtyFlags() override { return m_CurveDirtyFlags; }
    Vantry::Runtime::IDynamicObject* GetOptionalObject() override { return nullptr; }
    void OnSamplesSkipped(int n) override;
    void OnPrepare(const DSP::ProcessingSetup& setup, bool changed) override { Setup(setup, changed); }
    void Setup(const DSP::ProcessingSetup& setup, bool changed) override;
    void ResetState() override;
    void ProcessWithSync(const DSP::ProcessBlock& block) override;
    bool MustProcessSilence() const override { return false; }
    bool ReceivesMIDI() const override { return false; }
    void OnProcessStreams(const DSP::IAudioStreams&, DSP::IAudioStreams&, int,
        const DSP::IConstFilterPropertiesVariations*) override
    {
    }

    // The block step (worker task): analyses everything queued and publishes new spectra.
    // Non-finite samples are analysed as 0 and counted.
    void ProcessBlock();

    void SetOfflineRendering(bool offline) override;
    bool IsOfflineRendering() const override { return m_bOffline.load(std::memory_order_acquire); }
    DSP::SInputAnalysisReport GetInputAnalysisReport() const override;

    DSP::COutputDataSync& GetOutputClock() { return m_OutputClock; }
    DSP::CThreadedFilterCore& GetCore() { return m_Core; }
    // Under the outputs lock; for tests.
    bool HasPendingSpectra();
    // Pending spectrum i (null when none); for tests that hold the outputs lock or no worker.
    const Vantry::Math::CFunctionMTRefCountProxy* GetPendingSpectrum(int index) const { return m_pPending[index]; }
    int GetStereoMode() const { return m_StereoMode; }
    const Analyzer& GetAnalyzer(int index) const { return index == 0 ? m_Analyzer1 : m_Analyzer2; }
    // The recycled spectra; for tests.
    const CCurveTablePool& GetCurveTablePool() const { return *m_pSpectra; }
    // Samples after the last block step's input at which the next frame completes (as of that
    // step's end); the producer wakes the worker once that many are queued.
    int GetSamplesToNextFrame() const { return m_SamplesToFrame.load(std::memory_order_relaxed); }

    // The value of param index clamped to its description's range, NaN reading the default.
    static double ClampParam(int index, double value);
    // Configures an analyser from clamped params at the sample rate.
    static void ConfigureAnalyzer(Analyzer& analyzer, const double* values, double sampleRate);

protected:
    // Base part and remembered state copied; fresh core, analysers and curves, nothing pending.
    CMorlinMulti(const CMorlinMulti& other);

private:
    // The curve values, pointers not owned by the vector.
    class CCurveValues : public virtual Vantry::Containers::IConstVector<Vantry::Math::IFunction>
    {
    public:
        int GetCount() const override { return kCurvesCount; }
        const Vantry::Math::IFunction& GetAt(int index) const override { return *m_pCurves[index]; }
        ~CCurveValues() override = default;
        const Vantry::Math::IFunction* m_pCurves[kCurvesCount] = {};
    };
    using CDirtyFlags = Vantry::CoreUtilities::TDynamicCollection<Vantry::Core::CDirty, Vantry::Core::IDirty,
        DSP::IDirtyFlags>;

    void InitOutputCurves();
    void UpdateCombinedCurves();
    // Takes the state of "Sync" from a set: a change resets the clock and the analysers.
    void FollowSync(const DSP::IConstFilterProperties& properties);
    // Applies a working set with changes to both analysers.
    void ApplyParams(const DSP::IConstFilterProperties& properties);
    void Publish();
    // Producer side, after input or parameters were queued: live, wakes the worker when the
    // queued input completes a frame, the queue is nearly full or the step is urgent, and
    // otherwise only marks the step owed (no system call); offline, runs the step to its end.
    void RequestStep(bool urgent);
    // Stores what the report tells of the analysers; block step.
    void NoteAnalysis();

    Vantry::System::CWorkerThreadsPool* m_pPool;
    DSP::CThreadedFilterCore m_Core;
    Vantry::Core::TCommand<CMorlinMulti> m_BlockStep;
    Analyzer m_Analyzer1;
    Analyzer m_Analyzer2;
    std::atomic<int> m_TailSamples {0};
    Vantry::Math::CFunctionsCombination m_Combinations[kSpectraCount];
    Vantry::Math::IFunction* m_pPlaceholder = nullptr;
    Vantry::Math::CFunctionMTRefCountProxy* m_pPending[kSpectraCount] = {};
    // The published spectra in curve slots 0 to 5, null while a slot holds the placeholder.
    Vantry::Math::CFunctionMTRefCountProxy* m_pCollected[kSpectraCount] = {};
    CCurveTablePool* m_pSpectra = nullptr;
    bool m_bPending = false;
    DSP::COutputDataSync m_OutputClock;
    CCurveValues m_CurveValues;
    CDirtyFlags m_CurveDirtyFlags;
    bool m_bResetAverage = false;
    bool m_bResetPeak = false;
    int m_StereoMode = 0;
    bool m_bSync = false;
    // The sample rate the block step configures with; written by Setup while no task exists.
    double m_WorkerSampleRate = 0.0;
    std::atomic<bool> m_bOffline {false};
    // Written by the block step, read by the producer.
    std::atomic<int> m_SamplesToFrame {0};
    // A parameter change or reset outside a block: the next block wakes the worker.
    std::atomic<bool> m_bWakeOwed {true};
    // Written by the block step, read by any thread for the report.
    std::atomic<long long> m_NonFiniteSamples {0};
    std::atomic<long long> m_CompletedFrames {0};
    std::atomic<int> m_FrameLength {0};
    std::atomic<int> m_FramesInFlight {0};
    std::atomic<int> m_BinCount {0};
    std::atomic<double> m_BinSpacing {0.0};
    // Written by Setup, read by any thread for the report.
    std::atomic<int> m_QueueLength {0};
    std::atomic<int> m_MaxBlockLength {0};
};

} // namespace PluginsFilters
