/*
 * Constructs and clones the conditional over three scalars; the choice itself is made by the
 * TIfFunction base.
 */
#include "Vantry/Math/CConstantsIf.h"

#include "Vantry/Math/CConstant.h"
#include "Vantry/Runtime/TStaticFactory.h"

VANTRY_REGISTER_STATIC_FACTORY(CConstantsIf, Vantry::Math::IConstant);

using Vantry::Math::CConstant;
using Vantry::Math::IConstant;

// Flag 1 makes each operand owned, hence three separate constants: one object passed three times
// would be deleted three times.
CConstantsIf::CConstantsIf() : CConstantsIf(new CConstant(0.0), new CConstant(0.0), new CConstant(0.0), 1)
{
}

CConstantsIf::CConstantsIf(const IConstant* pFunc1, const IConstant* pFunc2, const IConstant* pFunc3, int owned)
    : TIfFunction<IConstant>(pFunc1, pFunc2, pFunc3, owned)
{
}

const char* CConstantsIf::GetTypeId() const
{
    return Vantry::Runtime::TTypeInfo<CConstantsIf>::Id();
}

IConstant* CConstantsIf::Clone() const
{
    return new CConstantsIf(*this);
}

IConstant* CConstantsIf::CreateDefaultFunction() const
{
    return new CConstant(0.0);
}
