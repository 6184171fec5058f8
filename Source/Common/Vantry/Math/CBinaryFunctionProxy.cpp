/*
 * Forwards evaluation to an exchangeable surface. Construction, exchange and reading all hand the
 * same default to the FunctionStoredForm helpers, which keeps the holder filled; GetValue and
 * GetFunction rely on that, as they dereference it without a check.
 */
#include "Vantry/Math/CBinaryFunctionProxy.h"

#include "Vantry/Math/FunctionStoredForm.h"
#include "Vantry/Math/TBinaryFunction.h"
#include "Vantry/Runtime/TStaticFactory.h"

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CBinaryFunctionProxy, Vantry::Math::IBinaryFunction);

namespace Vantry::Math {

CBinaryFunctionProxy::CBinaryFunctionProxy(const IBinaryFunction* pFunction, int owned)
{
    // The holder starts out default-constructed, so this call must run before anything evaluates
    // the proxy.
    SetFunction(pFunction, owned);
}

void CBinaryFunctionProxy::SetFunction(const IBinaryFunction* pFunction, int owned)
{
    FunctionStoredForm::SetHeldFunction(m_function, pFunction, owned, GetDefaultFunction());
}

const IBinaryFunction& CBinaryFunctionProxy::GetDefaultFunction()
{
    return TBinaryFunction<&FunctionsLibrary::Average>::GetInstance();
}

bool CBinaryFunctionProxy::Serialize(Serialization::IWriteDataStream& stream) const
{
    return FunctionStoredForm::WriteHeldFunction(stream, m_function);
}

const char* CBinaryFunctionProxy::GetTypeId() const
{
    return Runtime::TTypeInfo<CBinaryFunctionProxy>::Id();
}

IBinaryFunction* CBinaryFunctionProxy::Clone() const
{
    // The copy owns its own clone even if this proxy does not own its function, so a later
    // SetFunction on one leaves the other unchanged.
    return new CBinaryFunctionProxy(*this);
}

bool CBinaryFunctionProxy::DeSerialize(Serialization::IReadDataStream& stream)
{
    return FunctionStoredForm::ReadHeldFunction(stream, m_function, GetDefaultFunction());
}

} // namespace Vantry::Math
