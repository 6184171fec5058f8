#pragma once

#include "Vantry/Audio/DSP/CAudioStream.h"
#include "Vantry/Audio/DSP/IInputAnalysis.h"
#include "Vantry/Audio/DSP/IIOConfiguration.h"
#include "Vantry/Audio/MIDI/CMIDIEvent.h"
#include "Vantry/Audio/Plugin/CAudioPluginInternals.h"
#include "Vantry/Core/Array.h"
#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Core/TEqualOperatorCopier.h"
#include "Vantry/System/CCriticalSection.h"
#include "VantryExt/AUPlugin/CAUParamAdapter.h"
#include "VantryExt/AUPlugin/CAUPlugElements.h"

#include <AudioUnit/AUMIDIEffectBase.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace VantryExt::AUPlugin {

// The channel counts of a configuration direction pair: a 0 on one side takes the other
// side's count; both 0 give 2 and 2.
void ResolveChannelCounts(int& inputs, int& outputs);
// The configuration's input and output channel counts, resolved.
void GetIOChannelCounts(const Vantry::Audio::DSP::IIOConfiguration& configuration, int& inputs, int& outputs);
// The Audio Unit component version of a version text ("2.32" gives 0x20302).
UInt32 PackVersion(const char* pVersion);
// True when the host's executable name begins with "live" or "Live": such hosts get buses
// that report the single layout tag 0.
bool HostNeedsSingleLayoutTag();

// The Audio Unit effect of the plug-in, one per host insert: the plug-in internals, one
// Audio Unit parameter per param, the buses and channel configurations of the DSP.
class CAUPlug : public AUMIDIEffectBase
{
public:
    // Throws an Audio Unit status as int: -10877 when the DSP or a needed element is missing.
    explicit CAUPlug(AudioComponentInstance instance);
    ~CAUPlug() override;

    OSStatus Version() override;
    OSStatus Initialize() override;
    void Cleanup() override;
    OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override;
    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
        AudioUnitParameterValue value, UInt32 bufferOffsetInFrames) override;
    bool BusCountWritable(AudioUnitScope) override { return false; }
    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info) override;
    bool StreamFormatWritable(AudioUnitScope, AudioUnitElement) override { return !IsInitialized(); }
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    OSStatus ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
        const AudioStreamBasicDescription& previous, const AudioStreamBasicDescription& format) override;
    AUElement* CreateElement(AudioUnitScope scope, AudioUnitElement element) override;
    void SetBypassEffect(bool bypass) override;

    // The kit maps no controller to parameters itself.
    OSStatus HandleControlChange(UInt8, UInt8, UInt8, UInt32) override { return noErr; }
    OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 startFrame) override;

    OSStatus RenderBus(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, UInt32 bus,
        UInt32 frames) override;
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
        UInt32& dataSize, Boolean& writable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
        UInt32 dataSize) override;
    OSStatus SaveState(CFPropertyListRef* state) override;
    OSStatus RestoreState(CFPropertyListRef state) override;
    OSStatus GetPresets(CFArrayRef* presets) const override;
    OSStatus NewFactoryPresetSet(const AUPreset& preset) override;
    Float64 GetLatency() override;
    Float64 GetTailTime() override;
    bool SupportsTail() override { return true; }
    // Tells the DSP; switching on publishes what was analysed so far.
    void SetOfflineRender(bool offline) override;

    // One block of the internals and the DSP over the streams the render set up.
    virtual void ProcessBlock(UInt32 frames);
    // One MIDI message from the host, for the next block and the internals' MIDI reception.
    virtual OSStatus OnMIDIEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 startFrame);
    // Sets the output params from the DSP's outputs (as automation where enabled) and, when
    // sending, their controller messages to the host's MIDI output.
    void UpdateOutputs(bool sendMIDI);
    // The host's MIDI output callback pair as last set, read consistently without waiting.
    AUMIDIOutputCallbackStruct GetMIDIOutputCallback() const;

    // The text of a parameter's value (the normalised value given, else the current one);
    // null for an unknown ID or a param without value-to-text. The caller releases it.
    CFStringRef CopyParameterValueText(AudioUnitParameterID id, const float* pValue) const;
    // The normalised value of a parameter's text: -10877 for an unknown ID, -10851 for no
    // text or text that does not parse.
    OSStatus ParameterValueFromText(AudioUnitParameterID id, CFStringRef text, float& value) const;

    // The index of the DSP configuration that fits the current buses best, or -1.
    int FindBestIOConfiguration();
    // The channel totals of the configuration's buses that have elements; 0 for index -1.
    void GetIOConfigurationChannels(int index, int& inputs, int& outputs);

    // Run by the internals' instance loop after each output update.
    void OnOutputsUpdated();
    // Run when the "Bypass" param (input parameter 0) changes.
    void OnBypassParamChanged();

    Vantry::Audio::Plugin::CAudioPluginInternals& GetInternals() { return m_Internals; }
    CAUParamsAdapter& GetInputParams() { return m_InputParams; }
    CConstAUParamsAdapter& GetOutputParams() { return m_OutputParams; }
    const Vantry::Core::TDynamicVector<Vantry::Audio::MIDI::CMIDIEvent, Vantry::Core::CStepGrowthStrategy,
        Vantry::Core::TEqualOperatorCopier>&
    GetMIDIInputEvents() const
    {
        return m_MIDIInputEvents;
    }
    int GetInputStreamsCount() const { return m_InputStreams.GetCount(); }
    int GetOutputStreamsCount() const { return m_OutputStreams.GetCount(); }
    const Vantry::Audio::DSP::CAudioStream& GetInputStream(int index) const { return m_InputStreams[index]; }
    const Vantry::Audio::DSP::CAudioStream& GetOutputStream(int index) const { return m_OutputStreams[index]; }
    int32_t GetLatencySamples() const { return m_Latency.load(std::memory_order_relaxed); }
    int32_t GetTailSamples() const { return m_Tail.load(std::memory_order_relaxed); }

