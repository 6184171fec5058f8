// A small effect for the host's tests, built into a plug-in bundle by the tests: it passes
// its input through times "Gain", answers value texts (properties 33 and 38), has three
// factory presets, takes controller 7 as the gain, and shows three output curves through
// property 64001: the mean level of each output channel since the start ("Level(1)",
// "Level(2)"; the second reads the floor in "Mono" and for mono input) and "Frequency",
// whose value is x. "Fail Render" makes the render fail. Buses report the one layout tag 0
// to hosts whose executable name begins with "live" or "Live". With VANTRY_HOST_TEST_EXIT set
// to N, the first render builds a static object of its own and the Nth render has the main thread
// call exit(0) and waits until the exit has begun; a render thread that then outlives the
// module's static objects, or that first one, ends the process with SIGABRT.

#include "Source/Common/VantryExt/AUPlugin/AUOutputCurveProperty.h"

#include <AudioUnit/AUMIDIEffectBase.h>
#include <AudioUnit/AUPlugInDispatch.h>
#include <mach-o/dyld.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr AudioUnitParameterID kGain = 0;
constexpr AudioUnitParameterID kStereoMode = 1;
constexpr AudioUnitParameterID kFailRender = 2;
constexpr double kFloor = -200.0;
constexpr UInt32 kCurves = 3;
const char* const kCurveNames[kCurves] = {"Level(1)", "Level(2)", "Frequency"};

bool HostNameBeginsWithLive()
{
    char path[4096];
    uint32_t size = sizeof(path);
    if (_NSGetExecutablePath(path, &size) != 0)
        return false;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    return std::strncmp(name, "live", 4) == 0 || std::strncmp(name, "Live", 4) == 0;
}

template <class Base>
class TLayoutElement : public Base
{
public:
    using Base::Base;

    UInt32 GetChannelLayoutTags(AudioChannelLayoutTag* tags) override
    {
        if (!HostNameBeginsWithLive())
            return 0;
        if (tags)
            tags[0] = 0;
        return 1;
    }
};

std::string Text(CFStringRef string)
{
    char buffer[256];
    return string && CFStringGetCString(string, buffer, sizeof(buffer), kCFStringEncodingUTF8) ? buffer : "";
}

std::atomic<bool> g_bExitScheduled{false};
std::atomic<bool> g_bExitBegun{false};
std::atomic<bool> g_bRenderThreadEnded{false};

// Marks the end of the thread that rendered.
struct SRenderThreadMark
{
    bool rendered = false;
    ~SRenderThreadMark()
    {
        if (rendered)
            g_bRenderThreadEnded = true;
    }
};
thread_local SRenderThreadMark t_RenderThread;

// Destroyed with the module's static objects at exit.
struct SExitCheck
{
    ~SExitCheck()
    {
        if (g_bExitScheduled && !g_bRenderThreadEnded)
            std::abort();
    }
} s_ExitCheck;

// Built by the first render: destroyed at exit before the statics built earlier.
struct SFirstRenderCheck
{
    ~SFirstRenderCheck()
    {
        if (g_bExitScheduled && !g_bRenderThreadEnded)
            std::abort();
    }
};

// The render that has the main thread exit, 0 for none.
int ExitRender()
{
    const char* pValue = std::getenv("VANTRY_HOST_TEST_EXIT");
    return pValue ? std::atoi(pValue) : 0;
}

void TouchFirstRenderCheck()
{
    static SFirstRenderCheck s_Check;
    (void)s_Check;
}

void OnExitBegun()
{
    g_bExitBegun = true;
    g_bExitBegun.notify_all();
}

// Render thread: the main thread's loop calls exit(0) next; returns once the exit has begun.
// The handler that tells it is registered by the main thread's loop, after the host's own
// handler (which joins the render thread), so that the exit runs it first. Registered from the
// render thread, it could come before the host's and run after that join: a deadlock.
void ExitFromTheMainThread()
{
    t_RenderThread.rendered = true;
    if (g_bExitScheduled.exchange(true))
        return;
    CFRunLoopTimerRef timer = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent(), 0, 0, 0,
                                                   [](CFRunLoopTimerRef, void*) {
                                                       std::atexit(&OnExitBegun);
                                                       std::exit(0);
                                                   },
                                                   nullptr);
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopCommonModes);
    g_bExitBegun.wait(false);
}

