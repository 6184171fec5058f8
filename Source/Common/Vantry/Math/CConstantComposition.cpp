/*
 * Builds, copies and stores a scalar obtained by applying a curve to another scalar. The shared
 * work sits in TCurveComposition; this code supplies the key of the inner operand, the default
 * operands and the fallback for reading.
 */
#include "Vantry/Math/CConstantComposition.h"

#include "Vantry/Math/CConstant.h"
#include "Vantry/Runtime/TStaticFactory.h"

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CConstantComposition, Vantry::Math::IConstant);

namespace Vantry::Math {

namespace {

// Used by both Write and Read, so the two must keep the same key.
const char kConstFunction[] = "constFunction";

} // namespace

// The single flag 1 covers both operands, so the identity is cloned; the shared instance must not
// become owned.
CConstantComposition::CConstantComposition()
    : CConstantComposition(TFunction<&FunctionsLibrary::Identity>::GetInstance().Clone(), new CConstant(0.0), 1)
{
}

CConstantComposition::CConstantComposition(const IFunction* pFunction, const IConstant* pConstFunction, int owned)
    : TCurveComposition<IConstant>(pFunction, pConstFunction, owned)
{
}

bool CConstantComposition::Serialize(Serialization::IWriteDataStream& stream) const
{
    return Write(stream, kConstFunction);
}

const char* CConstantComposition::GetTypeId() const
{
    return Runtime::TTypeInfo<CConstantComposition>::Id();
}

IConstant* CConstantComposition::Clone() const
{
    return new CConstantComposition(*this);
}

bool CConstantComposition::DeSerialize(Serialization::IReadDataStream& stream)
{
    return Read(stream, kConstFunction, [](InnerHolder& holder) { holder.Reset(new CConstant(0.0), 1); });
}

} // namespace Vantry::Math
