/*
 * Turns begin and end calls into events when the state really changes: a repeated call returns
 * early, so captures do not nest and one EndCapture undoes any number of BeginCapture calls.
 */
#include "Vantry/Core/CCapture.h"

namespace Vantry::Core {

CCapture::CCapture() = default;

CCapture::~CCapture() = default;

IEventProvider& CCapture::GetBeginCaptureEvent() const
{
    return m_BeginCaptureEvent;
}

IEventProvider& CCapture::GetEndCaptureEvent() const
{
    return m_EndCaptureEvent;
}

bool CCapture::IsCapturing() const
{
    return m_bCapturing;
}

void CCapture::BeginCapture()
{
    if (m_bCapturing)
        return;
    m_bCapturing = true;
    m_BeginCaptureEvent.Notify();
}

void CCapture::EndCapture()
{
    if (!m_bCapturing)
        return;
    m_bCapturing = false;
    m_EndCaptureEvent.Notify();
}

} // namespace Vantry::Core
