/*
 * Evaluates the surface at the present values of the x and y params on each GetValue call, without
 * caching a result. The setters hand each source to its own CSource, which subscribes to its value
 * and gesture events, while the surface also supplies the description through FollowAxis.
 */
#include "Vantry/DataModel/Objects/CCaptureSurfaceValueParam.h"

namespace Vantry::DataModel::Objects {

CCaptureSurfaceValueParam::CCaptureSurfaceValueParam(const IConstCaptureSurface* pSurface,
    const IConstCaptureParam* pXParam, const IConstCaptureParam* pYParam)
{
    SetSurface(pSurface);
    SetXParam(pXParam);
    SetYParam(pYParam);
}

CCaptureSurfaceValueParam::~CCaptureSurfaceValueParam() = default;

void CCaptureSurfaceValueParam::Disconnect()
{
    SetSurface(nullptr);
    SetXParam(nullptr);
    SetYParam(nullptr);
}

double CCaptureSurfaceValueParam::GetValue() const
{
    // One missing source is enough to fall back on the default.
    if (m_pSurface == nullptr || m_pXParam == nullptr || m_pYParam == nullptr)
        return GetInfo().GetDefault();
    return m_pSurface->GetValue().GetValue(m_pXParam->GetValue(), m_pYParam->GetValue());
}

void CCaptureSurfaceValueParam::SetSurface(const IConstCaptureSurface* pSurface)
{
    // Attach can raise the end-capture event while m_pSurface still names the previous surface, so
    // that one must still be alive here.
    m_SurfaceSource.Attach(pSurface, pSurface);
    m_pSurface = pSurface;
    if (pSurface == nullptr)
        FollowAxis(nullptr, nullptr);
    else
        FollowAxis(&pSurface->GetInfo(), &pSurface->GetInfo().GetZInfo());
}

void CCaptureSurfaceValueParam::SetXParam(const IConstCaptureParam* pXParam)
{
    m_XSource.Attach(pXParam, pXParam);
    m_pXParam = pXParam;
}

void CCaptureSurfaceValueParam::SetYParam(const IConstCaptureParam* pYParam)
{
    m_YSource.Attach(pYParam, pYParam);
    m_pYParam = pYParam;
}

void CCaptureSurfaceValueParam::OnFunctionInfoChanged()
{
    // The description is a copy, so it has to be taken again when the surface's description
    // changes.
    if (m_pSurface != nullptr)
        GetDescription().CopyFrom(m_pSurface->GetInfo().GetZInfo());
}

} // namespace Vantry::DataModel::Objects
