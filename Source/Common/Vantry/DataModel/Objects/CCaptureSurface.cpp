/*
 * Holds a surface function; one given at construction is attached as it is, not cloned.
 */
#include "Vantry/DataModel/Objects/CCaptureSurface.h"

namespace Vantry::DataModel::Objects {

CCaptureSurface::CCaptureSurface(const Math::IBinaryFunction* pFunction, bool owned)
{
    if (pFunction != nullptr)
        GetValueHolder().Attach(pFunction, owned);
}

CCaptureSurface::~CCaptureSurface() = default;

} // namespace Vantry::DataModel::Objects
