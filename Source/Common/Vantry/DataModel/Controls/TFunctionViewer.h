#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Core/IUpdate.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TIConnect.h"
#include "Vantry/DataModel/Controls/CParamViewerConfig.h"
#include "Vantry/DataModel/Objects/IConstCurveInfo.h"
#include "Vantry/DataModel/Objects/IConstSurfaceInfo.h"

namespace Vantry::DataModel::Controls {

// The description of axis 0 (x), 1 (y) or 2 (z); the last axis is the value axis.
inline const Objects::IConstParamInfo& AxisInfo(const Objects::IConstCurveInfo& info, int axis)
{
    return axis == 0 ? info.GetXInfo() : info.GetYInfo();
}

inline const Objects::IConstParamInfo& AxisInfo(const Objects::IConstSurfaceInfo& info, int axis)
{
    return axis == 0 ? info.GetXInfo() : axis == 1 ? info.GetYInfo() : info.GetZInfo();
}

// The common part of the curve and surface viewers: follows one function-valued object
// (ObjectI) and keeps one configuration per axis (N), each following the matching axis
// description of the object's description.
template <class ViewerI, class ObjectI, int N>
class TFunctionViewer : public virtual ViewerI,
                        public virtual Core::IUpdate,
                        public virtual Core::TIConnect<const ObjectI>,
                        public virtual Core::IDisconnect
{
public:
    TFunctionViewer(const TFunctionViewer&) = delete;
    TFunctionViewer& operator=(const TFunctionViewer&) = delete;

    ~TFunctionViewer() override
    {
        ConnectObject(nullptr);
        for (CParamViewerConfig& config : m_configs)
        {
            config.GetChangedEvent().RemoveAllListeners(&m_ConfigChangedCommand);
            config.GetZoomChangedEvent().RemoveAllListeners(&m_ZoomChangedCommand);
        }
    }

    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_BeginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_EndCaptureEvent; }
    // The followed object's; false without one.
    bool IsCapturing() const override { return m_pObject != nullptr && m_pObject->IsCapturing(); }

    void ResetStepsCount() override
    {
        for (CParamViewerConfig& config : m_configs)
            config.ResetStepsCount();
    }

    Core::IEventProvider& GetChangedEvent() const override { return m_ChangedEvent; }
    Core::IEventProvider& GetConfigChangedEvent() const override { return m_ConfigChangedEvent; }
    Core::IEventProvider& GetZoomChangedEvent() const override { return m_ZoomChangedEvent; }

    void Connect(const ObjectI& object) override { ConnectFollowed(&object); }
    void Disconnect() override { ConnectFollowed(nullptr); }
    // Fires the changed event.
    void Update() override { m_ChangedEvent.Notify(); }

protected:
    TFunctionViewer()
    {
        for (CParamViewerConfig& config : m_configs)
        {
            config.GetChangedEvent().AddListener(&m_ConfigChangedCommand);
            config.GetZoomChangedEvent().AddListener(&m_ZoomChangedCommand);
        }
    }

    // Connects the object (null: disconnects); the viewer's own connect operation.
    virtual void ConnectFollowed(const ObjectI* pObject) = 0;

    // Moves the listeners to the object and the configurations to its axis descriptions;
    // with null, only disconnects. False when nothing is followed afterwards.
    bool ConnectObject(const ObjectI* pObject)
    {
        if (m_pObject != nullptr)
        {
            m_pObject->GetValueChangedEvent().RemoveAllListeners(&m_UpdateCommand);
            m_pObject->GetBeginCaptureEvent().RemoveAllListeners(&m_BeginCaptureRelay);
            m_pObject->GetEndCaptureEvent().RemoveAllListeners(&m_EndCaptureRelay);
        }
        m_pObject = pObject;
        if (pObject == nullptr)
        {
            for (CParamViewerConfig& config : m_configs)
                config.Disconnect();
            return false;
        }
        pObject->GetValueChangedEvent().AddListener(&m_UpdateCommand);
        pObject->GetBeginCaptureEvent().AddListener(&m_BeginCaptureRelay);
        pObject->GetEndCaptureEvent().AddListener(&m_EndCaptureRelay);
        for (int i = 0; i < N; ++i)
            m_configs[i].ConnectInfo(&AxisInfo(pObject->GetInfo(), i));
        return true;
    }

    // Configuration-changed, then changed.
    void NotifyConfigChanged()
    {
        m_ConfigChangedEvent.Notify();
        m_ChangedEvent.Notify();
    }

    const ObjectI* GetObject() const { return m_pObject; }
    CParamViewerConfig& GetConfig(int axis) { return m_configs[axis]; }
    const CParamViewerConfig& GetConfig(int axis) const { return m_configs[axis]; }

private:
    void OnZoomChanged() { m_ZoomChangedEvent.Notify(); }

    const ObjectI* m_pObject = nullptr;
    CParamViewerConfig m_configs[N];
    // Observers subscribe through const paths; the lists are not part of the value.
    mutable Core::CEventProvider m_ChangedEvent;
    mutable Core::CEventProvider m_BeginCaptureEvent;
    mutable Core::CEventProvider m_EndCaptureEvent;
    mutable Core::CEventProvider m_ConfigChangedEvent;
    mutable Core::CEventProvider m_ZoomChangedEvent;
    Core::TCommand<TFunctionViewer> m_UpdateCommand{this, &TFunctionViewer::Update};
    Core::TCommand<Core::CEventProvider> m_BeginCaptureRelay{&m_BeginCaptureEvent, &Core::CEventProvider::Notify};
    Core::TCommand<Core::CEventProvider> m_EndCaptureRelay{&m_EndCaptureEvent, &Core::CEventProvider::Notify};
    Core::TCommand<TFunctionViewer> m_ConfigChangedCommand{this, &TFunctionViewer::NotifyConfigChanged};
    Core::TCommand<TFunctionViewer> m_ZoomChangedCommand{this, &TFunctionViewer::OnZoomChanged};
};

} // namespace Vantry::DataModel::Controls
