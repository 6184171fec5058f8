#pragma once

#include "Vantry/Core/IRefCountItem.h"
#include "Vantry/Math/IFunction.h"
#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Math {

inline constexpr Runtime::STypeIdentity kTypeCFunctionMTRefCountProxy{"Math::CFunctionMTRefCountProxy",
                                                                      "{3E3CADA2-B8CD-4360-AF31-5DD582AC4DF4}"};

// A curve that forwards to a function shared between threads by reference count. Clone
// shares the function (one small allocation and one atomic increment); the last proxy to
// go destroys it, on whatever thread. A shared function is never changed: reading a state
// moves the proxy to a new shared item and leaves its earlier clones with the old one.
// Each proxy object belongs to one thread at a time.
class CFunctionMTRefCountProxy : public virtual IFunction
{
public:
    using Item = Core::IRefCountItem<const IFunction&>;

    // An empty proxy: evaluates to 0.
    CFunctionMTRefCountProxy() = default;
    // Takes ownership of the function and shares it from a new item of count 1; null gives
    // an empty proxy.
    explicit CFunctionMTRefCountProxy(IFunction* pFunction);
    // Shares the other's item.
    CFunctionMTRefCountProxy(const CFunctionMTRefCountProxy& other);
    CFunctionMTRefCountProxy& operator=(const CFunctionMTRefCountProxy&) = delete;

    // Shares the given item (adding a reference; null empties the proxy) and releases the old one.
    void Share(Item* pItem);
    // Empties the proxy. Nothing of the proxy is touched after its old item is released, so a
    // proxy that lives inside its own item may go with it.
    void Reset();

    // The shared item, null for an empty proxy.
    const Item* GetItem() const { return m_pItem; }
    // The shared function, null for an empty proxy.
    const IFunction* GetFunction() const { return m_pItem != nullptr ? &m_pItem->GetValue() : nullptr; }

    // Writes the shared function (or null) as the polymorphic child "value".
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Releases the item.
    ~CFunctionMTRefCountProxy() override;
    const char* GetTypeId() const override;
    double GetValue(double x) const override { return m_pItem != nullptr ? m_pItem->GetValue().GetValue(x) : 0.0; }
    void GetValues(const double* pX, double* pY, int count) const override
    {
        if (m_pItem != nullptr)
            m_pItem->GetValue().GetValues(pX, pY, count);
        else
            for (int i = 0; i < count; ++i)
                pY[i] = 0.0;
    }
    bool GetTableXs(double x0, double x1, std::vector<double>& xs) const override
    {
        return m_pItem != nullptr && m_pItem->GetValue().GetTableXs(x0, x1, xs);
    }
    void GetLargestValues(const double* pX, const double* pBounds, double* pY, int count) const override
    {
        if (m_pItem != nullptr)
            m_pItem->GetValue().GetLargestValues(pX, pBounds, pY, count);
        else
            GetValues(pX, pY, count);
    }
    IFunction* Clone() const override;
    // Reads "value" into a new item. An incremental change without "type" is applied to a
    // copy of the shared function. A failed incremental read keeps the item and succeeds; a
    // failed complete read empties the proxy and fails.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

private:
    // Shares pFunction from a new item (empty for null) and releases the old item.
    void Replace(IFunction* pFunction);

    Item* m_pItem = nullptr;
};

} // namespace Vantry::Math

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Math::kTypeCFunctionMTRefCountProxy, Vantry::Math::CFunctionMTRefCountProxy);

// Registration results, set at load.
VANTRY_DECLARE_STATIC_FACTORY(Vantry::Math::CFunctionMTRefCountProxy, Vantry::Math::IFunction);
