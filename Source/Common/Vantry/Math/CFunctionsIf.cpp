/*
 * Builds and clones the conditional over three curves, all evaluated at the same x through the
 * TIfFunction base.
 */
#include "Vantry/Math/CFunctionsIf.h"

#include "Vantry/Math/TFunction.h"
#include "Vantry/Runtime/TStaticFactory.h"

VANTRY_REGISTER_STATIC_FACTORY(CFunctionsIf, Vantry::Math::IFunction);

using Vantry::Math::IFunction;
using Identity = Vantry::Math::TFunction<&Vantry::Math::FunctionsLibrary::Identity>;

// The three pointers are the same shared object, so they are passed with flag 0; ownership would
// delete it repeatedly.
CFunctionsIf::CFunctionsIf()
    : CFunctionsIf(&Identity::GetInstance(), &Identity::GetInstance(), &Identity::GetInstance(), 0)
{
}

CFunctionsIf::CFunctionsIf(const IFunction* pFunc1, const IFunction* pFunc2, const IFunction* pFunc3, int owned)
    : TIfFunction<IFunction>(pFunc1, pFunc2, pFunc3, owned)
{
}

const char* CFunctionsIf::GetTypeId() const
{
    return Vantry::Runtime::TTypeInfo<CFunctionsIf>::Id();
}

IFunction* CFunctionsIf::Clone() const
{
    return new CFunctionsIf(*this);
}

IFunction* CFunctionsIf::CreateDefaultFunction() const
{
    // Cloned so that the result can be owned separately from the shared instance.
    return Identity::GetInstance().Clone();
}
