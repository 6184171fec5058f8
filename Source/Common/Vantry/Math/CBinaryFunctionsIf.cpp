/*
 * Supplies the defaults, type id and copying for a surface built from three others, whose use is
 * decided in the TIfFunction base. The class lives in the global namespace, unlike its base.
 */
#include "Vantry/Math/CBinaryFunctionsIf.h"

#include "Vantry/Math/TBinaryFunction.h"
#include "Vantry/Runtime/TStaticFactory.h"

// The interface is spelled in full because the using declarations only follow below.
VANTRY_REGISTER_STATIC_FACTORY(CBinaryFunctionsIf, Vantry::Math::IBinaryFunction);

using Vantry::Math::IBinaryFunction;
using Average = Vantry::Math::TBinaryFunction<&Vantry::Math::FunctionsLibrary::Average>;

CBinaryFunctionsIf::CBinaryFunctionsIf()
    : CBinaryFunctionsIf(&Average::GetInstance(), &Average::GetInstance(), &Average::GetInstance(), 0)
{
}

CBinaryFunctionsIf::CBinaryFunctionsIf(const IBinaryFunction* pFunc1, const IBinaryFunction* pFunc2,
                                       const IBinaryFunction* pFunc3, int owned)
    : TIfFunction<IBinaryFunction>(pFunc1, pFunc2, pFunc3, owned)
{
}

const char* CBinaryFunctionsIf::GetTypeId() const
{
    return Vantry::Runtime::TTypeInfo<CBinaryFunctionsIf>::Id();
}

IBinaryFunction* CBinaryFunctionsIf::Clone() const
{
    return new CBinaryFunctionsIf(*this);
}

IBinaryFunction* CBinaryFunctionsIf::CreateDefaultFunction() const
{
    // A fresh clone, unlike the constructor's unowned shared instances, so deleting it leaves the
    // shared one intact.
    return Average::GetInstance().Clone();
}
