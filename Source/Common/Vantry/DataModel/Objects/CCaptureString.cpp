/*
 * Stores text and stops a write of an equal text before it reaches the base's StoreValue; the
 * constructor fills the value holder directly and turns null into empty text.
 */
#include "Vantry/DataModel/Objects/CCaptureString.h"

namespace Vantry::DataModel::Objects {

CCaptureString::CCaptureString(const char* pText)
{
    GetValueHolder().SetValue(pText != nullptr ? pText : "");
}

CCaptureString::~CCaptureString() = default;

void CCaptureString::StoreValue(const char* pText)
{
    if (StringEquals()(GetValueHolder().GetStored(), pText))
        return;
    CCaptureStringBase::StoreValue(pText);
}

} // namespace Vantry::DataModel::Objects
