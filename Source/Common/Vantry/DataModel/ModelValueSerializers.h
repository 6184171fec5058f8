#pragma once

#include "Vantry/DataModel/CDataModelPersistencyPolicy.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/ICustomPropertyInit.h"
#include "Vantry/Serialization/CTypeDeSerializerTester.h"
#include "Vantry/Serialization/CTypeSerializer.h"
#include "Vantry/Serialization/IReadDataHolder.h"
#include "Vantry/Serialization/IValueSerializable.h"
#include "Vantry/Serialization/IWriteDataHolder.h"
#include "Vantry/Serialization/TRuntimeDeSerializer.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace Vantry::DataModel {

// What a capture-object interface I holds: the description interface and, for function and
// property values, the object type.
template <class I>
struct TModelValueTraits
{
    using Info = std::remove_cvref_t<decltype(std::declval<const I&>().GetInfo())>;
    using Kind = TCaptureKind<Info>;
    using Object = std::remove_cvref_t<decltype(std::declval<const I&>().GetValue())>;
};

inline bool WriteModelValue(Serialization::IWriteDataHolder& holder, double value)
{
    return holder.WriteFloat64(value);
}

inline bool WriteModelValue(Serialization::IWriteDataHolder& holder, const char* pText)
{
    return holder.WriteString(pText);
}

// Functions and property values: the polymorphic stored form ("isNull", "type", content).
inline bool WriteModelValue(Serialization::IWriteDataHolder& holder, const Serialization::ITypeSerializable& value)
{
    const Serialization::CTypeSerializer serializer(&value);
    return holder.WriteObject(serializer);
}

// Writes the value of a read-only param, string, curve, surface or custom property.
template <class I>
class ModelValueSerializer : public virtual Serialization::IValueSerialize
{
public:
    explicit ModelValueSerializer(const I& object) : m_object(object) {}
    ~ModelValueSerializer() override = default;

    bool Serialize(Serialization::IWriteDataHolder& holder) const override
    {
        return WriteModelValue(holder, m_object.GetValue());
    }

private:
    const I& m_object;
};

// Writes and reads the value of a writable param or string. A missing value resets the
// object to its description's default in a complete stream and keeps it in an incremental one.
template <class I>
class ModelValueDeSerializer : public virtual Serialization::IValueSerializable
{
public:
    using Kind = typename TModelValueTraits<I>::Kind;

    explicit ModelValueDeSerializer(I& object) : m_object(object) {}
    ~ModelValueDeSerializer() override = default;

    bool Serialize(Serialization::IWriteDataHolder& holder) const override
    {
        return WriteModelValue(holder, m_object.GetValue());
    }

    bool DeSerialize(Serialization::IReadDataHolder& holder) override
    {
        if (Read(holder))
            return true;
        if (!holder.IsIncremental())
            m_object.SetValue(Kind::Default(m_object.GetInfo()));
        return holder.IsIncremental();
    }

private:
    bool Read(Serialization::IReadDataHolder& holder)
    {
        if constexpr (std::is_same_v<typename Kind::Value, double>)
        {
            double value = 0.0;
            if (!holder.ReadFloat64(value))
                return false;
            m_object.SetValue(value);
        }
        else
        {
            char* pText = nullptr;
            if (!holder.ReadString(pText))
                return false;
            m_object.SetValue(pText);
            delete[] pText;
        }
        return true;
    }

    I& m_object;
};

// The read-only curve, surface and custom property write their value as a polymorphic object.
template <class I>
using ModelTypedValueSerializer = ModelValueSerializer<I>;

// Writes and reads the value of a writable curve, surface or custom property. A property may
// have an initialiser (owned), connected to its description and run on every value created.
template <class I>
class ModelTypedValueDeSerializer : public virtual Serialization::IValueSerializable
{
public:
    using Kind = typename TModelValueTraits<I>::Kind;
    using Object = typename TModelValueTraits<I>::Object;
    static constexpr bool kIsProperty = std::is_same_v<Object, Objects::IDynamicPropertyValue>;
    using Callback = std::conditional_t<kIsProperty, Objects::ICustomPropertyInit, Core::TIArgCommand<Object*>>;

    explicit ModelTypedValueDeSerializer(I& object, Callback* pCallback = nullptr)
        : m_object(object), m_pCallback(pCallback)
    {
    }
    ~ModelTypedValueDeSerializer() override = default;

    bool Serialize(Serialization::IWriteDataHolder& holder) const override
    {
        return WriteModelValue(holder, m_object.GetValue());
    }

    bool DeSerialize(Serialization::IReadDataHolder& holder) override
    {
        Serialization::CTypeDeSerializerTester tester;
        holder.ReadObject(tester);
        // A change set for the held value, or a reference object, is read into a clone.
        std::unique_ptr<Object> pStart;
        if (tester.CarriesChangesOnly() || IsReferenceObject(&m_object.GetInfo()))
            pStart.reset(m_object.GetValue().Clone());
        if constexpr (kIsProperty)
        {
            if (m_pCallback)
                m_pCallback->Connect(m_object.GetInfo());
        }

        Object* pRead = pStart.get();
        Serialization::TRuntimeDeSerializer<Object> reader(&pRead, m_pCallback.get());
        const bool read = holder.ReadObject(reader);
        std::unique_ptr<Object> pCreated(pRead != pStart.get() ? pRead : nullptr);
        if (read && pRead != nullptr)
            m_object.SetValue(*pRead);
        else if (!holder.IsIncremental())
            m_object.SetValue(Kind::Default(m_object.GetInfo()));
        return read || holder.IsIncremental();
    }

    Callback* GetCallback() const { return m_pCallback.get(); }

private:
    I& m_object;
    std::unique_ptr<Callback> m_pCallback;
};

} // namespace Vantry::DataModel
