#pragma once

#include "Vantry/Containers/IVector.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TNCDynamicVector.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/System/CMTEventProvider.h"

#include <AudioToolbox/AudioUnitUtilities.h>
#include <AudioUnit/AudioUnit.h>
#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <memory>

namespace Vantry::Audio::AUHost {

// One parameter of a hosted Audio Unit as a model param. Values are the unit's plain
// values, asked of the unit on every read. Value changes and gestures, whoever makes them,
// reach the three events through an event listener on the host's main run loop, so they
// fire on the GUI thread only; the gesture operations announce through that listener too.
class CAUHostParamAdapter : public virtual DataModel::Objects::ICaptureParam
{
public:
    // The description of the parameter and its text conversion, read once when bound.
    class CAUParamInfoAdapter : public virtual DataModel::Objects::IConstParamInfo,
                                public virtual DataModel::Objects::IParamValueToText
    {
    public:
        explicit CAUParamInfoAdapter(const CAUHostParamAdapter& owner) : m_Owner(owner) {}
        CAUParamInfoAdapter& operator=(const CAUParamInfoAdapter&) = delete;

        const char* GetName() const override { return m_Name.GetString(); }
        // Always empty.
        const char* GetComment() const override { return m_Comment.GetString(); }
        // None.
        const Runtime::IClonableNamedObjectsFactory* GetMetadata() const override { return nullptr; }
        // Never raised.
        Core::IEventProvider& GetInfoChangedEvent() const override { return m_ChangedEvent; }
        ~CAUParamInfoAdapter() override;
        unsigned int GetType() const override { return m_Type; }
        const char* GetUnit() const override { return m_Unit.GetString(); }
        const IParamValueToText* GetValueToText() const override { return this; }
        // Null until the description was read.
        const DataModel::Objects::IParamPositionMapper* GetPositionMapper() const override
        {
            return m_pPositionMapper.get();
        }
        double GetMin() const override { return m_Min; }
        double GetDefault() const override { return m_Default; }
        double GetMax() const override { return m_Max; }

        // The value string at (value - min) of an indexed parameter, else the unit's text of
        // the value, else the value formatted by type.
        Core::CCharString ValueToText(double value) const override;
        // The unit's reading of the text, else the text parsed by type; false unbound or
        // for a null text.
        bool TextToValue(const char* pText, double& value) const override;
        // The same owner and description, sharing the value strings.
        IParamValueToText* Clone() const override;

        // Reads the unit's info of the owner's parameter; a failing read keeps everything.
        void ReadParameterInfo();

        // The retained value strings of an indexed parameter; null when none.
        CFArrayRef GetValueStrings() const { return m_ValueStrings; }

    private:
        CAUParamInfoAdapter(const CAUParamInfoAdapter& other);

        void SetUnitFromInfo(const AudioUnitParameterInfo& info);
        void ReadValueStrings();

        const CAUHostParamAdapter& m_Owner;
        Core::CCharString m_Name;
        Core::CCharString m_Unit;
        Core::CCharString m_Comment;
        double m_Min = 0.0;
        double m_Max = 0.0;
        double m_Default = 0.0;
        mutable Core::CEventProvider m_ChangedEvent;
        std::unique_ptr<DataModel::Objects::IParamPositionMapper> m_pPositionMapper;
        unsigned int m_Type = 2;
        CFArrayRef m_ValueStrings = nullptr;
    };

    CAUHostParamAdapter() : m_Info(*this) {}
    CAUHostParamAdapter(const CAUHostParamAdapter&) = delete;
    CAUHostParamAdapter& operator=(const CAUHostParamAdapter&) = delete;

    Core::IEventProvider& GetValueChangedEvent() const override { return m_ValueChangedEvent; }
    // Disposes of the listener first: no event arrives once it returns.
    ~CAUHostParamAdapter() override;
    // The unit's value; 0.0 unbound or when the unit does not answer.
    double GetValue() const override;
    const DataModel::Objects::IConstParamInfo& GetInfo() const override { return m_Info; }
    const DataModel::Objects::IConstParamInfo& GetObjectInfo() const override { return m_Info; }
    // Sets the unit's parameter and announces the change to the listeners, unless unbound,
    // the unit already holds the value or either value is not a number. The value-changed
    // event fires later, on the main run loop.
    void SetValue(double value) override;
    // Announce a gesture when the state changes; safe from any thread (the state changes by
    // exchange, so two callers announce once).
    void BeginCapture() override;
    void EndCapture() override;
    bool IsCapturing() const override { return m_Capturing.load(); }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_BeginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_EndCaptureEvent; }

    // Binds to the unit's parameter (a null unit unbinds): a new listener, then the
    // description. Called on the GUI thread.
    void SetAudioUnit(AudioUnit unit, AudioUnitParameterID id);

    AudioUnit GetAudioUnit() const { return m_Unit; }
    AudioUnitParameterID GetParameterID() const { return m_ParameterID; }

    // The listener's callback (the adapter as reference); main thread.
    static void OnAudioUnitEvent(void* pRefCon, void* pObject, const AudioUnitEvent* pEvent, UInt64 hostTime,
                                 AudioUnitParameterValue value);

private:
    void DisposeListener();
    // Sends an event of the type for the parameter through the listeners.
    void Announce(AudioUnitEventType type) const;

    AudioUnitParameterID m_ParameterID = 0;
    AudioUnit m_Unit = nullptr;
    AUEventListenerRef m_Listener = nullptr;
    mutable System::CMTEventProvider m_ValueChangedEvent;
    mutable System::CMTEventProvider m_BeginCaptureEvent;
    mutable System::CMTEventProvider m_EndCaptureEvent;
    std::atomic<bool> m_Capturing{false};
    CAUParamInfoAdapter m_Info;
};

using CAUHostParamAdapterVector = Core::TNCDynamicVector<CAUHostParamAdapter, Core::CStepGrowthStrategy>;

// The parameters of a hosted Audio Unit in the order of its parameter list; none without a
// unit or when the list cannot be read.
class CAUHostParamsAdapter
    : public CoreUtilities::TDynamicCollection<CAUHostParamAdapter, DataModel::Objects::ICaptureParam,
                                               Containers::IVector<DataModel::Objects::ICaptureParam>,
                                               CAUHostParamAdapterVector>
{
public:
    explicit CAUHostParamsAdapter(AudioUnit unit);
    CAUHostParamsAdapter(const CAUHostParamsAdapter&) = delete;
    CAUHostParamsAdapter& operator=(const CAUHostParamsAdapter&) = delete;
    ~CAUHostParamsAdapter() override = default;
};

} // namespace Vantry::Audio::AUHost
