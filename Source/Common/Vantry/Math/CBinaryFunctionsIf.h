#pragma once

#include "Vantry/Math/IBinaryFunction.h"
#include "Vantry/Math/TIfFunction.h"
#include "Vantry/Runtime/TTypeInfo.h"

inline constexpr Vantry::Runtime::STypeIdentity kTypeCBinaryFunctionsIf{"CBinaryFunctionsIf",
                                                                        "{3CBEA486-8961-436A-8448-1A70D5E80E37}"};

// The conditional of surfaces: if(func1(x, y), func2(x, y), func3(x, y)).
class CBinaryFunctionsIf : public TIfFunction<Vantry::Math::IBinaryFunction>
{
public:
    // The shared Average three times, not owned.
    CBinaryFunctionsIf();
    CBinaryFunctionsIf(const Vantry::Math::IBinaryFunction* pFunc1, const Vantry::Math::IBinaryFunction* pFunc2,
                       const Vantry::Math::IBinaryFunction* pFunc3, int owned);
    CBinaryFunctionsIf(const CBinaryFunctionsIf& other) = default;

    ~CBinaryFunctionsIf() override = default;
    const char* GetTypeId() const override;
    double GetValue(double x, double y) const override { return Choose(x, y); }
    Vantry::Math::IBinaryFunction* Clone() const override;
    // A clone of the shared Average.
    Vantry::Math::IBinaryFunction* CreateDefaultFunction() const override;
};

VANTRY_DECLARE_TYPE_IDENTITY(kTypeCBinaryFunctionsIf, CBinaryFunctionsIf);
