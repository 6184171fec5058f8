#include "Vantry/Math/CConstantFunction.h"

#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CConstantFunction, Vantry::Math::IFunction);

namespace Vantry::Math {

bool CConstantFunction::Serialize(Serialization::IWriteDataStream& stream) const
{
    return stream.WriteFloat64("value", m_value);
}

const char* CConstantFunction::GetTypeId() const
{
    return Runtime::TTypeInfo<CConstantFunction>::Id();
}

IFunction* CConstantFunction::Clone() const
{
    return new CConstantFunction(*this);
}

bool CConstantFunction::DeSerialize(Serialization::IReadDataStream& stream)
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
