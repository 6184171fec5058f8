/*
 * Holds the wanted value and lets a time link, whose source is this object, carry it to the
 * target. Changes made to the target elsewhere come back through a listener and are taken over as
 * the new value. Two guards, m_bSetting and the link's own writing state, keep the link's steps
 * from being mistaken for such changes.
 */
#include "Vantry/DataModel/Objects/CCaptureParamAnimation.h"

namespace Vantry::DataModel::Objects {

CCaptureParamAnimation::CCaptureParamAnimation(System::ITimerProvider* pTimerProvider, ICaptureParam* pTarget)
    : m_Link(pTimerProvider)
{
    m_Link.SetEnabled(true);
    if (pTarget != nullptr)
        Connect(*pTarget);
}

CCaptureParamAnimation::~CCaptureParamAnimation()
{
    Disconnect();
}

void CCaptureParamAnimation::Disconnect()
{
    // The listeners come off first, because the link holds the only pointer to the target.
    if (ICaptureParam* pTarget = m_Link.GetTarget())
    {
        pTarget->GetValueChangedEvent().RemoveAllListeners(&m_TargetValueListener);
        pTarget->GetInfo().GetInfoChangedEvent().RemoveAllListeners(&m_TargetInfoListener);
    }
    m_Link.SetTarget(nullptr);
    m_Link.SetSource(nullptr);
}

void CCaptureParamAnimation::Connect(ICaptureParam& target)
{
    Disconnect();
    m_Info.CopyFromParamInfo(target.GetInfo());
    m_Link.SetTarget(&target);
    // Takes the target's value before this object becomes the link's source, so the link starts
    // from where the target stands.
    SetValue(target.GetValue());
    m_Link.SetSource(this);
    target.GetValueChangedEvent().AddListener(&m_TargetValueListener);
    target.GetInfo().GetInfoChangedEvent().AddListener(&m_TargetInfoListener);
}

void CCaptureParamAnimation::SetValue(double value)
{
    // The old flag is restored at the end, so a nested call from a listener does not clear it for
    // the outer one.
    const bool setting = m_bSetting;
    m_bSetting = true;
    // A NaN fails both comparisons, so it is ignored and the old value stays.
    if (value < m_value || value > m_value)
    {
        m_value = value;
        m_ValueChangedEvent.Notify();
    }
    m_bSetting = setting;
}

void CCaptureParamAnimation::SetEnabled(bool enable)
{
    if (enable == m_bEnabled)
        return;
    m_bEnabled = enable;
    ApplyLinkDuration();
    m_EnableChangedEvent.Notify();
}

void CCaptureParamAnimation::SetDuration(int durationMs)
{
    m_duration = durationMs;
    // While disabled only the number is kept; enabling applies it later.
    if (m_bEnabled)
        ApplyLinkDuration();
}

void CCaptureParamAnimation::ApplyLinkDuration()
{
    // The link finishes a running movement itself when its duration drops to 0 or below.
    m_Link.SetDuration(m_bEnabled ? m_duration : 0);
}

void CCaptureParamAnimation::TargetValueChanged()
{
    const ICaptureParam* pTarget = m_Link.GetTarget();
    if (pTarget == nullptr || m_bSetting || m_Link.IsWritingTarget())
        return;
    SetValue(pTarget->GetValue());
}

void CCaptureParamAnimation::TargetInfoChanged()
{
    if (const ICaptureParam* pTarget = m_Link.GetTarget())
        m_Info.CopyFromParamInfo(pTarget->GetInfo());
}

} // namespace Vantry::DataModel::Objects
