#pragma once

#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/TMultipleCaptureObjectLink.h"
#include "Vantry/Math/TNFunctionsAggregate.h"

namespace Vantry::DataModel::Objects {

// Writes into every target the sources' curves folded point by point, in list order, by an
// operation (the sum unless another is set).
class CMultipleCaptureCurveLink : public TMultipleCaptureObjectLink<IConstCaptureCurve, ICaptureCurve>
{
public:
    using Operation = Math::TNFunctionsAggregate<Math::IFunction>;

    CMultipleCaptureCurveLink();
    ~CMultipleCaptureCurveLink() override;

    // Each target other than the changed source receives the operation over clones of the
    // sources' current curves.
    void UpdateTargets(const IConstCaptureCurve* pChanged) override;

    // Keeps an emptied clone of the operation (the caller keeps its own); updates the targets
    // when enabled, unless trigger on modify.
    void SetOperation(const Operation& operation);
    const Operation& GetOperation() const { return *m_pOperation; }

private:
    Operation* m_pOperation;
};

} // namespace Vantry::DataModel::Objects
