/*
 * Builds a surface by adding the source's current curve to a history at each sample time. The
 * history's default function is a constant that follows the source's description, and the
 * value-changed event comes after the history or the time axis has been updated.
 */
#include "Vantry/DataModel/Objects/CCaptureSurfaceFromCurveOverTime.h"

#include "Vantry/Math/CConstantFunction.h"

namespace Vantry::DataModel::Objects {

CCaptureSurfaceFromCurveOverTime::CCaptureSurfaceFromCurveOverTime(const IConstCaptureCurve* pSource,
    System::ITimerProvider* pTimerProvider)
    : TObjectOverTime(pTimerProvider)
{
    // Done here because the base constructor could not reach the overrides below.
    Connect(pSource);
    Start(kDefaultRefreshTimeMs);
}

CCaptureSurfaceFromCurveOverTime::~CCaptureSurfaceFromCurveOverTime() = default;

void CCaptureSurfaceFromCurveOverTime::OnDisconnected()
{
    // Replaced before the event, so listeners that read the value meet the new default.
    m_History.SetDefaultFunction(Math::CConstantFunction(0.0));
    m_ValueChangedEvent.Notify();
}

void CCaptureSurfaceFromCurveOverTime::OnSourceInfoChanged()
{
    const IConstCurveInfo& curveInfo = m_pSource->GetInfo();
    // A y default of -60 makes the default function the constant -60.
    m_History.SetDefaultFunction(Math::CConstantFunction(curveInfo.GetYInfo().GetDefault()));
    m_Info.SetYInfo(curveInfo.GetXInfo());
    m_Info.SetZInfo(curveInfo.GetYInfo());
}

void CCaptureSurfaceFromCurveOverTime::OnTimeAxis(const CParamInfo& axis)
{
    m_Info.SetXInfo(axis);
    m_ValueChangedEvent.Notify();
}

void CCaptureSurfaceFromCurveOverTime::Sample(double t)
{
    m_History.AddCurve(m_pSource->GetValue(), t);
    m_ValueChangedEvent.Notify();
}

} // namespace Vantry::DataModel::Objects
