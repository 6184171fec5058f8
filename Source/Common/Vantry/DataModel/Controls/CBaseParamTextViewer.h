#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/IUpdate.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Controls/IParamTextViewer.h"
#include "Vantry/DataModel/Objects/CParamDataToText.h"

#include <utility>

namespace Vantry::DataModel::Controls {

// A param viewer's text part: the param's value rendered by a CParamDataToText (format
// "%.1f", content "{text_value} {unit}"), re-rendered when the value, the description or
// the text object's settings change. The text-changed event fires only on a real change.
class CBaseParamTextViewer : public virtual IParamTextViewer, public virtual Core::IUpdate
{
public:
    // When the param is boolean, integer or two-state the format becomes "%.0f"; this is
    // decided here only.
    explicit CBaseParamTextViewer(const Objects::IConstCaptureParam* pParam = nullptr);
    CBaseParamTextViewer(const CBaseParamTextViewer&) = delete;
    CBaseParamTextViewer& operator=(const CBaseParamTextViewer&) = delete;
    ~CBaseParamTextViewer() override;

    Core::IEventProvider& GetValueChangedEvent() const override;
    // The current text; never null.
    const char* GetValue() const override;
    const Objects::IConstCaptureParam* GetConnectedParam() const override;
    Core::IEventProvider& GetBeginCaptureEvent() const override;
    Core::IEventProvider& GetEndCaptureEvent() const override;
    // The param's; false without one.
    bool IsCapturing() const override;
    // Renders the param's value; fires the text-changed event when the text changes.
    void Update() override;
    // ConnectParam(null).
    void Disconnect() override;
    // Follows the param and renders it; null stops following (the text stays).
    virtual void ConnectParam(const Objects::IConstCaptureParam* pParam);

    // The text object, for the widget to configure.
    Objects::CParamDataToText& GetTextObject() { return m_TextObject; }
    const Objects::CParamDataToText& GetTextObject() const { return m_TextObject; }

protected:
    // Stores the text without any event.
    void StoreText(const char* pText) { m_Text = pText; }
    void NotifyTextChanged() { m_TextChangedEvent.Notify(); }
    // While held, the param's value changes are left to the caller to render. Returns the
    // previous state.
    bool HoldParamUpdates(bool hold) { return std::exchange(m_bHoldParamUpdates, hold); }

private:
    void RemoveParamListeners();
    void OnParamValueChanged();
    void OnParamInfoChanged();

    Objects::CParamDataToText m_TextObject;
    Core::CCharString m_Text;
    const Objects::IConstCaptureParam* m_pParam = nullptr;
    // Observers subscribe through const paths; the lists are not part of the value.
    mutable Core::CEventProvider m_TextChangedEvent;
    mutable Core::CEventProvider m_BeginCaptureEvent;
    mutable Core::CEventProvider m_EndCaptureEvent;
    bool m_bHoldParamUpdates = false;
    Core::TCommand<CBaseParamTextViewer> m_ValueListener{this, &CBaseParamTextViewer::OnParamValueChanged};
    Core::TCommand<CBaseParamTextViewer> m_TextObjectListener{this, &CBaseParamTextViewer::Update};
    Core::TCommand<Core::CEventProvider> m_BeginRelay{&m_BeginCaptureEvent, &Core::CEventProvider::Notify};
    Core::TCommand<Core::CEventProvider> m_EndRelay{&m_EndCaptureEvent, &Core::CEventProvider::Notify};
    Core::TCommand<CBaseParamTextViewer> m_InfoListener{this, &CBaseParamTextViewer::OnParamInfoChanged};
};

} // namespace Vantry::DataModel::Controls
