/*
 * Declares a conditional whose three operands are parameterless scalars. Evaluation goes from
 * GetValue to the base's Choose, which needs no argument here, and the overrides supply what
 * depends on the concrete type.
 */
#pragma once

#include "Vantry/Math/IConstant.h"
#include "Vantry/Math/TIfFunction.h"
#include "Vantry/Runtime/TTypeInfo.h"

inline constexpr Vantry::Runtime::STypeIdentity kTypeCConstantsIf{"CConstantsIf",
                                                                  "{549EE09F-9F56-4242-88D7-AE4A6F915E8B}"};

// The conditional of scalar formulas: if(func1(), func2(), func3()).
class CConstantsIf : public TIfFunction<Vantry::Math::IConstant>
{
public:
    // Three new, owned constants of value 0.
    CConstantsIf();
    // One flag applies to all three pointers, so owned and shared operands cannot be mixed in a
    // call.
    CConstantsIf(const Vantry::Math::IConstant* pFunc1, const Vantry::Math::IConstant* pFunc2,
                 const Vantry::Math::IConstant* pFunc3, int owned);
    CConstantsIf(const CConstantsIf& other) = default;

    ~CConstantsIf() override = default;
    const char* GetTypeId() const override;
    double GetValue() const override { return Choose(); }
    // Returns a new object that the caller has to delete.
    Vantry::Math::IConstant* Clone() const override;
    // A new constant of value 0.
    Vantry::Math::IConstant* CreateDefaultFunction() const override;
};

VANTRY_DECLARE_TYPE_IDENTITY(kTypeCConstantsIf, CConstantsIf);
