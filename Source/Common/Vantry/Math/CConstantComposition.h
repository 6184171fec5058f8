#pragma once

#include "Vantry/Math/IConstant.h"
#include "Vantry/Math/TCurveComposition.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Math {

inline constexpr Runtime::STypeIdentity kTypeCConstantComposition{"Math::CConstantComposition",
                                                                  "{83F37E7C-0ABF-4083-9F35-DD6310CC0951}"};

// A scalar made of a curve over a scalar: function(constFunction()).
class CConstantComposition : public TCurveComposition<IConstant>
{
public:
    // A clone of the identity over a new constant of value 0, both owned.
    CConstantComposition();
    CConstantComposition(const IFunction* pFunction, const IConstant* pConstFunction, int owned);
    CConstantComposition(const CConstantComposition& other) = default;

    const IConstant& GetConstFunction() const { return *GetInnerHolder().Get(); }

    // Writes "function" and "constFunction".
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    ~CConstantComposition() override = default;
    const char* GetTypeId() const override;
    double GetValue() const override { return Compose(); }
    IConstant* Clone() const override;
    // After a failed read of a complete stream the curve is the shared identity (not owned)
    // and the scalar a new, owned constant of value 0.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;
};

} // namespace Vantry::Math

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Math::kTypeCConstantComposition, Vantry::Math::CConstantComposition);
