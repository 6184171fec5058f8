/*
 * Pushes the source value through Map into the target and keeps the last source value seen, which
 * serves both the relative mode and the trigger-on-modify comparison. The setters store their
 * setting first and write the target afterwards, so that write already uses the new mapping. A
 * listener on the target's description is added by AttachTarget and removed by DetachTarget.
 */
#include "Vantry/DataModel/Objects/CCaptureParamLink.h"

#include "Vantry/DataModel/Objects/ParamLinkMapping.h"

namespace Vantry::DataModel::Objects {

CCaptureParamLink::CCaptureParamLink(const IConstCaptureParam* pSource, ICaptureParam* pTarget)
    : TCaptureObjectLink(pSource, pTarget)
{
    SetParamLinkFormula(m_Function, nullptr, false);
    // The base constructor cannot reach this class's override, so the listener is added here; the
    // destructor does the same for its removal.
    AttachTarget();
}

CCaptureParamLink::~CCaptureParamLink()
{
    DetachTarget();
}

void CCaptureParamLink::UpdateTarget()
{
    const IConstCaptureParam* pSource = GetSource();
    if (pSource == nullptr)
        return;
    const double value = pSource->GetValue();
    // An unchanged source writes nothing in this mode, so a value the target got elsewhere stays.
    if (IsTriggerOnModify() && ParamFloatEquals()(m_lastSourceValue, value))
    {
        m_lastSourceValue = value;
        return;
    }
    ICaptureParam* pTarget = GetTarget();
    if (pTarget == nullptr)
    {
        // Remembered even without a target, so that one set later does not jump by the movement it
        // missed.
        m_lastSourceValue = value;
        return;
    }
    if (m_bDiffMode)
    {
        // With the identity, a target at 5 and a source going from 2 to 3 give 5 + 3 - 2 = 6.
        const double moved = pTarget->GetValue() + Map(value) - Map(m_lastSourceValue);
        pTarget->SetValue(ClampToLinkRange(moved, pTarget->GetInfo()));
    }
    else
    {
        pTarget->SetValue(Map(value));
    }
    m_lastSourceValue = value;
}

void CCaptureParamLink::SetFormula(const Math::IFunction* pFunction, bool owned)
{
    SetParamLinkFormula(m_Function, pFunction, owned);
    UpdateUnlessTriggerOnModify();
}

void CCaptureParamLink::SetResponseCurve(int kind)
{
    SetParamLinkResponseCurve(m_Function, kind);
    UpdateUnlessTriggerOnModify();
}

void CCaptureParamLink::SetNormalized(bool normalized)
{
    if (normalized == m_bNormalized)
        return;
    m_bNormalized = normalized;
    UpdateUnlessTriggerOnModify();
}

void CCaptureParamLink::SetDiffMode(bool diffMode)
{
    if (diffMode == m_bDiffMode)
        return;
    m_bDiffMode = diffMode;
    // Switching relative mode on leaves the target where it is; switching it off brings back the
    // absolute value.
    if (!diffMode)
        UpdateUnlessTriggerOnModify();
}

void CCaptureParamLink::SetReverse(bool reverse)
{
    if (reverse == m_bReverse)
        return;
    m_bReverse = reverse;
    UpdateUnlessTriggerOnModify();
    m_ReverseChangedEvent.Notify();
}

bool CCaptureParamLink::IsReverse() const
{
    return m_bReverse;
}

Core::IEventProvider& CCaptureParamLink::GetReverseChangedEvent() const
{
    return m_ReverseChangedEvent;
}

void CCaptureParamLink::OnEnabled()
{
    // Restarts the baseline, so a later relative step leaves out what the source did before this
    // point.
    if (const IConstCaptureParam* pSource = GetSource())
        m_lastSourceValue = pSource->GetValue();
}

void CCaptureParamLink::DetachTarget()
{
    if (ICaptureParam* pTarget = GetTarget())
        pTarget->GetInfo().GetInfoChangedEvent().RemoveAllListeners(&m_TargetInfoListener);
}

void CCaptureParamLink::AttachTarget()
{
    if (ICaptureParam* pTarget = GetTarget())
        pTarget->GetInfo().GetInfoChangedEvent().AddListener(&m_TargetInfoListener);
}

// Source and target must both be set, since both are dereferenced unchecked; UpdateTarget tests
// them first.
double CCaptureParamLink::Map(double x) const
{
    const SParamLinkMapping mapping{m_Function.Get(), m_bNormalized, m_bReverse};
    return MapParamLinkValue(mapping, x, GetSource()->GetInfo(), GetTarget()->GetInfo());
}

void CCaptureParamLink::TargetInfoChanged()
{
    if (!IsTriggerOnModify())
        OnSourceValueChanged();
}

void CCaptureParamLink::UpdateUnlessTriggerOnModify()
{
    if (!IsTriggerOnModify())
        UpdateTarget();
}

} // namespace Vantry::DataModel::Objects
