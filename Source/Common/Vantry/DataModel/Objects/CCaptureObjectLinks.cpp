/*
 * Defines the constructors and destructors of four typed links, for curves, surfaces, strings and
 * custom properties. Each constructor only hands its source and target to the shared link
 * template, which does the connecting and copying. The bodies add no steps, so a change to how
 * values are copied belongs in the template and then affects all four.
 */
#include "Vantry/DataModel/Objects/CCaptureCurveLink.h"
#include "Vantry/DataModel/Objects/CCaptureCustomPropertyLink.h"
#include "Vantry/DataModel/Objects/CCaptureStringLink.h"
#include "Vantry/DataModel/Objects/CCaptureSurfaceLink.h"

namespace Vantry::DataModel::Objects {

CCaptureCurveLink::CCaptureCurveLink(const IConstCaptureCurve* pSource, ICaptureCurve* pTarget)
    : TCaptureObjectLink(pSource, pTarget)
{
}

CCaptureCurveLink::~CCaptureCurveLink() = default;

CCaptureSurfaceLink::CCaptureSurfaceLink(const IConstCaptureSurface* pSource, ICaptureSurface* pTarget)
    : TCaptureObjectLink(pSource, pTarget)
{
}

CCaptureSurfaceLink::~CCaptureSurfaceLink() = default;

CCaptureStringLink::CCaptureStringLink(const IConstCaptureString* pSource, ICaptureString* pTarget)
    : TCaptureObjectLink(pSource, pTarget)
{
}

CCaptureStringLink::~CCaptureStringLink() = default;

CCaptureCustomPropertyLink::CCaptureCustomPropertyLink(const IConstCaptureCustomProperty* pSource,
    ICaptureCustomProperty* pTarget)
    : TCaptureObjectLink(pSource, pTarget)
{
}

CCaptureCustomPropertyLink::~CCaptureCustomPropertyLink() = default;

} // namespace Vantry::DataModel::Objects
