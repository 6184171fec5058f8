#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/DataModel/TICaptureObject.h"

namespace Vantry::DataModel {

// A plain text value with an edit-gesture state and no description: the model of an
// editable or displayed text.
class CCaptureText : public virtual TICaptureValue<const char*>
{
public:
    // A copy of the text (null: the empty text); not capturing.
    explicit CCaptureText(const char* pText = nullptr);
    CCaptureText(const CCaptureText&) = delete;
    CCaptureText& operator=(const CCaptureText&) = delete;
    ~CCaptureText() override;

    Core::IEventProvider& GetValueChangedEvent() const override;
    // Never null.
    const char* GetValue() const override;
    // Stores a copy (null: the empty text) and fires the value-changed event, changed or not.
    void SetValue(const char* pText) override;
    Core::IEventProvider& GetBeginCaptureEvent() const override;
    Core::IEventProvider& GetEndCaptureEvent() const override;
    bool IsCapturing() const override;
    // Nothing while capturing; else sets the flag and fires the begin-capture event.
    void BeginCapture() override;
    // Nothing while not capturing; else clears the flag and fires the end-capture event.
    void EndCapture() override;

private:
    Core::CCharString m_Text;
    // Observers subscribe through const paths; the lists are not part of the value.
    mutable Core::CEventProvider m_ValueChangedEvent;
    mutable Core::CEventProvider m_BeginCaptureEvent;
    mutable Core::CEventProvider m_EndCaptureEvent;
    bool m_bCapturing = false;
};

} // namespace Vantry::DataModel
