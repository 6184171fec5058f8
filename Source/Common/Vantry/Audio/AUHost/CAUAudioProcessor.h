#pragma once

#include "Vantry/Audio/AUHost/CAUHostParamsAdapter.h"
#include "Vantry/Audio/DSP/CIOConfiguration.h"
#include "Vantry/Audio/Plugin/IAudioProcessor.h"
#include "Vantry/Audio/PluginHost/CHostedBlockFrame.h"
#include "Vantry/Audio/PluginHost/TConstParamsView.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/CMTEventProvider.h"

#include <AudioUnit/AudioUnit.h>
#include <CoreMIDI/CoreMIDI.h>

#include <atomic>
#include <memory>
#include <vector>

namespace Vantry::Audio::AUHost {

// The processing side of a hosted Audio Unit, which it owns and disposes of.
//
// At construction it turns the unit's channel combinations (or its current stream formats)
// into the alternative I/O configurations and registers its callbacks with the unit: the input
// render callback of every input element, the MIDI output callback, the host callbacks and,
// for a unit with kAudioUnitProperty_BypassEffect, a listener of that property. Setup gives
// every bus of the chosen configuration a 32-bit float non-interleaved format and initializes
// the unit; Process runs the block frame of the hosted processors, rendering each output bus
// with AudioUnitRender. A unit with the bypass property bypasses itself; any other is bypassed
// through the frame's delay lines.
//
// The processor lock serialises Setup, Start, Stop and Process: the first three wait for it,
// Process only tries it and writes silence when it is taken. Until a Setup succeeds a block
// writes nothing and reaches no unit call.
class CAUAudioProcessor : public virtual Plugin::IAudioProcessor, private PluginHost::IHostedBlockHooks
{
public:
    // Entries of kAudioUnitProperty_SupportedNumChannels read; a longer list is read as its first.
    static constexpr int kMaxChannelInfos = 128;
    // Channels per bus of the wildcard configurations: 1 to this.
    static constexpr int kMaxWildcardChannels = 8;
    static constexpr UInt32 kFormatFlags =
        kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;

    // Takes the instance over (null: a processor without a unit).
    explicit CAUAudioProcessor(AudioUnit unit);
    CAUAudioProcessor(const CAUAudioProcessor&) = delete;
    CAUAudioProcessor& operator=(const CAUAudioProcessor&) = delete;
    ~CAUAudioProcessor() override;

    const DSP::IProcessInfo& GetProcessInfo() const override { return m_ProcessInfo; }
    const DSP::IIOConfiguration& GetCurrentIOConfiguration() const override;
    // -1 for a negative or NaN tail, or one beyond the int range.
    int GetTailSamples() const override;
    // 0 for a negative or NaN latency, or one beyond the int range.
    int GetLatencySamples() const override;
    void Setup(const DSP::ProcessingSetup& setup, double sampleRate) override;
    void Start() override;
    void Process(const DSP::ProcessBlock& block) override;
    void Flush() override {}
    void Stop() override;
    void SetBypass(bool bypass) override;
    bool IsBypassed() const override;
    Core::IEventProvider* GetBypassEvent() override { return &m_BypassEvent; }
    Containers::IVector<DataModel::Objects::ICaptureParam>& GetParams() override { return m_Params; }
    const Containers::IConstVector<DataModel::Objects::IConstCaptureParam>& GetConstParams() const override
    {
        return m_ConstParams;
    }
    void SetParamValue(int index, double value) override;

    // Reads the element counts and fills the process info's alternative configurations.
    void BuildIOConfigurations();
    // channels × buses entries per direction; buses of that many channels when channels > 0.
    static void SetUniformBuses(DSP::CIOConfiguration& configuration, int inputChannels, int inputBuses,
        int outputChannels, int outputBuses);

    AudioUnit GetAudioUnit() const { return m_Unit; }
    CAUHostParamsAdapter& GetParamsAdapter() { return m_Params; }
    int GetInputElementCount() const { return m_InputElements; }
    int GetOutputElementCount() const { return m_OutputElements; }
    bool HasBypassProperty() const { return m_HasBypassProperty; }
    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    bool IsInitialized() const { return m_Initialized; }
    // Sample time of the next slice; host time of the current block.
    const AudioTimeStamp& GetRenderTimeStamp() const { return m_TimeStamp; }
    // Blocks written as silence because a set-up held the processor lock.
    long GetSilencedBlockCount() const { return m_SilencedBlocks.load(std::memory_order_relaxed); }
    long GetDroppedMIDIOutputCount() const { return m_Frame.GetDroppedMIDIOutputCount(); }

