#pragma once

#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/TCaptureObjectLink.h"

namespace Vantry::DataModel::Objects {

// Copies a surface's value into another surface.
class CCaptureSurfaceLink : public TCaptureObjectLink<IConstCaptureSurface, ICaptureSurface>
{
public:
    explicit CCaptureSurfaceLink(const IConstCaptureSurface* pSource = nullptr, ICaptureSurface* pTarget = nullptr);
    ~CCaptureSurfaceLink() override;
};

} // namespace Vantry::DataModel::Objects
