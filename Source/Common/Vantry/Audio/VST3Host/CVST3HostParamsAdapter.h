#pragma once

#include "Vantry/Audio/PluginHost/CHostedParamChanges.h"
#include "Vantry/Containers/IVector.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TNCDynamicVector.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/System/CMTEventProvider.h"

#include <VST3/VST3Interfaces.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Vantry::Audio::VST3Host {

class CVST3HostParamsAdapter;

// One parameter of a hosted VST3 edit controller as a model param. Its value is the plain
// value (the controller's normalizedParamToPlain of the normalised one). The plug-in may
// report edits on any of its threads while the model side reads and writes the param: the
// three events are thread-safe, the capture flag and the notification guard are atomic. With a
// change invoker on the collection, the events only record themselves on the reporting thread
// (no lock, no allocation while a wake is pending) and fire on the invoker's thread, in order
// (PluginHost::CHostedParamEvents).
class CVST3HostParamAdapter : public virtual DataModel::Objects::ICaptureParam
{
public:
    // The description of the parameter and its text conversion.
    class CVST3ParamInfoAdapter;

    // Maps a plain value to the normalised value as position, through the controller.
    class CVST3PositionMapper : public DataModel::Objects::IParamPositionMapper
    {
    public:
        explicit CVST3PositionMapper(const CVST3HostParamAdapter& param) : m_Param(param) {}
        double ValueToPosition(double value) const override;
        double PositionToValue(double position) const override;
        IParamPositionMapper* Clone() const override;
        ~CVST3PositionMapper() override = default;

    private:
        const CVST3HostParamAdapter& m_Param;
    };

    class CVST3ParamInfoAdapter : public virtual DataModel::Objects::IConstParamInfo,
                                  public DataModel::Objects::IParamValueToText
    {
    public:
        explicit CVST3ParamInfoAdapter(const CVST3HostParamAdapter& param) : m_Param(param), m_PositionMapper(param) {}
        CVST3ParamInfoAdapter(const CVST3ParamInfoAdapter&) = delete;
        CVST3ParamInfoAdapter& operator=(const CVST3ParamInfoAdapter&) = delete;

        // The title.
        const char* GetName() const override { return m_Name.GetString(); }
        // The title as well.
        const char* GetComment() const override { return m_Comment.GetString(); }
        // None.
        const Runtime::IClonableNamedObjectsFactory* GetMetadata() const override { return nullptr; }
        // Never raised.
        Core::IEventProvider& GetInfoChangedEvent() const override { return m_ChangedEvent; }
        ~CVST3ParamInfoAdapter() override = default;
        // Step count 1: boolean; 2 or more: integer; 0 or less: real.
        unsigned int GetType() const override;
        const char* GetUnit() const override { return m_Unit.GetString(); }
        const IParamValueToText* GetValueToText() const override { return this; }
        const DataModel::Objects::IParamPositionMapper* GetPositionMapper() const override
        {
            return &m_PositionMapper;
        }
        // The plain values of the normalised 0, default and 1; 0.0 without a controller.
        double GetMin() const override;
        double GetDefault() const override;
        double GetMax() const override;

        // The controller's text of the value; the default text of the param's type when the
        // controller has none; empty (null buffer) without a controller.
        Core::CCharString ValueToText(double value) const override;
        // The controller's reading of the text; false without a controller.
        bool TextToValue(const char* pText, double& value) const override;
        // Bound to the same parameter, without texts of its own.
        IParamValueToText* Clone() const override;

    private:
        friend class CVST3HostParamAdapter;

        const CVST3HostParamAdapter& m_Param;
        Core::CCharString m_Name;
        Core::CCharString m_Comment;
        Core::CCharString m_Unit;
        mutable Core::CEventProvider m_ChangedEvent;
        CVST3PositionMapper m_PositionMapper;
    };

    CVST3HostParamAdapter();
    CVST3HostParamAdapter(const CVST3HostParamAdapter&) = delete;
    CVST3HostParamAdapter& operator=(const CVST3HostParamAdapter&) = delete;

    Core::IEventProvider& GetValueChangedEvent() const override { return m_Events.GetValueChangedEvent(); }
    ~CVST3HostParamAdapter() override = default;
    // The plain value of the controller's normalised value; 0.0 without a controller.
    double GetValue() const override;
    const DataModel::Objects::IConstParamInfo& GetInfo() const override { return m_Info; }
    const DataModel::Objects::IConstParamInfo& GetObjectInfo() const override { return m_Info; }
    // Sets the controller's value and raises the value-changed event once, unless the
    // controller already holds it; edits the plug-in reports from inside the set raise none.
    void SetValue(double value) override;
    // Each raises its event only when the capture state changes.
    void BeginCapture() override;
    void EndCapture() override;
    bool IsCapturing() const override { return m_Capturing.load() == 1; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_Events.GetBeginCaptureEvent(); }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_Events.GetEndCaptureEvent(); }

    // Sets the controller's value from the audio side: no comparison, no event.
    void SetValueFromProcessor(double value);

    Steinberg::int32 GetIndex() const { return m_Index; }
    const Steinberg::Vst::ParameterInfo& GetParameterInfo() const { return m_ParameterInfo; }

