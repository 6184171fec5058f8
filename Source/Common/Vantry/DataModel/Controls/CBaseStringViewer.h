#pragma once

#include "Vantry/Core/CCapture.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Objects/CStringInfo.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

namespace Vantry::DataModel::Controls {

// Follows one string: its text and description, with a capture state of its own (the
// control's gesture).
class CBaseStringViewer : public virtual Objects::IConstCaptureString
{
public:
    CBaseStringViewer(const CBaseStringViewer&) = delete;
    CBaseStringViewer& operator=(const CBaseStringViewer&) = delete;
    ~CBaseStringViewer() override;

    Core::IEventProvider& GetValueChangedEvent() const override;
    // The string's text; "" without one.
    const char* GetValue() const override;
    // The string's description; an empty one of the viewer's own without a string.
    const Objects::IConstStringInfo& GetInfo() const override;
    const Objects::IConstStringInfo& GetObjectInfo() const override;
    Core::IEventProvider& GetBeginCaptureEvent() const override;
    Core::IEventProvider& GetEndCaptureEvent() const override;
    bool IsCapturing() const override;

    // Follows the string (null: none). Fires the value-changed event when a new string's
    // text differs from the previous one's (empty without one); null fires nothing.
    void ConnectString(const Objects::IConstCaptureString* pString);
    const Objects::IConstCaptureString* GetConnectedString() const { return m_pString; }

protected:
    explicit CBaseStringViewer(const Objects::IConstCaptureString* pString);

    // The control's gesture.
    Core::CCapture& GetOwnCapture() { return m_Capture; }

private:
    Core::CCapture m_Capture;
    // Observers subscribe through const paths; the list is not part of the value.
    mutable Core::CEventProvider m_ValueChangedEvent;
    const Objects::IConstCaptureString* m_pString = nullptr;
    Core::TCommand<Core::CEventProvider> m_ValueRelay{&m_ValueChangedEvent, &Core::CEventProvider::Notify};
    Objects::CStringInfo m_OwnInfo;
};

} // namespace Vantry::DataModel::Controls
