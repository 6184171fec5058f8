#include "Vantry/Math/CFunctionsCombination.h"

#include "Vantry/Math/TFunction.h"
#include "Vantry/Runtime/TStaticFactory.h"

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CFunctionsCombination, Vantry::Math::IFunction);

namespace Vantry::Math {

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

IFunction* CFunctionsCombination::Clone() const
{
    return new CFunctionsCombination(*this);
}

IFunction* CFunctionsCombination::CreateDefaultFunction() const
{
    return TFunction<&FunctionsLibrary::Identity>::GetInstance().Clone();
}

} // namespace Vantry::Math
