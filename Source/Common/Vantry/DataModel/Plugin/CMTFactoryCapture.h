#pragma once

#include "Vantry/Core/ICapture.h"
#include "Vantry/System/CMTEventProvider.h"

namespace Vantry::Audio::Plugin {

// The edit-gesture state of a factory shared between threads: a capturing flag and
// thread-safe begin- and end-capture events, fired on edges only. No lock is taken.
class CMTFactoryCapture : public virtual Core::ICapture
{
public:
    ~CMTFactoryCapture() override = default;

    void BeginCapture() override
    {
        if (m_bCapturing)
            return;
        m_bCapturing = true;
        m_BeginCaptureEvent.Notify();
    }

    void EndCapture() override
    {
        if (!m_bCapturing)
            return;
        m_bCapturing = false;
        m_EndCaptureEvent.Notify();
    }

    bool IsCapturing() const override { return m_bCapturing; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_BeginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_EndCaptureEvent; }

private:
    mutable System::CMTEventProvider m_BeginCaptureEvent;
    mutable System::CMTEventProvider m_EndCaptureEvent;
    bool m_bCapturing = false;
};

} // namespace Vantry::Audio::Plugin
