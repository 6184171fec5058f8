#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

namespace Vantry::DataModel::Objects {

using CCaptureCurveBase = TCaptureObject<IConstCurveInfo, CCurveInfo, Core::CEventProvider>;

// A curve model value: an owned clone of each function written.
class CCaptureCurve : public virtual CCaptureCurveBase
{
public:
    // Holds the function itself with the owned flag given; without one, an owned clone of
    // the identity.
    explicit CCaptureCurve(const Math::IFunction* pFunction = nullptr, bool owned = true);
    ~CCaptureCurve() override;
};

} // namespace Vantry::DataModel::Objects
