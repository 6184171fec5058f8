/*
 * Builds a surface that passes the result of a two-argument function through a one-argument
 * function. Evaluation and the stream work sit in the TCurveComposition base, while this code
 * supplies what depends on the inner type: the stream key, the defaults, the type id and the copy.
 */
#include "Vantry/Math/CBinaryFunctionComposition.h"

#include "Vantry/Math/TBinaryFunction.h"
#include "Vantry/Runtime/TStaticFactory.h"

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CBinaryFunctionComposition, Vantry::Math::IBinaryFunction);

namespace Vantry::Math {

namespace {

// Serialize and DeSerialize must use the same key, or a written inner function is not found again.
const char kBinaryFunction[] = "binaryFunction";

} // namespace

// The single flag covers both functions; it is 0 because the instances are shared and must not be
// deleted here.
CBinaryFunctionComposition::CBinaryFunctionComposition()
    : CBinaryFunctionComposition(&TFunction<&FunctionsLibrary::Identity>::GetInstance(),
                                 &TBinaryFunction<&FunctionsLibrary::Average>::GetInstance(), 0)
{
}

CBinaryFunctionComposition::CBinaryFunctionComposition(const IFunction* pFunction,
                                                       const IBinaryFunction* pBinaryFunction, int owned)
    : TCurveComposition<IBinaryFunction>(pFunction, pBinaryFunction, owned)
{
}

bool CBinaryFunctionComposition::Serialize(Serialization::IWriteDataStream& stream) const
{
    return Write(stream, kBinaryFunction);
}

const char* CBinaryFunctionComposition::GetTypeId() const
{
    return Runtime::TTypeInfo<CBinaryFunctionComposition>::Id();
}

IBinaryFunction* CBinaryFunctionComposition::Clone() const
{
    return new CBinaryFunctionComposition(*this);
}

bool CBinaryFunctionComposition::DeSerialize(Serialization::IReadDataStream& stream)
{
    // The base calls back for the fallback, since the right default depends on the inner type.
    return Read(stream, kBinaryFunction, [](InnerHolder& holder) {
        holder.Reset(&TBinaryFunction<&FunctionsLibrary::Average>::GetInstance(), 0);
    });
}

} // namespace Vantry::Math
