#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/ICapture.h"

namespace Vantry::Core {

// Capture state alone: a capturing flag, false at construction, and the begin- and
// end-capture events. The flag changes before the event fires.
class CCapture : public virtual ICapture
{
public:
    CCapture();
    ~CCapture() override;

    IEventProvider& GetBeginCaptureEvent() const override;
    IEventProvider& GetEndCaptureEvent() const override;
    bool IsCapturing() const override;
    // Sets the flag and notifies the begin-capture event; nothing while capturing.
    void BeginCapture() override;
    // Clears the flag and notifies the end-capture event; nothing while not capturing.
    void EndCapture() override;

    // Change event for classes built on the capture state; no operation here fires it.
    IEventProvider& GetChangeEvent() const { return m_ChangeEvent; }

protected:
    // Observers subscribe through const paths; the lists are not part of the value.
    mutable CEventProvider m_ChangeEvent;
    mutable CEventProvider m_BeginCaptureEvent;
    mutable CEventProvider m_EndCaptureEvent;

private:
    bool m_bCapturing = false;
};

} // namespace Vantry::Core
