#pragma once

#include "Vantry/Core/TOwnershipWithClone.h"
#include "Vantry/Math/IFunction.h"
#include "Vantry/Math/TFunction.h"
#include "Vantry/Serialization/CTypeSerializer.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/Serialization/TOwnershipWithCloneTypeDeSerializer.h"

namespace Vantry::Math {

// A curve over an inner object of the kind I: function(inner(...)). Each member has its own
// holder and owned flag; a copy owns clones of both. Base of the surface and scalar
// compositions, which name the inner member in stored data.
template <class I>
class TCurveComposition : public virtual I
{
public:
    using FunctionHolder = Core::TOwnershipWithClone<const IFunction>;
    using InnerHolder = Core::TOwnershipWithClone<const I>;

    // Both members with the one owned flag; neither may be null.
    TCurveComposition(const IFunction* pFunction, const I* pInner, int owned)
        : m_function(pFunction, owned), m_inner(pInner, owned)
    {
    }
    TCurveComposition(const TCurveComposition& other) = default;
    TCurveComposition& operator=(const TCurveComposition&) = delete;
    ~TCurveComposition() override = default;

    const IFunction& GetFunction() const { return *m_function.Get(); }
    const FunctionHolder& GetFunctionHolder() const { return m_function; }
    const InnerHolder& GetInnerHolder() const { return m_inner; }

protected:
    template <class... Args>
    double Compose(Args... args) const
    {
        return m_function.Get()->GetValue(m_inner.Get()->GetValue(args...));
    }

    // Writes "function" then the inner member under its name, both as polymorphic children;
    // true only when both writes succeeded.
    bool Write(Serialization::IWriteDataStream& stream, const char* innerName) const
    {
        bool result = stream.WriteObject("function", Serialization::CTypeSerializer(m_function.Get()));
        result = stream.WriteObject(innerName, Serialization::CTypeSerializer(m_inner.Get())) && result;
        return result;
    }

    // Reads both members back. A member missing or unreadable in a complete stream, or
    // stored as null, is reset: the curve to the shared identity (not owned), the inner
    // member by resetInner (holder). True when both were read, else IsIncremental.
    template <class D>
    bool Read(Serialization::IReadDataStream& stream, const char* innerName, D resetInner)
    {
        bool result = ReadHeld(stream, "function", m_function, [](FunctionHolder& holder) {
            holder.Reset(&TFunction<&FunctionsLibrary::Identity>::GetInstance(), 0);
        });
        result = ReadHeld(stream, innerName, m_inner, resetInner) && result;
        return result || stream.IsIncremental();
    }

private:
    template <class M, class D>
    static bool ReadHeld(Serialization::IReadDataStream& stream, const char* name,
                         Core::TOwnershipWithClone<const M>& holder, D reset)
    {
        Serialization::TOwnershipWithCloneTypeDeSerializer<const M> reader(&holder);
        const bool read = stream.ReadObject(name, reader) && holder.Get() != nullptr;
        // A member stored as null leaves the holder empty: it falls back to its default,
        // incremental stream or not.
        if (holder.Get() == nullptr || (!read && !stream.IsIncremental()))
            reset(holder);
        return read;
    }

    FunctionHolder m_function;
    InnerHolder m_inner;
};

} // namespace Vantry::Math