class CHostTestEffect : public AUMIDIEffectBase
{
public:
    explicit CHostTestEffect(AudioComponentInstance ci) : AUMIDIEffectBase(ci)
    {
        CreateElements();
        Globals0()->UseIndexedParameters(3);
        Globals0()->SetParameter(kGain, 1.0f);
        Globals0()->SetParameter(kStereoMode, 0.0f);
        Globals0()->SetParameter(kFailRender, 0.0f);
    }

    AUElement* CreateElement(AudioUnitScope scope, AudioUnitElement element) override
    {
        if (scope == kAudioUnitScope_Input)
            return new TLayoutElement<AUInputElement>(this);
        if (scope == kAudioUnitScope_Output)
            return new TLayoutElement<AUOutputElement>(this);
        return AUMIDIEffectBase::CreateElement(scope, element);
    }

    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info) override
    {
        if (scope != kAudioUnitScope_Global || id > kFailRender)
            return kAudioUnitErr_InvalidParameter;
        static const char* const names[] = {"Gain", "Stereo Mode", "Fail Render"};
        std::strcpy(info.name, names[id]);
        info.unit = id == kGain ? kAudioUnitParameterUnit_LinearGain
                                : id == kStereoMode ? kAudioUnitParameterUnit_Indexed : kAudioUnitParameterUnit_Boolean;
        info.minValue = 0.0f;
        info.maxValue = id == kGain ? 2.0f : 1.0f;
        info.defaultValue = id == kGain ? 1.0f : 0.0f;
        info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
        return noErr;
    }

    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& dataSize, Boolean& writable) override
    {
        if (id == kAudioUnitProperty_ParameterStringFromValue || id == kAudioUnitProperty_ParameterValueFromString)
        {
            dataSize = id == kAudioUnitProperty_ParameterStringFromValue ? sizeof(AudioUnitParameterStringFromValue)
                                                                         : sizeof(AudioUnitParameterValueFromString);
            writable = false;
            return noErr;
        }
        if (id == kAudioUnitProperty_OutputCurve)
        {
            if (scope != kAudioUnitScope_Global)
                return kAudioUnitErr_InvalidScope;
            if (element >= kCurves)
                return kAudioUnitErr_InvalidElement;
            dataSize = sizeof(AudioUnitOutputCurve);
            writable = false;
            return noErr;
        }
        return AUMIDIEffectBase::GetPropertyInfo(id, scope, element, dataSize, writable);
    }

    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data) override
    {
        if (id == kAudioUnitProperty_ParameterStringFromValue)
        {
            auto& request = *static_cast<AudioUnitParameterStringFromValue*>(data);
            if (request.inParamID > kFailRender)
                return kAudioUnitErr_InvalidElement;
            AudioUnitParameterValue value = 0.0f;
            if (request.inValue)
                value = *request.inValue;
            else
                Globals0()->GetParameter(request.inParamID, value);
            char text[32];
            if (request.inParamID == kStereoMode)
                std::snprintf(text, sizeof(text), "%s", value < 0.5f ? "Stereo" : "Mono");
            else
                std::snprintf(text, sizeof(text), "%.3f", static_cast<double>(value));
            request.outString = CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
            return noErr;
        }
        if (id == kAudioUnitProperty_ParameterValueFromString)
        {
            auto& request = *static_cast<AudioUnitParameterValueFromString*>(data);
            if (request.inParamID > kFailRender)
                return kAudioUnitErr_InvalidElement;
            const std::string text = Text(request.inString);
            if (request.inParamID == kStereoMode && (text == "Stereo" || text == "Mono"))
            {
                request.outValue = text == "Mono" ? 1.0f : 0.0f;
                return noErr;
            }
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            const double high = request.inParamID == kGain ? 2.0 : 1.0;
            if (text.empty() || *end != '\0' || !(value >= 0.0 && value <= high))
                return kAudioUnitErr_InvalidPropertyValue;
            request.outValue = static_cast<AudioUnitParameterValue>(value);
            return noErr;
        }
        if (id == kAudioUnitProperty_OutputCurve)
            return ReadCurve(element, *static_cast<AudioUnitOutputCurve*>(data));
        return AUMIDIEffectBase::GetProperty(id, scope, element, data);
    }

    OSStatus HandleControlChange(UInt8, UInt8 controller, UInt8 value, UInt32) override
    {
        if (controller == 7)
            Globals0()->SetParameter(kGain, static_cast<AudioUnitParameterValue>(value) / 64.0f);
        return noErr;
    }

    OSStatus GetPresets(CFArrayRef* outData) const override
    {
        if (!outData)
            return noErr;
        CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 3, nullptr);
        for (const AUPreset& preset : mPresets)
            CFArrayAppendValue(array, &preset);
        *outData = array;
        return noErr;
    }

    OSStatus NewFactoryPresetSet(const AUPreset& preset) override
    {
        if (preset.presetNumber < 0 || preset.presetNumber >= 3)
            return kAudioUnitErr_InvalidProperty;
        static const float gains[] = {1.0f, 0.5f, 0.0f};
        Globals0()->SetParameter(kGain, gains[preset.presetNumber]);
        SetAFactoryPresetAsCurrent(mPresets[preset.presetNumber]);
        return noErr;
    }

    OSStatus ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList& input, AudioBufferList& output,
                                UInt32 frames) override
    {
        AudioUnitParameterValue gain = 1.0f;
        AudioUnitParameterValue mode = 0.0f;
        AudioUnitParameterValue fail = 0.0f;
        Globals0()->GetParameter(kGain, gain);
        Globals0()->GetParameter(kStereoMode, mode);
        Globals0()->GetParameter(kFailRender, fail);
        if (fail > 0.5f)
            return kAudioUnitErr_CannotDoInCurrentContext;
        if (mExitAtRender > 0)
        {
            // A static built in the render that the exit interrupts cannot outlive the thread.
            if (mExitAtRender > 1)
                TouchFirstRenderCheck();
            if (++mRenders == mExitAtRender)
                ExitFromTheMainThread();
        }
        std::lock_guard<std::mutex> lock(mLevelMutex);
        for (UInt32 b = 0; b < input.mNumberBuffers && b < output.mNumberBuffers; ++b)
        {
            const auto* in = static_cast<const float*>(input.mBuffers[b].mData);
            auto* out = static_cast<float*>(output.mBuffers[b].mData);
            for (UInt32 i = 0; i < frames; ++i)
            {
                out[i] = in[i] * gain;
                if (b < 2 && !(b == 1 && mode > 0.5f))
                    mSquares[b] += static_cast<double>(out[i]) * static_cast<double>(out[i]);
            }
            if (b < 2)
                mFrames[b] += frames;
        }
        return noErr;
    }

