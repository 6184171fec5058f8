#pragma once

#include "Vantry/Audio/DSP/CIOConfiguration.h"
#include "Vantry/Audio/Plugin/IAudioProcessor.h"
#include "Vantry/Audio/PluginHost/CHostedBlockFrame.h"
#include "Vantry/Audio/PluginHost/TConstParamsView.h"
#include "Vantry/Audio/VST3Host/CVST3HostParamsAdapter.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/System/CLockableBool.h"
#include "Vantry/System/CMTEventProvider.h"
#include "Vantry/System/CMessageLoopThread.h"
#include "Vantry/System/TSingletonInstance.h"

#include <VST3/VST3Hosting.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace Vantry::Audio::VST3Host {

// The process-wide model thread (the one the plug-in model holds).
using CVST3ModelThreadHolder = System::TSingletonInstance<System::CMessageLoopThread, System::CCriticalSection>;

// One audio bus of an arrangement set.
struct SVST3BusArrangement
{
    bool active = false;
    Steinberg::Vst::SpeakerArrangement arrangement = 0;

    bool operator==(const SVST3BusArrangement& other) const = default;
};

// The arrangements of every audio bus, input buses first.
using CVST3ArrangementSet = std::vector<SVST3BusArrangement>;

// The processing side of a hosted VST3 plug-in (a Plugin::IAudioProcessor over the plug-in's
// Steinberg::Vst::IAudioProcessor, IComponent and IEditController, each held with one reference).
//
// At construction it finds the plug-in's I/O configurations by proposing speaker arrangements.
// Setup applies one of them and activates the plug-in; Process runs the block frame of the hosted
// processors (without its MIDI output side: the plug-in's MIDI output comes back from each
// process call) and turns MIDI into VST3 events and parameter points, the host's transport
// into a ProcessContext, and the values the model side changed into parameter points. While
// the host does not call for about 1.5 s, a 150 ms timer on the model thread sends those values
// with process calls of 0 samples. A plug-in with a bypass parameter bypasses itself; any other
// is bypassed through the frame's delay lines.
//
// The processor lock serialises Setup, Process and the timer: Setup waits for it, Process and
// the timer only try it. A block that finds it taken, and every block before a Setup that found
// an arrangement set, is written as silence and reaches no plug-in call.
class CVST3AudioProcessor : public virtual Plugin::IAudioProcessor, private PluginHost::IHostedBlockHooks
{
public:
    static constexpr int kTimerPeriodMs = 150;
    // The host counts as stopped after this long without a process call or set-up.
    static constexpr int kStopDetectionMs = 1500;
    static constexpr int kEventListSize = 2048;
    // Channels per bus group tried by the discovery: 1 to kMaxProposedChannels.
    static constexpr int kMaxProposedChannels = 8;

    // Any interface may be null.
    CVST3AudioProcessor(Steinberg::Vst::IAudioProcessor* pProcessing, Steinberg::Vst::IComponent* pComponent,
        Steinberg::Vst::IEditController* pController);
    CVST3AudioProcessor(const CVST3AudioProcessor&) = delete;
    CVST3AudioProcessor& operator=(const CVST3AudioProcessor&) = delete;
    ~CVST3AudioProcessor() override;

    const DSP::IProcessInfo& GetProcessInfo() const override { return m_ProcessInfo; }
    const DSP::IIOConfiguration& GetCurrentIOConfiguration() const override;
    // kInfiniteTail reads as -1.
    int GetTailSamples() const override;
    int GetLatencySamples() const override;
    void Setup(const DSP::ProcessingSetup& setup, double sampleRate) override;
    void Start() override;
    void Process(const DSP::ProcessBlock& block) override;
    void Flush() override {}
    void Stop() override;
    void SetBypass(bool bypass) override;
    bool IsBypassed() const override { return m_Bypassed.load(std::memory_order_acquire); }
    Core::IEventProvider* GetBypassEvent() override { return &m_BypassEvent; }
    Containers::IVector<DataModel::Objects::ICaptureParam>& GetParams() override { return m_Params; }
    const Containers::IConstVector<DataModel::Objects::IConstCaptureParam>& GetConstParams() const override
    {
        return m_ConstParams;
    }
    // An index within the exposed parameters: the parameter's SetValueFromProcessor.
    void SetParamValue(int index, double value) override;

    // Lets go of the plug-in: the timer leaves the model thread (waiting for a running tick),
    // the params disconnect and the interfaces are released. A second call finds nothing.
    void ReleasePlugin();

    CVST3HostParamsAdapter& GetParamsAdapter() { return m_Params; }
    // One set per alternative I/O configuration of the process info.
    const std::vector<CVST3ArrangementSet>& GetArrangementSets() const { return m_ArrangementSets; }
    // The controller's index of the bypass parameter, -1 without one.
    Steinberg::int32 GetBypassParamIndex() const { return m_BypassParamIndex; }
    // The last Setup applied an arrangement set and activated the plug-in.
    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }

    // The arrangement proposed for a channel count.
    static Steinberg::Vst::SpeakerArrangement GetArrangementForChannels(int channels);
    // The number of speakers of an arrangement.
    static int GetArrangementChannels(Steinberg::Vst::SpeakerArrangement arrangement);
    // Same channel and bus counts, and buses of the same channel counts and first channels.
    static bool ConfigurationsEqual(const DSP::IIOConfiguration& a, const DSP::IIOConfiguration& b);

protected:
    // Runs inside Setup with the processor lock held, before it is released; for tests.
    virtual void OnSetupLocked() {}

