#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

namespace Vantry::DataModel::Objects {

using CCaptureSurfaceBase = TCaptureObject<IConstSurfaceInfo, CSurfaceInfo, Core::CEventProvider>;

// A surface model value: an owned clone of each function written.
class CCaptureSurface : public virtual CCaptureSurfaceBase
{
public:
    // Holds the function itself with the owned flag given; without one, the value stays a
    // clone of the description's default function.
    explicit CCaptureSurface(const Math::IBinaryFunction* pFunction = nullptr, bool owned = true);
    ~CCaptureSurface() override;
};

} // namespace Vantry::DataModel::Objects
