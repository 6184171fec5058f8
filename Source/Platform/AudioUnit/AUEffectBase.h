#pragma once

// An effect: one input and one output bus, a bypass flag, processing in place.

#include <AudioUnit/AUBase.h>

#include <atomic>

class AUEffectBase : public AUBase
{
public:
    explicit AUEffectBase(AudioComponentInstance inInstance, bool inProcessesInPlace = true);

    // Requires equal input and output channel counts unless channel configurations are
    // listed (-10868); a subclass may replace it.
    OSStatus Initialize() override;
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& dataSize, Boolean& writable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
                         UInt32 dataSize) override;

    // The bypass flag is read by the render while the host sets it.
    bool IsBypassEffect() const { return mBypassEffect.load(std::memory_order_relaxed); }
    virtual void SetBypassEffect(bool bypass) { mBypassEffect.store(bypass, std::memory_order_relaxed); }
    bool ProcessesInPlace() const { return mProcessesInPlace; }
    void SetProcessesInPlace(bool inPlace) { mProcessesInPlace = inPlace; }

    // Pulls input 0, then processes it into output 0 (copies it when bypassed); in place,
    // the output refers to the input's buffers.
    OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                    UInt32 frames) override;
    // Copies the input by default.
    virtual OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags, const AudioBufferList& input,
                                        AudioBufferList& output, UInt32 frames);

private:
    std::atomic<bool> mBypassEffect{false};
    bool mProcessesInPlace;
};
