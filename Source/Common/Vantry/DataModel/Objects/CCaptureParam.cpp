/*
 * Limits a written value to the description's range before it reaches the value holder.
 */
#include "Vantry/DataModel/Objects/CCaptureParam.h"

#include <cmath>

namespace Vantry::DataModel::Objects {

CCaptureParam::CCaptureParam() = default;

CCaptureParam::~CCaptureParam() = default;

double ClampParamValue(const IConstParamInfo& info, double value)
{
    // A NaN passes the first test and stores max.
    const double clamped = value < info.GetMin() ? info.GetMin() : value;
    // With min 5, max 2 and value 3, the first step gives 5 and this one 2.
    return std::isnan(clamped) || clamped > info.GetMax() ? info.GetMax() : clamped;
}

void CCaptureParam::StoreValue(double value)
{
    GetValueHolder().SetValue(ClampParamValue(GetInfo(), value));
}

} // namespace Vantry::DataModel::Objects