private:
    // MIDI events held for the next block: arriving on the render thread, they never allocate.
    static constexpr int kMIDIInputCapacity = 2048;

    void SetMIDIOutputCallback(const AUMIDIOutputCallbackStruct& callback);
    // Points every stream at the host's buffers (or the silent sample and the sink) and runs
    // the block.
    void RenderBlock(const AudioTimeStamp& timeStamp, UInt32 bus, UInt32 frames);
    // Assigns the streams from first on to the channels of the buffer list, at most limit;
    // answers how many were assigned.
    int AssignStreams(Vantry::Core::Array<Vantry::Audio::DSP::CAudioStream>& streams, int first, int limit,
        const AudioBufferList& list, UInt32 frames, bool input, bool silent);
    void AssignSilent(Vantry::Audio::DSP::CAudioStream& stream, UInt32 frames, bool input);
    // Zeroes the requested bus where the DSP does not feed it.
    OSStatus TidyBus(AudioUnitRenderActionFlags& flags, UInt32 bus, UInt32 frames);
    OSStatus GetOutputCurve(AudioUnitElement element, void* data);
    // The DSP's input analysis interface, or null.
    Vantry::Audio::DSP::IInputAnalysis* GetInputAnalysis();
    // Builds the factory preset entries once.
    void BuildFactoryPresets();

    // The parameter adapter of an ID (inputs, then outputs); null for other IDs.
    CAUParamAdapter* FindAdapter(AudioUnitParameterID id) const;
    void SetupBuses();
    // The configuration the DSP was last prepared with (its own one before).
    const Vantry::Audio::DSP::IIOConfiguration& CurrentConfiguration() const;
    void SetElementChannels(AudioUnitScope scope, UInt32 element, int channels);
    void BuildChannelInfos();
    UInt32 ElementChannels(AudioUnitScope scope, UInt32 element);
    void NameBuses(AudioUnitScope scope, const Vantry::Containers::IConstVector<Vantry::Audio::DSP::IBusInfo>& buses);

    Vantry::Audio::Plugin::CAudioPluginInternals m_Internals;
    Vantry::Core::Array<AUChannelInfo> m_ChannelInfos;
    CLayoutTags m_InputLayoutTags;
    CLayoutTags m_OutputLayoutTags;
    CAUParamsAdapter m_InputParams;
    CConstAUParamsAdapter m_OutputParams;
    float m_SilentSample[2] = {0.0f, 0.0f};
    Vantry::Core::TDynamicVector<AUPreset, Vantry::Core::CStepGrowthStrategy, Vantry::Core::TEqualOperatorCopier>
        m_FactoryPresets;
    Vantry::Core::TDynamicVector<double> m_InitialValues;
    Vantry::Core::Array<Vantry::Audio::DSP::CAudioStream> m_InputStreams;
    Vantry::Core::Array<Vantry::Audio::DSP::CAudioStream> m_OutputStreams;
    // The host's MIDI output callback pair: written by the host's thread between two steps of
    // the sequence counter (odd while writing), read by the render without a lock.
    std::atomic<AUMIDIOutputCallback> m_MIDIOutputProc{nullptr};
    std::atomic<void*> m_MIDIOutputUserData{nullptr};
    std::atomic<uint32_t> m_MIDIOutputSequence{0};
    std::mutex m_MIDIOutputWriter;
    AudioTimeStamp m_RenderTimeStamp{};
    Vantry::Core::TDynamicVector<Vantry::Audio::MIDI::CMIDIEvent, Vantry::Core::CStepGrowthStrategy,
        Vantry::Core::TEqualOperatorCopier>
        m_MIDIInputEvents;
    Vantry::Audio::MIDI::CMIDIEvent m_OutgoingCCEvent;
    Vantry::Audio::MIDI::CMIDIEvent m_IncomingEvent;
    // The component's type, read once: looking it up takes the registry's locks.
    OSType m_ComponentType = 0;
    // Written by the instance loop and the initialisation, read by the host's threads.
    std::atomic<int32_t> m_Latency{0};
    std::atomic<int32_t> m_Tail{0};
    Vantry::Core::TCommand<CAUPlug> m_OutputsUpdatedCommand{this, &CAUPlug::OnOutputsUpdated};
    Vantry::Core::TCommand<CAUPlug> m_BypassCommand{this, &CAUPlug::OnBypassParamChanged};
    // Held by each host call that saves, restores or applies a state, for its whole length:
    // two host threads never read into the internals at once.
    Vantry::System::CCriticalSection m_StateLock;
};

} // namespace VantryExt::AUPlugin
