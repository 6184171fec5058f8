#pragma once

// The audio unit kit's base class: scopes and elements, parameters, the standard
// properties with their listeners, stream formats, initialisation, the ClassInfo state,
// factory presets and the render dispatch.

#include <AudioToolbox/AudioUnitUtilities.h>
#include <AudioUnit/AUScopeElement.h>
#include <AudioUnit/AUSlotList.h>
#include <AudioUnit/ComponentBase.h>
#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <mutex>

typedef CFTypeRef CFPropertyListRef;

class AUBase : public ComponentBase
{
public:
    static constexpr UInt32 kDefaultMaxFramesPerSlice = 1156;
    // The longest preset name a state or the present-preset property may carry (UTF-16 units).
    static constexpr CFIndex kMaxPresetNameLength = 1024;
    static constexpr Float64 kDefaultSampleRate = 44100.0;

    AUBase(AudioComponentInstance inInstance, UInt32 numInputElements, UInt32 numOutputElements,
           UInt32 numGroupElements = 0);
    ~AUBase() override;

    void PostConstructor() override { CreateElements(); }
    void PreDestructor() override;

    // Elements.
    void CreateElements();
    virtual AUElement* CreateElement(AudioUnitScope scope, AudioUnitElement element);
    // Changes the number of elements of the input, output or group scope.
    OSStatus SetBusCount(AudioUnitScope scope, UInt32 count);
    virtual bool BusCountWritable(AudioUnitScope) { return false; }
    // Throws kAudioUnitErr_InvalidScope for an unknown scope.
    AUScope& GetScope(AudioUnitScope scope);
    const AUScope& GetScope(AudioUnitScope scope) const;
    AUScope& Globals() { return mGlobal; }
    AUScope& Inputs() { return mInputs; }
    AUScope& Outputs() { return mOutputs; }
    // NULL for a missing element (and for an unknown scope).
    AUElement* GetElement(AudioUnitScope scope, AudioUnitElement element);
    // Throw kAudioUnitErr_InvalidElement for a missing element.
    AUIOElement* GetIOElement(AudioUnitScope scope, AudioUnitElement element);
    AUElement* Globals0() { return mGlobal.GetElement(0); }
    AUInputElement* GetInput(AudioUnitElement element);
    AUOutputElement* GetOutput(AudioUnitElement element);

