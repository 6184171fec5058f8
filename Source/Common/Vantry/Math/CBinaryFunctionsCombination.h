#pragma once

#include "Vantry/Math/IBinaryFunction.h"
#include "Vantry/Math/TNFunctionsCombination.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Math {

inline constexpr Runtime::STypeIdentity kTypeCBinaryFunctionsCombination{"Math::CBinaryFunctionsCombination",
                                                                         "{A8FBFEF4-0FFE-41a6-83AC-D8B94B84AABF}"};

// A surface merging two surfaces at the same (x, y): combineFunction(func1(x, y), func2(x, y)).
class CBinaryFunctionsCombination : public TNFunctionsCombination<IBinaryFunction>
{
public:
    // The shared Average three times, not owned.
    CBinaryFunctionsCombination();
    CBinaryFunctionsCombination(const IBinaryFunction* pFunc1, const IBinaryFunction* pFunc2,
                                const IBinaryFunction* pCombineFunction, int owned);
    CBinaryFunctionsCombination(const CBinaryFunctionsCombination& other) = default;

    ~CBinaryFunctionsCombination() override = default;
    const char* GetTypeId() const override;
    double GetValue(double x, double y) const override { return Combine(x, y); }
    IBinaryFunction* Clone() const override;
    // A clone of the shared Average.
    IBinaryFunction* CreateDefaultFunction() const override;
};

} // namespace Vantry::Math

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Math::kTypeCBinaryFunctionsCombination, Vantry::Math::CBinaryFunctionsCombination);
