#pragma once

#include "Vantry/Math/IFunction.h"
#include "Vantry/Math/TNFunctionsAggregate.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Math {

inline constexpr Runtime::STypeIdentity kTypeCFunctionsComposition{"Math::CFunctionsComposition",
                                                                   "{C6B18AB7-10C4-46c3-975E-91255060ECA9}"};

// A chain of curves: the first entry is applied to x, each next one to the result of the
// one before; null entries are skipped, an empty chain gives x.
class CFunctionsComposition : public TNFunctionsAggregate<IFunction>
{
public:
    explicit CFunctionsComposition(int count = 0, int owned = 0);
    CFunctionsComposition(const CFunctionsComposition& other) = default;

    ~CFunctionsComposition() override = default;
    const char* GetTypeId() const override;
    double GetValue(double x) const override;
    CFunctionsComposition* CloneAggregate() const override;
};

} // namespace Vantry::Math

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Math::kTypeCFunctionsComposition, Vantry::Math::CFunctionsComposition);
