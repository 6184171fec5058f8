/*
 * Sets up and clones a curve that merges two curves at the same x, and gathers the table points of
 * both operands. The merging itself is done by the base's Combine.
 */
#include "Vantry/Math/CFunctionsCombination.h"

#include "Vantry/Math/TFunction.h"
#include "Vantry/Runtime/TStaticFactory.h"

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CFunctionsCombination, Vantry::Math::IFunction);

namespace Vantry::Math {

// Flag 0 because all three operands are shared instances, one of them passed twice.
CFunctionsCombination::CFunctionsCombination()
    : CFunctionsCombination(&TFunction<&FunctionsLibrary::Identity>::GetInstance(),
                            &TFunction<&FunctionsLibrary::Identity>::GetInstance(),
                            &TBinaryFunction<&FunctionsLibrary::Average>::GetInstance(), 0)
{
}

CFunctionsCombination::CFunctionsCombination(const IFunction* pFunc1, const IFunction* pFunc2,
                                             const IBinaryFunction* pCombineFunction, int owned)
    : TNFunctionsCombination<IFunction>(pFunc1, pFunc2, pCombineFunction, owned)
{
}

const char* CFunctionsCombination::GetTypeId() const
{
    return Runtime::TTypeInfo<CFunctionsCombination>::Id();
}

bool CFunctionsCombination::GetTableXs(double x0, double x1, std::vector<double>& xs) const
{
    // Both calls are made before the results are joined. Written as one || expression, a true from
    // the first operand would skip the second, and its points would be missing from xs.
    const bool first = GetFunction1().GetTableXs(x0, x1, xs);
    const bool second = GetFunction2().GetTableXs(x0, x1, xs);
    return first || second;
}

IFunction* CFunctionsCombination::Clone() const
{
    return new CFunctionsCombination(*this);
}

IFunction* CFunctionsCombination::CreateDefaultFunction() const
{
    // The caller gets an object of its own, so the shared identity is cloned, not returned.
    return TFunction<&FunctionsLibrary::Identity>::GetInstance().Clone();
}

} // namespace Vantry::Math
