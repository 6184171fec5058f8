#pragma once

#include "Vantry/Math/IFunction.h"
#include "Vantry/Math/TNFunctionsCombination.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Math {

inline constexpr Runtime::STypeIdentity kTypeCFunctionsCombination{"Math::CFunctionsCombination",
                                                                   "{FA439331-DF20-4e00-8922-1FEEE83F9B39}"};

// A curve merging two curves at the same x: combineFunction(func1(x), func2(x)).
class CFunctionsCombination : public TNFunctionsCombination<IFunction>
{
public:
    // The shared identity twice and the shared Average, not owned.
    CFunctionsCombination();
    CFunctionsCombination(const IFunction* pFunc1, const IFunction* pFunc2, const IBinaryFunction* pCombineFunction,
                          int owned);
    CFunctionsCombination(const CFunctionsCombination& other) = default;

    ~CFunctionsCombination() override = default;
    const char* GetTypeId() const override;
    double GetValue(double x) const override { return Combine(x); }
    // The table points of both operands: the combined curve's largest values are taken there.
    bool GetTableXs(double x0, double x1, std::vector<double>& xs) const override;
    IFunction* Clone() const override;
    // A clone of the shared identity.
    IFunction* CreateDefaultFunction() const override;
};

} // namespace Vantry::Math

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Math::kTypeCFunctionsCombination, Vantry::Math::CFunctionsCombination);
