/*
 * Loads clones of the source curves into one reusable operation, writes that operation to the
 * targets, then empties it again. Between updates the operation holds no operands.
 */
#include "Vantry/DataModel/Objects/CMultipleCaptureCurveLink.h"

#include "Vantry/Math/TFunctionsOperation.h"

namespace Vantry::DataModel::Objects {

CMultipleCaptureCurveLink::CMultipleCaptureCurveLink()
    : m_pOperation(new Math::TFunctionsOperation<&Math::FunctionsLibrary::Sum>(0, 1))
{
}

CMultipleCaptureCurveLink::~CMultipleCaptureCurveLink()
{
    delete m_pOperation;
}

void CMultipleCaptureCurveLink::UpdateTargets(const IConstCaptureCurve* pChanged)
{
    m_pOperation->SetCount(GetSourcesCount());
    int index = 0;
    for (const SSource& entry : GetSources())
        m_pOperation->SetFunction(index++, entry.pSource->GetValue().Clone());
    // All sources were cloned before this first write, so a target that is also a source cannot
    // alter the result midway.
    for (ICaptureCurve* pTarget : GetTargets())
    {
        if (!IsSame(pTarget, pChanged))
            pTarget->SetValue(*m_pOperation);
    }
    m_pOperation->SetCount(0);
}

void CMultipleCaptureCurveLink::SetOperation(const Operation& operation)
{
    // A clone owns its operands.
    Operation* pClone = operation.CloneAggregate();
    pClone->SetCount(0);
    // Deleted only after cloning, so the link's own GetOperation() may be passed in.
    delete m_pOperation;
    m_pOperation = pClone;
    if (IsEnabledAndWritable())
        UpdateTargets(nullptr);
}

} // namespace Vantry::DataModel::Objects
