#pragma once

#include "Vantry/Audio/DSP/CIOConfiguration.h"
#include "Vantry/Audio/Plugin/IAudioProcessor.h"
#include "Vantry/Audio/PluginHost/CHostedBlockFrame.h"
#include "Vantry/Audio/VSTHost/CVSTHostParamsAdapter.h"
#include "Vantry/Containers/TVectorAdapter.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/CMTEventProvider.h"

#include <VST2/VST2.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace Vantry::Audio::VSTHost {

// The processing side of a hosted VST 2 plug-in: its channels as process information, its
// set-up (sample rate, block size, speaker arrangements, resume and suspend), and its blocks on
// the hosted block frame with processReplacing, MIDI both ways, the host's time information, and
// the bypass either by the plug-in itself or through the frame's delay lines. Owns the
// plug-in's parameters.
//
// Setup, Start and Stop take the processor's lock and wait for it; they run off the audio
// thread. Process only tries the lock: while a set-up holds it, and before the first Setup,
// a block writes silence to its outputs and leaves the plug-in alone. Process allocates
// nothing: the channel pointers are reserved for at least kMinChannelRoom channels, and a block
// that finds the plug-in with more channels than that is silent and counted until the next
// Setup makes room.
class CVSTAudioProcessor : public virtual Plugin::IAudioProcessor, private PluginHost::IHostedBlockHooks
{
public:
    static constexpr int kMinChannelRoom = 8;
    // MIDI events handed to the plug-in in one call.
    static constexpr int kEventCapacity = 2048;
    // Sample rate until the first Setup.
    static constexpr double kDefaultSampleRate = 44100.0;

    CVSTAudioProcessor(AEffect* pEffect, audioMasterCallback hostCallback);
    CVSTAudioProcessor(const CVSTAudioProcessor&) = delete;
    CVSTAudioProcessor& operator=(const CVSTAudioProcessor&) = delete;
    ~CVSTAudioProcessor() override;

    const DSP::IProcessInfo& GetProcessInfo() const override { return m_ProcessInfo; }
    const DSP::IIOConfiguration& GetCurrentIOConfiguration() const override { return m_CurrentConfiguration; }
    // effGetTailSize: 0 (not reported) gives -1, 1 (none) gives 0.
    int GetTailSamples() const override;
    // The plug-in's initialDelay, read at every call.
    int GetLatencySamples() const override;
    void Setup(const DSP::ProcessingSetup& setup, double sampleRate) override;
    void Start() override;
    void Process(const DSP::ProcessBlock& block) override;
    void Flush() override {}
    void Stop() override;
    void SetBypass(bool bypass) override;
    bool IsBypassed() const override { return m_Bypassed.load(std::memory_order_acquire); }
    // Null when the plug-in bypasses itself.
    Core::IEventProvider* GetBypassEvent() override;
    Containers::IVector<DataModel::Objects::ICaptureParam>& GetParams() override { return m_Params; }
    const Containers::IConstVector<DataModel::Objects::IConstCaptureParam>& GetConstParams() const override
    {
        return m_ConstParams;
    }
    void SetParamValue(int index, double value) override;

    // For the host callback, from any thread. The record the plug-in reads its time from, which
    // every block rewrites from now on.
    VstTimeInfo* GetTimeInfo();
    // MIDI the plug-in sends: to the running block's target, else to the next block's. False
    // for a null list or a count below 1, and when an event was refused.
    bool ReceiveEvents(const VstEvents* pEvents);
    // The set-up's maximum block size when positive, else 1024.
    int GetHostBlockSize() const;
    double GetSampleRate() const { return m_SampleRate.load(std::memory_order_acquire); }

    CVSTHostParamsAdapter& GetVSTParams() { return m_Params; }
    const CVSTHostParamsAdapter& GetVSTParams() const { return m_Params; }
    AEffect* GetEffect() const { return m_pEffect; }
    bool IsResumed() const { return m_Resumed.load(std::memory_order_acquire); }
    bool WantsTimeInfo() const { return m_WantsTimeInfo.load(std::memory_order_acquire); }
    // Channels the pointer arrays have room for.
    int GetInputRoom() const { return m_InputRoom; }
    int GetOutputRoom() const { return m_OutputRoom; }
    // Blocks left silent because the plug-in had more channels than the room.
    long GetChannelOverflowCount() const { return m_ChannelOverflows.load(std::memory_order_relaxed); }
    // Blocks left silent because a set-up held the lock or none had run yet.
    long GetSilencedBlockCount() const { return m_SilencedBlocks.load(std::memory_order_relaxed); }

private:
    // The event list handed to effProcessEvents, laid out as VstEvents with its full room.
    struct SEventList
    {
        std::int32_t numEvents = 0;
        std::intptr_t reserved = 0;
        VstEvent* events[kEventCapacity] = {};
    };

    using CConstParamsView = Containers::TConstVectorAdapter<CVSTHostParamAdapter,
        DataModel::Objects::IConstCaptureParam, Core::TNCDynamicVector<CVSTHostParamAdapter>>;

    std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
        void* ptr = nullptr, float opt = 0.0f) const;
    // Off the audio thread: room for the plug-in's channels, and the frame set up for them.
    void AllocateChannelPointers();
    // Start and Stop without the lock.
    void StartLocked();
    void StopLocked();
    void ApplySpeakerArrangements(const DSP::ProcessingSetup& setup);
    // Rewrites the time information when the plug-in wants it; the record is left alone
    // otherwise.
    void UpdateTimeInfo(const DSP::ITransportInfo* pTransport);
    void WriteTimeInfo(const DSP::ITransportInfo* pTransport);
    // The record as the first block without host information leaves it.
    void PrepareDefaultTimeInfo();
    void ReadPinLabels();

    // IHostedBlockHooks.
    void PassTransport(const DSP::ITransportInfo* pTransport) override;
    bool BypassesItself() const override { return m_BypassesItself; }
    int GetBlockLatency() const override { return GetLatencySamples(); }
    void PassMIDIInput(const Containers::IConstVector<MIDI::IConstMIDIEvent>& events) override;
    void RenderSlice(const float* const* ppInputs, int inputCount, float* const* ppOutputs, int outputCount,
        int length) override;

    CVSTHostParamsAdapter m_Params;
    CConstParamsView m_ConstParams;
    AEffect* m_pEffect;
    DSP::CProcessInfo m_ProcessInfo;
    DSP::CIOConfiguration m_CurrentConfiguration;
    std::atomic<double> m_SampleRate{kDefaultSampleRate};
    // -1 until the first Setup.
    std::atomic<int> m_MaxBlockSize{-1};

    // Held by Setup, Start and Stop; tried by Process.
    mutable System::CCriticalSection m_ProcessorLock;
    bool m_SetUp = false;
    std::atomic<bool> m_Resumed{false};

    PluginHost::CHostedBlockFrame m_Frame;
    std::unique_ptr<float*[]> m_pInputPointers;
    std::unique_ptr<float*[]> m_pOutputPointers;
    int m_InputRoom = 0;
    int m_OutputRoom = 0;
    std::atomic<long> m_ChannelOverflows{0};
    std::atomic<long> m_SilencedBlocks{0};

    std::unique_ptr<SEventList> m_pEventList;
    std::unique_ptr<VstMidiEvent[]> m_pMidiEvents;

    std::atomic<bool> m_Bypassed{false};
    System::CMTEventProvider m_BypassEvent;
    bool m_BypassesItself = false;
    std::atomic<bool> m_WantsTimeInfo{false};
    VstTimeInfo m_TimeInfo{};
};

} // namespace Vantry::Audio::VSTHost
