/*
 * Builds and clones a scalar that merges two scalars through a binary function.
 * TNFunctionsCombination holds the operands, while this code chooses the defaults.
 */
#include "Vantry/Math/CConstantsCombination.h"

#include "Vantry/Math/CConstant.h"
#include "Vantry/Runtime/TStaticFactory.h"

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CConstantsCombination, Vantry::Math::IConstant);

namespace Vantry::Math {

namespace {

// Operand of every factory-made combination: held without ownership, never destroyed.
const IConstant& GetSharedZero()
{
    // Held through a pointer so that no destructor runs at exit while a static combination may
    // still refer to it. Initialisation happens once, on first use, even with several threads.
    static const CConstant* const s_pZero = new CConstant(0.0);
    return *s_pZero;
}

} // namespace

// Flag 0 is required: the same zero is passed twice, and ownership would delete it twice.
CConstantsCombination::CConstantsCombination()
    : CConstantsCombination(&GetSharedZero(), &GetSharedZero(),
                            &TBinaryFunction<&FunctionsLibrary::Average>::GetInstance(), 0)
{
}

CConstantsCombination::CConstantsCombination(const IConstant* pFunc1, const IConstant* pFunc2,
                                             const IBinaryFunction* pCombineFunction, int owned)
    : TNFunctionsCombination<IConstant>(pFunc1, pFunc2, pCombineFunction, owned)
{
}

const char* CConstantsCombination::GetTypeId() const
{
    return Runtime::TTypeInfo<CConstantsCombination>::Id();
}

IConstant* CConstantsCombination::Clone() const
{
    return new CConstantsCombination(*this);
}

IConstant* CConstantsCombination::CreateDefaultFunction() const
{
    return new CConstant(0.0);
}

} // namespace Vantry::Math