private:
    using CConstParamsView = PluginHost::TConstParamsView<CVST3HostParamsAdapter>;

    // The channel pointers of one bus handed to process, and the null ones of a flush.
    struct SBusBuffers
    {
        std::vector<Steinberg::Vst::Sample32*> process;
        std::vector<Steinberg::Vst::Sample32*> flush;
    };

    void DiscoverIOConfigurations();
    // The first input and output buses as getBusInfo reports them now.
    void BuildConfiguration(DSP::CIOConfiguration& configuration, int inputBuses, int outputBuses);
    void AppendConfiguration(
        const CVST3ArrangementSet& tried, int activeInputs, int activeOutputs, DSP::CIOConfiguration& scratch);
    void FindBypassParameter();
    // Applies the set to the plug-in and sizes the buffers and the frame; false without a set.
    bool ApplyArrangements(const DSP::ProcessingSetup& setup);
    void SizeBusBuffers(std::vector<Steinberg::Vst::AudioBusBuffers>& process,
        std::vector<Steinberg::Vst::AudioBusBuffers>& flush, std::vector<SBusBuffers>& buffers, int bus,
        int channels);

    // Points for every value the model side changed since it was last sent; under the lock.
    void CollectModelChanges();
    // One process call of 0 samples with the pending changes; under the lock.
    void FlushChanges();
    void ProcessCall(int samples, bool flush, bool outputs);
    void AfterCall();
    void WriteSilence(const DSP::ProcessBlock& block);
    void FillCopyBack(const DSP::ProcessBlock& block);

    void ResetContext();
    void AdvanceContext(int samples);
    void ConvertMIDIInput(const MIDI::IConstMIDIEvent& event);
    void MapController(int channel, int controller, double value, Steinberg::int32 offset);
    void MapProgramChange(int channel, int program, Steinberg::int32 offset);
    void AddPoint(Steinberg::Vst::ParamID id, Steinberg::int32 offset, double value);
    void SendOutputEvents();

    void OnTimer();
    void OnBypassParamChanged();
    void SetBypassState(bool bypass);

    // IHostedBlockHooks
    void PassTransport(const DSP::ITransportInfo* pTransport) override;
    bool BypassesItself() const override { return m_BypassParamIndex >= 0; }
    int GetBlockLatency() const override { return GetLatencySamples(); }
    void PassMIDIInput(const Containers::IConstVector<MIDI::IConstMIDIEvent>& events) override;
    void RenderSlice(const float* const* ppInputs, int inputCount, float* const* ppOutputs, int outputCount,
        int length) override;

    CVST3HostParamsAdapter m_Params;
    CConstParamsView m_ConstParams;
    DSP::CProcessInfo m_ProcessInfo;
    const DSP::CIOConfiguration* m_pCurrentConfiguration = nullptr;

    Steinberg::Vst::IAudioProcessor* m_pProcessing = nullptr;
    Steinberg::Vst::IEditController* m_pController = nullptr;
    Steinberg::Vst::IComponent* m_pComponent = nullptr;
    Steinberg::Vst::IMidiMapping* m_pMidiMapping = nullptr;

    Steinberg::Vst::EventList* m_pInputEvents = nullptr;
    Steinberg::Vst::EventList* m_pOutputEvents = nullptr;
    Steinberg::Vst::ParameterChanges* m_pInputChanges = nullptr;
    Steinberg::Vst::ParameterChanges* m_pOutputChanges = nullptr;
    // Points were added since the last process call.
    bool m_ChangesPending = false;

    std::vector<Steinberg::Vst::AudioBusBuffers> m_InputBuffers;
    std::vector<Steinberg::Vst::AudioBusBuffers> m_OutputBuffers;
    std::vector<Steinberg::Vst::AudioBusBuffers> m_FlushInputBuffers;
    std::vector<Steinberg::Vst::AudioBusBuffers> m_FlushOutputBuffers;
    std::vector<SBusBuffers> m_InputChannels;
    std::vector<SBusBuffers> m_OutputChannels;
    int m_AudioInputBuses = 0;
    int m_AudioOutputBuses = 0;
    int m_EventInputBuses = 0;
    int m_EventOutputBuses = 0;
    int m_TotalInputChannels = 0;
    int m_TotalOutputChannels = 0;
    std::vector<CVST3ArrangementSet> m_ArrangementSets;

    Steinberg::int32 m_BypassParamIndex = -1;
    Steinberg::Vst::ParamID m_BypassParamId = Steinberg::Vst::kNoParamId;
    double m_SampleRate = 0.0;
    int m_MaxBlockSize = -1;
    PluginHost::CHostedBlockFrame m_Frame;
    std::atomic<bool> m_Active{false};
    std::atomic<bool> m_Bypassed{false};
    System::CMTEventProvider m_BypassEvent;
    Core::TDynamicVector<double> m_LastSent;
    // The params' values generation the last scan began with: an equal one has nothing new.
    std::uint64_t m_ScannedGeneration = 0;

    // Per block, under the lock: the context, the block's MIDI target and where the slice
    // being rendered starts.
    Steinberg::Vst::ProcessContext m_Context{};
    MIDI::IMIDITarget* m_pBlockTarget = nullptr;
    int m_SliceStart = 0;

    System::CLockableBool m_ProcessorLock;
    std::atomic<bool> m_Ready{false};
    std::atomic<bool> m_SetUpDone{false};
    std::atomic<bool> m_CalledSinceTick{false};
    std::atomic<bool> m_HostProcessing{false};
    // Model thread only.
    int m_TickCount = 0;

    CVST3ModelThreadHolder m_ModelThread;
    // Owned by the model thread's timer list once added.
    Core::TCommand<CVST3AudioProcessor>* m_pTimerCommand = nullptr;
    Core::TCommand<CVST3AudioProcessor> m_BypassListener;
    bool m_BypassListening = false;
};

} // namespace Vantry::Audio::VST3Host
