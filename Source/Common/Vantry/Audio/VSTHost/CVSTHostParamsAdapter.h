#pragma once

#include "Vantry/Audio/PluginHost/CHostedParamChanges.h"
#include "Vantry/Containers/IVector.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TNCDynamicVector.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"
#include "Vantry/DataModel/Objects/CLinearPositionMapper.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/IConstParamInfo.h"
#include "Vantry/DataModel/Objects/IParamValueToText.h"

#include <VST2/VST2.h>

#include <atomic>
#include <cstdint>

namespace Vantry::Audio::VSTHost {

class CVSTHostParamsAdapter;

// One parameter of a hosted VST 2 plug-in as a model param. The value is the plug-in's
// normalised value, asked anew on every read. The events fire from the host callback: changes
// and gestures this side makes go through the host callback too (audioMasterAutomate,
// audioMasterBeginEdit, audioMasterEndEdit), so they look the same whoever made them.
//
// Any thread may read, set and capture; the events' listeners run on the thread that made the
// plug-in call the host, which may be the audio thread, unless the collection has a change
// invoker: then a value change or a gesture's edge only records itself (no lock, no allocation
// while a wake of the invoker is pending) and the events fire on the invoker's thread, in order
// (PluginHost::CHostedParamEvents).
class CVSTHostParamAdapter : public virtual DataModel::Objects::ICaptureParam
{
public:
    // The parameter's description: the plug-in's name and label, a real value in 0 … 1, shown
    // through the plug-in's display text while it is the current value.
    class CVSTParamInfoAdapter : public virtual DataModel::Objects::IConstParamInfo,
                                 public virtual DataModel::Objects::IParamValueToText
    {
    public:
        explicit CVSTParamInfoAdapter(const CVSTHostParamAdapter& owner);
        CVSTParamInfoAdapter(const CVSTParamInfoAdapter&) = delete;
        CVSTParamInfoAdapter& operator=(const CVSTParamInfoAdapter&) = delete;
        ~CVSTParamInfoAdapter() override;

        const char* GetName() const override { return m_Name.GetString(); }
        // Always empty.
        const char* GetComment() const override { return m_Comment.GetString(); }
        const Runtime::IClonableNamedObjectsFactory* GetMetadata() const override { return nullptr; }
        // Never fired.
        Core::IEventProvider& GetInfoChangedEvent() const override { return m_ChangedEvent; }
        // Real.
        unsigned int GetType() const override;
        const char* GetUnit() const override { return m_Unit.GetString(); }
        const DataModel::Objects::IParamValueToText* GetValueToText() const override { return this; }
        const DataModel::Objects::IParamPositionMapper* GetPositionMapper() const override { return &m_Mapper; }
        double GetMin() const override { return 0.0; }
        double GetDefault() const override { return 0.0; }
        double GetMax() const override { return 1.0; }

        // The plug-in's display text for its current value (a value equal to it as a 32-bit
        // float); any other value, or an empty display text, as "%.2f". Empty without an effect.
        Core::CCharString ValueToText(double value) const override;
        bool TextToValue(const char* pText, double& value) const override;
        // A converter over the same parameter, with an empty name and unit.
        DataModel::Objects::IParamValueToText* Clone() const override;

        // Reads the name (effGetParamName) and the unit (effGetParamLabel) once.
        void RefreshTexts();

    private:
        const CVSTHostParamAdapter& m_Owner;
        Core::CCharString m_Unit;
        Core::CCharString m_Name;
        Core::CCharString m_Comment;
        mutable Core::CEventProvider m_ChangedEvent;
        DataModel::Objects::CLinearPositionMapper m_Mapper;
    };

    CVSTHostParamAdapter();
    CVSTHostParamAdapter(const CVSTHostParamAdapter&) = delete;
    CVSTHostParamAdapter& operator=(const CVSTHostParamAdapter&) = delete;
    ~CVSTHostParamAdapter() override;

    // Binds the adapter once, before use.
    void Bind(AEffect* pEffect, audioMasterCallback hostCallback, std::int32_t index);

    Core::IEventProvider& GetValueChangedEvent() const override { return m_Events.GetValueChangedEvent(); }
    // The plug-in's getParameter; 0 without an effect.
    double GetValue() const override;
    const DataModel::Objects::IConstParamInfo& GetInfo() const override { return m_Info; }
    const DataModel::Objects::IConstParamInfo& GetObjectInfo() const override { return m_Info; }
    // Sets the value as a 32-bit float when it differs from the plug-in's, then announces it
    // through audioMasterAutomate.
    void SetValue(double value) override;
    // A gesture starts (ends) once, however many threads ask: audioMasterBeginEdit
    // (audioMasterEndEdit) goes to the host callback only on the change.
    void BeginCapture() override;
    void EndCapture() override;
    bool IsCapturing() const override { return m_Capturing.load(std::memory_order_acquire); }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_Events.GetBeginCaptureEvent(); }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_Events.GetEndCaptureEvent(); }

    // Called by the host callback, which checks the index.
    void NotifyValueChanged() { m_Events.ValueChanged(); }
    void OnBeginEdit();
    void OnEndEdit();

    AEffect* GetEffect() const { return m_pEffect; }
    std::int32_t GetIndex() const { return m_Index; }
    CVSTParamInfoAdapter& GetDescription() { return m_Info; }
    PluginHost::CHostedParamEvents& GetEvents() { return m_Events; }

private:
    std::int32_t m_Index = 0;
    AEffect* m_pEffect = nullptr;
    PluginHost::CHostedParamEvents m_Events;
    std::atomic<bool> m_Capturing{false};
    audioMasterCallback m_HostCallback = nullptr;
    CVSTParamInfoAdapter m_Info;
};

// The parameters of a hosted VST 2 plug-in: element i is the plug-in's parameter i. Their
// events may be deferred to a change invoker (PluginHost::CHostedParamChanges, after the
// collection among the bases so that a queued wake stops before the parameters go).
class CVSTHostParamsAdapter
    : public CoreUtilities::TDynamicCollection<CVSTHostParamAdapter, DataModel::Objects::ICaptureParam,
          Containers::IVector<DataModel::Objects::ICaptureParam>, Core::TNCDynamicVector<CVSTHostParamAdapter>>,
      public PluginHost::CHostedParamChanges
{
public:
    // One adapter per parameter (numParams of them, none for a null effect), each bound and
    // with its texts read.
    CVSTHostParamsAdapter(AEffect* pEffect, audioMasterCallback hostCallback);
    CVSTHostParamsAdapter(const CVSTHostParamsAdapter&) = delete;
    CVSTHostParamsAdapter& operator=(const CVSTHostParamsAdapter&) = delete;
    ~CVSTHostParamsAdapter() override;

    CVSTHostParamAdapter& GetParam(int index) { return GetVector()[index]; }
    const CVSTHostParamAdapter& GetParam(int index) const { return GetVector()[index]; }
};

} // namespace Vantry::Audio::VSTHost
