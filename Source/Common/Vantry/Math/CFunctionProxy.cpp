/*
 * Implements a curve that delegates to an exchangeable held curve. Construction, exchange and
 * reading all pass the same default to the FunctionStoredForm helpers, which keeps the holder from
 * ever being null; the header's forwarding methods dereference it without a check.
 */
#include "Vantry/Math/CFunctionProxy.h"

#include "Vantry/Math/FunctionStoredForm.h"
#include "Vantry/Math/TFunction.h"
#include "Vantry/Runtime/TStaticFactory.h"

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CFunctionProxy, Vantry::Math::IFunction);

namespace Vantry::Math {

CFunctionProxy::CFunctionProxy(const IFunction* pFunction, int owned)
{
    // Goes through SetFunction so that a null argument is replaced by the default here too.
    SetFunction(pFunction, owned);
}

void CFunctionProxy::SetFunction(const IFunction* pFunction, int owned)
{
    FunctionStoredForm::SetHeldFunction(m_function, pFunction, owned, GetDefaultFunction());
}

const IFunction& CFunctionProxy::GetDefaultFunction()
{
    // A shared instance, so it must be held without ownership.
    return TFunction<&FunctionsLibrary::Identity>::GetInstance();
}

bool CFunctionProxy::Serialize(Serialization::IWriteDataStream& stream) const
{
    return FunctionStoredForm::WriteHeldFunction(stream, m_function);
}

const char* CFunctionProxy::GetTypeId() const
{
    return Runtime::TTypeInfo<CFunctionProxy>::Id();
}

IFunction* CFunctionProxy::Clone() const
{
    return new CFunctionProxy(*this);
}

bool CFunctionProxy::DeSerialize(Serialization::IReadDataStream& stream)
{
    return FunctionStoredForm::ReadHeldFunction(stream, m_function, GetDefaultFunction());
}

} // namespace Vantry::Math