    // Parameters.
    virtual OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue& value);
    virtual OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue value, UInt32 bufferOffsetInFrames);
    virtual OSStatus ScheduleParameter(const AudioUnitParameterEvent* events, UInt32 numEvents);
    virtual OSStatus GetParameterList(AudioUnitScope scope, AudioUnitParameterID* ids, UInt32& numParameters);
    // kAudioUnitErr_InvalidParameter by default.
    virtual OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info);

    // Properties: the dispatch answers the standard properties and hands the others to
    // the overridable GetPropertyInfo, GetProperty and SetProperty (kAudioUnitErr_InvalidProperty).
    OSStatus DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& dataSize, Boolean& writable);
    OSStatus DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* data);
    OSStatus DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* data, UInt32 dataSize);
    virtual OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& dataSize, Boolean& writable);
    virtual OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data);
    virtual OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* data, UInt32 dataSize);

    // Tells the property's listeners. Inside a render (of any instance, on this thread) it
    // neither allocates nor waits: the notice is delivered later on the main run loop;
    // elsewhere the listeners are called before it returns.
    void PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);
    OSStatus AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData);
    OSStatus RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData,
                                    bool matchUserData);

    // Life cycle.
    OSStatus DoInitialize();
    void DoCleanup();
    OSStatus DoReset(AudioUnitScope scope, AudioUnitElement element);
    virtual OSStatus Initialize() { return noErr; }
    virtual void Cleanup() {}
    virtual OSStatus Reset(AudioUnitScope scope, AudioUnitElement element);
    bool IsInitialized() const { return mInitialized.load(std::memory_order_acquire); }

    // Stream formats: 32-bit float linear PCM, interleaved or not, 1 to 64 channels, a
    // finite rate in (0, 10 MHz], consistent byte counts.
    static bool IsValidFormat(const AudioStreamBasicDescription& format);
    // The byte counts of a float format recomputed for a channel count and interleaving.
    static void ChangeNumberChannels(AudioStreamBasicDescription& format, UInt32 channels, bool interleaved);
    static AudioStreamBasicDescription CanonicalFormat(Float64 sampleRate, UInt32 channels);
    virtual bool StreamFormatWritable(AudioUnitScope, AudioUnitElement) { return !IsInitialized(); }
    virtual bool ValidFormat(AudioUnitScope scope, AudioUnitElement element, const AudioStreamBasicDescription& format);
    // Stores the new format in the element.
    virtual OSStatus ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                        const AudioStreamBasicDescription& previous,
                                        const AudioStreamBasicDescription& format);
    const AudioStreamBasicDescription& GetStreamFormat(AudioUnitScope scope, AudioUnitElement element);
    // The {inputs, outputs} pairs supported; 0 (none listed) by default.
    virtual UInt32 SupportedNumChannels(const AUChannelInfo** outInfo);

    // State: the ClassInfo dictionary {"version" 0, "type", "subtype", "manufacturer" (numbers),
    // "data", "name" (the present preset's name, "Untitled" without one)}. "data" holds the
    // parameter values, every word big-endian: for each scope (global, input, output, group)
    // and each of its elements that has parameters, in order, one record
    //     scope, element, count, then count pairs {parameter id, value as IEEE 754 float bits}.
    // RestoreState checks everything before it changes a parameter: a dictionary (else -50),
    // version 0, this component's type, subtype and manufacturer, every length, existing
    // elements and parameter ids, finite values, a name of at most kMaxPresetNameLength
    // characters (else -10851). The values are set through SetParameter, as the host's are.
    virtual OSStatus SaveState(CFPropertyListRef* outData);
    virtual OSStatus RestoreState(CFPropertyListRef data);

    // Factory presets: GetPresets(NULL) answers noErr when presets are supported.
    virtual OSStatus GetPresets(CFArrayRef* outData) const;
    virtual OSStatus NewFactoryPresetSet(const AUPreset& newFactoryPreset);
    // Makes the preset the present one (the name retained); false for a custom number.
    bool SetAFactoryPresetAsCurrent(const AUPreset& preset);
    // The present preset with its name retained (the caller releases it). Any thread: the
    // present preset is read and replaced under a lock of its own.
    AUPreset CopyCurrentPreset() const;

    virtual Float64 GetLatency() { return 0.0; }
    virtual Float64 GetTailTime() { return 0.0; }
    virtual bool SupportsTail() { return false; }

    // Offline rendering (kAudioUnitProperty_OfflineRender, global scope, a UInt32): the host
    // renders a file rather than live, so the unit must lose no input. Off by default;
    // SetOfflineRender is called on the host's thread when the host changes it.
    bool IsOfflineRender() const { return mOfflineRender.load(std::memory_order_acquire); }
    virtual void SetOfflineRender(bool offline) { mOfflineRender.store(offline, std::memory_order_release); }

    // Host callbacks as the host set them (zeroed otherwise).
    const HostCallbackInfo& GetHostCallbackInfo() const { return mHostCallbackInfo; }
    UInt32 GetMaxFramesPerSlice() const { return mMaxFramesPerSlice; }
    void SetMaxFramesPerSlice(UInt32 frames);

    // Rendering.
    OSStatus DoRender(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp, UInt32 bus,
                      UInt32 frames, AudioBufferList& ioData);
    // Renders one output bus: by default Render once per time stamp.
    virtual OSStatus RenderBus(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                               UInt32 bus, UInt32 frames);
    virtual OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                            UInt32 frames);
    // True (and the time stamp stored as the current render time) when the sample time
    // differs from the last rendered one.
    bool NeedsToRender(const AudioTimeStamp& timeStamp);
    Float64 GetLastRenderedSampleTime() const { return mLastRenderedSampleTime.load(std::memory_order_relaxed); }
    const AudioTimeStamp& CurrentRenderTime() const { return mCurrentRenderTime; }
    void SetCurrentRenderTime(const AudioTimeStamp& timeStamp) { mCurrentRenderTime = timeStamp; }
    OSStatus AddRenderNotification(AURenderCallback proc, void* refCon);
    OSStatus RemoveRenderNotification(AURenderCallback proc, void* refCon);
    // True on a thread inside the render dispatch of any instance.
    static bool InRenderThread();

    // MIDI and sysex: not implemented here.
    virtual OSStatus MIDIEvent(UInt32, UInt32, UInt32, UInt32) { return unimpErr; }
    virtual OSStatus SysEx(const UInt8*, UInt32) { return unimpErr; }

    // Bytes of the ClassInfo "data" of the instance's parameters (see SaveState).
    CFDataRef CopyParameterData() const;

protected:
    struct SPropertyListener
    {
        std::atomic<AudioUnitPropertyID> id{0};
        std::atomic<AudioUnitPropertyListenerProc> proc{nullptr};
        std::atomic<void*> userData{nullptr};
        // Bit 63: a notice waits; bits 32..39 the scope, 0..31 the element.
        std::atomic<UInt64> pending{0};
    };
    struct SRenderNotification
    {
        std::atomic<AURenderCallback> proc{nullptr};
        std::atomic<void*> refCon{nullptr};
    };

    std::atomic<bool> mInitialized{false};

private:
    static void DeliverPendingProperties(CFRunLoopTimerRef timer, void* info);
    void NotifyRender(AudioUnitRenderActionFlags flags, const AudioTimeStamp& timeStamp, UInt32 bus, UInt32 frames,
                      AudioBufferList& ioData);
    OSStatus CheckBufferList(const AUIOElement& element, const AudioBufferList& list, UInt32 frames) const;
    OSStatus SetMaxFramesPerSliceProperty(UInt32 frames);

    AUScope mGlobal;
    AUScope mInputs;
    AUScope mOutputs;
    AUScope mGroups;
    UInt32 mInitNumInputEls;
    UInt32 mInitNumOutputEls;
    UInt32 mInitNumGroupEls;
    bool mElementsCreated = false;
    UInt32 mMaxFramesPerSlice = kDefaultMaxFramesPerSlice;
    // Written by the render thread and by a reset on the host's thread.
    std::atomic<Float64> mLastRenderedSampleTime{-1.0};
    AudioTimeStamp mCurrentRenderTime{};
    HostCallbackInfo mHostCallbackInfo{};
    // Replaces the present preset (the new name retained, the old one released) under its lock.
    void ReplaceCurrentPreset(const AUPreset& preset);

    mutable std::mutex mCurrentPresetLock;
    AUPreset mCurrentPreset{-1, nullptr};
    CFStringRef mNickName = nullptr;
    std::atomic<OSStatus> mLastRenderError{noErr};
    std::atomic<bool> mOfflineRender{false};
    TAUSlotList<SPropertyListener> mPropertyListeners;
    TAUSlotList<SRenderNotification> mRenderNotifications;
    CFRunLoopTimerRef mDeliveryTimer = nullptr;
};
