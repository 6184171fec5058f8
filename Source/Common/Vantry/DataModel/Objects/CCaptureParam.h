#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

namespace Vantry::DataModel::Objects {

// The value a param stores for value under the description's range at that moment: max is
// applied last, so it wins over a larger min, and a NaN becomes max.
double ClampParamValue(const IConstParamInfo& info, double value);

using CCaptureParamBase = TCaptureObject<IConstParamInfo, CParamInfo, Core::CEventProvider>;

// A param model value. Every write is clamped to the description's range at that moment
// (max wins when min > max; a NaN stores max); the type is not applied.
class CCaptureParam : public CCaptureParamBase
{
public:
    // The empty description (range [0, 0]); value 0.
    CCaptureParam();
    ~CCaptureParam() override;

    void StoreValue(double value) override;
};

} // namespace Vantry::DataModel::Objects
