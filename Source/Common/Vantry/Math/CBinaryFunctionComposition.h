#pragma once

#include "Vantry/Math/IBinaryFunction.h"
#include "Vantry/Math/TCurveComposition.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Math {

inline constexpr Runtime::STypeIdentity kTypeCBinaryFunctionComposition{"Math::CBinaryFunctionComposition",
                                                                        "{D9BEEC6F-C530-46c7-A19C-FF009E5E2C26}"};

// A surface made of a curve over a surface: function(binaryFunction(x, y)).
class CBinaryFunctionComposition : public TCurveComposition<IBinaryFunction>
{
public:
    // The shared identity over the shared Average, not owned.
    CBinaryFunctionComposition();
    CBinaryFunctionComposition(const IFunction* pFunction, const IBinaryFunction* pBinaryFunction, int owned);
    CBinaryFunctionComposition(const CBinaryFunctionComposition& other) = default;

    const IBinaryFunction& GetBinaryFunction() const { return *GetInnerHolder().Get(); }

    // Writes "function" and "binaryFunction".
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    ~CBinaryFunctionComposition() override = default;
    const char* GetTypeId() const override;
    double GetValue(double x, double y) const override { return Compose(x, y); }
    IBinaryFunction* Clone() const override;
    // After a failed read of a complete stream a member is the shared identity or the
    // shared Average, not owned.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;
};

} // namespace Vantry::Math

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Math::kTypeCBinaryFunctionComposition, Vantry::Math::CBinaryFunctionComposition);
