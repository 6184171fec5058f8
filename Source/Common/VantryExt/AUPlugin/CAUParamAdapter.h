#pragma once

#include "Vantry/Audio/Plugin/IPluginGUIConnections.h"
#include "Vantry/Audio/Plugin/IStateReadCapture.h"
#include "Vantry/Containers/IConstVector.h"
#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TNCDynamicVector.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/TICaptureObject.h"
#include "Vantry/System/CMTEventProvider.h"

#include <AudioToolbox/AudioUnitUtilities.h>
#include <AudioUnit/AudioUnit.h>

#include <atomic>

namespace Vantry::Audio::Plugin {
class IMIDICCSetting;
} // namespace Vantry::Audio::Plugin

namespace VantryExt::AUPlugin {

using IParamObject =
    Vantry::DataModel::TICaptureObject<double, Vantry::DataModel::Objects::IConstParamInfo>;

// One Audio Unit parameter over one param of the plug-in internals: towards the framework
// the param object, towards the host a normalised value between 0 and 1 mapped through the
// param's controller setting.
//
// A gesture has two owners: the reading of a state (on a host thread) and everyone else (the
// editor's drags, MIDI). Each owner's repeated begins or ends do nothing; the host hears the
// begin when the first owner begins and the end when the last one ends, so a drag that a state
// read overlaps keeps its gesture open, and its values announced, until its own end.
class CAUParamAdapter : public virtual IParamObject, public Vantry::Audio::Plugin::IStateReadCapture
{
public:
    CAUParamAdapter() = default;
    CAUParamAdapter(const CAUParamAdapter&) = delete;
    CAUParamAdapter& operator=(const CAUParamAdapter&) = delete;
    ~CAUParamAdapter() override = default;

    Vantry::Core::IEventProvider& GetValueChangedEvent() const override { return m_ValueChangedEvent; }
    Vantry::Core::IEventProvider& GetBeginCaptureEvent() const override { return m_BeginCaptureEvent; }
    Vantry::Core::IEventProvider& GetEndCaptureEvent() const override { return m_EndCaptureEvent; }
    double GetValue() const override { return m_Value.load(std::memory_order_relaxed); }
    const Vantry::DataModel::Objects::IConstParamInfo& GetInfo() const override { return m_Info; }
    const Vantry::DataModel::Objects::IConstParamInfo& GetObjectInfo() const override { return m_Info; }
    bool IsCapturing() const override { return m_CaptureOwners.load(std::memory_order_acquire) != 0; }

    // The model setter: the plain set, then a value-change announcement to the host while a
    // gesture is open.
    void SetValue(double value) override;
    void BeginCapture() override;
    void EndCapture() override;
    void BeginStateReadCapture() override;
    void EndStateReadCapture() override;

    // Stores a changed value, sets the Audio Unit parameter through the public call (so that
    // the host's listeners see it) and fires the value-changed event.
    void SetPluginValue(double value);
    // The host's value: non-finite values are ignored, others clamped to 0..1; a value that
    // differs from the current normalised one is stored (the parameter is not set again).
    void SetHostValue(float normalized);

    float ToNormalized(double plain) const;
    double FromNormalized(float normalized) const;

    // The text of the plain value of the normalised one (the current value when null), with
    // " " and the unit when the param has one; null without value-to-text. The caller
    // releases the string.
    CFStringRef CopyValueText(const float* pNormalized) const;
    // The normalised value of a text; false for no text or text that does not convert or parse.
    bool ValueFromText(CFStringRef text, float& normalized) const;

    AudioUnitParameterID GetParameterID() const { return m_ParameterID; }

    // Sizes the vector to the descriptions and sets every adapter up: a copy of its
    // description, the default as value, its controller setting, parameter IDs from firstID.
    template <class TVector>
    static void Setup(TVector& adapters, AudioComponentInstance instance, AudioUnitScope scope,
        AudioUnitElement element, const Vantry::Containers::IConstVector<Vantry::DataModel::Objects::IConstParamInfo>& infos,
        Vantry::Containers::IVector<Vantry::Audio::Plugin::IMIDICCSetting>& settings, AudioUnitParameterID firstID)
    {
        const int count = infos.GetCount();
        adapters.SetSize(count, true);
        for (int i = 0; i < count; ++i)
            adapters[i].Assign(instance, scope, element, infos.GetAt(i), &settings.GetAt(i),
                firstID + static_cast<AudioUnitParameterID>(i));
    }

private:
    void Assign(AudioComponentInstance instance, AudioUnitScope scope, AudioUnitElement element,
        const Vantry::DataModel::Objects::IConstParamInfo& info, Vantry::Audio::Plugin::IMIDICCSetting* pSetting,
        AudioUnitParameterID id);
    void Announce(AudioUnitEventType type) const;
    void BeginCaptureOf(unsigned owner);
    void EndCaptureOf(unsigned owner);

    AudioUnitParameterID m_ParameterID = 0;
    AudioComponentInstance m_Instance = nullptr;
    AudioUnitScope m_Scope = kAudioUnitScope_Global;
    AudioUnitElement m_Element = 0;
    Vantry::DataModel::Objects::CParamInfo m_Info;
    Vantry::Audio::Plugin::IMIDICCSetting* m_pSetting = nullptr;
    // Written by the audio, GUI and host threads.
    std::atomic<double> m_Value{0.0};
    // The owners with an open gesture (bits of kOtherCapture and kStateReadCapture).
    std::atomic<unsigned> m_CaptureOwners{0};
    mutable Vantry::System::CMTEventProvider m_ValueChangedEvent;
    mutable Vantry::System::CMTEventProvider m_BeginCaptureEvent;
    mutable Vantry::System::CMTEventProvider m_EndCaptureEvent;
};

using CAUParamAdapterVector = Vantry::Core::TNCDynamicVector<CAUParamAdapter, Vantry::Core::CStepGrowthStrategy>;
using CAUParamAdapterCollection = Vantry::CoreUtilities::TDynamicCollection<CAUParamAdapter, IParamObject,
    Vantry::Audio::Plugin::IPluginParams, CAUParamAdapterVector>;

// The adapters of the input params.
class CAUParamsAdapter : public CAUParamAdapterCollection
{
};

// The adapters of the output params; writable as the internals' output params are, so the
// host can set them as well.
class CConstAUParamsAdapter : public CAUParamAdapterCollection
{
};

} // namespace VantryExt::AUPlugin
