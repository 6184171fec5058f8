#include "Vantry/DataModel/Objects/CCaptureParamLink.h"

#include "Vantry/DataModel/Objects/ParamLinkMapping.h"
#include "Vantry/Math/EParamValueCurve.h"
#include "Vantry/Math/FunctionsLibrary.h"
#include "Vantry/Math/TFunction.h"

namespace Vantry::DataModel::Objects {

namespace {

const Math::IFunction& Identity()
{
    return Math::TFunction<&Math::FunctionsLibrary::Identity>::GetInstance();
}

} // namespace

CCaptureParamLink::CCaptureParamLink(const IConstCaptureParam* pSource, ICaptureParam* pTarget)
    : TCaptureObjectLink(pSource, pTarget), m_Function(&Identity(), 0)
{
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
    if (IsTriggerOnModify() && ParamFloatEquals()(m_lastSourceValue, value))
    {
        m_lastSourceValue = value;
        return;
    }
    ICaptureParam* pTarget = GetTarget();
    if (pTarget == nullptr)
    {
        m_lastSourceValue = value;
        return;
    }
    if (m_bDiffMode)
    {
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
    if (pFunction == nullptr)
        m_Function.Reset(&Identity(), 0);
    else
        m_Function.Reset(pFunction, owned ? 1 : 0);
    UpdateUnlessTriggerOnModify();
}

void CCaptureParamLink::SetResponseCurve(int kind)
{
    const Math::IFunction* pFunction = nullptr;
    const Math::IFunction* pInverse = nullptr;
    Math::GetResponseCurveFunctions(kind, pFunction, pInverse);
    m_Function.Reset(pFunction, 0);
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