private:
    OSStatus ReadCurve(UInt32 index, AudioUnitOutputCurve& request)
    {
        if (index >= kCurves)
            return kAudioUnitErr_InvalidElement;
        if (request.inNumberPoints > 0 && (!request.inX || !request.outValues))
            return paramErr;
        double level = kFloor;
        {
            std::lock_guard<std::mutex> lock(mLevelMutex);
            if (index < 2 && mFrames[index] > 0 && mSquares[index] > 0.0)
                level = 10.0 * std::log10(mSquares[index] / static_cast<double>(mFrames[index]));
        }
        for (UInt32 i = 0; i < request.inNumberPoints; ++i)
            request.outValues[i] = index == 2 ? request.inX[i] : level;
        request.outName = CFStringCreateWithCString(nullptr, kCurveNames[index], kCFStringEncodingUTF8);
        request.outXMinimum = 10.0;
        request.outXMaximum = 22000.0;
        return noErr;
    }

    const int mExitAtRender = ExitRender();
    int mRenders = 0;
    AUPreset mPresets[3] = {{0, CFSTR("Unity")}, {1, CFSTR("Half")}, {2, CFSTR("Silent")}};
    std::mutex mLevelMutex;
    double mSquares[2] = {0.0, 0.0};
    UInt64 mFrames[2] = {0, 0};
};

} // namespace

extern "C" __attribute__((visibility("default"))) AudioComponentPlugInInterface*
VantryHostTestEffectFactory(const AudioComponentDescription* desc)
{
    return AUComponentFactory<CHostTestEffect>::Factory(desc);
}

extern "C" __attribute__((visibility("default"))) AudioComponentPlugInInterface*
VantryHostTestNullFactory(const AudioComponentDescription*)
{
    return nullptr;
}
