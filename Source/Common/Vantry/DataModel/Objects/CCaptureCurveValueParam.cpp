/*
 * Evaluates a curve at another param's current value each time the value is asked for, so no
 * result is stored here. Setting a source attaches its listener object and then keeps the pointer.
 * The curve also supplies the description, which is copied again when the function's info changes.
 */
#include "Vantry/DataModel/Objects/CCaptureCurveValueParam.h"

namespace Vantry::DataModel::Objects {

CCaptureCurveValueParam::CCaptureCurveValueParam(const IConstCaptureCurve* pCurve, const IConstCaptureParam* pXParam)
{
    SetCurve(pCurve);
    SetXParam(pXParam);
}

CCaptureCurveValueParam::~CCaptureCurveValueParam() = default;

void CCaptureCurveValueParam::Disconnect()
{
    SetCurve(nullptr);
    SetXParam(nullptr);
}

double CCaptureCurveValueParam::GetValue() const
{
    if (m_pCurve == nullptr || m_pXParam == nullptr)
        return GetInfo().GetDefault();
    return m_pCurve->GetValue().GetValue(m_pXParam->GetValue());
}

void CCaptureCurveValueParam::SetCurve(const IConstCaptureCurve* pCurve)
{
    m_CurveSource.Attach(pCurve, pCurve);
    m_pCurve = pCurve;
    // The axis followed belongs to the curve's own description, so clearing the curve has to clear
    // it too.
    if (pCurve == nullptr)
        FollowAxis(nullptr, nullptr);
    else
        FollowAxis(&pCurve->GetInfo(), &pCurve->GetInfo().GetYInfo());
}

void CCaptureCurveValueParam::SetXParam(const IConstCaptureParam* pXParam)
{
    m_XSource.Attach(pXParam, pXParam);
    m_pXParam = pXParam;
}

void CCaptureCurveValueParam::OnFunctionInfoChanged()
{
    if (m_pCurve != nullptr)
        GetDescription().CopyFrom(m_pCurve->GetInfo().GetYInfo());
}

} // namespace Vantry::DataModel::Objects
