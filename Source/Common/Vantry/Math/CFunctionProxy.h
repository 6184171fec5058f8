#pragma once

#include "Vantry/Core/TOwnershipWithClone.h"
#include "Vantry/Math/IFunction.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Math {

inline constexpr Runtime::STypeIdentity kTypeCFunctionProxy{"Math::CFunctionProxy",
                                                            "{709DCE8B-8C2B-44c4-AF00-EF02D7F53121}"};

// A curve that forwards to a held curve, which can be exchanged in place. The held curve
// is never null: without one the proxy holds the shared identity, not owned.
class CFunctionProxy : public virtual IFunction
{
public:
    // Holds the function with the owned flag; null gives the default, not owned.
    explicit CFunctionProxy(const IFunction* pFunction = nullptr, int owned = 0);
    // The copy owns a clone of the held function.
    CFunctionProxy(const CFunctionProxy& other) = default;
    CFunctionProxy& operator=(const CFunctionProxy& other) = default;

    // Exchanges the held function through the holder's reset (an owned predecessor that is
    // not the new one is deleted); null gives the default, not owned.
    void SetFunction(const IFunction* pFunction, int owned);
    const IFunction& GetFunction() const { return *m_function.Get(); }
    const Core::TOwnershipWithClone<const IFunction>& GetFunctionHolder() const { return m_function; }

    // The default held function: the shared identity.
    static const IFunction& GetDefaultFunction();

    // Writes the held function as the polymorphic child "value".
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    ~CFunctionProxy() override = default;
    const char* GetTypeId() const override;
    double GetValue(double x) const override { return m_function.Get()->GetValue(x); }
    bool GetTableXs(double x0, double x1, std::vector<double>& xs) const override
    {
        return m_function.Get()->GetTableXs(x0, x1, xs);
    }
    void GetLargestValues(const double* pX, const double* pBounds, double* pY, int count) const override
    {
        m_function.Get()->GetLargestValues(pX, pBounds, pY, count);
    }
    IFunction* Clone() const override;
    // Reads "value"; a complete stream without a readable function falls back to the
    // default and fails.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

private:
    Core::TOwnershipWithClone<const IFunction> m_function;
};

} // namespace Vantry::Math

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Math::kTypeCFunctionProxy, Vantry::Math::CFunctionProxy);
