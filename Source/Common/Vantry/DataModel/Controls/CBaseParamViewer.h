#pragma once

#include "Vantry/Core/CCapture.h"
#include "Vantry/Core/IUpdate.h"
#include "Vantry/DataModel/Controls/CParamViewerConfig.h"
#include "Vantry/DataModel/Controls/IParamViewer.h"

namespace Vantry::DataModel::Controls {

// A param viewer's common part: follows the param's value, description and capture state
// and re-derives the position on every change of either or of the configuration.
class CBaseParamViewer : public CParamViewerConfig, public virtual IParamViewer, public virtual Core::IUpdate
{
public:
    ~CBaseParamViewer() override;

    // Forgets the param and its description; the position stays; no event.
    void Disconnect() override;
    Core::IEventProvider& GetValueChangedEvent() const override;
    const Objects::IConstCaptureParam* GetConstParam() const override;
    double GetPosition() const override;
    const Core::IConstCapture& GetParamCapture() const override;
    // UpdatePosition.
    void Update() override;
    Core::IEventProvider& GetBeginCaptureEvent() const override;
    Core::IEventProvider& GetEndCaptureEvent() const override;
    bool IsCapturing() const override;
    // The position of the param's value (clamped); fires the value-changed event on a change.
    virtual void UpdatePosition();

    // Follows the param (null: stops following it and its description; the position stays).
    void ConnectParam(const Objects::IConstCaptureParam* pParam);

protected:
    explicit CBaseParamViewer(const Objects::IConstCaptureParam* pParam);

    // Marks the viewer's own gesture; false when it was already so.
    bool SetCapturing(bool capturing);
    void NotifyBeginCapture() { m_BeginCaptureEvent.Notify(); }
    void NotifyEndCapture() { m_EndCaptureEvent.Notify(); }
    Core::CCapture& GetParamCaptureMirror() const { return m_ParamCapture; }

private:
    void RemoveParamListeners();

    double m_position = 0.0;
    // Observers subscribe through const paths; the lists are not part of the value.
    mutable Core::CEventProvider m_BeginCaptureEvent;
    mutable Core::CEventProvider m_EndCaptureEvent;
    bool m_bCapturing = false;
    // Begins and ends with the param's own gesture; a control hands it out writable.
    mutable Core::CCapture m_ParamCapture;
    const Objects::IConstCaptureParam* m_pParam = nullptr;
    mutable Core::CEventProvider m_ValueChangedEvent;
    Core::TCommand<CBaseParamViewer> m_UpdateCommand{this, &CBaseParamViewer::Update};
    Core::TCommand<Core::CCapture> m_BeginParamCaptureCommand{&m_ParamCapture, &Core::CCapture::BeginCapture};
    Core::TCommand<Core::CCapture> m_EndParamCaptureCommand{&m_ParamCapture, &Core::CCapture::EndCapture};
    Core::TCommand<CBaseParamViewer> m_UpdatePositionCommand{this, &CBaseParamViewer::UpdatePosition};
};

} // namespace Vantry::DataModel::Controls
