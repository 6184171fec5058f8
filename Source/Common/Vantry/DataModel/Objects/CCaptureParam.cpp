#include "Vantry/DataModel/Objects/CCaptureParam.h"

#include <cmath>

namespace Vantry::DataModel::Objects {

CCaptureParam::CCaptureParam() = default;

CCaptureParam::~CCaptureParam() = default;

void CCaptureParam::StoreValue(double value)
{
    const IConstParamInfo& info = GetInfo();
    // Max is applied last, so it wins over a larger min; a NaN passes the first test and
    // stores max.
    double clamped = value < info.GetMin() ? info.GetMin() : value;
    clamped = std::isnan(clamped) || clamped > info.GetMax() ? info.GetMax() : clamped;
    GetValueHolder().SetValue(clamped);
}

} // namespace Vantry::DataModel::Objects
