/*
 * Settles which constant the adapter reads: the caller's, under the caller's ownership flag, or a
 * new zero constant, owned whatever the flag says.
 */
#include "Vantry/DataModel/Objects/CConstantToCaptureParamAdapter.h"

#include "Vantry/Math/CConstant.h"

namespace Vantry::DataModel::Objects {

CConstantToCaptureParamAdapter::CConstantToCaptureParamAdapter(const Math::IConstant* pConstant, bool owned)
    : m_Constant(pConstant ? pConstant : new Math::CConstant(0.0), pConstant ? (owned ? 1 : 0) : 1)
{
}

CConstantToCaptureParamAdapter::~CConstantToCaptureParamAdapter() = default;

} // namespace Vantry::DataModel::Objects
