#pragma once

#include "Vantry/Core/TOwnershipWithClone.h"
#include "Vantry/Math/IBinaryFunction.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Math {

inline constexpr Runtime::STypeIdentity kTypeCBinaryFunctionProxy{"Math::CBinaryFunctionProxy",
                                                                  "{3F409A8F-20F5-4531-80DA-99441215C125}"};

// A surface that forwards to a held surface, which can be exchanged in place. The held
// surface is never null: without one the proxy holds the shared Average, not owned.
class CBinaryFunctionProxy : public virtual IBinaryFunction
{
public:
    // Holds the function with the owned flag; null gives the default, not owned.
    explicit CBinaryFunctionProxy(const IBinaryFunction* pFunction = nullptr, int owned = 0);
    // The copy owns a clone of the held function.
    CBinaryFunctionProxy(const CBinaryFunctionProxy& other) = default;
    CBinaryFunctionProxy& operator=(const CBinaryFunctionProxy& other) = default;

    // Exchanges the held function through the holder's reset (an owned predecessor that is
    // not the new one is deleted); null gives the default, not owned.
    void SetFunction(const IBinaryFunction* pFunction, int owned);
    const IBinaryFunction& GetFunction() const { return *m_function.Get(); }
    const Core::TOwnershipWithClone<const IBinaryFunction>& GetFunctionHolder() const { return m_function; }

    // The default held function: the shared Average.
    static const IBinaryFunction& GetDefaultFunction();

    // Writes the held function as the polymorphic child "value".
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    ~CBinaryFunctionProxy() override = default;
    const char* GetTypeId() const override;
    double GetValue(double x, double y) const override { return m_function.Get()->GetValue(x, y); }
    IBinaryFunction* Clone() const override;
    // Reads "value"; a complete stream without a readable function falls back to the
    // default and fails.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

private:
    Core::TOwnershipWithClone<const IBinaryFunction> m_function;
};

} // namespace Vantry::Math

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Math::kTypeCBinaryFunctionProxy, Vantry::Math::CBinaryFunctionProxy);
