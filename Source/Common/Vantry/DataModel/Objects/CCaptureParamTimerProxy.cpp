/*
 * Forwards gestures and values to the source within the call itself, and uses the published
 * capture state of the base to decide whether a gesture event is due.
 */
#include "Vantry/DataModel/Objects/CCaptureParamTimerProxy.h"

namespace Vantry::DataModel::Objects {

CCaptureParamTimerProxy::CCaptureParamTimerProxy(ICaptureParam* pSource, System::ITimerProvider* pTimers)
    : CConstCaptureParamTimerProxy(pSource, pTimers)
    , m_pWritableSource(pSource)
{
}

CCaptureParamTimerProxy::~CCaptureParamTimerProxy() = default;

void CCaptureParamTimerProxy::BeginCapture()
{
    // Exchanged before the source is called; a repeated begin still reaches the source but is not
    // announced twice.
    const bool previous = ExchangePublishedCapturing(true);
    m_pWritableSource->BeginCapture();
    if (!previous)
        NotifyBeginCapture();
}

void CCaptureParamTimerProxy::EndCapture()
{
    const bool previous = ExchangePublishedCapturing(false);
    m_pWritableSource->EndCapture();
    if (previous)
        NotifyEndCapture();
}

void CCaptureParamTimerProxy::SetValue(double value)
{
    WriteValue(*m_pWritableSource, value);
}

} // namespace Vantry::DataModel::Objects
