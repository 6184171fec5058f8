#pragma once

#include "Vantry/Math/IFunction.h"
#include "Vantry/Math/TIfFunction.h"
#include "Vantry/Runtime/TTypeInfo.h"

inline constexpr Vantry::Runtime::STypeIdentity kTypeCFunctionsIf{"CFunctionsIf",
                                                                  "{73BD765D-A0CB-4069-8B58-A08ABA3A88F7}"};

// The conditional of curves: if(func1(x), func2(x), func3(x)).
class CFunctionsIf : public TIfFunction<Vantry::Math::IFunction>
{
public:
    // The shared identity three times, not owned.
    CFunctionsIf();
    CFunctionsIf(const Vantry::Math::IFunction* pFunc1, const Vantry::Math::IFunction* pFunc2,
                 const Vantry::Math::IFunction* pFunc3, int owned);
    CFunctionsIf(const CFunctionsIf& other) = default;

    ~CFunctionsIf() override = default;
    const char* GetTypeId() const override;
    double GetValue(double x) const override { return Choose(x); }
    Vantry::Math::IFunction* Clone() const override;
    // A clone of the shared identity.
    Vantry::Math::IFunction* CreateDefaultFunction() const override;
};

VANTRY_DECLARE_TYPE_IDENTITY(kTypeCFunctionsIf, CFunctionsIf);
