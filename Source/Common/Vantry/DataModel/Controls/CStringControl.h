#pragma once

#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Core/TIConnect.h"
#include "Vantry/DataModel/Controls/CBaseStringViewer.h"

namespace Vantry::DataModel::Controls {

// The string viewer of edit boxes: writes the string and runs its own gesture, which it
// hands on to the string.
class CStringControl : public CBaseStringViewer,
                       public virtual Objects::ICaptureString,
                       public virtual Core::TIConnect<Objects::ICaptureString>,
                       public virtual Core::IDisconnect
{
public:
    explicit CStringControl(Objects::ICaptureString* pString = nullptr);
    ~CStringControl() override;

    // The string's SetValue (its own rules apply to null); nothing without a string.
    void SetValue(const char* pText) override;
    // Nothing while capturing; else the own begin event, then the string's gesture.
    void BeginCapture() override;
    // Nothing while not capturing; else the string's gesture ends, then the own end event.
    void EndCapture() override;
    // Follows and writes the string.
    void Connect(Objects::ICaptureString& string) override;
    // Forgets the string; fires nothing.
    void Disconnect() override;

    Objects::ICaptureString* GetString() const { return m_pWritableString; }

private:
    Objects::ICaptureString* m_pWritableString = nullptr;
};

} // namespace Vantry::DataModel::Controls
