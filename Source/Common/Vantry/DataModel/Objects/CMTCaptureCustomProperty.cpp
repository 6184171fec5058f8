/*
 * Passes the lock to the capture base and writes no starting value of its own.
 */
#include "Vantry/DataModel/Objects/CMTCaptureCustomProperty.h"

namespace Vantry::DataModel::Objects {

CMTCaptureCustomProperty::CMTCaptureCustomProperty(Core::ILock* pLock)
    : CMTCaptureCustomPropertyBase(pLock)
{
}

CMTCaptureCustomProperty::~CMTCaptureCustomProperty() = default;

} // namespace Vantry::DataModel::Objects
