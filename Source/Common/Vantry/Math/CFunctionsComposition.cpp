/*
 * Evaluates a chain of curves by feeding each result into the next entry.
 */
#include "Vantry/Math/CFunctionsComposition.h"

#include "Vantry/Runtime/TStaticFactory.h"

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CFunctionsComposition, Vantry::Math::IFunction);

namespace Vantry::Math {

CFunctionsComposition::CFunctionsComposition(int count, int owned) : TNFunctionsAggregate<IFunction>(count, owned)
{
}

const char* CFunctionsComposition::GetTypeId() const
{
    return Runtime::TTypeInfo<CFunctionsComposition>::Id();
}

double CFunctionsComposition::GetValue(double x) const
{
    // Order matters: with x = 2, a doubling entry, a null and then an entry adding 1 give 4, 4 and
    // 5; the reverse order gives 6.
    double value = x;
    for (const IFunction* pFunction : GetFunctions())
    {
        if (pFunction != nullptr)
            value = pFunction->GetValue(value);
    }
    return value;
}

CFunctionsComposition* CFunctionsComposition::CloneAggregate() const
{
    return new CFunctionsComposition(*this);
}

} // namespace Vantry::Math
