#include "Vantry/Math/CFunctionProxy.h"

#include "Vantry/Math/TFunction.h"
#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/CTypeSerializer.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/Serialization/TOwnershipWithCloneTypeDeSerializer.h"

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CFunctionProxy, Vantry::Math::IFunction);

namespace Vantry::Math {

CFunctionProxy::CFunctionProxy(const IFunction* pFunction, int owned)
{
    SetFunction(pFunction, owned);
}

void CFunctionProxy::SetFunction(const IFunction* pFunction, int owned)
{
    if (pFunction == nullptr)
        m_function.Reset(&GetDefaultFunction(), 0);
    else
        m_function.Reset(pFunction, owned);
}

const IFunction& CFunctionProxy::GetDefaultFunction()
{
    return TFunction<&FunctionsLibrary::Identity>::GetInstance();
}

bool CFunctionProxy::Serialize(Serialization::IWriteDataStream& stream) const
{
    return stream.WriteObject("value", Serialization::CTypeSerializer(m_function.Get()));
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
    Serialization::TOwnershipWithCloneTypeDeSerializer<const IFunction> reader(&m_function);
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
