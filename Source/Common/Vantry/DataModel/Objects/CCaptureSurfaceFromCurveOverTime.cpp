#include "Vantry/DataModel/Objects/CCaptureSurfaceFromCurveOverTime.h"

#include "Vantry/Math/CConstantFunction.h"

namespace Vantry::DataModel::Objects {

CCaptureSurfaceFromCurveOverTime::CCaptureSurfaceFromCurveOverTime(const IConstCaptureCurve* pSource,
    System::ITimerProvider* pTimerProvider)
    : CObjectOverTime(pTimerProvider)
{
    Connect(pSource);
    Start(kDefaultRefreshTimeMs);
}

CCaptureSurfaceFromCurveOverTime::~CCaptureSurfaceFromCurveOverTime()
{
    if (m_pSource != nullptr)
        m_pSource->GetInfo().GetInfoChangedEvent().RemoveAllListeners(&m_InfoListener);
    m_pSource = nullptr;
}

void CCaptureSurfaceFromCurveOverTime::Disconnect()
{
    if (m_pSource != nullptr)
        m_pSource->GetInfo().GetInfoChangedEvent().RemoveAllListeners(&m_InfoListener);
    m_pSource = nullptr;
    m_History.SetDefaultFunction(Math::CConstantFunction(0.0));
    m_ValueChangedEvent.Notify();
}

void CCaptureSurfaceFromCurveOverTime::Connect(const IConstCaptureCurve* pSource)
{
    Disconnect();
    m_pSource = pSource;
    if (pSource == nullptr)
        return;
    SourceInfoChanged();
    pSource->GetInfo().GetInfoChangedEvent().AddListener(&m_InfoListener);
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

void CCaptureSurfaceFromCurveOverTime::SourceInfoChanged()
{
    const IConstCurveInfo& curveInfo = m_pSource->GetInfo();
    m_History.SetDefaultFunction(Math::CConstantFunction(curveInfo.GetYInfo().GetDefault()));
    m_Info.SetYInfo(curveInfo.GetXInfo());
    m_Info.SetZInfo(curveInfo.GetYInfo());
}

} // namespace Vantry::DataModel::Objects
