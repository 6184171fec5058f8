#include "Vantry/Math/CBinaryFunctionProxy.h"

#include "Vantry/Math/TBinaryFunction.h"
#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/CTypeSerializer.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/Serialization/TOwnershipWithCloneTypeDeSerializer.h"

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CBinaryFunctionProxy, Vantry::Math::IBinaryFunction);

namespace Vantry::Math {

CBinaryFunctionProxy::CBinaryFunctionProxy(const IBinaryFunction* pFunction, int owned)
{
    SetFunction(pFunction, owned);
}

void CBinaryFunctionProxy::SetFunction(const IBinaryFunction* pFunction, int owned)
{
    if (pFunction == nullptr)
        m_function.Reset(&GetDefaultFunction(), 0);
    else
        m_function.Reset(pFunction, owned);
}

const IBinaryFunction& CBinaryFunctionProxy::GetDefaultFunction()
{
    return TBinaryFunction<&FunctionsLibrary::Average>::GetInstance();
}

bool CBinaryFunctionProxy::Serialize(Serialization::IWriteDataStream& stream) const
{
    return stream.WriteObject("value", Serialization::CTypeSerializer(m_function.Get()));
}

const char* CBinaryFunctionProxy::GetTypeId() const
{
    return Runtime::TTypeInfo<CBinaryFunctionProxy>::Id();
}

IBinaryFunction* CBinaryFunctionProxy::Clone() const
{
    return new CBinaryFunctionProxy(*this);
}

bool CBinaryFunctionProxy::DeSerialize(Serialization::IReadDataStream& stream)
{
    Serialization::TOwnershipWithCloneTypeDeSerializer<const IBinaryFunction> reader(&m_function);
    const bool read = stream.ReadObject("value", reader);
    // A function stored as null leaves the holder empty: that counts as a failed read, and
    // the proxy falls back to its default, incremental stream or not.
    if (m_function.Get() == nullptr)
    {
        SetFunction(nullptr, 0);
        return stream.IsIncremental();
    }
    if (read)
        return true;
    if (!stream.IsIncremental())
        SetFunction(nullptr, 0);
    return stream.IsIncremental();
}

} // namespace Vantry::Math
