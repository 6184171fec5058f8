// The Audio Unit properties of the effect beyond the kit's: the Cocoa view, the text and value
// of parameters, the MIDI output, the output curves and the input analysis; latency, tail and
// offline rendering.

#include "VantryExt/AUPlugin/CAUPlug.h"

#include "VantryExt/AUPlugin/AUOutputCurveProperty.h"
#include "VantryExt/AUPlugin/CocoaViewFactory.h"

#include <memory>

namespace VantryExt::AUPlugin {

namespace {

constexpr AudioUnitPropertyID kPropertyAnnounced = 1000;
constexpr Float64 kUnknownTailSeconds = 86401.0;

} // namespace

// Answers for the global scope here; a return inside the switch ends the query, while a break or
// another scope leaves the answer to the kit. Each size has to match what GetProperty writes into
// the host's memory for the same ID.
OSStatus CAUPlug::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
    UInt32& dataSize, Boolean& writable)
{
    if (scope == kAudioUnitScope_Global)
    {
        // Input and output params share one ID range, inputs first: 10 inputs and 3 outputs make 0
        // to 12 valid.
        const UInt32 parameters = static_cast<UInt32>(m_InputParams.GetCount() + m_OutputParams.GetCount());
        switch (id)
        {
        case kAudioUnitProperty_MIDIOutputCallbackInfo:
        case kGUIObjectProperty:
            dataSize = sizeof(void*);
            writable = false;
            return noErr;
        case kAudioUnitProperty_MIDIOutputCallback:
            dataSize = sizeof(AUMIDIOutputCallbackStruct);
            writable = true;
            return noErr;
        case kPropertyAnnounced:
            dataSize = 4;
            writable = false;
            return noErr;
        case kAudioUnitProperty_CocoaUI:
            dataSize = sizeof(AudioUnitCocoaViewInfo);
            writable = false;
            return noErr;
        case kAudioUnitProperty_ParameterStringFromValue:
        case kAudioUnitProperty_ParameterValueFromString:
            if (element >= parameters)
                return kAudioUnitErr_InvalidElement;
            dataSize = id == kAudioUnitProperty_ParameterStringFromValue ? sizeof(AudioUnitParameterStringFromValue)
                                                                         : sizeof(AudioUnitParameterValueFromString);
            writable = false;
            return noErr;
        case kAudioUnitProperty_OutputCurve:
            if (element >= static_cast<UInt32>(m_Internals.GetOutputCurves().GetCount()))
                return kAudioUnitErr_InvalidElement;
            dataSize = sizeof(AudioUnitOutputCurve);
            writable = false;
            return noErr;
        case kAudioUnitProperty_InputAnalysis:
            // Without the interface the property falls to the kit, whatever the element; the
            // element is judged only once the DSP offers an analysis.
            if (GetInputAnalysis() == nullptr)
                break;
            if (element != 0)
                return kAudioUnitErr_InvalidElement;
            dataSize = sizeof(AudioUnitInputAnalysis);
            writable = false;
            return noErr;
        default:
            break;
        }
    }
    return AUMIDIEffectBase::GetPropertyInfo(id, scope, element, dataSize, writable);
}

// Fills the host's request in place: the host gives inNumberPoints positions in inX and gets one
// curve value for each in outValues, then the name and the x range. With 0 points the arrays may
// be null and just the name and range come back.
OSStatus CAUPlug::GetOutputCurve(AudioUnitElement element, void* data)
{
    auto& curves = m_Internals.GetOutputCurves();
    if (element >= static_cast<UInt32>(curves.GetCount()))
        return kAudioUnitErr_InvalidElement;
    auto& request = *static_cast<AudioUnitOutputCurve*>(data);
    if (request.inNumberPoints > 0 && (request.inX == nullptr || request.outValues == nullptr))
        return paramErr;
    const auto& factory = curves.GetAt(static_cast<int>(element));
    if (request.inNumberPoints > 0)
    {
        // The factory hands out a copy read under the hand-over lock.
        std::unique_ptr<const Vantry::Math::IFunction> pCurve(&factory.GetValue());
        // One copy serves all points, so a curve replaced during the loop cannot mix two shapes in
        // one answer.
        for (UInt32 i = 0; i < request.inNumberPoints; ++i)
            request.outValues[i] = pCurve->GetValue(request.inX[i]);
    }
    const auto& info = factory.GetInfo();
    const char* pName = info.GetName();
    // The string is created for the caller, who has to release it; a missing name becomes empty
    // text.
    request.outName = CFStringCreateWithCString(nullptr, pName != nullptr ? pName : "", kCFStringEncodingUTF8);
    request.outXMinimum = info.GetXInfo().GetMin();
    request.outXMaximum = info.GetXInfo().GetMax();
    return noErr;
}

