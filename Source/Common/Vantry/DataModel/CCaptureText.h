#pragma once

#include "Vantry/Core/CCapture.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/DataModel/TICaptureObject.h"

namespace Vantry::DataModel {

// A plain text value with an edit-gesture state (the capture part) and no description: the
// model of an editable or displayed text.
class CCaptureText : public Core::CCapture, public virtual TICaptureValue<const char*>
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

private:
    Core::CCharString m_Text;
    // Observers subscribe through const paths; the list is not part of the value.
    mutable Core::CEventProvider m_ValueChangedEvent;
};

} // namespace Vantry::DataModel
