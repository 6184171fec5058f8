/*
 * Gives the scalar constant its registration, type id, stored form and clone. Writing and reading
 * both go through FunctionStoredForm, so a format change there also reaches the constant curve and
 * the constant surface.
 */
#include "Vantry/Math/CConstant.h"

#include "Vantry/Math/FunctionStoredForm.h"
#include "Vantry/Runtime/TStaticFactory.h"

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CConstant, Vantry::Math::IConstant);

namespace Vantry::Math {

bool CConstant::Serialize(Serialization::IWriteDataStream& stream) const
{
    return FunctionStoredForm::WriteConstant(stream, m_value);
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
    return FunctionStoredForm::ReadConstant(stream, m_value);
}

} // namespace Vantry::Math