OSStatus CAUPlug::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data)
{
    if (scope == kAudioUnitScope_Global)
    {
        const UInt32 parameters = static_cast<UInt32>(m_InputParams.GetCount() + m_OutputParams.GetCount());
        switch (id)
        {
        case kAudioUnitProperty_CocoaUI:
            return GetCocoaUIProperty(data);
        case kAudioUnitProperty_ParameterStringFromValue:
        {
            // The struct is request and answer at once. The param is picked by the ID inside it
            // and not by the element, so that ID is checked here.
            auto& request = *static_cast<AudioUnitParameterStringFromValue*>(data);
            if (request.inParamID >= parameters)
                return kAudioUnitErr_InvalidElement;
            // A null inValue asks for the current value's text. The host owns the returned string.
            request.outString = CopyParameterValueText(request.inParamID, request.inValue);
            return noErr;
        }
        case kAudioUnitProperty_ParameterValueFromString:
        {
            auto& request = *static_cast<AudioUnitParameterValueFromString*>(data);
            if (request.inParamID >= parameters)
                return kAudioUnitErr_InvalidElement;
            // The local value keeps a failed parse from changing outValue.
            float value = 0.0f;
            const OSStatus status = ParameterValueFromText(request.inParamID, request.inString, value);
            if (status == noErr)
                request.outValue = value;
            return status;
        }
        case kAudioUnitProperty_MIDIOutputCallbackInfo:
        {
            // Null callbacks mean the array neither retains nor releases its entry, which suits a
            // CFSTR constant that lives as long as the program. One entry stands for one MIDI
            // output, and the array passes to the host.
            CFMutableArrayRef names = CFArrayCreateMutable(nullptr, 1, nullptr);
            CFArrayAppendValue(names, CFSTR("MIDI Out"));
            *static_cast<CFArrayRef*>(data) = names;
            return noErr;
        }
        case kGUIObjectProperty:
            *static_cast<void**>(data) = m_Internals.GetGUI();
            return noErr;
        case kAudioUnitProperty_OutputCurve:
            return GetOutputCurve(element, data);
        case kAudioUnitProperty_InputAnalysis:
        {
            Vantry::Audio::DSP::IInputAnalysis* pAnalysis = GetInputAnalysis();
            if (pAnalysis == nullptr)
                break;
            if (element != 0)
                return kAudioUnitErr_InvalidElement;
            // One report is taken and then spread over the fields, so the counts belong together.
            const Vantry::Audio::DSP::SInputAnalysisReport report = pAnalysis->GetInputAnalysisReport();
            auto& out = *static_cast<AudioUnitInputAnalysis*>(data);
            // Clearing first gives any field not set below a defined zero.
            out = AudioUnitInputAnalysis{};
            out.outDroppedBlocks = static_cast<UInt64>(report.droppedBlocks);
            out.outDroppedFrames = static_cast<UInt64>(report.droppedSamples);
            out.outNonFiniteSamples = static_cast<UInt64>(report.nonFiniteSamples);
            out.outCompletedFrames = static_cast<UInt64>(report.completedFrames);
            out.outFrameLength = static_cast<UInt32>(report.frameLength);
            out.outFramesInFlight = static_cast<UInt32>(report.framesInFlight);
            out.outBinCount = static_cast<UInt32>(report.binCount);
            out.outBinSpacing = report.binSpacing;
            out.outQueueFrames = static_cast<UInt32>(report.queueLength);
            out.outMaximumFrames = static_cast<UInt32>(report.maxBlockLength);
            return noErr;
        }
        default:
            break;
        }
    }
    return AUMIDIEffectBase::GetProperty(id, scope, element, data);
}

OSStatus CAUPlug::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
    const void* data, UInt32 dataSize)
{
    if (scope == kAudioUnitScope_Global && id == kAudioUnitProperty_MIDIOutputCallback)
    {
        // The host's memory is read as a whole struct, so a size that differs in either direction
        // is refused before the data is touched.
        if (dataSize != sizeof(AUMIDIOutputCallbackStruct))
            return kAudioUnitErr_InvalidPropertyValue;
        SetMIDIOutputCallback(*static_cast<const AUMIDIOutputCallbackStruct*>(data));
        return noErr;
    }
    return AUMIDIEffectBase::SetProperty(id, scope, element, data, dataSize);
}

Vantry::Audio::DSP::IInputAnalysis* CAUPlug::GetInputAnalysis()
{
    // The cast gives null both when there is no DSP and when the DSP lacks the interface, so
    // callers need a single check.
    return dynamic_cast<Vantry::Audio::DSP::IInputAnalysis*>(m_Internals.GetDSP());
}

void CAUPlug::SetOfflineRender(bool offline)
{
    // The kit learns the mode first, even if the DSP has no analysis: ProcessBlock reads it back
    // through IsOfflineRender to publish outputs with each block.
    AUMIDIEffectBase::SetOfflineRender(offline);
    Vantry::Audio::DSP::IInputAnalysis* pAnalysis = GetInputAnalysis();
    if (pAnalysis == nullptr)
        return;
    pAnalysis->SetOfflineRendering(offline);
    // The analysis of what a live render queued is now complete: published at once, as the
    // initialisation does, so the host can read it without rendering more.
    if (offline && IsInitialized())
        m_Internals.HandOverOutputs(true);
}

// Converts samples to seconds at the rate of output bus 0: 480 samples at 48000 Hz give 0.01. A
// rate of 0 gives 0 instead of a division by zero.
Float64 CAUPlug::GetLatency()
{
    const Float64 rate = GetOutput(0)->GetStreamFormat().mSampleRate;
    return rate > 0.0 ? GetLatencySamples() / rate : 0.0;
}

// A negative tail has no length in seconds, so it maps to the fixed large value, as does a missing
// rate. A tail of 0 is a real answer and gives 0 seconds; 24000 samples at 48000 Hz give 0.5.
Float64 CAUPlug::GetTailTime()
{
    const Float64 rate = GetOutput(0)->GetStreamFormat().mSampleRate;
    const int32_t tail = GetTailSamples();
    return rate > 0.0 && tail >= 0 ? tail / rate : kUnknownTailSeconds;
}

} // namespace VantryExt::AUPlugin