    // The unit's callbacks; each takes the processor as its user data (null: nothing done).
    static OSStatus InputRenderCallback(void* pRefCon, AudioUnitRenderActionFlags* pFlags,
        const AudioTimeStamp* pTimeStamp, UInt32 bus, UInt32 frames, AudioBufferList* pData);
    static OSStatus MIDIOutputCallback(
        void* pUserData, const AudioTimeStamp* pTimeStamp, UInt32 outputNumber, const MIDIPacketList* pPackets);
    static OSStatus BeatAndTempoCallback(void* pUserData, Float64* pBeat, Float64* pTempo);
    static OSStatus MusicalTimeLocationCallback(void* pUserData, UInt32* pDeltaToNextBeat, Float32* pNumerator,
        UInt32* pDenominator, Float64* pMeasureDownBeat);
    static OSStatus TransportStateCallback(void* pUserData, Boolean* pPlaying, Boolean* pChanged,
        Float64* pSampleInTimeLine, Boolean* pCycling, Float64* pCycleStart, Float64* pCycleEnd);
    static void BypassPropertyListener(
        void* pRefCon, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);

protected:
    // Runs at the end of Setup with the processor lock held; for tests.
    virtual void OnSetupLocked() {}

private:
    using CConstParamsView = PluginHost::TConstParamsView<CAUHostParamsAdapter>;

    // An AudioBufferList of mono buffers in memory of its own.
    class CBufferList
    {
    public:
        explicit CBufferList(int buffers);
        AudioBufferList* Get() { return reinterpret_cast<AudioBufferList*>(m_Memory.get()); }
        int GetCount() const { return m_Count; }

    private:
        std::unique_ptr<std::max_align_t[]> m_Memory;
        int m_Count;
    };

    // The transport as the block's host time information gave it last.
    struct STransport
    {
        double tempo = 0.0;
        double beat = 0.0;
        int numerator = 0;
        int denominator = 0;
        double barStartBeat = 0.0;
        bool playing = false;
        bool playingReported = false;
        double samplePosition = 0.0;
        bool cycling = false;
        double cycleStartBeat = 0.0;
        double cycleEndBeat = 0.0;
    };

    const DSP::IIOConfiguration& CurrentConfiguration() const;
    void StartLocked();
    void StopLocked();
    void BuildBufferLists();
    void RegisterCallbacks();
    void ClearLentPointers();
    void WriteSilence(const DSP::ProcessBlock& block);
    OSStatus FillInput(AudioUnitRenderActionFlags* pFlags, UInt32 bus, UInt32 frames, AudioBufferList& data);
    OSStatus DeliverMIDIOutput(const AudioTimeStamp* pTimeStamp, const MIDIPacketList& packets);
    double ReadGlobalSeconds(AudioUnitPropertyID id) const;

    // IHostedBlockHooks
    void PassTransport(const DSP::ITransportInfo* pTransport) override;
    bool BypassesItself() const override { return m_HasBypassProperty; }
    int GetBlockLatency() const override { return GetLatencySamples(); }
    void PassMIDIInput(const Containers::IConstVector<MIDI::IConstMIDIEvent>& events) override;
    void RenderSlice(const float* const* ppInputs, int inputCount, float* const* ppOutputs, int outputCount,
        int length) override;

    CAUHostParamsAdapter m_Params;
    CConstParamsView m_ConstParams;
    AudioUnit m_Unit = nullptr;
    DSP::CProcessInfo m_ProcessInfo;
    const DSP::CIOConfiguration* m_pCurrentConfiguration = nullptr;
    double m_SampleRate = 44100.0;
    int m_MaxFrames = -1;
    int m_InputElements = 0;
    int m_OutputElements = 0;
    bool m_HasBypassProperty = false;
    bool m_ListenerRegistered = false;
    bool m_Initialized = false;
    std::atomic<bool> m_Ready{false};
    mutable std::atomic<bool> m_Bypassed{false};
    System::CMTEventProvider m_BypassEvent;

    PluginHost::CHostedBlockFrame m_Frame;
    std::unique_ptr<CBufferList> m_pInputList;
    std::vector<std::unique_ptr<CBufferList>> m_OutputLists;
    // Rows the input render callback serves a unit's memoryless buffers from: one per input
    // channel and a last one of zeros, each of the slice length.
    std::vector<float> m_Scratch;
    int m_ScratchFrames = 0;

    // Per block, under the processor lock.
    STransport m_Transport;
    AudioTimeStamp m_TimeStamp{};
    // Read by the MIDI output callback on any thread.
    std::atomic<double> m_BlockStartSampleTime{0.0};
    std::atomic<int> m_BlockLength{0};

    System::CCriticalSection m_ProcessorLock;
    std::atomic<long> m_SilencedBlocks{0};
};

} // namespace Vantry::Audio::AUHost
