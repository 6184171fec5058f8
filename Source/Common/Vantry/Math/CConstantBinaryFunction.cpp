/*
 * Registers the flat surface as an IBinaryFunction and gives it its type id, clone and stored
 * form; the value is the only state that passes through the stream, since x and y never influence
 * the result.
 */
#include "Vantry/Math/CConstantBinaryFunction.h"

#include "Vantry/Math/FunctionStoredForm.h"
#include "Vantry/Runtime/TStaticFactory.h"

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CConstantBinaryFunction, Vantry::Math::IBinaryFunction);

namespace Vantry::Math {

bool CConstantBinaryFunction::Serialize(Serialization::IWriteDataStream& stream) const
{
    return FunctionStoredForm::WriteConstant(stream, m_value);
}

const char* CConstantBinaryFunction::GetTypeId() const
{
    return Runtime::TTypeInfo<CConstantBinaryFunction>::Id();
}

IBinaryFunction* CConstantBinaryFunction::Clone() const
{
    // A plain copy suffices because the object holds nothing but a double.
    return new CConstantBinaryFunction(*this);
}

bool CConstantBinaryFunction::DeSerialize(Serialization::IReadDataStream& stream)
{
    return FunctionStoredForm::ReadConstant(stream, m_value);
}

} // namespace Vantry::Math
