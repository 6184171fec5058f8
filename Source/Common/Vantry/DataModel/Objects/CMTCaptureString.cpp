/*
 * Passes the lock to the capture base, leaving the starting text to it.
 */
#include "Vantry/DataModel/Objects/CMTCaptureString.h"

namespace Vantry::DataModel::Objects {

CMTCaptureString::CMTCaptureString(Core::ILock* pLock)
    : CMTCaptureStringBase(pLock)
{
}

CMTCaptureString::~CMTCaptureString() = default;

} // namespace Vantry::DataModel::Objects
