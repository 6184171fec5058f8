#include "Vantry/Math/CConstant.h"

#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CConstant, Vantry::Math::IConstant);

namespace Vantry::Math {

bool CConstant::Serialize(Serialization::IWriteDataStream& stream) const
{
    return stream.WriteFloat64("value", m_value);
}

const char* CConstant::GetTypeId() const
{
    return Runtime::TTypeInfo<CConstant>::Id();
}

IConstant* CConstant::Clone() const
{
    return new CConstant(*this);
}

bool CConstant::DeSerialize(Serialization::IReadDataStream& stream)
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
