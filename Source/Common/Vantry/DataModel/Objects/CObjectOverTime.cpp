/*
 * Keeps a history's size in step with its sampling period and time span, and feeds it samples from
 * a timer. The derived class supplies the history through virtual methods, so it must call Start
 * itself once that history exists. A change of either period or duration recomputes the number of
 * points.
 */
#include "Vantry/DataModel/Objects/CObjectOverTime.h"

#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/ParamType.h"

#include <cmath>

namespace Vantry::DataModel::Objects {

CObjectOverTime::CObjectOverTime(System::ITimerProvider* pTimerProvider) : m_pTimerProvider(pTimerProvider)
{
}

CObjectOverTime::~CObjectOverTime()
{
    // The command is a member, so the provider must drop it before it is destroyed.
    if (m_pTimerProvider != nullptr && m_bRegistered)
        m_pTimerProvider->RemoveTimer(&m_TickCommand, false);
}

void CObjectOverTime::Start(int periodMs)
{
    SetRefreshTime(periodMs);
    SetDuration(kDefaultDurationMs);
    m_Watch.Start();
}

int CObjectOverTime::GetPointsCount(double seconds, double periodMs)
{
    // 0.5 s at 3 ms gives 500 / 3 = 166.67, cut to 166 points.
    const double count = std::trunc(seconds * 1000.0) / periodMs;
    // Written as a negation so that NaN also gives 0.
    if (!(count > 0.0))
        return 0;
    return count >= kMaxPointsCount ? kMaxPointsCount : int(count);
}

void CObjectOverTime::SetRefreshTime(int periodMs)
{
    m_period = periodMs < 1 ? 1.0 : double(periodMs);
    if (m_pTimerProvider != nullptr)
    {
        // Removed first, so the command is not registered twice.
        if (m_bRegistered)
            m_pTimerProvider->RemoveTimer(&m_TickCommand, false);
        m_pTimerProvider->AddTimer(periodMs, &m_TickCommand);
        m_bRegistered = true;
    }
    SetHistoryPointsCount(GetPointsCount(GetHistorySpan(), m_period));
}

void CObjectOverTime::SetDuration(double durationMs)
{
    if (!std::isfinite(durationMs) || durationMs <= 0.0)
        return;
    if (durationMs > kMaxDurationMs)
        durationMs = kMaxDurationMs;
    const double seconds = double(float(durationMs) * 0.001f);
    SetHistorySpan(seconds);
    SetHistoryPointsCount(GetPointsCount(seconds, m_period));
    CParamInfo axis;
    axis.SetType(eParamTypeReal);
    axis.SetMax(0.0);
    // A duration of 10000 ms gives an axis from -10 to 0.
    axis.SetMin(durationMs * -0.001);
    axis.SetName("time");
    axis.SetDefault(0.0);
    axis.SetUnit("s");
    OnTimeAxis(axis);
}

void CObjectOverTime::Tick()
{
    if (!m_bRunning || !HasSource())
        return;
    Sample(m_Watch.GetElapsedNanoseconds() * 1e-9);
}

} // namespace Vantry::DataModel::Objects
