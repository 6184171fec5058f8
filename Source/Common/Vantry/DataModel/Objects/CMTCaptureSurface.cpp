/*
 * Passes the lock to the capture base, leaving the starting surface to it.
 */
#include "Vantry/DataModel/Objects/CMTCaptureSurface.h"

namespace Vantry::DataModel::Objects {

CMTCaptureSurface::CMTCaptureSurface(Core::ILock* pLock)
    : CMTCaptureSurfaceBase(pLock)
{
}

CMTCaptureSurface::~CMTCaptureSurface() = default;

} // namespace Vantry::DataModel::Objects
