/*
 * Turns a param's values into a curve over time: each Sample adds the source's current value to
 * the history and notifies, while the source's description supplies the y axis and the history's
 * default.
 */
#include "Vantry/DataModel/Objects/CCurveFromParamOverTime.h"

namespace Vantry::DataModel::Objects {

CCurveFromParamOverTime::CCurveFromParamOverTime(const IConstCaptureParam* pSource,
    System::ITimerProvider* pTimerProvider)
    : TObjectOverTime(pTimerProvider)
{
    Connect(pSource);
    Start(kDefaultRefreshTimeMs);
}

CCurveFromParamOverTime::~CCurveFromParamOverTime() = default;

void CCurveFromParamOverTime::OnDisconnected()
{
    // Replaces the default taken from the last source's description.
    m_History.SetDefaultValue(0.0);
}

void CCurveFromParamOverTime::OnSourceInfoChanged()
{
    m_Info.SetYInfo(m_pSource->GetInfo());
    m_History.SetDefaultValue(m_pSource->GetInfo().GetDefault());
}

void CCurveFromParamOverTime::OnTimeAxis(const CParamInfo& axis)
{
    m_Info.SetXInfo(axis);
}

void CCurveFromParamOverTime::Sample(double t)
{
    m_History.AddValue(t, m_pSource->GetValue());
    m_ValueChangedEvent.Notify();
}

} // namespace Vantry::DataModel::Objects
