#pragma once

#include "Vantry/Math/IConstant.h"
#include "Vantry/Math/TNFunctionsCombination.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Math {

inline constexpr Runtime::STypeIdentity kTypeCConstantsCombination{"Math::CConstantsCombination",
                                                                   "{5145420A-1DCF-449e-8AC4-0006CF96D0F2}"};

// A scalar merging two scalars: combineFunction(func1(), func2()).
class CConstantsCombination : public TNFunctionsCombination<IConstant>
{
public:
    // A shared zero constant twice and the shared Average, not owned.
    CConstantsCombination();
    CConstantsCombination(const IConstant* pFunc1, const IConstant* pFunc2, const IBinaryFunction* pCombineFunction,
                          int owned);
    CConstantsCombination(const CConstantsCombination& other) = default;

    ~CConstantsCombination() override = default;
    const char* GetTypeId() const override;
    double GetValue() const override { return Combine(); }
    IConstant* Clone() const override;
    // A new constant of value 0.
    IConstant* CreateDefaultFunction() const override;
};

} // namespace Vantry::Math

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Math::kTypeCConstantsCombination, Vantry::Math::CConstantsCombination);
