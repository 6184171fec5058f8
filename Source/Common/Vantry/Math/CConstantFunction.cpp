/*
 * Registers the flat curve as an IFunction and implements its type id, clone and stored form.
 * Serialize and DeSerialize use the paired constant helpers on the same member, so a value set
 * through SetValue is what gets written.
 */
#include "Vantry/Math/CConstantFunction.h"

#include "Vantry/Math/FunctionStoredForm.h"
#include "Vantry/Runtime/TStaticFactory.h"

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CConstantFunction, Vantry::Math::IFunction);

namespace Vantry::Math {

bool CConstantFunction::Serialize(Serialization::IWriteDataStream& stream) const
{
    return FunctionStoredForm::WriteConstant(stream, m_value);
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
    return FunctionStoredForm::ReadConstant(stream, m_value);
}

} // namespace Vantry::Math
