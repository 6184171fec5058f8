#pragma once

#include "Vantry/Core/TOwnershipWithClone.h"
#include "Vantry/Serialization/CTypeDeSerializerTester.h"
#include "Vantry/Serialization/TRuntimeDeSerializer.h"

namespace Vantry::Serialization {

// Reads a polymorphic object written by CTypeSerializer into an owning holder. An owned
// object is read in place when the stored class is the same; a borrowed object is never
// changed: an incremental stream without "type" updates a clone of it. On success the
// holder owns the result; on failure the holder is unchanged.
template <class I>
class TOwnershipWithCloneTypeDeSerializer : public virtual IDeSerialize
{
public:
    using Object = std::remove_const_t<I>;
    using Holder = Core::TOwnershipWithClone<I>;

    explicit TOwnershipWithCloneTypeDeSerializer(Core::TOwnershipWithClone<I>* pHolder) : m_pHolder(pHolder) {}
    ~TOwnershipWithCloneTypeDeSerializer() override = default;

    bool DeSerialize(IReadDataStream& stream) override
    {
        if (m_pHolder == nullptr)
            return false;

        I* pHeld = m_pHolder->Get();
        Object* pStart = nullptr;
        bool startIsClone = false;
        if (m_pHolder->GetOwned() == 1)
        {
            pStart = const_cast<Object*>(pHeld);
        }
        else if (stream.IsIncremental() && pHeld != nullptr)
        {
            CTypeDeSerializerTester tester;
            tester.DeSerialize(stream);
            if (!tester.IsTypeFound())
            {
                pStart = static_cast<Object*>(pHeld->Clone());
                startIsClone = true;
            }
        }

        Object* pResult = pStart;
        const bool result = TRuntimeDeSerializer<I>::Read(stream, pResult, nullptr);
        if (startIsClone && pResult != pStart)
            delete pStart;

        if (result)
        {
            m_pHolder->Reset(pResult, 1);
            return true;
        }
        if (pResult != pHeld)
            delete pResult;
        return stream.IsIncremental();
    }

private:
    Holder* m_pHolder;
};

} // namespace Vantry::Serialization
