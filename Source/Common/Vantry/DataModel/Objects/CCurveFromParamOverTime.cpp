#include "Vantry/DataModel/Objects/CCurveFromParamOverTime.h"

namespace Vantry::DataModel::Objects {

CCurveFromParamOverTime::CCurveFromParamOverTime(const IConstCaptureParam* pSource,
    System::ITimerProvider* pTimerProvider)
    : CObjectOverTime(pTimerProvider)
{
    Connect(pSource);
    Start(kDefaultRefreshTimeMs);
}

CCurveFromParamOverTime::~CCurveFromParamOverTime()
{
    Disconnect();
}

void CCurveFromParamOverTime::Disconnect()
{
    if (m_pSource != nullptr)
        m_pSource->GetInfo().GetInfoChangedEvent().RemoveAllListeners(&m_InfoListener);
    m_pSource = nullptr;
    m_History.SetDefaultValue(0.0);
}

void CCurveFromParamOverTime::Connect(const IConstCaptureParam* pSource)
{
    Disconnect();
    m_pSource = pSource;
    if (pSource == nullptr)
        return;
    SourceInfoChanged();
    pSource->GetInfo().GetInfoChangedEvent().AddListener(&m_InfoListener);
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

void CCurveFromParamOverTime::SourceInfoChanged()
{
    m_Info.SetYInfo(m_pSource->GetInfo());
    m_History.SetDefaultValue(m_pSource->GetInfo().GetDefault());
}

} // namespace Vantry::DataModel::Objects
