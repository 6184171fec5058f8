#pragma once

#include "Vantry/Containers/ICount.h"
#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Core/TEqualOperatorCopier.h"
#include "Vantry/Serialization/CTypeSerializer.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/Serialization/TDynamicVectorDeSerializer.h"
#include "Vantry/Serialization/TRuntimeDeSerializer.h"
#include "Vantry/Serialization/TVectorSerializer.h"

namespace Vantry::Math {

// A function built from an ordered list of functions of the kind I (entries may be null);
// the concrete class decides what the list means. One owned flag covers every entry: when
// it is 1 the aggregate deletes the functions it drops, replaces or outlives. Stored as the
// child "functions" holding "itemCount" and one polymorphic child "item<i>" per entry.
template <class I>
class TNFunctionsAggregate : public virtual I, public virtual Containers::ICount
{
public:
    using FunctionsVector = Core::TDynamicVector<const I*, Core::CStepGrowthStrategy, Core::TEqualOperatorCopier>;

    // count null entries.
    TNFunctionsAggregate(int count, int owned) : m_functions(count), m_owned(owned ? 1 : 0) {}

    // Clones of the other's entries (null stays null), owned.
    TNFunctionsAggregate(const TNFunctionsAggregate& other) : m_functions(other.m_functions.GetCount()), m_owned(1)
    {
        for (int index = 0; index < m_functions.GetCount(); ++index)
            m_functions[index] = other.m_functions[index] ? other.m_functions[index]->Clone() : nullptr;
    }

    TNFunctionsAggregate& operator=(const TNFunctionsAggregate&) = delete;

    // Puts the function (null allowed) into the entry; the one there before is deleted when
    // owned. An index outside the list is refused (an owned function is then deleted).
    void SetFunction(int index, const I* pFunction)
    {
        if (index < 0 || index >= m_functions.GetCount())
        {
            if (m_owned == 1)
                delete pFunction;
            return;
        }
        Replace(index, pFunction);
    }

    // The entry, or null (also outside the list).
    const I* GetFunction(int index) const
    {
        return index < 0 || index >= m_functions.GetCount() ? nullptr : m_functions[index];
    }

    int GetOwned() const { return m_owned; }

    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        Core::TDynamicVector<Serialization::CTypeSerializer> serializers(m_functions.GetCount());
        for (int index = 0; index < m_functions.GetCount(); ++index)
            serializers[index] = Serialization::CTypeSerializer(m_functions[index]);
        const Serialization::TVectorSerializer<decltype(serializers)> writer(&serializers, kItem);
        return stream.WriteObject(kFunctions, writer);
    }

    ~TNFunctionsAggregate() override
    {
        if (m_owned == 1)
        {
            for (const I* pFunction : m_functions)
                delete pFunction;
        }
    }

    I* Clone() const override { return CloneAggregate(); }

    // Reads the list back. Borrowed entries are cloned first when the stream is incremental.
    // On success the list takes the stored count (bounded like every stored container count)
    // and the stored entries, and owns them. On failure a complete stream empties the list
    // and fails; an incremental one leaves it as it was and succeeds.
    bool DeSerialize(Serialization::IReadDataStream& stream) override
    {
        if (m_owned == 0 && stream.IsIncremental())
        {
            for (const I*& pFunction : m_functions)
                pFunction = pFunction ? pFunction->Clone() : nullptr;
            m_owned = 1;
        }

        const int oldCount = m_functions.GetCount();
        Core::TDynamicVector<CEntryReader> readers(oldCount);
        if (m_owned == 1)
        {
            for (int index = 0; index < oldCount; ++index)
                readers[index].pFunction = m_functions[index];
        }

        Serialization::TDynamicVectorDeSerializer<decltype(readers)> reader(&readers, kItem);
        if (!stream.ReadObject(kFunctions, reader))
        {
            for (int index = 0; index < readers.GetCount(); ++index)
            {
                const I* pRead = readers[index].pFunction;
                if (pRead != nullptr && (index >= oldCount || pRead != m_functions[index]))
                    delete pRead;
            }
            if (!stream.IsIncremental())
                SetCount(0);
            return stream.IsIncremental();
        }

        const int count = readers.GetCount();
        SetCount(count);
        for (int index = 0; index < count; ++index)
        {
            if (readers[index].storedNull)
                Replace(index, nullptr);
            else if (readers[index].pFunction != nullptr)
                Replace(index, readers[index].pFunction);
        }
        m_owned = 1;
        return true;
    }

    // The number of entries, null ones included.
    int GetCount() const override { return m_functions.GetCount(); }

    // Shrinking deletes the dropped entries when owned; growing adds null entries.
    void SetCount(int count) override
    {
        if (count < 0)
            count = 0;
        const int oldCount = m_functions.GetCount();
        for (int index = count; index < oldCount; ++index)
        {
            if (m_owned == 1)
                delete m_functions[index];
            m_functions[index] = nullptr;
        }
        m_functions.SetSize(count, true);
        for (int index = oldCount; index < count; ++index)
            m_functions[index] = nullptr;
    }

    // A copy of the concrete class (clones of the entries, owned); the caller owns it.
    virtual TNFunctionsAggregate* CloneAggregate() const = 0;

protected:
    const FunctionsVector& GetFunctions() const { return m_functions; }

private:
    static constexpr const char* kFunctions = "functions";
    static constexpr const char* kItem = "item";

    // Reads one stored entry into its own target: the entry when the list owns it, else
    // null, or a new object of the stored class.
    class CEntryReader : public virtual Serialization::IDeSerialize
    {
    public:
        bool DeSerialize(Serialization::IReadDataStream& stream) override
        {
            I* pObject = const_cast<I*>(pFunction);
            const bool read = Serialization::TRuntimeDeSerializer<const I>::Read(stream, pObject, nullptr);
            pFunction = pObject;
            storedNull = read && pObject == nullptr;
            return read;
        }

        const I* pFunction = nullptr;
        bool storedNull = false;
    };

    void Replace(int index, const I* pFunction)
    {
        if (m_owned == 1 && m_functions[index] != pFunction)
            delete m_functions[index];
        m_functions[index] = pFunction;
    }

    FunctionsVector m_functions;
    int m_owned;
};

} // namespace Vantry::Math
