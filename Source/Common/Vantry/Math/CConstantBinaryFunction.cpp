#include "Vantry/Math/CConstantBinaryFunction.h"

#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CConstantBinaryFunction, Vantry::Math::IBinaryFunction);

namespace Vantry::Math {

bool CConstantBinaryFunction::Serialize(Serialization::IWriteDataStream& stream) const
{
    return stream.WriteFloat64("value", m_value);
}

const char* CConstantBinaryFunction::GetTypeId() const
{
    return Runtime::TTypeInfo<CConstantBinaryFunction>::Id();
}

IBinaryFunction* CConstantBinaryFunction::Clone() const
{
    return new CConstantBinaryFunction(*this);
}

bool CConstantBinaryFunction::DeSerialize(Serialization::IReadDataStream& stream)
{
    double value = 0.0;
    if (stream.ReadFloat64("value", value))
    {
        m_value = value;
        return true;
    }
    if (!stream.IsIncremental())
        m_value = 0.0;
    return stream.IsIncremental();
}

} // namespace Vantry::Math
