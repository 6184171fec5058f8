/*
 * Interpolates between two values that StartTransition takes once, the target's own and the
 * source's, so a source moving later does not bend the running movement until StartTransition runs
 * again. ApplyProgress writes the point for the given progress and reports whether the target
 * still differs from the end value.
 */
#include "Vantry/DataModel/Objects/CCaptureParamTimeLink.h"

namespace Vantry::DataModel::Objects {

namespace {

// A NaN on either side counts as equal: nothing moves towards or away from it.
bool Differs(double a, double b)
{
    return a < b || a > b;
}

} // namespace

CCaptureParamTimeLink::CCaptureParamTimeLink(System::ITimerProvider* pTimerProvider,
    const IConstCaptureParam* pSource, ICaptureParam* pTarget)
    : TCaptureObjectTimeLink(pTimerProvider, pSource, pTarget)
{
}

CCaptureParamTimeLink::~CCaptureParamTimeLink() = default;

bool CCaptureParamTimeLink::StartTransition()
{
    const IConstCaptureParam* pSource = GetSource();
    const ICaptureParam* pTarget = GetTarget();
    if (pSource == nullptr || pTarget == nullptr)
        return false;
    m_startValue = pTarget->GetValue();
    m_endValue = pSource->GetValue();
    return Differs(m_startValue, m_endValue);
}

bool CCaptureParamTimeLink::ApplyProgress(double progress)
{
    ICaptureParam* pTarget = GetTarget();
    if (pTarget == nullptr)
        return true;
    if (!Differs(pTarget->GetValue(), m_endValue))
        return false;
    // From 2 to 10, a progress of 0.25 gives 2 + 8 * 0.25 = 4.
    const double value = progress >= 1.0 ? m_endValue : m_startValue + (m_endValue - m_startValue) * progress;
    // Restored rather than cleared, so a nested call made during SetValue leaves the flag set for
    // the outer write.
    const bool writing = m_bWriting;
    m_bWriting = true;
    pTarget->SetValue(value);
    m_bWriting = writing;
    return Differs(pTarget->GetValue(), m_endValue);
}

} // namespace Vantry::DataModel::Objects