private:
    friend class CVST3HostParamsAdapter;

    // Binds the parameter to index of the controller; without an info (null) it keeps no
    // controller and behaves as disconnected.
    void Assign(Steinberg::Vst::IEditController* pController, Steinberg::int32 index,
                const Steinberg::Vst::ParameterInfo* pInfo, std::atomic<double>* pValue,
                std::atomic<std::uint64_t>* pGeneration);
    void Detach();
    // Raises the value-changed event unless a notification of this parameter is already
    // under way (the plug-in reporting an edit the host is making).
    void NotifyValueChanged();
    // Stores the normalised value and sets it in the controller, with the guard raised.
    void StoreAndSet(double normalized);

    Steinberg::Vst::IEditController* m_pController = nullptr;
    Steinberg::int32 m_Index = -1;
    Steinberg::Vst::ParameterInfo m_ParameterInfo{};
    PluginHost::CHostedParamEvents m_Events;
    std::atomic<Steinberg::int32> m_Capturing{0};
    std::atomic<Steinberg::int32> m_NotificationGuard{0};
    CVST3ParamInfoAdapter m_Info;
    std::atomic<double>* m_pValue = nullptr;
    std::atomic<std::uint64_t>* m_pGeneration = nullptr;
};

using CVST3HostParamAdapterVector = Core::TNCDynamicVector<CVST3HostParamAdapter, Core::CStepGrowthStrategy>;

// The parameters of a hosted VST3 edit controller. Exposed as params are those up to the
// last automatable one (the non-automatable ones before it included); GetParamCount counts
// every parameter the controller reported. Beside the params the collection keeps the
// normalised value and the id of every parameter by the controller's index; the audio side
// reads the values without a lock while the model side and the plug-in write them. The params'
// events may be deferred to a change invoker (PluginHost::CHostedParamChanges, after the
// collection among the bases so that a queued wake stops before the params go).
class CVST3HostParamsAdapter
    : public CoreUtilities::TDynamicCollection<CVST3HostParamAdapter, DataModel::Objects::ICaptureParam,
                                               Containers::IVector<DataModel::Objects::ICaptureParam>,
                                               CVST3HostParamAdapterVector>,
      public PluginHost::CHostedParamChanges
{
public:
    // Takes one reference on the controller, which may be null (no parameters).
    explicit CVST3HostParamsAdapter(Steinberg::Vst::IEditController* pController);
    CVST3HostParamsAdapter(const CVST3HostParamsAdapter&) = delete;
    CVST3HostParamsAdapter& operator=(const CVST3HostParamsAdapter&) = delete;
    ~CVST3HostParamsAdapter() override;

    // The number of parameters the controller reported.
    Steinberg::int32 GetParamCount() const { return m_ParamCount; }
    // The id of the parameter at the controller's index; kNoParamId when its info could not
    // be read or the index is out of range.
    Steinberg::Vst::ParamID GetParamId(Steinberg::int32 index) const;
    // The normalised value of the parameter at the controller's index; 0.0 out of range.
    double GetParamValue(Steinberg::int32 index) const;
    // Stores the normalised value of the parameter at the controller's index for the audio
    // side, without an event; out of range: nothing.
    void SetParamValue(Steinberg::int32 index, double normalized);
    // Counts the stores into the values: a reader that saw the same count before and after
    // reading them missed no store.
    std::uint64_t GetValuesGeneration() const { return m_ValuesGeneration.load(std::memory_order_acquire); }
    // The index of the automatable parameter with the id, or -1.
    Steinberg::int32 FindAutomatableIndex(Steinberg::Vst::ParamID id) const;
    // An edit reported by the plug-in: stores the value for the audio side and raises the
    // value-changed event of the exposed param (see CVST3HostParamAdapter::SetValue).
    // Unknown ids are ignored.
    void OnPerformEdit(Steinberg::Vst::ParamID id, double normalized);
    // Lets go of the controller: every param reads 0.0 and ignores writes from now on; the
    // values, ids and params stay.
    void Disconnect();

private:
    void Build();
    void DetachParams();

    static_assert(std::atomic<double>::is_always_lock_free, "parameter values are read on the audio thread");

    Steinberg::Vst::IEditController* m_pController = nullptr;
    Steinberg::int32 m_ParamCount = 0;
    std::unique_ptr<std::atomic<double>[]> m_Values;
    std::atomic<std::uint64_t> m_ValuesGeneration{0};
    std::vector<Steinberg::Vst::ParamID> m_Ids;
    std::map<Steinberg::Vst::ParamID, Steinberg::int32> m_AutomatableIndexes;
    std::map<Steinberg::Vst::ParamID, Steinberg::int32> m_AllIndexes;
};

} // namespace Vantry::Audio::VST3Host
