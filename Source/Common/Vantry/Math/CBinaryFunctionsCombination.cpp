/*
 * Merges two surfaces through a third, with storage and evaluation left to the
 * TNFunctionsCombination base. This code adds the defaults, the type id and the copy.
 */
#include "Vantry/Math/CBinaryFunctionsCombination.h"

#include "Vantry/Runtime/TStaticFactory.h"

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CBinaryFunctionsCombination, Vantry::Math::IBinaryFunction);

namespace Vantry::Math {

// One shared instance can fill all three places because the flag 0 leaves none of them responsible
// for deleting it.
CBinaryFunctionsCombination::CBinaryFunctionsCombination()
    : CBinaryFunctionsCombination(&TBinaryFunction<&FunctionsLibrary::Average>::GetInstance(),
                                  &TBinaryFunction<&FunctionsLibrary::Average>::GetInstance(),
                                  &TBinaryFunction<&FunctionsLibrary::Average>::GetInstance(), 0)
{
}

// All three pointers have the same type, so the compiler cannot catch a swapped order. If the
// first two give 2 and 6 at a point, the result is pCombineFunction's value at (2, 6).
CBinaryFunctionsCombination::CBinaryFunctionsCombination(const IBinaryFunction* pFunc1, const IBinaryFunction* pFunc2,
                                                         const IBinaryFunction* pCombineFunction, int owned)
    : TNFunctionsCombination<IBinaryFunction>(pFunc1, pFunc2, pCombineFunction, owned)
{
}

const char* CBinaryFunctionsCombination::GetTypeId() const
{
    return Runtime::TTypeInfo<CBinaryFunctionsCombination>::Id();
}

IBinaryFunction* CBinaryFunctionsCombination::Clone() const
{
    return new CBinaryFunctionsCombination(*this);
}

IBinaryFunction* CBinaryFunctionsCombination::CreateDefaultFunction() const
{
    // Returns a separate object rather than the shared instance, so the caller can own and delete
    // it.
    return TBinaryFunction<&FunctionsLibrary::Average>::GetInstance().Clone();
}

} // namespace Vantry::Math
