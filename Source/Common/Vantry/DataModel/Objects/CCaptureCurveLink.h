#pragma once

#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/TCaptureObjectLink.h"

namespace Vantry::DataModel::Objects {

// Copies a curve's value into another curve.
class CCaptureCurveLink : public TCaptureObjectLink<IConstCaptureCurve, ICaptureCurve>
{
public:
    explicit CCaptureCurveLink(const IConstCaptureCurve* pSource = nullptr, ICaptureCurve* pTarget = nullptr);
    ~CCaptureCurveLink() override;
};

} // namespace Vantry::DataModel::Objects
